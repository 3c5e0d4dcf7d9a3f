/*
 * Shows the contacts read from chosen files in a checkable list and merges the checked ones into a
 * contact book. Execute drives the run: it asks for the files, builds FSource, fills the list
 * through AcContactsFind, shows what could not be read, and after OK stores through
 * AcStoreChecked. Between these steps the rows live only in the list widget: showRows writes them
 * into tree items, and shownRows reads them back for sorting and storing. Contacts and FSource
 * must both be set before the find step, which otherwise does nothing.
 */
#include "mail/ui/LxContactsImportForms.h"

#include "foundation/DialogService.h"
#include "foundation/Format.h"
#include "foundation/Translate.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The busy cursor for the life of a long step, also when it throws.
struct BusyCursor
{
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would, when destroyed, restore a cursor it never set and so take another owner's
    // cursor off Qt's stack of override cursors.
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace

TLxContactsImportForm::TLxContactsImportForm(QWidget* Owner)
    : TLxForm(QStringLiteral("TLxContactsImportForm"), foundation::FormBorder::Sizeable, Owner)
{
    setObjectName(QStringLiteral("LxContactsImportForm"));
    setWindowTitle(_("Import contacts"));
    // LvColumnClick flips the stored direction before it sorts, so a start at 1 makes the first
    // click on a column sort with -1, descending. The first fill still uses SortColumn 0 and
    // SortDirection 1.
    SortDirections.fill(1);

    ImageContacts = new QLabel(this);
    ImageContacts->setObjectName(QStringLiteral("ImageContacts"));
    ImageContacts->setPixmap(style()->standardIcon(QStyle::SP_FileDialogInfoView).pixmap(32, 32));
    LblContacts = new QLabel(
        _("The following contacts were found on your computer. All checked contacts will be imported if you click OK."),
        this);
    LblContacts->setObjectName(QStringLiteral("LblContacts"));
    LblContacts->setWordWrap(true);

    Lv = new QTreeWidget(this);
    Lv->setObjectName(QStringLiteral("Lv"));
    Lv->setRootIsDecorated(false);
    Lv->setAllColumnsShowFocus(true);
    Lv->setSelectionBehavior(QAbstractItemView::SelectRows);
    Lv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Lv->setHeaderLabels(
        { _("First Name"), _("Last Name"), _("Organization"), _("Email Address"), _("Work"), _("Home"), _("Mobile") });
    const int widths[] = { 100, 120, 100, 160, 90, 90, 90 };
    for (int column = 0; column < 7; ++column)
        Lv->setColumnWidth(column, widths[column]);
    // Column 3 takes the width left over, so its 160 from the table above does not last. The last
    // section must not stretch as well, or it would compete for the same spare width.
    Lv->header()->setSectionResizeMode(3, QHeaderView::Stretch);
    Lv->header()->setStretchLastSection(false);
    Lv->header()->setSectionsClickable(true);
    LblProblems = new QLabel(this);
    LblProblems->setObjectName(QStringLiteral("LblProblems"));
    LblProblems->setWordWrap(true);
    // Markup characters in a problem line are shown as they are, not read as rich text.
    LblProblems->setTextFormat(Qt::PlainText);
    LblProblems->hide();

    // AcContactsFind and AcStoreChecked have no caption and no menu entry: Execute triggers them.
    // A disabled action ignores trigger, so ALUpdate must keep AcContactsFind enabled.
    AcContactsFind = new QAction(this);
    AcContactsFind->setObjectName(QStringLiteral("AcContactsFind"));
    AcCheckAll = new QAction(_("Check All"), this);
    AcCheckAll->setObjectName(QStringLiteral("AcCheckAll"));
    AcUncheckAll = new QAction(_("Uncheck All"), this);
    AcUncheckAll->setObjectName(QStringLiteral("AcUncheckAll"));
    AcStoreChecked = new QAction(this);
    AcStoreChecked->setObjectName(QStringLiteral("AcStoreChecked"));
    Pm = new QMenu(this);
    Pm->setObjectName(QStringLiteral("Pm"));
    Pm->addAction(AcCheckAll);
    Pm->addAction(AcUncheckAll);
    Lv->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position comes in viewport coordinates, so the viewport, not the list with its header,
    // maps it to the screen.
    connect(Lv, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
        ALUpdate();
        Pm->popup(Lv->viewport()->mapToGlobal(At));
    });

    BtnOK = new QPushButton(_("&OK"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setDefault(true);
    BtnCancel = new QPushButton(_("&Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    SB = new QStatusBar(this);
    SB->setObjectName(QStringLiteral("SB"));
    SB->setSizeGripEnabled(false);

    auto* top = new QHBoxLayout;
    top->addWidget(ImageContacts, 0, Qt::AlignTop);
    top->addWidget(LblContacts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Lv, 1);
    layout->addWidget(LblProblems);
    layout->addLayout(buttons);
    layout->addWidget(SB);
    resize(760, 420);

    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(AcContactsFind, &QAction::triggered, this, &TLxContactsImportForm::AcContactsFindExecute);
    connect(AcCheckAll, &QAction::triggered, this, &TLxContactsImportForm::AcCheckAllExecute);
    connect(AcUncheckAll, &QAction::triggered, this, &TLxContactsImportForm::AcUncheckAllExecute);
    connect(AcStoreChecked, &QAction::triggered, this, &TLxContactsImportForm::AcStoreCheckedExecute);
    connect(Lv->header(), &QHeaderView::sectionClicked, this, &TLxContactsImportForm::LvColumnClick);
    ALUpdate();
}

TLxContactsImportForm::~TLxContactsImportForm() = default;

bool TLxContactsImportForm::Execute(TLxContacts& Book, TCallback StatusCallback)
{
    Contacts = &Book;
    Callback = std::move(StatusCallback);
    QStringList files;
    if (!foundation::DialogService::instance()->chooseFiles(
            this, _("Import contacts"), _("Contact files (*.vcf *.vcard *.csv);;All files (*)"), files))
        return false;
    FSource = mail::makeContactSource(files);
    // The slot runs inside trigger, so the list is filled before the dialog is shown, and the
    // problems are asked for after the walk over the source.
    AcContactsFind->trigger();
    showProblems(FSource->Problems());
    ALUpdate();
    if (exec() != QDialog::Accepted)
        return false;
    // The rows are read from the list only now, so the check marks count as the user left them at
    // OK.
    AcStoreChecked->trigger();
    return true;
}

void TLxContactsImportForm::showEvent(QShowEvent* event)
{
    TLxForm::showEvent(event);
    if (parentWidget())
        CenterOnForm(*parentWidget()->window());
}

void TLxContactsImportForm::AcContactsFindExecute()
{
    if (!FSource || !Contacts)
        return;
    BusyCursor busy;
    Lv->clear();
    // Declared outside the try and filled by reference, so rows collected before an exception are
    // still shown.
    std::vector<mail::ImportRow> rows;
    bool aborted = false;
    try {
        aborted = mail::findContacts(
            *FSource, *Contacts, Callback, [] { QApplication::processEvents(); }, rows);
    } catch (...) {
        // A source that fails halfway leaves the contacts found so far.
    }
    const int found = int(rows.size());
    showRows(rows);
    SB->showMessage(aborted ? Format(_("Processing aborted after %d contacts"), { found })
                            : Format(_("Found %d contacts"), { found }));
    // showRows keeps the order found; sortRows then applies the current column and direction.
    sortRows();
    ALUpdate();
}

void TLxContactsImportForm::AcStoreCheckedExecute()
{
    if (Contacts)
        mail::storeChecked(shownRows(), *Contacts);
}

void TLxContactsImportForm::LvColumnClick(int Column)
{
    if (Column < 0 || Column >= 7)
        return;
    SortColumn = Column;
    // Each column keeps its own direction: starting from 1, a click on column 1 gives -1, then one
    // on column 2 gives -1, and column 1 again gives 1.
    SortDirections[size_t(Column)] = -SortDirections[size_t(Column)];
    SortDirection = SortDirections[size_t(Column)];
    SB->showMessage(_("Sorting contacts"));
    {
        BusyCursor busy;
        sortRows();
    }
    SB->clearMessage();
}

void TLxContactsImportForm::ALUpdate()
{
    const bool rows = Lv->topLevelItemCount() > 0;
    AcContactsFind->setEnabled(true);
    AcCheckAll->setEnabled(rows);
    AcUncheckAll->setEnabled(rows);
}

// Refused rows lack the checkable flag and are passed over, so Check All cannot tick them.
void TLxContactsImportForm::checkAll(bool Checked)
{
    Lv->setUpdatesEnabled(false);
    for (int row = 0; row < Lv->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = Lv->topLevelItem(row);
        if (item->flags() & Qt::ItemIsUserCheckable)
            item->setCheckState(0, Checked ? Qt::Checked : Qt::Unchecked);
    }
    Lv->setUpdatesEnabled(true);
}

// The inverse of showRows: the seven texts, the check mark and the refusal kept under
// Qt::UserRole. Any further ImportRow field that has to survive a sort must be carried by both
// methods, since sorting rebuilds the rows from the items.
std::vector<mail::ImportRow> TLxContactsImportForm::shownRows() const
{
    std::vector<mail::ImportRow> rows;
    for (int index = 0; index < Lv->topLevelItemCount(); ++index) {
        const QTreeWidgetItem* item = Lv->topLevelItem(index);
        mail::ImportRow row;
        for (int column = 0; column < 7; ++column)
            row.Values[size_t(column)] = item->text(column);
        row.Checked = item->checkState(0) == Qt::Checked;
        row.Refusal = item->data(0, Qt::UserRole).toString();
        rows.push_back(row);
    }
    return rows;
}

void TLxContactsImportForm::showRows(const std::vector<mail::ImportRow>& Rows)
{
    Lv->setUpdatesEnabled(false);
    Lv->clear();
    for (const mail::ImportRow& row : Rows) {
        auto* item = new QTreeWidgetItem(Lv, QStringList(row.Values.begin(), row.Values.end()));
        item->setCheckState(0, row.Checked ? Qt::Checked : Qt::Unchecked);
        if (row.Refusal.isEmpty()) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            continue;
        }
        // Shown, so that the user sees what was left out and why, but not to be checked.
        item->setFlags(item->flags() & ~(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled));
        // shownRows reads the refusal back from here. Without it, a refused row would come out of
        // the next sort as a checkable one.
        item->setData(0, Qt::UserRole, row.Refusal);
        for (int column = 0; column < Lv->columnCount(); ++column)
            item->setToolTip(column, row.Refusal);
    }
    Lv->setUpdatesEnabled(true);
}

// Rows that compare equal keep their previous order, so sorting by one column and then another
// leaves ties in the earlier order. The items are made anew: check marks survive, the selection
// does not.
void TLxContactsImportForm::sortRows()
{
    std::vector<mail::ImportRow> rows = shownRows();
    std::stable_sort(rows.begin(), rows.end(), [this](const mail::ImportRow& A, const mail::ImportRow& B) {
        return mail::compareImportRows(A, B, SortColumn, SortDirection) < 0;
    });
    showRows(rows);
}

// With 6 problems the label holds the heading, four lines and a last line counting 2 more; with
// exactly 4 there is no last line. An empty list hides the label, so lines of an earlier run do
// not stay visible.
void TLxContactsImportForm::showProblems(const QStringList& Problems)
{
    // A few lines in the window, all of them in its hint.
    constexpr qsizetype kShown = 4;
    QStringList lines { _("Not everything in the file could be read:") };
    lines += Problems.mid(0, kShown);
    if (Problems.size() > kShown)
        lines.append(Format(_("... and %d more"), { int(Problems.size() - kShown) }));
    LblProblems->setText(lines.join(QLatin1Char('\n')));
    LblProblems->setToolTip(Problems.join(QLatin1Char('\n')));
    LblProblems->setVisible(!Problems.isEmpty());
}
