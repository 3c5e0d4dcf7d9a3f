/*
 * Shows the comments of a blog entry as rows and lets the user add, edit and remove them in a
 * private list. ShowComments fills that list, the three actions change it, FillRows rebuilds the
 * rows after a change, and Execute assigns the list back to the caller on Save. Rows run in the
 * opposite order to the list, so a row number must pass through CommentOfRow before it is used as
 * an index. ALUpdate fits the actions to the selection.
 */
#include "blog/ui/LxBlogCommentsDlg.h"

#include "blog/BlogEditing.h"
#include "blog/LxBlogComment.h"
#include "blog/LxBlogEntry.h"
#include "blog/LxBlogTime.h"
#include "blog/ui/LxBlogCommentDlg.h"
#include "foundation/Format.h"
#include "foundation/LxDateUtils.h"
#include "foundation/LxVendor.h"
#include "foundation/Translate.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

TDlgComments::TDlgComments(TLxBlogEntry& Entry, QWidget* Owner)
    : TLxForm(QStringLiteral("TDlgComments"), foundation::FormBorder::Sizeable, Owner)
    , Comments(Entry)
{
    SetStorePlacement(false);
    setObjectName(QStringLiteral("DlgComments"));
    setWindowTitle(Format(_("%s Blog Entry Comments"), { VendorInfo().AppName }));

    GbComments = new QGroupBox(_("Comment List"), this);
    GbComments->setObjectName(QStringLiteral("GbComments"));
    auto* title = new QLabel(_("Comments that your blog entry has generated."), GbComments);
    title->setObjectName(QStringLiteral("LblTitle"));
    Lv = new QTreeWidget(GbComments);
    Lv->setObjectName(QStringLiteral("Lv"));
    Lv->setRootIsDecorated(false);
    Lv->setSelectionBehavior(QAbstractItemView::SelectRows);
    Lv->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Lv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Lv->setHeaderLabels({ _("From"), _("E-Mail"), _("Date"), _("Comment") });
    Lv->setColumnWidth(0, 120);
    Lv->setColumnWidth(1, 140);
    Lv->setColumnWidth(2, 95);
    Lv->header()->setStretchLastSection(true);
    auto* group = new QVBoxLayout(GbComments);
    group->addWidget(title);
    group->addWidget(Lv, 1);

    AcCommentEdit = new QAction(_("&Edit"), this);
    AcCommentEdit->setObjectName(QStringLiteral("AcCommentEdit"));
    AcCommentRemove = new QAction(_("&Remove"), this);
    AcCommentRemove->setObjectName(QStringLiteral("AcCommentRemove"));
    AcCommentRemove->setShortcut(QKeySequence(Qt::Key_Delete));
    AcCommentNew = new QAction(_("&New"), this);
    AcCommentNew->setObjectName(QStringLiteral("AcCommentNew"));
    AcCommentNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    // An action's shortcut works only when a widget carries the action. Edit is not added here
    // because it has no shortcut of its own; Enter is bound to the list further down.
    addActions({ AcCommentNew, AcCommentRemove });
    PM = new QMenu(this);
    PM->setObjectName(QStringLiteral("PM"));
    PM->addAction(AcCommentNew);
    PM->addAction(AcCommentEdit);
    PM->addAction(AcCommentRemove);
    Lv->setContextMenuPolicy(Qt::CustomContextMenu);
    // The list reports the position in coordinates of its viewport, so it is mapped from there and
    // not from the list itself.
    connect(Lv, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& At) { PM->popup(Lv->viewport()->mapToGlobal(At)); });

    // The button triggers the action instead of calling a slot, so button, menu and shortcut obey
    // the same enabled state. That state is passed on by the changed signal only; a new button is
    // enabled until ALUpdate at the end of the constructor changes the action.
    const auto button = [this](QAction* Action, const char* Name) {
        auto* result = new QPushButton(Action->text(), this);
        result->setObjectName(QString::fromLatin1(Name));
        connect(result, &QPushButton::clicked, Action, &QAction::trigger);
        connect(Action, &QAction::changed, result, [result, Action] { result->setEnabled(Action->isEnabled()); });
        return result;
    };
    BtnNew = button(AcCommentNew, "BtnNew");
    BtnEdit = button(AcCommentEdit, "BtnEdit");
    BtnRemove = button(AcCommentRemove, "BtnRemove");
    BtnSave = new QPushButton(_("&Save"), this);
    BtnSave->setObjectName(QStringLiteral("BtnSave"));
    BtnCancel = new QPushButton(_("&Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    // Enter belongs to the list (it edits the selected comment): no button takes it.
    for (QPushButton* pushButton : { BtnNew, BtnEdit, BtnRemove, BtnSave, BtnCancel })
        pushButton->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnNew);
    buttons->addWidget(BtnEdit);
    buttons->addWidget(BtnRemove);
    buttons->addStretch();
    buttons->addWidget(BtnSave);
    buttons->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GbComments, 1);
    layout->addLayout(buttons);
    resize(640, 380);

    connect(BtnSave, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(AcCommentNew, &QAction::triggered, this, &TDlgComments::AcCommentNewExecute);
    connect(AcCommentEdit, &QAction::triggered, this, &TDlgComments::AcCommentEditExecute);
    connect(AcCommentRemove, &QAction::triggered, this, &TDlgComments::AcCommentRemoveExecute);
    // The slot goes by the selection and ignores which item was clicked.
    connect(Lv, &QTreeWidget::itemDoubleClicked, this, &TDlgComments::AcCommentEditExecute);
    // Return is the main key and Enter the one on the keypad. The widget context limits both to
    // the time when the list itself has the focus.
    for (const int key : { Qt::Key_Return, Qt::Key_Enter }) {
        auto* enter = new QShortcut(QKeySequence(key), Lv, nullptr, nullptr, Qt::WidgetShortcut);
        connect(enter, &QShortcut::activated, AcCommentEdit, &QAction::trigger);
    }
    connect(Lv, &QTreeWidget::itemSelectionChanged, this, &TDlgComments::ALUpdate);
    // No selection signal has come yet, so the state for an empty selection is set by hand.
    ALUpdate();
}

TDlgComments::~TDlgComments() = default;

void TDlgComments::ShowComments(const TLxBlogCommentList& List)
{
    Comments.Assign(List);
    FillRows();
    if (Comments.Count() == 0)
        BtnCancel->setFocus();
    else
        Lv->setFocus();
}

int TDlgComments::CommentOfRow(int Row) const
{
    // With 3 comments, row 0 shows comment 2 and row 2 shows comment 0. A row outside the list,
    // such as the -1 of an item not found, gives -1.
    return Row < 0 || Row >= Comments.Count() ? -1 : Comments.Count() - 1 - Row;
}

int TDlgComments::SelectedComment() const
{
    const QList<QTreeWidgetItem*> selected = Lv->selectedItems();
    // With no row or several rows selected the result is -1, on which Edit and Remove return
    // without doing anything.
    return selected.size() == 1 ? CommentOfRow(Lv->indexOfTopLevelItem(selected.first())) : -1;
}

void TDlgComments::FillRows()
{
    // The row number is kept, not the comment. After the middle one of three rows is removed, the
    // row that moved up into its place becomes current; after the last row is removed, none does.
    const int current = Lv->currentIndex().row();
    Lv->clear();
    for (int row = 0; row < Comments.Count(); ++row) {
        const TLxBlogComment& comment = Comments.Items(CommentOfRow(row));
        QString text = comment.GetText();
        // Only the copy for the cell is changed; the comment keeps its line ends.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // Item views draw their texts as plain text: whatever a visitor wrote shows as written.
        new QTreeWidgetItem(
            Lv, { comment.Name, comment.EMail, FormatDateTime(QStringLiteral("ddddd"), comment.LocalTime()), text });
    }
    if (current >= 0 && current < Lv->topLevelItemCount())
        Lv->setCurrentItem(Lv->topLevelItem(current));
    // Called directly, so that the actions are right even when no row became current again.
    ALUpdate();
}

void TDlgComments::ALUpdate()
{
    const blog::CommentActions actions = blog::commentActions(int(Lv->selectedItems().size()));
    AcCommentEdit->setEnabled(actions.Edit);
    AcCommentRemove->setEnabled(actions.Remove);
    AcCommentNew->setEnabled(actions.New);
}

void TDlgComments::AcCommentEditExecute()
{
    const int index = SelectedComment();
    if (index < 0)
        return;
    // The editor writes into this dialog's list, and only on its own Save; after Cancel the rows
    // still fit.
    if (TDlgBlogCommentEditor::Execute(Comments.Items(index), this))
        FillRows();
}

void TDlgComments::AcCommentNewExecute()
{
    auto comment = std::make_unique<TLxBlogComment>();
    // Stamped before the editor opens, because the editor shows the date: it is the time at which
    // writing began, not the time of saving. Server time is what the comment stores; the rows
    // convert it through LocalTime.
    comment->Time = blog::serverNow(Comments.Owner().Blog());
    if (!TDlgBlogCommentEditor::Execute(*comment, this))
        return;
    // Until here the pointer owns the comment, so a cancelled editor frees it.
    Comments.Add(std::move(comment));
    FillRows();
}

void TDlgComments::AcCommentRemoveExecute()
{
    const int index = SelectedComment();
    if (index < 0)
        return;
    // Done without a question, since the caller's list still has the comment until Save.
    Comments.Delete(index);
    FillRows();
}

bool TDlgComments::Execute(TLxBlogCommentList& List, QWidget* Owner)
{
    TDlgComments dialog(List.Owner(), Owner);
    dialog.ShowComments(List);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    List.Assign(dialog.Comments);
    return true;
}
