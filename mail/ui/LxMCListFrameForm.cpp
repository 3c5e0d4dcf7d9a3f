/*
 * Builds the frame's actions, widgets and menus, and works out which actions are enabled.
 * CreateActions must run before CreateComponents, because the tool bar and the menus are filled
 * from the action pointers. From then on the action list calls ActionListUpdate, which takes a
 * snapshot through FrameState, lets mail::ListActionsEnabled decide and copies the answers to the
 * actions. The snapshot reads the tree and the list, so an update needs the components to exist.
 */
#include "mail/ui/LxMCListFrame.h"

#include "mail/FolderActions.h"
#include "mail/ListFrameRules.h"
#include "mail/LxMCDataClasses.h"
#include "mail/LxMessage.h"
#include "mail/ui/FrameTop.h"
#include "mail/ui/HeaderListModel.h"
#include "mail/ui/PathTreeView.h"

#include "foundation/Translate.h"
#include "foundation/ui/ActionList.h"
#include "foundation/ui/LxLabel.h"
#include "foundation/ui/LxSkinStatusbar.h"
#include "foundation/ui/LxSkinToolbars.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <array>

// The frame's actions and components, as its form makes them, and the actions' states.

namespace {

// every skin without image files of a platform.
QIcon letterIcon(const QString& Letter, const QColor& Colour)
{
    // A new QPixmap has undefined content, so it is filled with transparency before painting; the
    // corners outside the rounded square stay see-through.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Colour);
    // The square runs from 1 to 15 in a 16 pixel image, leaving a one pixel margin so that its
    // smoothed edges are not cut off.
    painter.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, Letter);
    return QIcon(pixmap);
}

} // namespace

QIcon TLxFrameList::FolderImage(const QString& ImapName)
{
    // Built once, on the first call, because pixmaps and the style need a running QApplication.
    // The order is a contract with mail::FolderImageIndex, which must return 0 to 4: 0 is the
    // plain folder, 1 to 3 are the letter icons and 4 is the trash icon. A new kind of folder
    // needs both places changed.
    static const std::array<QIcon, 5> icons = [] {
        QStyle* s = QApplication::style();
        return std::array<QIcon, 5> { s->standardIcon(QStyle::SP_DirIcon),
            letterIcon(QStringLiteral("I"), QColor(0x3f, 0x6f, 0xa8)),
            letterIcon(QStringLiteral("S"), QColor(0x2e, 0x8b, 0x57)),
            letterIcon(QStringLiteral("D"), QColor(0x5a, 0x7a, 0x3a)), s->standardIcon(QStyle::SP_TrashIcon) };
    }();
    return icons[std::size_t(mail::FolderImageIndex(ImapName))];
}

void TLxFrameList::CreateActions()
{
    // The list is a child of the frame and is deleted with it, so the handlers can capture this.
    ActionList = new foundation::ActionList(this);
    ActionList->setObjectName(QStringLiteral("ActionList"));
    // Gives every action the frame as its first argument and a handler that calls the matching
    // Execute method. An empty caption marks an action that is started from code or by a key in
    // the view rather than shown with a text, such as AcMessageSelectForAction.
    const auto makeAction = [this](const char* Name, const QString& Caption, const QString& Hint,
                                const QKeySequence& Shortcut, std::function<void()> Handler) {
        return ActionList->AddAction(this, Name, Caption, Hint, Shortcut, std::move(Handler));
    };
    AcGetMail = makeAction(
        "AcGetMail", _("Get Mail"), _("Get mail"), QKeySequence(Qt::Key_F5), [this] { AcGetMailExecute(); });
    AcGetSubscribedFolders
        = makeAction("AcGetSubscribedFolders", _("List Folders"), {}, {}, [this] { AcGetSubscribedFoldersExecute(); });
    AcGetHeadersForSelectedFolder
        = makeAction("AcGetHeadersForSelectedFolder", {}, {}, {}, [this] { AcGetHeadersForSelectedFolderExecute(); });
    AcFolderViewPopulate = makeAction("AcFolderViewPopulate", {}, {}, {}, [this] { AcFolderViewPopulateExecute(); });
    AcFolderExpandAll
        = makeAction("AcFolderExpandAll", _("Expand All"), {}, {}, [this] { AcFolderExpandAllExecute(); });
    AcFolderCollapseAll
        = makeAction("AcFolderCollapseAll", _("Collapse All"), {}, {}, [this] { AcFolderCollapseAllExecute(); });
    AcFolderNewSubfolder = makeAction("AcFolderNewSubfolder", _("New Folder..."), {}, QKeySequence(Qt::Key_F7),
        [this] { AcFolderNewSubfolderExecute(); });
    AcFolderRename = makeAction(
        "AcFolderRename", _("Rename Folder..."), {}, QKeySequence(Qt::Key_F2), [this] { AcFolderRenameExecute(); });
    AcFolderDelete = makeAction("AcFolderDelete", _("Delete Folder"), {}, {}, [this] { AcFolderDeleteExecute(); });
    AcFolderEmptyTrash
        = makeAction("AcFolderEmptyTrash", _("&Empty Trash"), {}, {}, [this] { AcFolderEmptyTrashExecute(); });
    AcMessageSelectForAction
        = makeAction("AcMessageSelectForAction", {}, {}, {}, [this] { AcMessageSelectForActionExecute(); });
    AcMessageSelectAll = makeAction("AcMessageSelectAll", _("Select All"), {}, QKeySequence(Qt::CTRL | Qt::Key_A),
        [this] { AcMessageSelectAllExecute(); });
    AcMessageSave = makeAction(
        "AcMessageSave", _("Save As..."), {}, QKeySequence(Qt::CTRL | Qt::Key_S), [this] { AcMessageSaveExecute(); });
    // The shortcuts of the two mark actions are the bare keys 0 and 1, without a modifier.
    AcMessageMarkAsUnread = makeAction("AcMessageMarkAsUnread", _("Mark as Unread"), {}, QKeySequence(Qt::Key_0),
        [this] { AcMessageMarkAsUnreadExecute(); });
    AcMessageMarkAsRead = makeAction("AcMessageMarkAsRead", _("Mark as Read"), {}, QKeySequence(Qt::Key_1),
        [this] { AcMessageMarkAsReadExecute(); });
    AcContactListDisplay = makeAction("AcContactListDisplay", _("Contact List"), _("Open contact list"),
        QKeySequence(Qt::Key_F4), [this] { AcContactListDisplayExecute(); });
    AcSettingsDisplay = makeAction(
        "AcSettingsDisplay", _("Settings"), _("Mail settings"), {}, [this] { AcSettingsDisplayExecute(); });
    AcMessageNew = makeAction("AcMessageNew", _("New Message"), _("Write new message"),
        QKeySequence(Qt::CTRL | Qt::Key_N), [this] { AcMessageNewExecute(); });
    AcMessageReply = makeAction("AcMessageReply", _("Reply"), _("Reply to sender"), QKeySequence(Qt::CTRL | Qt::Key_R),
        [this] { AcMessageReplyExecute(); });
    AcMessageReplyAll = makeAction("AcMessageReplyAll", _("Reply All"), _("Reply to all"),
        QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_R), [this] { AcMessageReplyAllExecute(); });
    AcMessageForward = makeAction("AcMessageForward", _("Forward"), _("Forward message"),
        QKeySequence(Qt::CTRL | Qt::Key_F), [this] { AcMessageForwardExecute(); });
    AcMessageMoveToTrash = makeAction(
        "AcMessageMoveToTrash", _("Delete"), _("Delete message"), {}, [this] { AcMessageMoveToTrashExecute(); });
    // A shortcut for Delete does not match Shift+Delete, so both are registered on the one action.
    // The handler tells them apart by whether Shift is held when it starts.
    AcMessageMoveToTrash->setShortcuts({ QKeySequence(Qt::Key_Delete), QKeySequence(Qt::SHIFT | Qt::Key_Delete) });
    // Set last, when every action pointer that ActionListUpdate uses has been assigned.
    ActionList->SetOnUpdate([this] { ActionListUpdate(); });
}

void TLxFrameList::CreateComponents()
{
    // MakeFrameTop lays out the heading and the tool bar and returns the column layout, to which
    // the splitter and the status bar are added below, in that order. The actions appear in the
    // tool bar's list as given here.
    const mail::FrameTop frameTop = mail::MakeFrameTop(this, _("E-Mail"), QStringLiteral("spToolbar"),
        { AcGetMail, AcMessageNew, AcContactListDisplay, AcSettingsDisplay, AcMessageReply, AcMessageReplyAll,
            AcMessageForward, AcMessageMoveToTrash });
    QVBoxLayout* column = frameTop.Column;
    lblTopStatus = frameTop.Heading;
    spToolbar = frameTop.Toolbar;

    Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->setOpaqueResize(true);
    // Together with the minimum width of PnlLeft, this stops the user from dragging the folder
    // panel shut: it never gets narrower than 100 pixels.
    Splitter->setChildrenCollapsible(false);
    column->addWidget(Splitter, 1);

    PnlLeft = new QWidget(Splitter);
    PnlLeft->setObjectName(QStringLiteral("PnlLeft"));
    PnlLeft->setMinimumWidth(100);
    auto* left = new QVBoxLayout(PnlLeft);
    left->setContentsMargins(0, 0, 0, 0);
    TvFolderView = new TPathTreeView(PnlLeft);
    TvFolderView->setObjectName(QStringLiteral("TvFolderView"));
    // Must be the same divider that AcFolderNewSubfolderExecute and AcFolderRenameExecute use to
    // join and split paths, or their paths would not match the tree's nodes.
    TvFolderView->DividerChar = QLatin1Char('.');
    TvFolderView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TvFolderView->setSelectionBehavior(QAbstractItemView::SelectRows);
    TvFolderView->setRootIsDecorated(true);
    TvFolderView->setIndentation(27);
    TvFolderView->setIconSize(QSize(16, 16));
    // Drops must be accepted for the drag events to be delivered at all; TvFolderViewEvent then
    // decides what to do with them.
    TvFolderView->setAcceptDrops(true);
    TvFolderView->viewport()->setAcceptDrops(true);
    TvFolderView->setDropIndicatorShown(false);
    // The folder menu is opened from the right mouse press in TvFolderViewEvent, so the widget's
    // own context menu handling is off.
    TvFolderView->setContextMenuPolicy(Qt::NoContextMenu);
    // Two filters are needed: key presses go to the tree itself, while mouse and drag events go to
    // its viewport. eventFilter tells them apart by the watched object.
    TvFolderView->installEventFilter(this);
    TvFolderView->viewport()->installEventFilter(this);
    left->addWidget(TvFolderView);
    // Makes the first connection, which AcFolderViewPopulateExecute expects to find and drop.
    ConnectTree();

    PnlRight = new QWidget(Splitter);
    PnlRight->setObjectName(QStringLiteral("PnlRight"));
    auto* right = new QVBoxLayout(PnlRight);
    right->setContentsMargins(0, 0, 0, 0);
    LvHeaderViewData = new mail::HeaderListModel(this);
    LvHeaderViewData->Icons = { letterIcon(QStringLiteral("@"), QColor(0xc0, 0x6c, 0x1e)),
        letterIcon(QStringLiteral("D"), QColor(0x5a, 0x7a, 0x3a)),
        letterIcon(QStringLiteral("M"), QColor(0x3f, 0x6f, 0xa8)) };
    LvHeaderView = new QTreeView(PnlRight);
    LvHeaderView->setObjectName(QStringLiteral("LvHeaderView"));
    // The model must be set before the selection model is connected below, because setModel gives
    // the view a new selection model and a connection to the old one would be lost.
    LvHeaderView->setModel(LvHeaderViewData);
    LvHeaderView->setRootIsDecorated(false);
    // Lets the view measure one row and use its height for all of them, which keeps long folders
    // quick to scroll.
    LvHeaderView->setUniformRowHeights(true);
    LvHeaderView->setItemsExpandable(false);
    LvHeaderView->setAllColumnsShowFocus(true);
    LvHeaderView->setSelectionBehavior(QAbstractItemView::SelectRows);
    LvHeaderView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LvHeaderView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LvHeaderView->setDragEnabled(true);
    // Rows can be dragged out of the list, but nothing can be dropped on it. A drag proposes a
    // move by default; the folder tree answers with a copy, so the view does not remove the rows
    // itself.
    LvHeaderView->setDragDropMode(QAbstractItemView::DragOnly);
    LvHeaderView->setDefaultDropAction(Qt::MoveAction);
    LvHeaderView->setIconSize(QSize(16, 16));
    QHeaderView* header = LvHeaderView->header();
    header->setSectionsClickable(true);
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);
    // The subject takes whatever width the other columns leave, so the last section must not
    // stretch as well. The widths below are starting values.
    header->setSectionResizeMode(mail::HeaderListModel::colSubject, QHeaderView::Stretch);
    header->resizeSection(mail::HeaderListModel::colFrom, 188);
    header->resizeSection(mail::HeaderListModel::colDate, 100);
    header->resizeSection(mail::HeaderListModel::colSize, 70);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(header, &QHeaderView::sectionClicked, this, [this](int Section) { LvHeaderViewColumnClick(Section); });
    // Like the Enter key, a double click goes through the action, so it does nothing while opening
    // is disabled.
    connect(LvHeaderView, &QAbstractItemView::doubleClicked, this, [this] { AcMessageSelectForAction->trigger(); });
    // Several actions depend on the selected rows, so their states are worked out again as soon as
    // the selection changes.
    connect(LvHeaderView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        [this] { ActionList->UpdateActions(); });
    LvHeaderView->installEventFilter(this);
    right->addWidget(LvHeaderView);

    // The order fixes the indexes used next: 0 is the folder panel, 1 the message list.
    Splitter->addWidget(PnlLeft);
    Splitter->addWidget(PnlRight);
    // When the window is resized the folder panel keeps its width and the message list takes the
    // difference. The sizes set below are shared out over the width actually available.
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);
    Splitter->setSizes({ 165, 600 });
    connect(Splitter, &QSplitter::splitterMoved, this, [this] { SplitterMoved(); });

    PMFolders = new QMenu(this);
    PMFolders->setObjectName(QStringLiteral("PMFolders"));
    PMFolders->addAction(AcFolderNewSubfolder);
    PMFolders->addAction(AcFolderRename);
    PMFolders->addAction(AcFolderDelete);
    PMFolders->addSeparator();
    PMFolders->addAction(AcFolderExpandAll);
    PMFolders->addAction(AcFolderCollapseAll);
    // Kept in a member because ActionListUpdate hides it along with Empty Trash; otherwise the
    // menu would end in a bare line.
    EmptyTrashSeparator = PMFolders->addSeparator();
    PMFolders->addAction(AcFolderEmptyTrash);

    PMHeaders = new QMenu(this);
    PMHeaders->setObjectName(QStringLiteral("PMHeaders"));
    PMHeaders->addAction(AcMessageReply);
    PMHeaders->addAction(AcMessageReplyAll);
    PMHeaders->addAction(AcMessageForward);
    PMHeaders->addSeparator();
    PMHeaders->addAction(AcMessageSave);
    PMHeaders->addSeparator();
    PMHeaders->addAction(AcMessageNew);
    PMHeaders->addSeparator();
    PMHeaders->addAction(AcMessageSelectAll);
    PMHeaders->addAction(AcMessageMarkAsRead);
    PMHeaders->addAction(AcMessageMarkAsUnread);
    PMHeaders->addSeparator();
    PMHeaders->addAction(AcMessageMoveToTrash);
    // Raised only while the list's context menu policy is CustomContextMenu, which
    // ActionListUpdate sets when the frame is not Locked. For a scrolling view the position is
    // relative to the viewport, not to the outer widget, so it is mapped from there; otherwise the
    // menu would open too high by the header's height.
    connect(LvHeaderView, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& Position) { PMHeaders->popup(LvHeaderView->viewport()->mapToGlobal(Position)); });

    spStatusBar = new TLxSkinStatusbar(this);
    spStatusBar->setObjectName(QStringLiteral("spStatusBar"));
    spStatusBar->setSizeGripEnabled(false);
    spStatusText = new QLabel(spStatusBar);
    spStatusText->setObjectName(QStringLiteral("spStatusText"));
    // Status texts can contain folder names and server messages; as plain text, any markup in them
    // is shown literally.
    spStatusText->setTextFormat(Qt::PlainText);
    spStatusBar->addWidget(spStatusText, 1);
    column->addWidget(spStatusBar);

    TimerExpandNode = new QTimer(this);
    TimerExpandNode->setObjectName(QStringLiteral("TimerExpandNode"));
    // A drag must rest on a closed folder for 700 ms before it opens. The timer fires once per
    // start, and TvFolderViewEvent starts it again when the drag reaches another node with
    // children.
    TimerExpandNode->setInterval(700);
    TimerExpandNode->setSingleShot(true);
    connect(TimerExpandNode, &QTimer::timeout, this, [this] {
        // The target is empty when the drag has ended or the tree was rebuilt in the meantime.
        if (DragOverNode)
            DragOverNode->setExpanded(true);
    });
}

mail::ListFrameState TLxFrameList::FrameState() const
{
    mail::ListFrameState state;
    state.DownloadingHeaders = DownloadingHeaders;
    state.StoringContacts = StoringContacts;
    state.ReadStateHidden = ReadStateHidden;
    state.TreeHasNodes = TvFolderView->topLevelItemCount() > 0;
    const QList<QTreeWidgetItem*> nodes = TvFolderView->selectedItems();
    state.SelectedNodes = int(nodes.size());
    // The node's properties are filled in only for exactly one selected folder; with none selected
    // they keep the defaults of ListFrameState, so the rules must look at SelectedNodes too.
    if (nodes.size() == 1) {
        const QString name = NodeImapName(nodes.first());
        state.NodeIsSystemFolder = IsSystemFolder(name);
        state.NodeHasChildren = nodes.first()->childCount() > 0;
        state.NodeIsTrash = IsTrashFolder(name);
    }
    state.Rows = LvHeaderViewData->ItemCount();
    const QList<TLxMessage*> selected = SelectedMessages();
    state.SelectedRows = int(selected.size());
    // Only the first selected message is examined. With three rows selected, SelectedRows is 3,
    // but the deleted and being-read states describe the first alone.
    if (!selected.isEmpty()) {
        state.FirstIsDeleted = selected.first()->Flags() & mfDeleted;
        state.FirstIsBeingRead = selected.first()->ReaderCount() > 0;
    }
    return state;
}

void TLxFrameList::ActionListUpdate()
{
    // The decision works on plain values and touches no widget, so a new rule belongs in
    // mail::ListActionsEnabled, and any new input for it in FrameState. AcGetMail and
    // AcSettingsDisplay are not set here and keep the state they have.
    const mail::ListActionStates states = mail::ListActionsEnabled(FrameState());
    AcFolderViewPopulate->setEnabled(states.FolderViewPopulate);
    AcGetSubscribedFolders->setEnabled(states.GetSubscribedFolders);
    AcMessageNew->setEnabled(states.MessageNew);
    AcGetHeadersForSelectedFolder->setEnabled(states.GetHeadersForSelectedFolder);
    AcContactListDisplay->setEnabled(states.ContactListDisplay);
    AcFolderExpandAll->setEnabled(states.FolderExpandAll);
    AcFolderCollapseAll->setEnabled(states.FolderCollapseAll);
    AcFolderNewSubfolder->setEnabled(states.FolderNewSubfolder);
    AcFolderDelete->setEnabled(states.FolderDelete);
    AcFolderRename->setEnabled(states.FolderRename);
    AcFolderEmptyTrash->setEnabled(states.FolderEmptyTrash);
    // Empty Trash is hidden rather than greyed out when it does not apply, and its separator goes
    // with it.
    AcFolderEmptyTrash->setVisible(states.FolderEmptyTrash);
    EmptyTrashSeparator->setVisible(states.FolderEmptyTrash);
    AcMessageMoveToTrash->setEnabled(states.MessageMoveToTrash);
    AcMessageReply->setEnabled(states.MessageReply);
    AcMessageReplyAll->setEnabled(states.MessageReplyAll);
    AcMessageForward->setEnabled(states.MessageForward);
    AcMessageSave->setEnabled(states.MessageSave);
    AcMessageSelectAll->setEnabled(states.MessageSelectAll);
    AcMessageSelectForAction->setEnabled(states.MessageSelectForAction);
    AcMessageMarkAsRead->setEnabled(states.MessageMarkAsRead);
    AcMessageMarkAsUnread->setEnabled(states.MessageMarkAsUnread);
    // While a message operation runs, the list offers no context menu. Locked is read here
    // directly, as it is not part of the snapshot.
    LvHeaderView->setContextMenuPolicy(Locked ? Qt::NoContextMenu : Qt::CustomContextMenu);
    // The main window's new-mail check sets the flag; the list is refreshed once the update has returned.
    if (FFolderActions && FFolderActions->takeNewMail())
        QTimer::singleShot(0, this, [this] { AcGetMailExecute(); });
}
