/*
 * Runs the mail window's main view: folder tree, message headers, toolbar, menus and status line.
 * SetMailClientUser supplies the IMAP identity; choosing a folder starts a worker that downloads
 * its headers, and HeaderDownloadDone shows the result. Deleting and moving messages run in the
 * calling thread and process events between messages, relying on Locked to hold off further
 * commands. DownloadingHeaders, GettingMail and FolderChangeGuard keep selections made by code
 * from starting extra downloads. ActionListUpdate derives the enabled actions from FrameState. The
 * worker and the identity's callbacks hold this frame, so ReleaseMailClientUser must run before
 * the user or the frame goes.
 */
#include "mail/LxMCListFrame.h"

#include "mail/ContactsForm.h"
#include "mail/HeaderListModel.h"
#include "mail/LxContacts.h"
#include "mail/LxIMAPIdentity.h"
#include "mail/LxMCDataClasses.h"
#include "mail/LxMCSettingsDlg.h"
#include "mail/LxMailClientUser.h"
#include "mail/LxMessage.h"
#include "mail/LxMessageList.h"
#include "mail/PathTreeView.h"

#include "foundation/ActionList.h"
#include "foundation/Boss.h"
#include "foundation/DialogService.h"
#include "foundation/Format.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/LxLabel.h"
#include "foundation/LxSkinStatusbar.h"
#include "foundation/LxSkinToolbars.h"
#include "foundation/Translate.h"

#include <QAction>
#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QPainter>
#include <QSaveFile>
#include <QSplitter>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

using foundation::DialogService;
using foundation::MsgDlgBtn;
using foundation::MsgDlgType;

namespace {

// Server names, not the translated ones of the tree. Code below compares them with
// SelectedFolder() and NodeImapName(), so their spelling must stay equal to what DisplayToImapName
// returns for these folders.
const QString kInbox = QStringLiteral("INBOX");
const QString kTrash = QStringLiteral("INBOX.Trash");
const QString kDrafts = QStringLiteral("INBOX.Drafts");

// Gives back the dialog's result code, to be compared with constants such as foundation::mrYes.
// The arguments travel separately from the text, which holds "%s" where they belong.
int messageBox(QObject* Parent, const QString& Text, MsgDlgType Type, foundation::MsgDlgButtons Buttons,
    const QString& Arg1 = {}, const QString& Arg2 = {})
{
    return DialogService::instance()->messageDialog(Parent, Text, Type, Buttons, Arg1, Arg2);
}

void errorBox(QObject* Parent, const QString& Text, const QString& Arg1 = {}, const QString& Arg2 = {})
{
    messageBox(Parent, Text, MsgDlgType::Error, { MsgDlgBtn::OK }, Arg1, Arg2);
}

// Anything but Yes counts as a refusal, so a caller can go ahead on true alone.
bool confirmed(QObject* Parent, const QString& Text)
{
    return messageBox(Parent, Text, MsgDlgType::Confirmation, { MsgDlgBtn::Yes, MsgDlgBtn::No }) == foundation::mrYes;
}

// Small drawn images for the folder tree and the message rows: a letter on a coloured square keeps them readable in
// every skin without image files of a platform.
QIcon letterIcon(const QString& Letter, const QColor& Colour)
{
    QPixmap pixmap(16, 16);
    // A new QPixmap has undefined pixels; without this fill the corners outside the rounded square
    // would show them.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Colour);
    // The square covers 1 to 15 of the 16 pixels, which leaves a margin of one pixel for the
    // smoothed edge.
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

// The order matters: the toolbar and the menus take the action pointers, so the actions come
// first, and ActionListUpdate reads the tree, the list and the menu separator, so it comes last.
TLxFrameList::TLxFrameList(QWidget* Parent)
    : QWidget(Parent)
    , Boss(std::make_unique<TBoss>())
{
    setObjectName(QStringLiteral("fmList"));
    CreateActions();
    CreateComponents();
    ActionListUpdate();
}

// The worker and the identity's callbacks capture this frame; they have to be finished and
// detached before its members are destroyed.
TLxFrameList::~TLxFrameList()
{
    ReleaseMailClientUser();
}

// Detaches the frame from its user without deleting the user. Without a user it does nothing, so
// SetMailClientUser and the destructor can both call it at any time.
void TLxFrameList::ReleaseMailClientUser()
{
    if (!FMailClientUser)
        return;
    TLxIMAPIdentity& identity = FMailClientUser->Identity();
    if (DownloadingHeaders) {
        // The worker's end, and with it the download's completion, is waited for before the identity's events go.
        identity.AbortCommand();
        // The wait runs HeaderDownloadDone, which still reads FMailClientUser; the pointer may
        // therefore be cleared only after it.
        Boss->WaitAll(nullptr);
    }
    identity.FOnImapNotConnected = nullptr;
    identity.FOnImapReconnected = nullptr;
    identity.OnStatus = nullptr;
    identity.Messages().OnChange = nullptr;
    // The model lets go of the message list here, while the identity that holds the list is still
    // attached.
    LvHeaderViewData->SetList(nullptr);
    FMailClientUser = nullptr;
}

void TLxFrameList::CreateActions()
{
    // Owned by the frame through Qt's parent link, like the widgets made in CreateComponents.
    ActionList = new foundation::ActionList(this);
    ActionList->setObjectName(QStringLiteral("ActionList"));
    const auto makeAction = [this](const char* Name, const QString& Caption, const QString& Hint,
                                const QKeySequence& Shortcut, std::function<void()> Handler) {
        // Every action goes through this helper, so that the list knows it and the frame is passed
        // as its owner. An empty caption marks an action without a text of its own; an empty key
        // sequence gives it no shortcut.
        return ActionList->AddAction(this, Name, Caption, Hint, Shortcut, std::move(Handler));
    };
    AcGetMail = makeAction("AcGetMail", _("Get Mail"), _("Get mail"), QKeySequence(Qt::Key_F5),
        [this] { AcGetMailExecute(); });
    AcGetSubscribedFolders = makeAction("AcGetSubscribedFolders", _("List Folders"), {}, {},
        [this] { AcGetSubscribedFoldersExecute(); });
    AcGetHeadersForSelectedFolder = makeAction("AcGetHeadersForSelectedFolder", {}, {}, {},
        [this] { AcGetHeadersForSelectedFolderExecute(); });
    AcFolderViewPopulate
        = makeAction("AcFolderViewPopulate", {}, {}, {}, [this] { AcFolderViewPopulateExecute(); });
    AcFolderExpandAll
        = makeAction("AcFolderExpandAll", _("Expand All"), {}, {}, [this] { AcFolderExpandAllExecute(); });
    AcFolderCollapseAll
        = makeAction("AcFolderCollapseAll", _("Collapse All"), {}, {}, [this] { AcFolderCollapseAllExecute(); });
    AcFolderNewSubfolder = makeAction("AcFolderNewSubfolder", _("New Folder..."), {}, QKeySequence(Qt::Key_F7),
        [this] { AcFolderNewSubfolderExecute(); });
    AcFolderRename = makeAction("AcFolderRename", _("Rename Folder..."), {}, QKeySequence(Qt::Key_F2),
        [this] { AcFolderRenameExecute(); });
    AcFolderDelete
        = makeAction("AcFolderDelete", _("Delete Folder"), {}, {}, [this] { AcFolderDeleteExecute(); });
    AcFolderEmptyTrash
        = makeAction("AcFolderEmptyTrash", _("&Empty Trash"), {}, {}, [this] { AcFolderEmptyTrashExecute(); });
    // Has no caption because it appears in no menu or toolbar: a double click and the Return key
    // in the message list trigger it.
    AcMessageSelectForAction = makeAction("AcMessageSelectForAction", {}, {}, {},
        [this] { AcMessageSelectForActionExecute(); });
    AcMessageSelectAll = makeAction("AcMessageSelectAll", _("Select All"), {}, QKeySequence(Qt::CTRL | Qt::Key_A),
        [this] { AcMessageSelectAllExecute(); });
    AcMessageSave = makeAction("AcMessageSave", _("Save As..."), {}, QKeySequence(Qt::CTRL | Qt::Key_S),
        [this] { AcMessageSaveExecute(); });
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
    AcMessageReply = makeAction("AcMessageReply", _("Reply"), _("Reply to sender"),
        QKeySequence(Qt::CTRL | Qt::Key_R), [this] { AcMessageReplyExecute(); });
    AcMessageReplyAll = makeAction("AcMessageReplyAll", _("Reply All"), _("Reply to all"),
        QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_R), [this] { AcMessageReplyAllExecute(); });
    AcMessageForward = makeAction("AcMessageForward", _("Forward"), _("Forward message"),
        QKeySequence(Qt::CTRL | Qt::Key_F), [this] { AcMessageForwardExecute(); });
    AcMessageMoveToTrash = makeAction("AcMessageMoveToTrash", _("Delete"), _("Delete message"), {},
        [this] { AcMessageMoveToTrashExecute(); });
    // Both keys lead to the same handler, which asks the keyboard for Shift when it runs. Without
    // the second sequence Shift+Delete would not reach the action, since a shortcut matches its
    // modifiers exactly.
    AcMessageMoveToTrash->setShortcuts(
        { QKeySequence(Qt::Key_Delete), QKeySequence(Qt::SHIFT | Qt::Key_Delete) });
    // Connects the list's update with the routine that sets the enabled states. Code that changes
    // a flag read by FrameState calls ActionList->UpdateActions() afterwards, or the buttons would
    // keep their old state.
    ActionList->SetOnUpdate([this] { ActionListUpdate(); });
}

// Builds the widgets from top to bottom: status label, toolbar, splitter with tree and message
// list, status bar. The menus and the timer for expanding nodes follow. The actions must exist
// already.
void TLxFrameList::CreateComponents()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    lblTopStatus = new TLxLabel(this);
    lblTopStatus->setObjectName(QStringLiteral("lblTopStatus"));
    // Plain text keeps a "<" in the text from being read as markup.
    lblTopStatus->setTextFormat(Qt::PlainText);
    lblTopStatus->SetShowAccelChar(false);
    lblTopStatus->setText(_("E-Mail"));
    column->addWidget(lblTopStatus);

    spToolbar = new TLxSkinToolbar(this);
    spToolbar->setObjectName(QStringLiteral("spToolbar"));
    // The buttons show their captions alone: room kept for pictures they do not have would push the last ones
    // into the overflow menu of a window of the default width.
    spToolbar->setIconSize(QSize(0, 0));
    spToolbar->AddActionButtons({ AcGetMail, AcMessageNew, AcContactListDisplay, AcSettingsDisplay, AcMessageReply,
                                    AcMessageReplyAll, AcMessageForward, AcMessageMoveToTrash },
        lblTopStatus);
    column->addWidget(spToolbar);

    Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->setOpaqueResize(true);
    Splitter->setChildrenCollapsible(false);
    column->addWidget(Splitter, 1);

    PnlLeft = new QWidget(Splitter);
    PnlLeft->setObjectName(QStringLiteral("PnlLeft"));
    PnlLeft->setMinimumWidth(100);
    auto* left = new QVBoxLayout(PnlLeft);
    left->setContentsMargins(0, 0, 0, 0);
    TvFolderView = new TPathTreeView(PnlLeft);
    TvFolderView->setObjectName(QStringLiteral("TvFolderView"));
    // The tree splits and joins its paths at this character. It must be the full stop that
    // DisplayToImapName expects, because a node's path is handed to that function as it is:
    // "Inbox.Sent" becomes "INBOX.Sent".
    TvFolderView->DividerChar = QLatin1Char('.');
    // A name edited in place would change the tree but not the server; renaming goes through
    // AcFolderRename instead.
    TvFolderView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TvFolderView->setSelectionBehavior(QAbstractItemView::SelectRows);
    TvFolderView->setRootIsDecorated(true);
    TvFolderView->setIndentation(27);
    TvFolderView->setIconSize(QSize(16, 16));
    TvFolderView->setAcceptDrops(true);
    TvFolderView->viewport()->setAcceptDrops(true);
    TvFolderView->setDropIndicatorShown(false);
    // The right mouse button is handled in TvFolderViewEvent, which decides between selecting a
    // node and opening the menu.
    TvFolderView->setContextMenuPolicy(Qt::NoContextMenu);
    // Two filters are needed: keys arrive at the tree itself, while mouse and drag events arrive
    // at its viewport.
    TvFolderView->installEventFilter(this);
    TvFolderView->viewport()->installEventFilter(this);
    left->addWidget(TvFolderView);
    ConnectTree();

    PnlRight = new QWidget(Splitter);
    PnlRight->setObjectName(QStringLiteral("PnlRight"));
    auto* right = new QVBoxLayout(PnlRight);
    right->setContentsMargins(0, 0, 0, 0);
    LvHeaderViewData = new mail::HeaderListModel(this);
    LvHeaderViewData->Icons = { letterIcon(QStringLiteral("@"), QColor(0xc0, 0x6c, 0x1e)),
        letterIcon(QStringLiteral("D"), QColor(0x5a, 0x7a, 0x3a)), letterIcon(QStringLiteral("M"), QColor(0x3f, 0x6f, 0xa8)) };
    LvHeaderView = new QTreeView(PnlRight);
    LvHeaderView->setObjectName(QStringLiteral("LvHeaderView"));
    // setModel gives the view a new selection model, so the connection to selectionChanged further
    // down has to be made after it.
    LvHeaderView->setModel(LvHeaderViewData);
    LvHeaderView->setRootIsDecorated(false);
    LvHeaderView->setUniformRowHeights(true);
    LvHeaderView->setItemsExpandable(false);
    LvHeaderView->setAllColumnsShowFocus(true);
    LvHeaderView->setSelectionBehavior(QAbstractItemView::SelectRows);
    LvHeaderView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LvHeaderView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LvHeaderView->setDragEnabled(true);
    LvHeaderView->setDragDropMode(QAbstractItemView::DragOnly);
    LvHeaderView->setDefaultDropAction(Qt::MoveAction);
    LvHeaderView->setIconSize(QSize(16, 16));
    QHeaderView* header = LvHeaderView->header();
    header->setSectionsClickable(true);
    header->setSectionsMovable(false);
    // The subject column takes the spare width. A stretching last column would compete with it and
    // override the width stored for the size.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(mail::HeaderListModel::colSubject, QHeaderView::Stretch);
    header->resizeSection(mail::HeaderListModel::colFrom, 188);
    header->resizeSection(mail::HeaderListModel::colDate, 100);
    header->resizeSection(mail::HeaderListModel::colSize, 70);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The header is only clickable, not a sorting header of Qt: the click sorts the message list
    // itself, and rows keep matching its positions.
    connect(header, &QHeaderView::sectionClicked, this, [this](int Section) { LvHeaderViewColumnClick(Section); });
    connect(LvHeaderView, &QAbstractItemView::doubleClicked, this, [this] { AcMessageSelectForAction->trigger(); });
    connect(LvHeaderView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        [this] { ActionList->UpdateActions(); });
    LvHeaderView->installEventFilter(this);
    right->addWidget(LvHeaderView);

    // Both panels are children of the splitter already; adding one again moves it to the end. The
    // two calls thus fix the order left, right, on which the indexes 0 and 1 below depend.
    Splitter->addWidget(PnlLeft);
    Splitter->addWidget(PnlRight);
    // With factors 0 and 1 a wider window gives its extra room to the message list, and the folder
    // tree keeps the width the user chose.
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
    // Kept in a member because ActionListUpdate hides it together with the entry below; otherwise
    // the menu could end in a bare line.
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
    // The signal comes only while the list's policy is Qt::CustomContextMenu, which
    // ActionListUpdate withdraws while the frame is locked. The position is relative to the
    // viewport, hence the mapping from there.
    connect(LvHeaderView, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& Position) { PMHeaders->popup(LvHeaderView->viewport()->mapToGlobal(Position)); });

    spStatusBar = new TLxSkinStatusbar(this);
    spStatusBar->setObjectName(QStringLiteral("spStatusBar"));
    spStatusBar->setSizeGripEnabled(false);
    spStatusText = new QLabel(spStatusBar);
    spStatusText->setObjectName(QStringLiteral("spStatusText"));
    spStatusText->setTextFormat(Qt::PlainText);
    spStatusBar->addWidget(spStatusText, 1);
    column->addWidget(spStatusBar);

    TimerExpandNode = new QTimer(this);
    TimerExpandNode->setObjectName(QStringLiteral("TimerExpandNode"));
    // A drag must rest on a closed folder for 700 ms before it opens. Moving to another node
    // restarts the time, so crossing the tree does not unfold everything on the way.
    TimerExpandNode->setInterval(700);
    TimerExpandNode->setSingleShot(true);
    connect(TimerExpandNode, &QTimer::timeout, this, [this] {
        if (DragOverNode)
            DragOverNode->setExpanded(true);
    });
}

// Keeps the connection's handle, so that DisconnectTree takes off this one alone and leaves other
// listeners of the tree in place. The two calls must alternate: a second ConnectTree would make
// each change count twice.
void TLxFrameList::ConnectTree()
{
    FTreeChange = connect(TvFolderView, &QTreeWidget::currentItemChanged, this, [this] { TvFolderViewChange(); });
}

void TLxFrameList::DisconnectTree()
{
    disconnect(FTreeChange);
}

// Switches the frame to another user, or to none for null. The old user is released first, which
// waits for a running download; the same user again changes nothing. The frame keeps a plain
// pointer, so the user must outlive the link or be released before it goes.
void TLxFrameList::SetMailClientUser(TLxMailClientUser* User)
{
    if (User == FMailClientUser)
        return;
    ReleaseMailClientUser();
    if (!User)
        return;
    FMailClientUser = User;
    // The model shows the identity's own list, not a copy: the pointers it hands out are the
    // list's messages.
    LvHeaderViewData->SetList(&User->Identity().Messages());
    TLxIMAPIdentity& identity = User->Identity();
    // The callbacks capture this frame and are cleared again in ReleaseMailClientUser; one added
    // here needs a matching line there.
    identity.FOnImapNotConnected = [this](TLxIMAPIdentity*) { OnImapConnectionLost(); };
    identity.FOnImapReconnected = [this](TLxIMAPIdentity*) { OnImapConnectionRecovered(); };
    identity.Messages().OnChange = [this](TLxMessageList*) { MessagesChanged(); };
    QHeaderView* header = LvHeaderView->header();
    // Starts at 1 because column 0, the subject, stretches and has no stored width.
    for (int column = 1; column < 4; ++column)
        header->resizeSection(column, User->ColWidths[std::size_t(column)]);
    // The right side gets what remains, but at least 1: with a splitter of 150 and a stored width
    // of 165 the difference would be -15.
    Splitter->setSizes({ User->LeftPanelWidth, std::max(1, Splitter->width() - User->LeftPanelWidth) });
    // setSizes does not emit splitterMoved, and the panel's minimum of 100 may have changed the
    // result, so the width really given is stored by hand.
    SplitterMoved();
}

// May be called from the worker, as the download's progress does. Widgets belong to the GUI
// thread, so another thread only queues a call with its own copy of the text and returns at once.
void TLxFrameList::ShowStatus(const QString& Text)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, Text] { ShowStatus(Text); }, Qt::QueuedConnection);
        return;
    }
    spStatusText->setText(Text);
    // Painted at once, because callers often go straight into a server command that keeps the
    // event loop from running; a mere update would show the text only after it.
    spStatusText->repaint();
}

QString TLxFrameList::StatusText() const
{
    return spStatusText->text();
}

// Qt stacks its override cursors, so each true needs one false. The counter ignores a surplus
// false, which would otherwise take away a cursor set elsewhere in the program. After two calls
// with true the wait cursor stays until the second false.
void TLxFrameList::setBusyCursor(bool Busy)
{
    if (Busy) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        ++FBusyCursors;
    } else if (FBusyCursors > 0) {
        QGuiApplication::restoreOverrideCursor();
        --FBusyCursors;
    }
}

// Turns the node's whole path, not just its label, into the server's name. No node gives an empty
// string.
QString TLxFrameList::NodeImapName(const QTreeWidgetItem* Node) const
{
    return Node ? DisplayToImapName(TvFolderView->NodePath(Node)) : QString();
}

// Making a node current fires TvFolderViewChange, which may start a header download. Callers that
// don't want one set FolderChangeGuard or GettingMail first. A null node, as from a search without
// a hit, is ignored.
void TLxFrameList::SelectNode(QTreeWidgetItem* Node)
{
    if (!Node)
        return;
    TvFolderView->setCurrentItem(Node);
    Node->setExpanded(true);
}

// Collects the facts on which the enabling rules depend, so that mail::ListActionsEnabled can
// decide without touching a widget. It has to be cheap and free of side effects, as it runs at
// every update of the actions.
mail::ListFrameState TLxFrameList::FrameState() const
{
    mail::ListFrameState state;
    state.DownloadingHeaders = DownloadingHeaders;
    state.StoringContacts = StoringContacts;
    state.ReadStateHidden = ReadStateHidden;
    state.TreeHasNodes = TvFolderView->topLevelItemCount() > 0;
    const QList<QTreeWidgetItem*> nodes = TvFolderView->selectedItems();
    state.SelectedNodes = int(nodes.size());
    // The facts about a node make sense for a single one; otherwise they keep the defaults of
    // ListFrameState.
    if (nodes.size() == 1) {
        const QString name = NodeImapName(nodes.first());
        state.NodeIsSystemFolder = IsSystemFolder(name);
        state.NodeHasChildren = nodes.first()->childCount() > 0;
        state.NodeIsTrash = name == kTrash;
    }
    state.Rows = LvHeaderViewData->ItemCount();
    const QList<TLxMessage*> selected = SelectedMessages();
    state.SelectedRows = int(selected.size());
    // First means topmost in the list, since SelectedMessages returns the rows in order.
    if (!selected.isEmpty()) {
        state.FirstIsDeleted = selected.first()->Flags() & mfDeleted;
        state.FirstIsBeingRead = selected.first()->ReaderCount() > 0;
    }
    return state;
}

// The pointers belong to the message list and are good only until a message is removed from it. A
// row for which the model has no message is left out, so the result can be shorter than the
// selection.
QList<TLxMessage*> TLxFrameList::SelectedMessages() const
{
    QList<int> rows;
    for (const QModelIndex& index : LvHeaderView->selectionModel()->selectedRows())
        rows.append(index.row());
    // Qt gives the rows in no promised order; sorting makes progress texts and the "first" message
    // follow the display.
    std::sort(rows.begin(), rows.end());
    QList<TLxMessage*> messages;
    for (const int row : rows)
        if (TLxMessage* message = LvHeaderViewData->MessageAt(row))
            messages.append(message);
    return messages;
}

TLxMessage* TLxFrameList::SelectedMessage() const
{
    const QList<TLxMessage*> messages = SelectedMessages();
    return messages.isEmpty() ? nullptr : messages.first();
}

// Applies the states worked out from FrameState. It also shows or hides the entry for emptying the
// trash and collects the signal for new mail, so it is more than a repaint of buttons.
void TLxFrameList::ActionListUpdate()
{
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
    LvHeaderView->setContextMenuPolicy(Locked ? Qt::NoContextMenu : Qt::CustomContextMenu);
    // The main window's new-mail check sets the flag; the list is refreshed once the update has returned.
    if (FMailClientUser && FMailClientUser->Identity().NewMail.exchange(false))
        QTimer::singleShot(0, this, [this] { AcGetMailExecute(); });
}

// Refreshes the folders and then the headers of the folder selected before. Does nothing while
// locked, logged out, or already fetching.
void TLxFrameList::AcGetMailExecute()
{
    if (Locked || !FMailClientUser || !FMailClientUser->Identity().IsLoggedIn() || DownloadingHeaders
        || GettingMail)
        return;
    TLxIMAPIdentity& identity = FMailClientUser->Identity();
    // Rebuilding the tree and selecting a node would fire TvFolderViewChange; this flag silences
    // it, so that the explicit call below starts the one download.
    GettingMail = true;
    // Kept as a display name because FindNode looks for a path of the tree, and the nodes
    // themselves do not survive the rebuild.
    const QString remembered = ImapToDisplayName(identity.SelectedFolder());
    if (FMailClientUser->OnGetMail)
        FMailClientUser->OnGetMail(nullptr);
    AcGetSubscribedFoldersExecute();
    if (TvFolderView->topLevelItemCount() > 0) {
        QTreeWidgetItem* node = identity.SelectedFolder().isEmpty() ? nullptr : TvFolderView->FindNode(remembered, true);
        // Without a remembered folder, or when it is gone from the server, the first top-level
        // node takes its place.
        SelectNode(node ? node : TvFolderView->topLevelItem(0));
        AcGetHeadersForSelectedFolderExecute();
    }
    // The worker may still be running here; from now on DownloadingHeaders holds off further
    // requests until HeaderDownloadDone.
    GettingMail = false;
    ActionList->UpdateActions();
}

// Asks the server in the calling thread and rebuilds the tree on success. After a failure the old
// tree stays as it was.
void TLxFrameList::AcGetSubscribedFoldersExecute()
{
    if (!FMailClientUser)
        return;
    TLxIMAPIdentity& identity = FMailClientUser->Identity();
    ShowStatus(_("Downloading list of folders from server..."));
    setBusyCursor(true);
    if (identity.ListFolders()) {
        // Removing and then inserting leaves the Inbox in the list exactly once, whether the
        // server named it not at all, once or twice.
        identity.Folders.removeAll(kInbox);
        identity.Folders.insert(0, kInbox);
        AcFolderViewPopulateExecute();
        setBusyCursor(false);
        ShowStatus(_("Ready"));
    } else {
        // The wait cursor goes before the box opens; the user has to click in it.
        setBusyCursor(false);
        errorBox(this, _("Could not refresh the folder list"));
        ShowStatus(_("Could not refresh the folder list"));
    }
}

// Rebuilds the tree from the folder names the identity holds, without asking the server. The
// current node is lost, so callers that need one select it afterwards.
void TLxFrameList::AcFolderViewPopulateExecute()
{
    if (!FMailClientUser)
        return;
    // Clearing the tree changes its current item and would start a download halfway through the
    // rebuild. The guard on the next line reconnects on leaving the function, whichever way.
    DisconnectTree();
    const auto reconnect = qScopeGuard([this] { ConnectTree(); });
    // clear() deletes the nodes; the timer for expanding would otherwise follow a pointer to a
    // deleted one.
    DragOverNode = nullptr;
    TvFolderView->clear();
    QStringList& folders = FMailClientUser->Identity().Folders;
    // Sorts the identity's own list in place. A parent comes before its children, as "INBOX" is a
    // prefix of "INBOX.Sent", but a folder such as "Archive" comes before the Inbox.
    std::sort(folders.begin(), folders.end(),
        [](const QString& A, const QString& B) { return A.compare(B, Qt::CaseInsensitive) < 0; });
    // Made at the first call, not at program start, because pixmaps and the style need a running
    // application. The positions must agree with mail::FolderImageIndex, whose result has to lie
    // between 0 and 4.
    static const std::array<QIcon, 5> icons = [] {
        QStyle* s = QApplication::style();
        return std::array<QIcon, 5> { s->standardIcon(QStyle::SP_DirIcon),
            letterIcon(QStringLiteral("I"), QColor(0x3f, 0x6f, 0xa8)),
            letterIcon(QStringLiteral("S"), QColor(0x2e, 0x8b, 0x57)),
            letterIcon(QStringLiteral("D"), QColor(0x5a, 0x7a, 0x3a)), s->standardIcon(QStyle::SP_TrashIcon) };
    }();
    for (const QString& name : folders) {
        TvFolderView->DestPath = ImapToDisplayName(name);
        // AddDestPath reads DestPath, which must be set just before, and returns the node's index;
        // an index without a node yields null and gets no icon.
        const int index = TvFolderView->AddDestPath();
        if (QTreeWidgetItem* node = TvFolderView->AllNodes().value(index))
            node->setIcon(0, icons[std::size_t(mail::FolderImageIndex(name))]);
    }
}

// Prepares the view in the GUI thread, then leaves the download to a worker. It returns at once;
// the end comes through HeaderDownloadDone. With a download running or no current node nothing
// starts, and DownloadingHeaders tells a caller nothing about which of these it was.
void TLxFrameList::AcGetHeadersForSelectedFolderExecute()
{
    if (!FMailClientUser || DownloadingHeaders || !TvFolderView->currentItem())
        return;
    TLxIMAPIdentity& identity = FMailClientUser->Identity();
    DownloadingHeaders = true;
    // Read here and copied into the worker's function, because the worker must not touch the tree.
    const QString name = NodeImapName(TvFolderView->currentItem());
    ShowRecipients = mail::FolderShowsRecipients(name);
    LvHeaderViewData->SetShowRecipients(ShowRecipients);
    ShowStatus(_("Downloading mail headers..."));
    // The view has no rows while the worker fills the list behind it, so no painting reads a
    // message in the making.
    LvHeaderViewData->SetItemCount(0);
    SelectedFolderPath = TvFolderView->Path();
    ReadStateHidden = mail::FolderHidesReadState(name);
    // Keeps the user from choosing another folder during the download. Escape still works from the
    // message list, which lies in the other panel.
    PnlLeft->setEnabled(false);
    setBusyCursor(true);
    ActionList->UpdateActions();
    // The worker holds references to this frame and to the identity. Both stay valid because
    // ReleaseMailClientUser aborts the command and waits for the worker.
    Boss->Start(0, QThread::HighPriority,
        [this, &identity, name](TWorker* Worker) {
            const bool downloaded
                = identity.DownloadHeaders(name, [this](const QString& Text) { ShowStatus(Text); });
            // The ending changes widgets, so it goes through SyncCall and does not run in the
            // worker itself. A killed worker skips it.
            if (!Worker->IsKilled())
                Worker->SyncCall([this, downloaded](TWorker*) { HeaderDownloadDone(downloaded); });
        },
        nullptr);
}

// Ends the state begun in AcGetHeadersForSelectedFolderExecute, after a failure too: cursor, panel
// and flags would otherwise stay as during the download. After a failure the last status text
// remains, and the headers that did arrive are shown.
void TLxFrameList::HeaderDownloadDone(bool Downloaded)
{
    LvHeaderViewData->SetReadStateHidden(ReadStateHidden);
    // Set by hand, since MessagesChanged ignores the list's changes as long as DownloadingHeaders
    // is true.
    LvHeaderViewData->SetItemCount(FMailClientUser->Identity().Messages().Count());
    setBusyCursor(false);
    if (Downloaded)
        ShowStatus(_("Ready"));
    PnlLeft->setEnabled(true);
    // Cleared before UpdateActions, because FrameState reads the flag and would keep the actions
    // in their downloading state.
    DownloadingHeaders = false;
    FolderChangeGuard = false;
    ActionList->UpdateActions();
}

// Loads the headers of a newly chosen node, but stays quiet when code moves the selection or a
// fetch is already under way.
void TLxFrameList::TvFolderViewChange()
{
    if (FolderChangeGuard || DownloadingHeaders || GettingMail || !FMailClientUser
        || !FMailClientUser->Identity().IsLoggedIn())
        return;
    FolderChangeGuard = true;
    AcGetHeadersForSelectedFolderExecute();
    // When no download started, no HeaderDownloadDone will come to clear the guard, and later
    // folder changes would all be ignored.
    if (!DownloadingHeaders)
        FolderChangeGuard = false;
}

// Stops a running download, logs in again and reselects the folder on the server. The headers are
// not requested again.
void TLxFrameList::AbortHeaderDownload()
{
    if (!DownloadingHeaders || !FMailClientUser)
        return;
    TLxIMAPIdentity& identity = FMailClientUser->Identity();
    // Read before the abort, since the new login starts a session in which the folder has to be
    // selected once more.
    const QString remembered = identity.SelectedFolder();
    identity.AbortCommand();
    // The second wait cursor besides the download's own: HeaderDownloadDone takes off one during
    // the wait, and the other stays until the login is done.
    setBusyCursor(true);
    ShowStatus(_("Aborting download..."));
    // The new login must not share the IMAP client with the worker still inside its failing FETCH. The wait runs
    // the worker's HeaderDownloadDone, which ends the download's state as after any download.
    Boss->WaitAll(nullptr);
    if (identity.Login() && !remembered.isEmpty())
        identity.SelectFolder(remembered);
    ShowStatus(_("Download aborted."));
    setBusyCursor(false);
    ActionList->UpdateActions();
}

// Blocks the whole frame while there is no connection; OnImapConnectionRecovered undoes both the
// suspended actions and the disabled widget.
void TLxFrameList::OnImapConnectionLost()
{
    ShowStatus(_("Connection to mail server lost."));
    if (FGlobalReconnectEventTrigger) {
        DebugTrace(QStringLiteral("OnImapConnectionLost: Calling FGlobalReconnectEventTrigger"));
        FGlobalReconnectEventTrigger(this);
    } else {
        DebugTrace(QStringLiteral("OnImapConnectionLost: FGlobalReconnectEventTrigger not set!"));
    }
    SuspendActions(true);
    setEnabled(false);
}

void TLxFrameList::OnImapConnectionRecovered()
{
    ShowStatus(_("Connection to mail server recovered."));
    SuspendActions(false);
    setEnabled(true);
    // The list is filled afresh for the current node; without a current node this call does
    // nothing.
    AcGetHeadersForSelectedFolderExecute();
}

// Called by the message list after its changes. During a download it stays out, because the rows
// are set once at the end.
void TLxFrameList::MessagesChanged()
{
    if (!FMailClientUser || DownloadingHeaders)
        return;
    const int count = FMailClientUser->Identity().Messages().Count();
    // An equal count means that order or flags changed, and a refresh will do. Another count has
    // to reach the model, or rows and messages would no longer match.
    if (LvHeaderViewData->ItemCount() == count)
        LvHeaderViewData->Refresh();
    else
        LvHeaderViewData->SetItemCount(count);
}

void TLxFrameList::SplitterMoved()
{
    if (FMailClientUser)
        FMailClientUser->LeftPanelWidth = PnlLeft->width();
}

void TLxFrameList::LvHeaderViewColumnClick(int Column)
{
    // The position is the column's number, so a change of the column order must be made here as
    // well. The check for 0 to 3 below keeps the index within the array.
    static constexpr quint8 keys[] = { TLxMessageList::skSubject, TLxMessageList::skFrom, TLxMessageList::skDate,
        TLxMessageList::skSize };
    if (Locked || !FMailClientUser || DownloadingHeaders || Column < 0 || Column > 3)
        return;
    FMailClientUser->Identity().Messages().Sort(keys[Column]);
}

// Opens the one selected message; several at once do nothing.
void TLxFrameList::AcMessageSelectForActionExecute()
{
    const QList<TLxMessage*> messages = SelectedMessages();
    if (Locked || messages.size() != 1)
        return;
    TLxMessage* message = messages.first();
    // A draft goes on in the compose window. One lying in the trash is just shown, like any other
    // message.
    if ((message->Flags() & mfDraft) && FMailClientUser->Identity().SelectedFolder() != kTrash)
        message->OpenForWriting(1, FMailClientUser, QString());
    else
        message->OpenForReading(FMailClientUser);
}

void TLxFrameList::AcMessageNewExecute()
{
    if (Locked || !FMailClientUser)
        return;
    // The compose window takes what it needs from the empty message while it is made.
    TLxMessage message;
    message.OpenForWriting(0, FMailClientUser, QString());
}

// The modes passed in this file are 0 for a new message, 1 for a draft, 2 for a reply, 3 for a
// reply to all and 4 for forwarding. With several rows selected the topmost is taken.
void TLxFrameList::OpenForWriting(quint8 Mode)
{
    TLxMessage* message = SelectedMessage();
    if (Locked || !message)
        return;
    message->OpenForWriting(Mode, FMailClientUser, QString());
}

void TLxFrameList::AcMessageReplyExecute()
{
    OpenForWriting(2);
}

void TLxFrameList::AcMessageReplyAllExecute()
{
    OpenForWriting(3);
}

void TLxFrameList::AcMessageForwardExecute()
{
    OpenForWriting(4);
}

// Changes the one flag mfSeen and leaves the others, then sends the flags to the server message by
// message. The view is refreshed once at the end.
void TLxFrameList::MarkSelected(bool Read)
{
    if (Locked || !FMailClientUser)
        return;
    const QList<TLxMessage*> messages = SelectedMessages();
    setBusyCursor(true);
    const int n = int(messages.size());
    for (int i = 0; i < n; ++i) {
        TLxMessage* message = messages.at(i);
        ShowStatus(Format(Read ? _("Marking message %d of %d as read") : _("Marking message %d of %d as unread"),
            { i + 1, n }));
        message->SetFlags(Read ? (message->Flags() | mfSeen) : (message->Flags() & ~mfSeen));
        FMailClientUser->Identity().StoreFlags(*message);
    }
    LvHeaderViewData->Refresh();
    ShowStatus(_("Ready"));
    setBusyCursor(false);
}

void TLxFrameList::AcMessageMarkAsReadExecute()
{
    MarkSelected(true);
}

void TLxFrameList::AcMessageMarkAsUnreadExecute()
{
    MarkSelected(false);
}

// Takes messages off the list and frees those that no window is reading. One with a reader is left
// alive, since its window still uses it. Messages must be a separate list, not the one being
// shortened, and its pointers are not to be used afterwards.
void TLxFrameList::RemoveMessages(const QList<TLxMessage*>& Messages)
{
    TLxMessageList& list = FMailClientUser->Identity().Messages();
    for (TLxMessage* message : Messages) {
        list.Remove(message);
        if (message->ReaderCount() == 0)
            delete message;
    }
}

void TLxFrameList::AcMessageMoveToTrashExecute()
{
    // The real state of the keyboard is asked at this moment, so Shift counts for the button and
    // the menu entry as well as for the shortcut.
    DeleteMessages(QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier));
}

// Deletes the selected messages, by way of the trash unless WithoutTrash is set. A message is
// copied first and marked afterwards, so a failed copy leaves it untouched. With three messages
// and a failing second copy, the first and third go and one error box appears at the end.
void TLxFrameList::DeleteMessages(bool WithoutTrash)
{
    if (Locked || !FMailClientUser)
        return;
    const QList<TLxMessage*> messages = SelectedMessages();
    if (messages.isEmpty())
        return;
    TLxIMAPIdentity& identity = FMailClientUser->Identity();
    // processEvents in the loop lets clicks and keys through; the lock keeps them from starting a
    // command that would change the list under the collected pointers.
    LockUI();
    // Drops the current row without touching the selection, before the messages behind the rows
    // are freed.
    LvHeaderView->selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
    setBusyCursor(true);
    // In the trash itself a copy would put the message back where it came from, so there it is
    // deleted at once.
    const bool intoTrash = !WithoutTrash && identity.SelectedFolder() != kTrash;
    QList<TLxMessage*> deleted;
    bool copyFailed = false;
    const int n = int(messages.size());
    for (int i = 0; i < n; ++i) {
        TLxMessage* message = messages.at(i);
        bool copied = true;
        if (intoTrash) {
            ShowStatus(Format(_("Moving message %d of %d to Trash folder"), { i + 1, n }));
            copied = identity.CopyMessage(*message, kTrash);
        } else {
            ShowStatus(Format(_("Deleting message %d of %d"), { i + 1, n }));
        }
        if (copied) {
            message->SetFlags(message->Flags() | mfDeleted);
            // When the server did not take the flag, the local one is withdrawn, so that the list
            // does not show as deleted what still exists.
            if (identity.StoreFlags(*message))
                deleted.append(message);
            else
                message->SetFlags(message->Flags() & ~mfDeleted);
        } else {
            copyFailed = true;
        }
        QCoreApplication::processEvents();
    }
    // Only what the server now holds as deleted leaves the list: a message whose copy failed is still there.
    RemoveMessages(deleted);
    // Until here the messages are merely marked; this makes the server remove what is marked as
    // deleted in the selected folder.
    identity.Expunge();
    setBusyCursor(false);
    UnlockUI();
    ShowStatus(_("Ready"));
    if (copyFailed)
        errorBox(this, _("Could not move the message!"));
}

// Works on the trash only while it is the selected folder, because the message list then holds its
// contents. With another folder selected nothing is deleted.
void TLxFrameList::AcFolderEmptyTrashExecute()
{
    if (Locked || !FMailClientUser || !confirmed(this, _("Empty Trash?")))
        return;
    TLxIMAPIdentity& identity = FMailClientUser->Identity();
    LockUI();
    setBusyCursor(true);
    if (identity.SelectedFolder() == kTrash) {
        TLxMessageList& list = identity.Messages();
        // The loop walks its own list of pointers, since events are processed between the steps.
        QList<TLxMessage*> messages;
        for (int i = 0; i < list.Count(); ++i)
            messages.append(list.Items(i));
        const int n = int(messages.size());
        for (int i = 0; i < n; ++i) {
            messages.at(i)->SetFlags(messages.at(i)->Flags() | mfDeleted);
            ShowStatus(Format(_("Deleting message %d of %d"), { i + 1, n }));
            identity.StoreFlags(*messages.at(i));
            QCoreApplication::processEvents();
        }
        // The list is emptied in one go after the last message has been marked, as the pointers
        // are used until then.
        list.Clear();
        identity.Expunge();
    }
    setBusyCursor(false);
    UnlockUI();
    ShowStatus(_("Ready"));
}

// Moves the selected messages to the folder of Node, or copies them when Copy is set. A move is a
// copy followed by a deletion of the source; a source whose copy failed stays.
void TLxFrameList::DropOnFolder(QTreeWidgetItem* Node, bool Copy)
{
    if (Locked || !FMailClientUser || !Node)
        return;
    TLxIMAPIdentity& identity = FMailClientUser->Identity();
    setBusyCursor(true);
    LockUI();
    // Taken after the lock and before the loop, so that a selection changed by processed events
    // cannot alter what is moved.
    const QList<TLxMessage*> messages = SelectedMessages();
    LvHeaderView->selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
    const QString target = NodeImapName(Node);
    QList<TLxMessage*> moved;
    bool copyFailed = false;
    const int n = int(messages.size());
    for (int i = 0; i < n; ++i) {
        TLxMessage* message = messages.at(i);
        ShowStatus(Format(_("Moving message %d of %d to %s"), { i + 1, n, Node->text(0) }));
        // The flags as they were, for putting back the source after a copy or a failed move.
        const QString sourceFlags = message->FlagText();
        const bool draft = message->Flags() & mfDraft;
        // The copy takes its \Draft from the source: set for the drafts folder, cleared anywhere else.
        const bool changeDraft = (target == kDrafts) != draft;
        // The exclusive-or turns the flag either way: a plain message bound for the drafts gains
        // it, a draft bound for "INBOX.Archive" loses it. A draft dropped on the drafts needs no
        // change. It must reach the server before the copy, which is made there.
        if (changeDraft) {
            message->SetFlags(message->Flags() ^ mfDraft);
            identity.StoreFlags(*message);
        }
        const bool copied = identity.CopyMessage(*message, target);
        if (copied && !Copy) {
            message->SetFlags(message->Flags() | mfDeleted);
            // A message counts as moved once the server holds its deletion mark; otherwise it
            // remains in the list with its old flags.
            if (identity.StoreFlags(*message))
                moved.append(message);
            else
                message->SetFlagText(sourceFlags);
        } else if (changeDraft) {
            // A copy, or a move that did not happen, leaves the source as it was, on the server too.
            message->SetFlagText(sourceFlags);
            identity.StoreFlags(*message);
        }
        // One failure is remembered for the whole run, so the user gets one box and not one for
        // each message.
        copyFailed = copyFailed || !copied;
        QCoreApplication::processEvents();
    }
    // A pure copy leaves the list empty, and then the source folder is not expunged.
    if (!moved.isEmpty()) {
        RemoveMessages(moved);
        identity.Expunge();
    }
    setBusyCursor(false);
    UnlockUI();
    ShowStatus(_("Ready"));
    if (copyFailed)
        errorBox(this, _("Could not move the message!"));
}

// Asks for a name until it is usable, then creates and subscribes the folder below ParentPath.
// False when the user cancels or the server refuses. Example: "Inbox", a full stop and "Bills"
// make "Inbox.Bills", sent as "INBOX.Bills".
bool TLxFrameList::DoFolderNewEx(const QString& ParentPath, QChar Divider, const QString& DefaultName)
{
    if (!FMailClientUser)
        return false;
    TLxIMAPIdentity& identity = FMailClientUser->Identity();
    QString name = DefaultName;
    QString fullName;
    for (;;) {
        if (!DialogService::instance()->inputQuery(_("New Folder"), _("Name of new folder:"), name, QChar()))
            return false;
        // The full stop is refused too: it divides levels, so "a.b" would mean a folder b within
        // a. The rejected text stays in the box for correction.
        if (HasForbiddenFolderChars(name, false)) {
            errorBox(this, _("A folder name can not contain any of the following characters: %s"),
                ForbiddenFolderChars);
            continue;
        }
        fullName = ParentPath + Divider + name;
        // The identity's list holds server names, so the typed path is converted before the
        // comparison. After a duplicate the box starts again with the default name.
        if (identity.Folders.contains(DisplayToImapName(fullName))) {
            messageBox(this, _("A folder with that name already exists!"), MsgDlgType::Custom, { MsgDlgBtn::OK });
            name = DefaultName;
            continue;
        }
        break;
    }
    const QString imapName = DisplayToImapName(fullName);
    // A failed creation skips the subscription; either failure ends with the same message.
    if (!identity.CreateFolder(imapName) || !identity.SubscribeFolder(imapName)) {
        errorBox(this, _("Could not create the folder %s"), fullName);
        return false;
    }
    // The tree is rebuilt around a folder that remains selected on the server. Without the guard,
    // selecting its node again would download the same headers once more.
    FolderChangeGuard = true;
    AcFolderViewPopulateExecute();
    SelectNode(TvFolderView->FindNode(ImapToDisplayName(identity.SelectedFolder()), true));
    FolderChangeGuard = false;
    return true;
}

// True means that the folder is in use for another account and the user has been told; the caller
// then just returns. A user must be set.
bool TLxFrameList::RefuseOffsiteFolder(const QString& ImapName)
{
    if (!FMailClientUser->OffsiteIdentities().UsesFolder(ImapName))
        return false;
    messageBox(this,
        _("This folder is used for storing messages from another e-mail account. Please change your settings "
          "if you want to delete this folder."),
        MsgDlgType::Information, { MsgDlgBtn::OK });
    return true;
}

void TLxFrameList::AcFolderNewSubfolderExecute()
{
    if (Locked || !TvFolderView->currentItem())
        return;
    // The new folder goes below the current node, as its path is the parent.
    DoFolderNewEx(TvFolderView->Path(), QLatin1Char('.'), _("New Folder"));
}

// Renames the last part of the path; the level above stays. The server renames first, and the tree
// follows from a fresh listing.
void TLxFrameList::AcFolderRenameExecute()
{
    if (Locked || !FMailClientUser || !TvFolderView->currentItem())
        return;
    TLxIMAPIdentity& identity = FMailClientUser->Identity();
    const QString oldPath = TvFolderView->Path();
    // For "Inbox.Work.2019" the last full stop is at 10, which gives the prefix "Inbox.Work." and
    // the proposal "2019". A path without one, or with one at the very start, is offered whole.
    const qsizetype dot = oldPath.lastIndexOf(QLatin1Char('.'));
    const QString prefix = dot >= 1 ? oldPath.left(dot + 1) : QString();
    const QString proposed = dot >= 1 ? oldPath.mid(dot + 1) : oldPath;
    if (RefuseOffsiteFolder(DisplayToImapName(oldPath)))
        return;
    QString name = proposed;
    QString newPath;
    for (;;) {
        // Starts each round from the old name, so a rejected entry is not offered again.
        name = proposed;
        if (!DialogService::instance()->inputQuery(_("Rename Folder"), _("New name:"), name, QChar()))
            return;
        newPath = prefix + name;
        if (HasForbiddenFolderChars(name, false)) {
            errorBox(this, _("A folder name can not contain any of the following characters: %s"),
                ForbiddenFolderChars);
            continue;
        }
        // Confirming the old name unchanged ends up here as well, as long as that folder is
        // listed.
        if (identity.Folders.contains(DisplayToImapName(newPath))) {
            errorBox(this, _("A folder with that name already exists!"));
            continue;
        }
        break;
    }
    ShowStatus(_("Renaming folder..."));
    if (identity.RenameFolder(DisplayToImapName(oldPath), DisplayToImapName(newPath))) {
        AcGetSubscribedFoldersExecute();
        // The renamed node becomes current without a download; the rebuild before it needs no
        // guard, because it disconnects the tree itself.
        FolderChangeGuard = true;
        SelectNode(TvFolderView->FindNode(newPath, true));
        FolderChangeGuard = false;
    } else {
        errorBox(this, _("Could not rename the folder %s to %s"), oldPath, newPath);
    }
}

// Deletes the current folder after a question, unless it stores messages for another account.
void TLxFrameList::AcFolderDeleteExecute()
{
    QTreeWidgetItem* node = TvFolderView->currentItem();
    if (Locked || !FMailClientUser || !node)
        return;
    TLxIMAPIdentity& identity = FMailClientUser->Identity();
    const QString name = NodeImapName(node);
    if (RefuseOffsiteFolder(name))
        return;
    if (!confirmed(this, _("Delete folder?")))
        return;
    ShowStatus(_("Deleting folder..."));
    setBusyCursor(true);
    // Expunging works on the folder now selected, so it has to come before closing it. The folder
    // is closed so that the server is not asked to delete one that is still open.
    identity.Expunge();
    identity.CloseFolder();
    if (identity.DeleteFolder(name)) {
        setBusyCursor(false);
        // Read before the node is deleted, since the item knows its parent only as long as it
        // exists.
        if (QTreeWidgetItem* parent = node->parent()) {
            if (DragOverNode == node)
                DragOverNode = nullptr;
            delete node;
            SelectNode(parent);
        } else {
            // A top-level node has no parent to fall back on, so folders and headers are fetched
            // anew.
            AcGetMailExecute();
        }
    } else {
        setBusyCursor(false);
        errorBox(this, _("Could not delete the folder \"%s\""), node->text(0));
    }
    ShowStatus(_("Ready"));
}

void TLxFrameList::AcFolderExpandAllExecute()
{
    TvFolderView->expandAll();
}

void TLxFrameList::AcFolderCollapseAllExecute()
{
    TvFolderView->collapseAll();
}

void TLxFrameList::AcMessageSelectAllExecute()
{
    if (!Locked)
        LvHeaderView->selectAll();
}

void TLxFrameList::AcMessageSaveExecute()
{
    TLxMessage* message = SelectedMessage();
    if (Locked || !FMailClientUser || !message)
        return;
    // Proposal and result in one: the dialog puts the chosen path into it, and after a No to
    // overwriting it opens again with that path.
    QString fileName = _("message");
    for (;;) {
        if (!DialogService::instance()->chooseSaveFile(this, _("Save As"),
                _("E-Mail (*.eml)") + QStringLiteral(";;") + _("Any file (*)"), QStringLiteral("eml"), fileName))
            return;
        if (!QFileInfo::exists(fileName) || confirmed(this, _("Overwrite existing file?")))
            break;
    }
    ShowStatus(_("Downloading message..."));
    // The file is not touched before the message has arrived, so a failed download leaves an
    // existing file alone.
    bool saved = FMailClientUser->Identity().FetchMessage(*message);
    if (saved) {
        ShowStatus(_("Saving message"));
        // A file that could not be written whole is not left behind in part.
        QSaveFile file(fileName);
        // write gives -1 on failure, while 0 is fine for an empty text. The target is replaced by
        // commit alone; without it QSaveFile drops its temporary file.
        saved = file.open(QIODevice::WriteOnly) && file.write(message->lines()) >= 0 && file.commit();
    }
    ShowStatus(_("Ready"));
    if (!saved)
        errorBox(this, _("Could not save the message!"));
}

// Opens the contact window and watches its storing. While StoringContacts is set the window cannot
// be opened again.
void TLxFrameList::AcContactListDisplayExecute()
{
    if (Locked || StoringContacts || !FMailClientUser || !FMailClientUser->Contacts())
        return;
    TLxContacts& contacts = *FMailClientUser->Contacts();
    contacts.OnBeforeStore = [this](TLxContacts&) {
        ShowStatus(_("Storing contacts..."));
        StoringContacts = true;
        AcContactListDisplay->setEnabled(false);
    };
    contacts.OnAfterStore = [this](TLxContacts&) {
        // The actions are held back while the flags change, then the earlier state returns. A
        // suspension that was there before, as after a lost connection, is thus not lifted by
        // accident.
        const bool suspended = ActionList->Suspended();
        SuspendActions(true);
        StoringContacts = false;
        ShowStatus(_("Ready"));
        AcContactListDisplay->setEnabled(true);
        SuspendActions(suspended);
    };
    TfrmContacts window(this);
    window.EditContacts(contacts);
}

void TLxFrameList::AcSettingsDisplayExecute()
{
    if (Locked || !FMailClientUser)
        return;
    // The handler for changed settings runs when the dialog reports true and a handler is set.
    if (TFormLxMCSettings::EditSettings(
            FMailClientUser->OffsiteIdentities(), FMailClientUser->OffsiteSMTP(), *FMailClientUser)
        && FMailClientUser->OnSettingsChange)
        FMailClientUser->OnSettingsChange(nullptr);
}

// Closes toolbar, tree and, through Locked, the commands that check it. The message list itself
// stays enabled. It is a flag, not a counter: the first UnlockUI ends the lock, so locked
// stretches must not be nested.
void TLxFrameList::LockUI()
{
    Locked = true;
    spToolbar->setEnabled(false);
    PnlLeft->setEnabled(false);
    ActionList->UpdateActions();
}

void TLxFrameList::UnlockUI()
{
    Locked = false;
    spToolbar->setEnabled(true);
    PnlLeft->setEnabled(true);
    ActionList->UpdateActions();
}

void TLxFrameList::SuspendActions(bool On)
{
    ActionList->SetSuspended(On);
}

// True keeps an event from the watched widget, false lets it through. Keys come from tree or list,
// all else of interest from the tree's viewport.
bool TLxFrameList::eventFilter(QObject* Watched, QEvent* Event)
{
    // The tool buttons' events start before the tree and the list exist.
    if (TvFolderView && Watched == TvFolderView->viewport())
        return TvFolderViewEvent(Event);
    if (Watched && (Watched == TvFolderView || Watched == LvHeaderView)) {
        if (Event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(Event)->key();
        if (key == Qt::Key_Escape && DownloadingHeaders) {
            AbortHeaderDownload();
            return true;
        }
        // Qt tells the main Return key from Enter on the number pad, so both are named.
        if (Watched == LvHeaderView && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            AcMessageSelectForAction->trigger();
            return true;
        }
        return false;
    }
    return false;
}

bool TLxFrameList::TvFolderViewEvent(QEvent* Event)
{
    switch (Event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(Event);
        // Other buttons are left to the tree. A right click on another node only makes it current,
        // which may load its headers; the menu opens on the node that is current already. So the
        // menu's commands act on the folder under the mouse.
        if (mouse->button() != Qt::RightButton)
            return false;
        QTreeWidgetItem* node = TvFolderView->itemAt(mouse->position().toPoint());
        if (node && node == TvFolderView->currentItem())
            PMFolders->popup(mouse->globalPosition().toPoint());
        else if (node)
            TvFolderView->setCurrentItem(node);
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(Event);
        QTreeWidgetItem* node = TvFolderView->itemAt(drag->position().toPoint());
        // Moves within the same node leave the timer running; starting it anew at each would keep
        // a folder from ever opening under a restless hand.
        if (node != DragOverNode) {
            DragOverNode = node;
            TimerExpandNode->stop();
            if (node && node->childCount() > 0)
                TimerExpandNode->start();
        }
        // Rows from another list or dragged text are refused, since DropOnFolder works on the
        // selection of this list.
        const bool fromList = drag->source() == LvHeaderView
            && drag->mimeData()->hasFormat(mail::HeaderListModel::RowsMimeType);
        DraggingHeaders = fromList;
        // The folder the messages are in is no target, nor is anything while the frame is locked.
        if (fromList && node && !Locked && FMailClientUser
            && NodeImapName(node) != FMailClientUser->Identity().SelectedFolder()) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::DragLeave:
        EndDrag();
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(Event);
        // Found before EndDrag, which clears DragOverNode; the drop counts for the node under the
        // mouse.
        QTreeWidgetItem* node = TvFolderView->itemAt(drop->position().toPoint());
        EndDrag();
        // The list must not take the rows out by itself: the frame decides what left the folder.
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // Shift held at the drop makes a copy, otherwise the messages move.
        if (node && drop->source() == LvHeaderView)
            DropOnFolder(node, drop->modifiers().testFlag(Qt::ShiftModifier));
        return true;
    }
    default:
        return false;
    }
}

// Common end for a drop and for a drag that leaves the tree. The timer is stopped with the pointer
// it uses, so no folder opens afterwards.
void TLxFrameList::EndDrag()
{
    TimerExpandNode->stop();
    DragOverNode = nullptr;
    DraggingHeaders = false;
    TvFolderView->viewport()->update();
    LvHeaderView->viewport()->update();
}
