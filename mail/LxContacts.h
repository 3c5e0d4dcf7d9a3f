#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

// What the next store must send for a contact; the numbers are the stored byte.
enum TLxContactState : quint8 {
    // Made on this computer, unknown to the server: the store adds it.
    csNew = 0,
    // Removed by the user: hidden from every list, kept until the next load; the store deletes it.
    csDeleted = 1,
    // Equal to the server's copy: the store sends nothing.
    csSynced = 2,
    // Edited after it was loaded: the store updates it.
    csChanged = 3,
};

// One contact of the address book. The texts are neither trimmed nor checked here: the contact dialog checks them
// before they reach a contact.
class TLxContact
{
public:
    // The server's id; -1 until the server has given one.
    qint32 Id = -1;
    TLxContactState State = csNew;
    QString FirstName;
    QString LastName;
    QString EMail;
    QString WorkPhone;
    QString HomePhone;
    QString MobilePhone;
    QString Company;

    // Copies the seven texts; Id and State stay.
    void Assign(const TLxContact& Source);
    // All seven texts equal, case counting; Id and State are not compared.
    bool SameAs(const TLxContact& Other) const;
    // "First Last" without blanks or control characters at either end.
    QString DisplayName() const;
    // "First Last <address>", untrimmed: the recipient text of a message.
    QString Address() const;
};

// Contacts are shared: the book, the windows' rows and the lists handed out hold the same objects, and one that a
// load drops from the book stays valid for whoever still holds it.
using TLxContactRef = std::shared_ptr<TLxContact>;

// The direction of the column sort in progress (+1 descending, -1 ascending); the column comparisons multiply their
// result by it. Process-wide, main thread.
extern qint32 ContactSortDirection;

namespace mail {

// Negative, 0 or positive as A sorts before, with or after B: by the code page's bytes, case counting, so that the
// order is the one the server's Windows programs show; a character the code page cannot hold sorts after every
// byte.
int compareContactTexts(const QString& A, const QString& B);

} // namespace mail

// The signed-in user's address book, as the server keeps it for the account. It does no network work: it raises
// events, and the main window answers them with the server exchange. A contact's place in the list is its index,
// by which the windows address it. Main thread only.
//
// A store lets the message loop run between contacts and puts added contacts back at their index, so the book
// refuses to sort while one runs (Storing()).
class TLxContacts
{
public:
    TLxContacts();
    TLxContacts(const TLxContacts&) = delete;
    TLxContacts& operator=(const TLxContacts&) = delete;

    // The column of the last SortBy.
    quint8 SortColumn = 1;
    // The direction of the last sort by each column (0 never sorts).
    std::array<qint32, 8> SortDirections;

    // Deleted contacts included.
    int Count() const { return int(FList.size()); }
    // Index from 0 to Count()-1.
    const TLxContactRef& Items(int Index) const { return FList.at(Index); }
    const QList<TLxContactRef>& List() const { return FList; }

    // Appends Contact unless a live contact has its seven texts (nothing changes) or its e-mail address (that
    // contact takes Contact's texts and keeps its Id and place; a synced one becomes changed, so that the next store
    // sends the merge instead of the reload undoing it). Deleted contacts take part in neither test.
    void AddOrMerge(const TLxContactRef& Contact);
    // Appends Contact as it is, for lists that hold contacts of another book.
    void Append(const TLxContactRef& Contact) { FList.append(Contact); }
    // Marks the contact at Index deleted.
    void Delete(int Index) { SetState(Index, csDeleted); }
    // An Index outside the list changes nothing.
    void SetState(int Index, TLxContactState State);
    // When Old is in the list: New takes its Id and its place and is marked changed (new when Old was still new);
    // the result is this book. Otherwise nothing changes and the result is null. Old and New may be one object.
    TLxContacts* Replace(const TLxContactRef& Old, const TLxContactRef& New);
    // Puts Contact at Index; an Index outside the list is traced and changes nothing.
    void UpdateContact(int Index, const TLxContactRef& Contact);
    // The first contact with Id, deleted ones included; when none has it, a trace and a new empty contact.
    TLxContactRef FindById(qint32 Id) const;
    // The book := the contacts of the server's contacts file, all synced. A missing or unreadable file gives an empty
    // book, a missing key its default, a missing section an empty contact with Id -1.
    void LoadFromIniFile(const QString& FileName);
    void Clear() { FList.clear(); }
    // Column 1 to 7 (first name, last name, e-mail, work, home, mobile phone, company): the first sort by a column is
    // descending, each further one reverses it, each column keeping its own direction. Column 0, and any sort while
    // a store runs, does nothing.
    void SortBy(int Column);
    // Ascending by first name, last name, e-mail; leaves the column directions alone. Nothing while a store runs.
    void SortDefault();

    // Raises OnReload.
    void Reload();
    // Raises OnBeforeStore, OnStore and OnAfterStore, in this order; Storing() is true meanwhile.
    void StoreChanges();
    bool Storing() const { return FStoring; }

    std::function<void()> OnReload;
    std::function<void(TLxContacts&)> OnBeforeStore;
    std::function<void()> OnStore;
    std::function<void(TLxContacts&)> OnAfterStore;
    // Shows the book for choosing: Selection holds the decimal Ids to tick and gets the ticked ones; the result holds
    // the chosen contacts (the very objects of this book).
    std::function<std::unique_ptr<TLxContacts>(QStringList& Selection)> OnSelectContacts;

private:
    QList<TLxContactRef> FList;
    bool FStoring = false;
};
