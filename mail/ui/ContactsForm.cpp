/*
 * Runs the modal address-book window over a book that the opener lends it. EditContacts or
 * SelectContacts sets the mode and the book before exec(); showing the window then sorts the book
 * and fills the list. Edits go straight into the book, after which RefreshList rebuilds the rows,
 * since each row remembers an index into the book that a sort or a removal can make stale.
 * Buttons, menu and shortcuts run through actions whose enabled state DoUpdateActions derives from
 * the selection and from the Importing and Storing flags. OK stores and reloads the book before
 * the window closes.
 */
#include "mail/ui/ContactsForm.h"

#include "foundation/DialogService.h"
#include "foundation/Translate.h"
#include "foundation/ui/ActionList.h"
#include "mail/ui/ContactEditDlg.h"
#include "mail/ui/LxContactsImportForms.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

using foundation::MsgDlgBtn;
using foundation::MsgDlgType;

namespace {

// The book's column that each list column sorts by: first name, last name, company, e-mail, work, home, mobile.
constexpr int kSortColumns[7] = { 1, 2, 7, 3, 4, 5, 6 };

// The decimal Ids of Selection; an entry that is no number counts as -1, which no server contact has.
QList<qint32> selectedIds(const QStringList& Selection)
{
    // Keeps one number per entry, in order: "12", "x", "7" give 12, -1, 7. Both callers act on Ids
    // of 0 and above alone, so the -1 matches nothing.
    QList<qint32> ids;
    for (const QString& entry : Selection) {
        bool ok = false;
        const qint32 id = entry.toInt(&ok);
        ids.append(ok ? id : -1);
    }
    return ids;
}

// Sets a flag for the life of a step, also when the step throws.
struct FlagScope
{
    bool& flag;
    explicit FlagScope(bool& Flag)
        : flag(Flag)
    {
        flag = true;
    }
    // Falls back to false, not to the earlier value, so two scopes on the same flag must not be
    // nested: the inner one would clear it too early.
    ~FlagScope() { flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;
};

} // namespace

// Builds the actions first, then the menu and buttons that show them, then the layout, and
// connects the signals last. Handlers can run once events arrive, so the members they use must
// exist by the end of this constructor.
TfrmContacts::TfrmContacts(QWidget* Owner)
    : TLxForm(QStringLiteral("TfrmContacts"), foundation::FormBorder::Sizeable, Owner)
{
    setObjectName(QStringLiteral("frmContacts"));
    setMinimumSize(446, 450);
    resize(900, 450);

    gbParticipants = new QGroupBox(_("Contacts"), this);
    gbParticipants->setObjectName(QStringLiteral("gbParticipants"));
    lvContacts = new QTreeWidget(gbParticipants);
    lvContacts->setObjectName(QStringLiteral("lvContacts"));
    lvContacts->setRootIsDecorated(false);
    lvContacts->setAllColumnsShowFocus(true);
    lvContacts->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvContacts->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvContacts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvContacts->setHeaderLabels(
        { _("First Name"), _("Last Name"), _("Organization"), _("Email address"), _("Work"), _("Home "), _("Mobile") });
    const int widths[] = { 95, 110, 90, 160, 90, 90, 90 };
    for (int column = 0; column < 7; ++column)
        lvContacts->setColumnWidth(column, widths[column]);
    lvContacts->header()->setStretchLastSection(false);
    // The e-mail column takes the spare width when the window grows; for that the last column must
    // not stretch.
    lvContacts->header()->setSectionResizeMode(3, QHeaderView::Stretch);
    lvContacts->header()->setSectionsClickable(true);

    AL = new foundation::ActionList(this);
    // Creates an action that runs a member function of this window. An action with a key is also
    // added to the window, because a shortcut works only through a widget that holds its action.
    const auto action
        = [this](const char* Name, const QString& Text, QKeySequence Key, void (TfrmContacts::*Handler)()) {
              auto* result = new QAction(Text, this);
              result->setObjectName(QString::fromLatin1(Name));
              if (!Key.isEmpty()) {
                  result->setShortcut(Key);
                  addAction(result);
              }
              AL->OnExecute(result, [this, Handler] { (this->*Handler)(); });
              return result;
          };
    AcNew = action("AcNew", _("&New..."), QKeySequence(Qt::CTRL | Qt::Key_N), &TfrmContacts::AcNewExecute);
    AcEdit = action("AcEdit", _("&Edit..."), {}, &TfrmContacts::AcEditExecute);
    AcRemove = action("AcRemove", _("&Remove"), QKeySequence(Qt::Key_Delete), &TfrmContacts::AcRemoveExecute);
    AcImport = action("AcImport", _("&Import..."), {}, &TfrmContacts::AcImportExecute);
    AcSelectAll = new QAction(_("Select All"), this);
    AcSelectAll->setObjectName(QStringLiteral("AcSelectAll"));
    AcSelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    addAction(AcSelectAll);
    AL->OnExecute(AcSelectAll, [this] { lvContacts->selectAll(); });
    AcOK = action("AcOK", _("&OK"), {}, &TfrmContacts::AcOKExecute);
    AcCancel = new QAction(_("&Cancel"), this);
    AcCancel->setObjectName(QStringLiteral("AcCancel"));
    AL->OnExecute(AcCancel, [this] { reject(); });
    // DoUpdateActions reads the list and these actions, so it is installed after they have been
    // created.
    AL->SetOnUpdate([this] { DoUpdateActions(); });

    PmContacts = new QMenu(this);
    PmContacts->setObjectName(QStringLiteral("PmContacts"));
    PmContacts->addActions({ AcNew, AcEdit, AcRemove, AcSelectAll, AcImport });
    lvContacts->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scrolling view reports the position in its viewport's coordinates, so the viewport has to
    // map it to the screen; mapping by the list itself would be off by the header's height.
    connect(lvContacts, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& At) { PmContacts->popup(lvContacts->viewport()->mapToGlobal(At)); });

    // Makes a button that follows its action: a click triggers the action, and a change of the
    // action is copied to the button's enabled state. Automatic default is turned off so that a
    // focused button does not take the Enter key from OK.
    const auto button = [this](QAction* Action, const char* Name) {
        auto* result = new QPushButton(Action->text(), this);
        result->setObjectName(QString::fromLatin1(Name));
        result->setAutoDefault(false);
        connect(result, &QPushButton::clicked, Action, &QAction::trigger);
        connect(Action, &QAction::changed, result, [result, Action] { result->setEnabled(Action->isEnabled()); });
        return result;
    };
    btnNew = button(AcNew, "btnNew");
    btnEdit = button(AcEdit, "btnEdit");
    btnRemove = button(AcRemove, "btnRemove");
    Button1 = button(AcImport, "Button1");
    btnOK = button(AcOK, "btnOK");
    btnOK->setDefault(true);
    BtnCancel = button(AcCancel, "BtnCancel");
    SB = new QStatusBar(this);
    SB->setObjectName(QStringLiteral("SB"));
    SB->setSizeGripEnabled(false);

    auto* side = new QVBoxLayout;
    side->addWidget(btnNew);
    side->addWidget(btnEdit);
    side->addWidget(btnRemove);
    side->addSpacing(12);
    side->addWidget(Button1);
    side->addStretch();
    auto* group = new QHBoxLayout(gbParticipants);
    group->addWidget(lvContacts, 1);
    group->addLayout(side);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnOK);
    bottom->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gbParticipants, 1);
    layout->addLayout(bottom);
    layout->addWidget(SB);

    connect(lvContacts, &QTreeWidget::itemDoubleClicked, AcEdit, &QAction::trigger);
    // The two shortcuts count only while the list has the focus. There Enter opens the selected
    // contact instead of pressing the default button OK.
    for (const int key : { Qt::Key_Return, Qt::Key_Enter }) {
        auto* enter = new QShortcut(QKeySequence(key), lvContacts, nullptr, nullptr, Qt::WidgetShortcut);
        connect(enter, &QShortcut::activated, AcEdit, &QAction::trigger);
    }
    connect(lvContacts->header(), &QHeaderView::sectionClicked, this, &TfrmContacts::lvContactsColumnClick);
    connect(lvContacts, &QTreeWidget::itemSelectionChanged, AL, &foundation::ActionList::UpdateActions);
    // Done once the buttons are listening, so that the first evaluation, with no row selected,
    // reaches Edit and Remove as well.
    AL->UpdateActions();
}

TfrmContacts::~TfrmContacts() = default;

// The mode and the book must be set before exec(), because showing the window reads them in
// FormShow. The book is only pointed to and must outlive the window's use of it.
void TfrmContacts::EditContacts(TLxContacts& Book)
{
    Changed = false;
    SelectMode = false;
    ReminderWarning = false;
    Contacts = &Book;
    exec();
}

int TfrmContacts::SelectContacts(TLxContacts& Book, QStringList& Ids)
{
    Changed = false;
    SelectMode = true;
    ReminderWarning = true;
    Contacts = &Book;
    // The address of the opener's list is kept after this returns, since GetSelectedContacts reads
    // it later; the list must live until then. It is rewritten whenever ticks are saved, which a
    // sort or an edit does too, not just OK.
    Selection = &Ids;
    return exec();
}

// Looks up each Id of the selection among the book's contacts. Without a book or a selection the
// result is an empty list, not null.
std::unique_ptr<TLxContacts> TfrmContacts::GetSelectedContacts() const
{
    auto result = std::make_unique<TLxContacts>();
    if (!Contacts || !Selection)
        return result;
    for (const qint32 id : selectedIds(*Selection)) {
        if (id < 0)
            continue;
        for (const TLxContactRef& contact : Contacts->List()) {
            // A deleted contact is passed over and the search goes on, so a live one with the same
            // Id further down is still found.
            if (contact->Id != id || contact->State == csDeleted)
                continue;
            // An Id listed twice, as in "7", "7", adds its contact once.
            if (!result->List().contains(contact))
                result->Append(contact);
            break;
        }
    }
    return result;
}

void TfrmContacts::showEvent(QShowEvent* event)
{
    TLxForm::showEvent(event);
    if (parentWidget())
        CenterOnForm(*parentWidget()->window());
    FormShow();
}

// Starts a fresh showing: default order, no selected rows, no ticks left from the last time except
// those the opener's list asks for.
void TfrmContacts::FormShow()
{
    setWindowTitle(SelectMode ? _("Select contacts") : _("Contacts"));
    // Must come before RefreshList, which saves the ticks of existing rows first. Rows left from
    // an earlier showing would otherwise overwrite the Ids the opener has just passed in.
    FRows.clear();
    FTickedNew.clear();
    if (Contacts)
        Contacts->SortDefault();
    RefreshList();
    lvContacts->setFocus();
    lvContacts->clearSelection();
    AL->UpdateActions();
}

// Rebuilds the rows from the book in the book's order. In select mode the ticks survive because
// they are saved first and then read back from Selection and FTickedNew. Without a book the list
// ends up empty.
void TfrmContacts::RefreshList()
{
    // Ticks set since the last refill would be lost otherwise.
    if (SelectMode && !FRows.empty())
        SaveChecks();
    const QList<qint32> ticked = Selection && SelectMode ? selectedIds(*Selection) : QList<qint32>();
    lvContacts->setUpdatesEnabled(false);
    lvContacts->clear();
    FRows.clear();
    for (int index = 0; Contacts && index < Contacts->Count(); ++index) {
        const TLxContactRef& contact = Contacts->Items(index);
        if (contact->State == csDeleted)
            continue;
        auto* item = new QTreeWidgetItem(lvContacts,
            { contact->FirstName, contact->LastName, contact->Company, contact->EMail, contact->WorkPhone,
                contact->HomePhone, contact->MobilePhone });
        // The book's index differs from the row number once a deleted contact is skipped: with the
        // second of three contacts deleted, rows 0 and 1 hold indexes 0 and 2.
        item->setData(0, Qt::UserRole, index);
        item->setIcon(0, style()->standardIcon(QStyle::SP_FileDialogContentsView));
        if (SelectMode) {
            // A contact with an Id is ticked by that Id, so the tick holds even if the object was
            // replaced; one without an Id is recognised by the object itself.
            const bool checked = contact->Id >= 0 ? ticked.contains(contact->Id) : FTickedNew.count(contact) > 0;
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
        }
        // Keeps FRows parallel to the list, one entry per item; SaveChecks pairs the two by row
        // number.
        FRows.push_back(contact);
    }
    lvContacts->setUpdatesEnabled(true);
    AL->UpdateActions();
}

// Replaces the whole selection with the rows ticked now, in row order. Contacts are taken from
// FRows, not from the book by index, because the book may already have been sorted or changed when
// this runs.
void TfrmContacts::SaveChecks()
{
    if (!Selection)
        return;
    Selection->clear();
    FTickedNew.clear();
    for (int row = 0; row < lvContacts->topLevelItemCount() && size_t(row) < FRows.size(); ++row) {
        if (lvContacts->topLevelItem(row)->checkState(0) != Qt::Checked)
            continue;
        const TLxContactRef& contact = FRows[size_t(row)];
        // A new contact goes in with its negative Id, which GetSelectedContacts skips; FTickedNew
        // is what restores its tick at the next refill.
        Selection->append(QString::number(contact->Id));
        if (contact->Id < 0)
            FTickedNew.insert(contact);
    }
}

// Edit needs exactly one selected row and Remove at least one; everything is off during an import
// or a store. AcCancel's state also decides in CloseQuery whether the window may close.
void TfrmContacts::DoUpdateActions()
{
    const bool idle = !Importing && !Storing;
    const int selected = int(lvContacts->selectedItems().size());
    AcOK->setEnabled(idle);
    AcCancel->setEnabled(idle);
    AcNew->setEnabled(idle);
    AcImport->setEnabled(idle);
    AcEdit->setEnabled(idle && selected == 1);
    AcRemove->setEnabled(idle && selected > 0);
    AcSelectAll->setEnabled(idle && lvContacts->topLevelItemCount() > 0);
}

int TfrmContacts::IndexOfRow(int Row) const
{
    const QTreeWidgetItem* item = lvContacts->topLevelItem(Row);
    return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

// Gives book indexes, not row numbers, in ascending order, since rows are filled in the book's
// order.
std::vector<int> TfrmContacts::SelectedIndexes() const
{
    std::vector<int> indexes;
    for (int row = 0; row < lvContacts->topLevelItemCount(); ++row)
        if (lvContacts->topLevelItem(row)->isSelected())
            indexes.push_back(IndexOfRow(row));
    return indexes;
}

// Sorts the book itself, so the indexes held by the rows are out of date until RefreshList has
// run. Header clicks do not pass through an action, hence the check of the flags here. A click on
// the third column, index 2, sorts by the book's column 7.
void TfrmContacts::lvContactsColumnClick(int Column)
{
    if (Importing || Storing || !Contacts || Column < 0 || Column >= 7)
        return;
    Contacts->SortBy(kSortColumns[Column]);
    RefreshList();
}

// Changed is set only when the dialog closed with OK; a cancelled dialog leaves it as it was.
bool TfrmContacts::EditContact(bool IsNew, const TLxContactRef& Contact)
{
    TfrmContactEdit dialog(this);
    dialog.Contact = Contact;
    if (IsNew)
        dialog.MarkNew();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Changed = true;
    return true;
}

void TfrmContacts::AcNewExecute()
{
    if (!Contacts)
        return;
    auto contact = std::make_shared<TLxContact>();
    if (!EditContact(true, contact))
        return;
    // The contact joins the book only after OK, so cancelling needs no undoing.
    Contacts->AddOrMerge(contact);
    RefreshList();
}

void TfrmContacts::AcEditExecute()
{
    if (Importing || Storing || !Contacts)
        return;
    const std::vector<int> indexes = SelectedIndexes();
    if (indexes.size() != 1 || indexes.front() < 0 || indexes.front() >= Contacts->Count())
        return;
    if (SelectMode)
        SaveChecks();
    // A reference of its own, not one into the book's list, keeps the contact alive while the
    // dialog is open and the book is changed.
    const TLxContactRef contact = Contacts->Items(indexes.front());
    if (!EditContact(false, contact))
        return;
    Contacts->Replace(contact, contact);
    RefreshList();
}

// Asks before deleting; any answer but Yes leaves the book alone. In select mode the question also
// warns about lost reminders.
void TfrmContacts::AcRemoveExecute()
{
    const std::vector<int> indexes = SelectedIndexes();
    if (indexes.empty() || !Contacts)
        return;
    const QString question = ReminderWarning ? _("Are you sure you want to delete the selected contact(s)? The "
                                                 "contact(s) won't receive any future e-mail reminders.")
                                             : _("Are you sure you want to delete the selected contact(s)?");
    if (foundation::DialogService::instance()->messageDialog(
            this, question, MsgDlgType::Warning, { MsgDlgBtn::Yes, MsgDlgBtn::No }, {}, {})
        != foundation::mrYes)
        return;
    Changed = true;
    for (const int index : indexes)
        Contacts->Delete(index);
    RefreshList();
}

// Runs the import with Importing set, which turns the actions off and makes Escape ask for a
// cancel instead of closing the window.
void TfrmContacts::AcImportExecute()
{
    if (!Contacts)
        return;
    {
        FlagScope importing(Importing);
        AL->UpdateActions();
        try {
            TLxContactsImportForm import(this);
            if (import.Execute(*Contacts, [this](const QString& Text, bool& Cancel) { ImportCallBack(Text, Cancel); }))
                RefreshList();
        } catch (...) {
            // A failed import leaves the book as far as it got; the window goes on.
        }
    }
    // Stands outside the block because the flag falls at the block's end; evaluated inside, the
    // actions would stay off.
    AL->UpdateActions();
    SB->clearMessage();
}

// Called by the import with its progress. A pending Escape is handed on as a cancel and cleared,
// so that one key press cancels one time.
void TfrmContacts::ImportCallBack(const QString& Text, bool& Cancel)
{
    SB->showMessage(Text);
    if (EscPressed) {
        Cancel = true;
        EscPressed = false;
    }
}

// Saves the ticks while the rows still match the book, then stores and reloads.
void TfrmContacts::AcOKExecute()
{
    if (!Contacts)
        return;
    if (SelectMode)
        SaveChecks();
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Override cursors are stacked, so each set needs its restore, also when storing throws.
        const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        SB->showMessage(_("Storing contacts, please wait..."));
        FlagScope storing(Storing);
        AL->UpdateActions();
        // The changes must be stored before the reload, which would otherwise bring back a book
        // without them.
        Contacts->StoreChanges();
        Contacts->Reload();
    }
    // CloseQuery refuses while AcCancel is off, so the actions are evaluated again, with Storing
    // down, before accept().
    AL->UpdateActions();
    accept();
}

// Takes Escape away from the dialog's own handling. During an import it only leaves a mark that
// ImportCallBack picks up at the next progress report; during a store it does nothing.
void TfrmContacts::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape) {
        TLxForm::keyPressEvent(event);
        return;
    }
    if (Importing)
        EscPressed = true;
    else if (AcCancel->isEnabled())
        AcCancel->trigger();
}

bool TfrmContacts::CloseQuery()
{
    return AcCancel->isEnabled();
}

void TfrmContacts::done(int result)
{
    TLxForm::done(result);
    // If the window is still showing, closing was refused and the mode must stay, or the check
    // boxes would lose their meaning.
    if (!isVisible())
        SelectMode = false;
}
