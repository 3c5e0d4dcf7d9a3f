#pragma once

#include "mail/LxContacts.h"

#include "foundation/ui/LxForm.h"

#include <QStringList>

#include <memory>
#include <set>
#include <vector>

class QAction;
class QGroupBox;
class QMenu;
class QPushButton;
class QStatusBar;
class QTreeWidget;

namespace foundation {
class ActionList;
}

// The address-book window: lists the book's live contacts, creates, edits, removes and imports contacts directly in
// the book, and on OK stores the changes and reloads the book from the server. In select mode the rows have check
// boxes and the ticked contacts' Ids come back in the opener's list. During a store or an import the window's
// actions are off and it cannot be closed. Main thread.
class TfrmContacts : public TLxForm
{
public:
    explicit TfrmContacts(QWidget* Owner = nullptr);
    ~TfrmContacts() override;

    // Edit mode on Contacts (not owned), modal.
    void EditContacts(TLxContacts& Contacts);
    // Select mode on Contacts, ticking the rows whose Ids Selection holds; the ticked Ids come back in it. Returns
    // the modal result.
    int SelectContacts(TLxContacts& Contacts, QStringList& Selection);
    // The ticked contacts of Selection, each once, in its order: the very contact objects of the book. An entry the
    // book has no live contact for is left out.
    std::unique_ptr<TLxContacts> GetSelectedContacts() const;

    // The contact dialog on Contact; true when it closed with OK.
    bool EditContact(bool IsNew, const TLxContactRef& Contact);

    bool SelectMode = false;
    bool ReminderWarning = false;
    TLxContacts* Contacts = nullptr;
    QStringList* Selection = nullptr;
    bool Changed = false;
    bool Importing = false;
    bool Storing = false;
    bool EscPressed = false;

    QGroupBox* gbParticipants = nullptr;
    QTreeWidget* lvContacts = nullptr;
    QPushButton* btnNew = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnRemove = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* BtnCancel = nullptr;
    QStatusBar* SB = nullptr;
    QMenu* PmContacts = nullptr;
    foundation::ActionList* AL = nullptr;
    QAction* AcNew = nullptr;
    QAction* AcEdit = nullptr;
    QAction* AcRemove = nullptr;
    QAction* AcImport = nullptr;
    QAction* AcSelectAll = nullptr;
    QAction* AcOK = nullptr;
    QAction* AcCancel = nullptr;

    // The rows' check marks into Selection (select mode).
    void SaveChecks();
    void RefreshList();
    void DoUpdateActions();
    void lvContactsColumnClick(int Column);
    void AcNewExecute();
    void AcEditExecute();
    void AcRemoveExecute();
    void AcImportExecute();
    void AcOKExecute();
    void ImportCallBack(const QString& Text, bool& Cancel);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool CloseQuery() override;
    void done(int result) override;

private:
    void FormShow();
    // The book's index of a row's contact; -1 for none.
    int IndexOfRow(int Row) const;
    std::vector<int> SelectedIndexes() const;

    // What each row shows: the book's contacts themselves, kept alive while shown.
    std::vector<TLxContactRef> FRows;
    // Ticked contacts that the server has given no Id yet: their Id cannot tell them apart in Selection.
    std::set<TLxContactRef> FTickedNew;
};
