#pragma once

#include "mail/LxContacts.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The contact import's side without windows: where contacts come from, the rows the import dialog shows and checks,
// their order, and what a confirmed import puts into the book.
namespace mail {

// One contact of a contact source, with up to three e-mail addresses.
struct SourceContact
{
    QString FirstName;
    QString LastName;
    QString Company;
    std::array<QString, 3> EMail;
    QString BusinessPhone;
    QString HomePhone;
    QString MobilePhone;
};

// A program's address book that contacts can be imported from. Main thread.
class ContactSource
{
public:
    virtual ~ContactSource();
    // False when the source cannot be reached: the import then offers nothing.
    virtual bool Connect() = 0;
    // Items, numbered from 1; Item gives nothing for an item that is no contact.
    virtual int Count() = 0;
    virtual std::optional<SourceContact> Item(int Number) = 0;
};

// The source an import reads: the installed factory's, else the program's own, which cannot connect (the contact
// program the import was made for does not exist on this system).
std::unique_ptr<ContactSource> makeContactSource();
using ContactSourceFactory = std::function<std::unique_ptr<ContactSource>()>;
// Installs Factory (empty: the program's own) and returns the one it replaces; for tests.
ContactSourceFactory setContactSourceFactory(ContactSourceFactory Factory);

// One row of the import dialog: first name, last name, company, e-mail, work, home and mobile phone.
struct ImportRow
{
    std::array<QString, 7> Values;
    bool Checked = true;
};

// The row of Contact: its first non-empty address; unchecked when a live contact of Book has Contact's first address,
// letter case aside.
ImportRow importRow(const SourceContact& Contact, const TLxContacts& Book);

// Whether the walk went on or the user stopped it; Progress may set Cancel.
using ImportProgress = std::function<void(const QString& Text, bool& Cancel)>;

// Walks Source's items in order into Rows: Progress before each item ("Processing Outlook contact %d of %d, press
// ESC to cancel"), then Pump (the caller's events), then the row. True when Progress cancelled the walk; it is then
// told an empty text.
bool findContacts(ContactSource& Source, const TLxContacts& Book, const ImportProgress& Progress,
    const std::function<void()>& Pump, std::vector<ImportRow>& Rows);

// Compares two rows by Column as the dialog sorts: texts by their bytes, times Direction.
int compareImportRows(const ImportRow& A, const ImportRow& B, int Column, int Direction);

// Every checked row as a new contact, added to or merged into Book, in row order.
void storeChecked(const std::vector<ImportRow>& Rows, TLxContacts& Book);

} // namespace mail
