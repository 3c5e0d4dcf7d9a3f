#pragma once

#include "mail/ContactImport.h"

#include "foundation/ui/LxForm.h"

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

// The import of contacts from files that mail programs and web mail export (vCard, CSV): asks for the files, shows
// their contacts checked except those whose address the book already has, refuses the rows the book cannot keep,
// names what the files held that could not be read, and adds the checked contacts to the book on OK. Main thread.
class TLxContactsImportForm : public TLxForm
{
public:
    // The status texts of the walk; Cancel stops it.
    using TCallback = std::function<void(const QString& Text, bool& Cancel)>;

    explicit TLxContactsImportForm(QWidget* Owner = nullptr);
    ~TLxContactsImportForm() override;

    // Asks for the files (through the dialog service), reads them and shows the dialog; true (the checked contacts
    // merged into Contacts) when the user confirmed with OK. A cancelled file chooser shows nothing and gives false.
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
    // What the files held that could not be read; hidden when nothing.
    QLabel* LblProblems = nullptr;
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
    void showProblems(const QStringList& Problems);

    std::unique_ptr<mail::ContactSource> FSource;
};
