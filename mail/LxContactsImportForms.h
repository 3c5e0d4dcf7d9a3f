#pragma once

#include "mail/ContactImport.h"

#include "foundation/LxForm.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QStatusBar;
class QTreeWidget;

// The import of contacts from another program's address book (a mail::ContactSource): finds its contacts, shows
// them checked except those whose address the book already has, and adds the checked ones to the book on OK. A
// source that cannot be reached gives an empty list, no question, and an OK that imports nothing. Main thread.
class TLxContactsImportForm : public TLxForm
{
public:
    // The status texts of the walk; Cancel stops it.
    using TCallback = std::function<void(const QString& Text, bool& Cancel)>;

    explicit TLxContactsImportForm(QWidget* Owner = nullptr);
    ~TLxContactsImportForm() override;

    // Connects to the source, asks whether to walk it, shows the dialog; true (the checked contacts merged into
    // Contacts) when the user confirmed with OK.
    bool Execute(TLxContacts& Contacts, TCallback Callback);

    void AcContactsFindExecute();
    void AcStoreCheckedExecute();
    void AcCheckAllExecute() { checkAll(true); }
    void AcUncheckAllExecute() { checkAll(false); }
    // A click on column n: sorts by it, the first time descending, then reversing.
    void LvColumnClick(int Column);

    TLxContacts* Contacts = nullptr;
    TCallback Callback;
    int SortColumn = 0;
    std::array<int, 7> SortDirections;
    int SortDirection = 1;

    QLabel* ImageContacts = nullptr;
    QLabel* LblContacts = nullptr;
    QTreeWidget* Lv = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;
    QStatusBar* SB = nullptr;
    QMenu* Pm = nullptr;
    QAction* AcContactsFind = nullptr;
    QAction* AcCheckAll = nullptr;
    QAction* AcUncheckAll = nullptr;
    QAction* AcStoreChecked = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ALUpdate();
    void checkAll(bool Checked);
    // The rows as the list shows them, with their check marks.
    std::vector<mail::ImportRow> shownRows() const;
    void showRows(const std::vector<mail::ImportRow>& Rows);
    void sortRows();

    std::unique_ptr<mail::ContactSource> FSource;
};
