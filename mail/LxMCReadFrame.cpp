/*
 * Shows one mail message inside a host window: header lines, an attachment list, the HTML body, a
 * toolbar and a status bar. The frame owns a mail::ReadRun that fetches and holds the message.
 * ShowMessage resets the widgets and starts the run, and the run's signals then fill the
 * attachments and body, move the gauge and restore the cursor. Commands are actions whose enabled
 * state is recomputed in one place from the run, the selection and the focus. Attachments are
 * written to disk before they are opened, saved or dragged. The run's state and a count of pushed
 * wait cursors are shared by nearly all paths.
 */
#include "mail/LxMCReadFrame.h"

#include "mail/HtmlView.h"
#include "mail/LxMCReadCore.h"
#include "mail/ReadRun.h"
#include "mail/LxMailClientUser.h"
#include "mail/LxMessage.h"
#include "mail/LxMessageList.h"
#include "mail/LxMessageOpeners.h"

#include "foundation/ActionList.h"
#include "foundation/DialogService.h"
#include "foundation/Format.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/LxLabel.h"
#include "foundation/LxSkinStatusbar.h"
#include "foundation/LxSkinToolbars.h"
#include "foundation/LxStrUtils.h"
#include "foundation/LxVendor.h"
#include "foundation/Translate.h"
#include "platform/shell/Launcher.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QSplitter>
#include <QStyle>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

using foundation::DialogService;
using foundation::MsgDlgBtn;
using foundation::MsgDlgType;

namespace {

// Does nothing when no dialog service exists, so callers must not rely on the user having seen the
// text.
void errorBox(QObject* Parent, const QString& Text)
{
    if (DialogService* dialogs = DialogService::instance())
        dialogs->messageDialog(Parent, Text, MsgDlgType::Error, { MsgDlgBtn::OK }, {}, {});
}

QString productName()
{
    return VendorInfo().AppName;
}

} // namespace

// The order of calls matters: the toolbar, menus and list take the actions as they are built,
// ConnectRun's handlers write to the widgets, and EventHandler reads the list and the viewer. The
// first EventHandler call sets the action states at once instead of after the first timer tick.
TLxFrameRead::TLxFrameRead(QWidget* Parent)
    : QWidget(Parent)
    , FRun(std::make_unique<mail::ReadRun>())
{
    setObjectName(QStringLiteral("fmRead"));
    CreateActions();
    CreateComponents();
    ConnectRun();
    // Some of what decides the action states has no signal connected here, such as the focus, the
    // selection in the viewer or the reader count. Polling four times a second catches those
    // changes.
    FUpdateTimer = new QTimer(this);
    FUpdateTimer->setInterval(250);
    connect(FUpdateTimer, &QTimer::timeout, this, [this] { ActionList->UpdateActions(); });
    FUpdateTimer->start();
    EventHandler();
}

// Stops a running download first, then takes back whatever wait cursors this frame still holds.
// Override cursors form one stack for the whole application, so one left behind would keep the
// hourglass in the other windows after the frame is gone.
TLxFrameRead::~TLxFrameRead()
{
    AbortDownload();
    while (FBusyCursors > 0)
        setBusyCursor(false);
}

TLxMessage* TLxFrameRead::Message() const
{
    return FRun->Message();
}

bool TLxFrameRead::Downloading() const
{
    return FRun->Busy();
}

bool TLxFrameRead::CanClose() const
{
    return FRun->MayClose();
}

bool TLxFrameRead::ShowImages() const
{
    return FRun->ShowImages();
}

qint64 TLxFrameRead::BytesReceived() const
{
    return FRun->BytesReceived();
}

// Hands the mail code a factory, so that it can create read frames without knowing this class. The
// window passed in becomes the parent and thereby deletes the frame.
void TLxFrameRead::Register()
{
    mail::SetReadFrameFactory([](QWidget* Window) { return new TLxFrameRead(Window); });
}

// Builds the actions before any widget exists. The handlers reach LvAttach and the other widgets
// through the captured frame when they are triggered, not now, so the still unset pointers do no
// harm here.
void TLxFrameRead::CreateActions()
{
    ActionList = new foundation::ActionList(this);
    ActionList->setObjectName(QStringLiteral("ActionList"));
    const auto makeAction = [this](const char* Name, const QString& Caption, const QString& Hint,
                                const QKeySequence& Shortcut, std::function<void()> Handler) {
        return ActionList->AddAction(this, Name, Caption, Hint, Shortcut, std::move(Handler));
    };
    AcNew = makeAction("AcNew", _("New Message"), _("Write new message"), QKeySequence(Qt::CTRL | Qt::Key_N),
        [this] { AcNewExecute(); });
    AcPrevious = makeAction("AcPrevious", _("Previous"), _("Read previous message"),
        QKeySequence(Qt::ALT | Qt::Key_Up), [this] { AcPreviousExecute(); });
    AcNext = makeAction("AcNext", _("Next"), _("Read next message"), QKeySequence(Qt::ALT | Qt::Key_Down),
        [this] { AcNextExecute(); });
    AcReply = makeAction("AcReply", _("Reply"), _("Reply to sender"), QKeySequence(Qt::CTRL | Qt::Key_R),
        [this] { AcReplyExecute(); });
    AcReplyAll = makeAction("AcReplyAll", _("Reply All"), _("Reply to all"),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), [this] { AcReplyAllExecute(); });
    AcForward = makeAction("AcForward", _("Forward"), _("Forward message"), QKeySequence(Qt::CTRL | Qt::Key_F),
        [this] { AcForwardExecute(); });
    AcDelete = makeAction("AcDelete", _("Delete"), _("Delete message"), {}, [this] { AcDeleteExecute(); });
    AcClose = makeAction("AcClose", _("Close"), _("Close window"), QKeySequence(Qt::Key_Escape),
        [this] { AcCloseExecute(); });
    AcPrint = makeAction("AcPrint", _("Print"), _("Print Message"), QKeySequence(Qt::CTRL | Qt::Key_P),
        [this] { AcPrintExecute(); });
    AcAttachmentsOpen = makeAction("AcAttachmentsOpen", _("Open"), {}, {}, [this] { AcAttachmentsOpenExecute(); });
    AcAttachmentsSaveAs
        = makeAction("AcAttachmentsSaveAs", _("Save As..."), {}, {}, [this] { AcAttachmentsSaveAsExecute(); });
    AcAttachmentsSaveAll
        = makeAction("AcAttachmentsSaveAll", _("Save All..."), {}, {}, [this] { AcAttachmentsSaveAllExecute(); });
    // Shares Ctrl+A with AcBrowserSelectAll. CreateComponents and CreateViewer later tie each of
    // the two to its own widget; with a common window scope Qt would find the shortcut ambiguous
    // and trigger neither.
    AcAttachmentsSelectAll = makeAction("AcAttachmentsSelectAll", {}, {}, QKeySequence(Qt::CTRL | Qt::Key_A),
        [this] { LvAttach->selectAll(); });
    AcBrowserCopy = makeAction("AcBrowserCopy", _("&Copy"), {}, QKeySequence(Qt::CTRL | Qt::Key_C),
        [this] { AcBrowserCopyExecute(); });
    AcBrowserSelectAll = makeAction("AcBrowserSelectAll", _("Select &All "), {}, QKeySequence(Qt::CTRL | Qt::Key_A),
        [this] { AcBrowserSelectAllExecute(); });
    AcBrowserShowImages = makeAction(
        "AcBrowserShowImages", _("&Show Images"), {}, {}, [this] { AcBrowserShowImagesExecute(); });
    // Each ActionList->UpdateActions() call ends in EventHandler, so the timer, the selection
    // change and the run's signals all apply the same rules.
    ActionList->SetOnUpdate([this] { EventHandler(); });
}

// Stacks the parts from top to bottom in one column, so the order of the addWidget calls is the
// order on screen. The viewer is the part with a stretch factor and takes the height that is left
// over.
void TLxFrameRead::CreateComponents()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    lblTopStatus = new TLxLabel(this);
    lblTopStatus->setObjectName(QStringLiteral("lblTopStatus"));
    lblTopStatus->setTextFormat(Qt::PlainText);
    lblTopStatus->SetShowAccelChar(false);
    lblTopStatus->setText(Format(_("%s Mail Viewer"), { productName() }));
    column->addWidget(lblTopStatus);

    TB = new TLxSkinToolbar(this);
    TB->setObjectName(QStringLiteral("TB"));
    // The buttons show their captions alone: room kept for pictures they do not have would push the last ones
    // into the overflow menu of a window of the default width.
    TB->setIconSize(QSize(0, 0));
    TB->AddActionButtons({ AcNew, AcPrevious, AcNext, AcReply, AcReplyAll, AcForward, AcDelete, AcPrint }, lblTopStatus);
    column->addWidget(TB);

    PnlTop = new QWidget(this);
    PnlTop->setObjectName(QStringLiteral("PnlTop"));
    auto* top = new QHBoxLayout(PnlTop);
    top->setContentsMargins(0, 0, 0, 0);
    SpAttach = new QSplitter(Qt::Horizontal, PnlTop);
    SpAttach->setObjectName(QStringLiteral("SpAttach"));
    SpAttach->setChildrenCollapsible(false);
    top->addWidget(SpAttach);

    PnlHeaders = new QWidget(SpAttach);
    PnlHeaders->setObjectName(QStringLiteral("PnlHeaders"));
    auto* headers = new QGridLayout(PnlHeaders);
    headers->setContentsMargins(6, 4, 6, 4);
    headers->setHorizontalSpacing(8);
    headers->setVerticalSpacing(2);
    // Adds one row with a bold caption and an empty value label, and returns the label so that
    // ShowMessage can fill it.
    const auto addHeader = [&](int Row, const QString& Caption, const char* Name) {
        auto* caption = new QLabel(Caption, PnlHeaders);
        QFont bold = caption->font();
        bold.setBold(true);
        caption->setFont(bold);
        headers->addWidget(caption, Row, 0, Qt::AlignRight | Qt::AlignVCenter);
        auto* value = new QLabel(PnlHeaders);
        value->setObjectName(QLatin1String(Name));
        // The values come from the message. QLabel would otherwise guess the format and could
        // render a subject such as "<b>Hi</b>" as markup instead of showing it as written.
        value->setTextFormat(Qt::PlainText);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // A minimum width of 1 and the Ignored policy keep a long subject or recipient list from
        // widening the window. The text is cut off instead, and ShowMessage puts all of it in the
        // tooltip.
        value->setMinimumWidth(1);
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        headers->addWidget(value, Row, 1);
        return value;
    };
    LblSubjectV = addHeader(0, _("Subject:"), "LblSubjectV");
    LblFromV = addHeader(1, _("From:"), "LblFromV");
    LblToV = addHeader(2, _("To:"), "LblToV");
    LblDateV = addHeader(3, _("Date:"), "LblDateV");
    headers->setColumnStretch(1, 1);

    PnlAttach = new QWidget(SpAttach);
    PnlAttach->setObjectName(QStringLiteral("PnlAttach"));
    auto* attach = new QVBoxLayout(PnlAttach);
    attach->setContentsMargins(0, 0, 0, 0);
    LvAttach = new QListWidget(PnlAttach);
    LvAttach->setObjectName(QStringLiteral("LvAttach"));
    LvAttach->setViewMode(QListView::IconMode);
    LvAttach->setFlow(QListView::TopToBottom);
    LvAttach->setWrapping(true);
    LvAttach->setResizeMode(QListView::Adjust);
    LvAttach->setMovement(QListView::Static);
    LvAttach->setIconSize(QSize(32, 32));
    LvAttach->setGridSize(QSize(110, 60));
    LvAttach->setWordWrap(true);
    LvAttach->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LvAttach->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LvAttach->setContextMenuPolicy(Qt::CustomContextMenu);
    // Mouse events of an item view arrive at its viewport, not at the view itself. Without this
    // filter eventFilter would never see the presses and moves that start a drag.
    LvAttach->viewport()->installEventFilter(this);
    LvAttach->installEventFilter(this);
    attach->addWidget(LvAttach);
    // Ctrl+A selects the attachments in their list and the body in the viewer.
    removeAction(AcAttachmentsSelectAll);
    AcAttachmentsSelectAll->setShortcutContext(Qt::WidgetShortcut);
    LvAttach->addAction(AcAttachmentsSelectAll);
    SpAttach->addWidget(PnlHeaders);
    SpAttach->addWidget(PnlAttach);
    // When the window is resized the header side keeps its width and the attachment side takes the
    // difference, so the width the user chose stays as it was.
    SpAttach->setStretchFactor(0, 0);
    SpAttach->setStretchFactor(1, 1);
    connect(SpAttach, &QSplitter::splitterMoved, this, [this] { SpAttachMoved(); });
    // Goes through the action rather than the handler: a disabled action ignores trigger(), so a
    // double click during a download opens nothing.
    connect(LvAttach, &QListWidget::itemDoubleClicked, this, [this] { AcAttachmentsOpen->trigger(); });
    // Refreshes Open and Save As at once; waiting for the timer could leave them wrong for up to
    // 250 ms.
    connect(LvAttach, &QListWidget::itemSelectionChanged, this, [this] { ActionList->UpdateActions(); });
    // The panel is as high as the header lines; the attachments scroll within it.
    PnlTop->setFixedHeight(PnlHeaders->sizeHint().height());
    column->addWidget(PnlTop);

    // The notice about blocked pictures, coloured like a tooltip. It stays hidden until
    // HVReadImageRequest meets a remote picture that may not be loaded.
    PnlDisableImages = new QFrame(this);
    PnlDisableImages->setObjectName(QStringLiteral("PnlDisableImages"));
    PnlDisableImages->setAutoFillBackground(true);
    QPalette info = PnlDisableImages->palette();
    info.setColor(QPalette::Window, info.color(QPalette::ToolTipBase));
    info.setColor(QPalette::WindowText, info.color(QPalette::ToolTipText));
    PnlDisableImages->setPalette(info);
    auto* notice = new QHBoxLayout(PnlDisableImages);
    notice->setContentsMargins(6, 3, 6, 3);
    auto* lock = new QLabel(PnlDisableImages);
    lock->setObjectName(QStringLiteral("ImgLock"));
    lock->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    notice->addWidget(lock);
    LblImageDisabled = new QLabel(PnlDisableImages);
    LblImageDisabled->setObjectName(QStringLiteral("LblImageDisabled"));
    LblImageDisabled->setTextFormat(Qt::PlainText);
    LblImageDisabled->setText(Format(
        _("%s has disabled remote images in this message in order to protect your identity."), { productName() }));
    notice->addWidget(LblImageDisabled, 1);
    BtnShowImages = new QPushButton(AcBrowserShowImages->text(), PnlDisableImages);
    BtnShowImages->setObjectName(QStringLiteral("BtnShowImages"));
    connect(BtnShowImages, &QPushButton::clicked, AcBrowserShowImages, &QAction::trigger);
    notice->addWidget(BtnShowImages);
    PnlDisableImages->hide();
    column->addWidget(PnlDisableImages);

    CreateViewer(column);

    StatusBar = new TLxSkinStatusbar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    StatusText = new QLabel(StatusBar);
    StatusText->setObjectName(QStringLiteral("StatusText"));
    StatusText->setTextFormat(Qt::PlainText);
    StatusBar->addWidget(StatusText, 1);
    Gauge = new QProgressBar(StatusBar);
    Gauge->setObjectName(QStringLiteral("Gauge"));
    Gauge->setRange(0, 100);
    Gauge->setTextVisible(true);
    Gauge->setMaximumWidth(160);
    Gauge->hide();
    StatusBar->addPermanentWidget(Gauge);
    column->addWidget(StatusBar);

    PMAttachments = new QMenu(this);
    PMAttachments->setObjectName(QStringLiteral("PMAttachments"));
    PMAttachments->addAction(AcAttachmentsOpen);
    PMAttachments->addAction(AcAttachmentsSaveAs);
    PMAttachments->addAction(AcAttachmentsSaveAll);
    // A scroll area reports this position in the coordinates of its viewport, so the viewport has
    // to map it to the screen.
    connect(LvAttach, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& Position) { PMAttachments->popup(LvAttach->viewport()->mapToGlobal(Position)); });

    ShowAttachments(false);
}

// The user object goes to the run as well as to the frame. The frame itself reads the panel width,
// the temp folder and the drop callbacks from it, and copes with a null user by using defaults or
// skipping the step.
void TLxFrameRead::SetMailClientUser(TLxMailClientUser* User)
{
    FMailClientUser = User;
    FRun->SetUser(User);
}

bool TLxFrameRead::OnParentCloseQueryEvent()
{
    return CanClose();
}

// Ends the run and stops the polling, so that the timer no longer refreshes actions for a window
// that is closing.
void TLxFrameRead::OnParentClose()
{
    FRun->Close();
    FUpdateTimer->stop();
}

void TLxFrameRead::ShowStatus(const QString& Text)
{
    StatusText->setText(Text);
}

// Pushes or pops one application-wide wait cursor and counts the pushes. Calls nest: an aborted
// download holds two, one from ShowMessage and one from AbortStarted. A pop at count zero is
// ignored, so this frame never removes a cursor that other code has set.
void TLxFrameRead::setBusyCursor(bool Busy)
{
    if (Busy) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        ++FBusyCursors;
    } else if (FBusyCursors > 0) {
        QGuiApplication::restoreOverrideCursor();
        --FBusyCursors;
    }
}

// Shows or hides the attachment side and divides the splitter to match. The header side gets the
// width stored in the user object, or 350 pixels without one.
void TLxFrameRead::ShowAttachments(bool Show)
{
    PnlAttach->setVisible(Show);
    if (Show) {
        const int width = FMailClientUser ? FMailClientUser->HeadersPanelWidth : 350;
        // With a splitter 800 wide and a stored width of 350 the sides get 350 and 450. If the
        // splitter is only 300 wide the difference is -50, and the lower bound of 1 keeps the
        // second size positive.
        SpAttach->setSizes({ width, std::max(1, SpAttach->width() - width) });
    } else {
        // Asks for at least as much as the splitter can normally have; QSplitter scales the sizes
        // to its real width, so the headers fill the whole row. 4096 stands in when no screen is
        // known.
        const QScreen* screen = this->screen();
        SpAttach->setSizes({ screen ? screen->geometry().width() : 4096, 0 });
    }
}

void TLxFrameRead::SpAttachMoved()
{
    // While the attachments are hidden the headers take the full row. Without the visibility test
    // that width could replace the one the user chose.
    if (FMailClientUser && PnlAttach->isVisible())
        FMailClientUser->HeadersPanelWidth = PnlHeaders->width();
}

// Entry point for displaying a message. It fills the headers from the message object straight
// away, clears everything left from the previous message and starts the run; attachments and body
// follow when the run emits Arrived.
void TLxFrameRead::ShowMessage(TLxMessage* Message)
{
    // A null message, or a run that is not idle, leaves the display untouched and gives no notice.
    // Starting over a running download would mix two messages and unbalance the wait cursors.
    if (!Message || !FRun->Idle())
        return;
    ShowAttachments(false);
    const auto setLabel = [](QLabel* Label, const QString& Text) {
        Label->setText(Text);
        Label->setToolTip(Text);
    };
    setLabel(LblFromV, Message->from());
    setLabel(LblToV, Message->ToText(true));
    setLabel(LblDateV, Message->LongDateText(false));
    setLabel(LblSubjectV, Message->subject());
    window()->setWindowTitle(Message->subject());

    PnlDisableImages->hide();
    LvAttach->clear();
    FViewer->Clear();
    Gauge->setValue(0);
    Gauge->setFormat(QStringLiteral("0%"));
    Gauge->show();
    ShowStatus(_("Downloading message... (Press ESC to cancel)"));
    // Must come before Show. The Finished handler takes this cursor back, and if it ran first its
    // pop would be ignored at count zero and the wait cursor would stay.
    setBusyCursor(true);
    FRun->Show(Message);
    ActionList->UpdateActions();
}

// Connects the run's signals to the display. A download normally gives Progress, then Arrived,
// then Finished; an abort gives AbortStarted and Aborted. Finished releases the cursor pushed in
// ShowMessage, while Aborted has to release that one and the one from AbortStarted.
void TLxFrameRead::ConnectRun()
{
    connect(FRun.get(), &mail::ReadRun::Progress, this, [this] {
        ShowStatus(Format(_("Downloading message... Received %s."), { FormatByteSize(FRun->BytesReceived()) }));
        const int percent = FRun->Percent();
        Gauge->setValue(percent);
        Gauge->setFormat(QString::number(percent) + QLatin1Char('%'));
    });
    // The run's parts are complete enough to show here. Both calls read FRun->Parts(), the first
    // for the attachment list and the second for the body.
    connect(FRun.get(), &mail::ReadRun::Arrived, this, [this] {
        WalkParts();
        ShowBody();
    });
    connect(FRun.get(), &mail::ReadRun::Finished, this, [this](bool Shown) {
        Gauge->hide();
        ShowStatus(Shown ? _("Ready") : _("Could not download the message!"));
        setBusyCursor(false);
        ActionList->UpdateActions();
    });
    connect(FRun.get(), &mail::ReadRun::AbortStarted, this, [this] {
        setBusyCursor(true);
        ShowStatus(_("Aborting download..."));
    });
    connect(FRun.get(), &mail::ReadRun::Aborted, this, [this] {
        ShowStatus(_("Download aborted."));
        setBusyCursor(false);
        // The busy cursor of the download itself.
        setBusyCursor(false);
        Gauge->hide();
    });
}

void TLxFrameRead::AbortDownload()
{
    FRun->Abort();
}

void TLxFrameRead::AcNewExecute()
{
    if (FRun->Busy() || !FMailClientUser)
        return;
    // The first argument of OpenForWriting selects the kind of mail: 0 starts a new one here and
    // for address links, 2 replies, 3 replies to all and 4 forwards.
    TLxMessage message;
    message.OpenForWriting(0, FMailClientUser, QString());
}

void TLxFrameRead::AcReplyExecute()
{
    if (!FRun->Busy() && FRun->Message())
        FRun->Message()->OpenForWriting(2, FMailClientUser, QString());
}

void TLxFrameRead::AcReplyAllExecute()
{
    if (!FRun->Busy() && FRun->Message())
        FRun->Message()->OpenForWriting(3, FMailClientUser, QString());
}

void TLxFrameRead::AcForwardExecute()
{
    if (!FRun->Busy() && FRun->Message())
        FRun->Message()->OpenForWriting(4, FMailClientUser, QString());
}

// Common end of Previous and Next. At either end of the list the neighbour is null and the current
// message stays.
void TLxFrameRead::ShowNeighbour(TLxMessage* Neighbour)
{
    if (!FRun->Idle() || !Neighbour)
        return;
    ShowMessage(Neighbour);
}

// The list shows its messages in reverse order: the message after this one in the list is the row above it.
void TLxFrameRead::AcPreviousExecute()
{
    // Listed() has to be checked first, because the message is used without a null check after it.
    if (FRun->Listed())
        ShowNeighbour(FRun->Message()->NextMessage());
}

// The mirror of AcPreviousExecute. With messages 0 to 4 in the list, 4 is in the top row; from
// message 2, Next opens 1 in the row below and Previous opens 3 in the row above.
void TLxFrameRead::AcNextExecute()
{
    if (FRun->Listed())
        ShowNeighbour(FRun->Message()->PreviousMessage());
}

// Checks with the run again instead of trusting the action's state, which may be up to one timer
// tick old. The window closes only after a successful delete; on failure the message stays open
// and an error is shown.
void TLxFrameRead::AcDeleteExecute()
{
    if (!FRun->CanDelete())
        return;
    // The server's answers are waited for with events running: the window stays until the delete is over.
    ShowStatus(_("Deleting message..."));
    setBusyCursor(true);
    const bool deleted = FRun->Delete();
    // Status and cursor are put back before the window closes or the error box opens, so the box
    // does not appear under a wait cursor.
    ShowStatus(_("Ready"));
    setBusyCursor(false);
    if (deleted)
        CloseWindow();
    else
        errorBox(this, _("Could not delete the message!"));
}

void TLxFrameRead::AcCloseExecute()
{
    CloseWindow();
}

// The frame is a child widget, so it closes the top-level window around it. close() sends a close
// event, which the window may still refuse.
void TLxFrameRead::CloseWindow()
{
    window()->close();
}

// Adds navigation keys for the viewer beyond the shortcuts of the actions: Alt+Left, Ctrl+Up and
// the Back key go to the previous message, Alt+Right, Ctrl+Down and the Forward key to the next.
// Returning true keeps the key from the viewer.
bool TLxFrameRead::HVReadKeyDown(const QKeyEvent& Key)
{
    // Drops the other modifier bits. Arrow keys can carry the keypad modifier on some platforms,
    // and the exact comparisons below would then fail.
    const Qt::KeyboardModifiers modifiers = Key.modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier);
    const int key = Key.key();
    QAction* action = nullptr;
    if ((modifiers == Qt::AltModifier && key == Qt::Key_Left) || (modifiers == Qt::ControlModifier && key == Qt::Key_Up)
        || key == Qt::Key_Back)
        action = AcPrevious;
    else if ((modifiers == Qt::AltModifier && key == Qt::Key_Right)
        || (modifiers == Qt::ControlModifier && key == Qt::Key_Down) || key == Qt::Key_Forward)
        action = AcNext;
    if (!action)
        return false;
    // The enabled states may date from before the last change, so they are brought up to date
    // before being tested.
    EventHandler();
    if (!FRun->Busy() && action->isEnabled())
        action->trigger();
    // The key counts as handled even if the action was disabled; at the end of the list Ctrl+Down
    // therefore does not scroll the text instead.
    return true;
}

// The one place that decides which actions are enabled. It changes nothing but those flags, so it
// can run from the timer, from signals or right before a key is handled.
void TLxFrameRead::EventHandler()
{
    const bool busy = FRun->Busy();
    // A list being filled by the header download belongs to its worker: its messages are not looked at meanwhile.
    const bool listed = FRun->Idle() && FRun->Listed();
    const TLxMessage* message = FRun->Message();
    // Stays on during a download: the status line offers Esc for cancelling, and Esc is the
    // shortcut of this action.
    AcClose->setEnabled(true);
    for (QAction* action : { AcNew, AcReply, AcReplyAll, AcForward, AcPrint, AcBrowserSelectAll })
        action->setEnabled(!busy);
    // The message pointer is followed only when listed is true; the short-circuit protects these
    // three lines while no message is loaded.
    AcPrevious->setEnabled(listed && message->NextMessage());
    AcNext->setEnabled(listed && message->PreviousMessage());
    // A message that is open in more than one reader cannot be deleted from here.
    AcDelete->setEnabled(listed && message->ReaderCount() == 1);
    const int selected = int(LvAttach->selectedItems().size());
    AcAttachmentsSaveAs->setEnabled(!busy && selected == 1);
    AcAttachmentsOpen->setEnabled(!busy && selected == 1);
    AcAttachmentsSaveAll->setEnabled(!busy && LvAttach->count() > 0);
    AcAttachmentsSelectAll->setEnabled(!busy && LvAttach->hasFocus());
    AcBrowserCopy->setEnabled(!busy && ViewerHasSelection());
}

// Takes navigation keys from the viewer and recognises the start of a drag in the attachment list.
// A press arms the drag, a release disarms it, and a long enough move starts it. Presses and
// releases are passed on, so selecting works as usual.
bool TLxFrameRead::eventFilter(QObject* Watched, QEvent* Event)
{
    if (FViewer && Watched == FViewer && Event->type() == QEvent::KeyPress)
        return HVReadKeyDown(*static_cast<QKeyEvent*>(Event));
    if (LvAttach && Watched == LvAttach->viewport()) {
        if (Event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(Event);
            FDragStart = mouse->position().toPoint();
            // Only a left press on an item arms the drag; one on empty space is left to the list
            // for its own selection handling.
            FDragArmed = mouse->button() == Qt::LeftButton && LvAttach->itemAt(FDragStart);
        } else if (Event->type() == QEvent::MouseButtonRelease) {
            FDragArmed = false;
        } else if (Event->type() == QEvent::MouseMove && FDragArmed) {
            const auto* mouse = static_cast<QMouseEvent*>(Event);
            // The distance is the sum of both axes. From (10,10) to (14,17) it is 4 + 7 = 11,
            // which starts a drag if the limit is 10; a smaller wobble during a click does not.
            if ((mouse->buttons() & Qt::LeftButton)
                && (mouse->position().toPoint() - FDragStart).manhattanLength() >= QApplication::startDragDistance()) {
                // Disarmed before the drag runs, because the drag has its own event loop and the
                // release may never reach this viewport. A later move would otherwise start a
                // second drag.
                FDragArmed = false;
                StartAttachmentDrag();
                return true;
            }
        }
        return false;
    }
    return false;
}

QWidget* TLxFrameRead::HVRead()
{
    return FViewer;
}

// Creates the body viewer and wires its three ways back into the frame: it asks for pictures
// through the resolver, reports clicked links, and reports the link under the mouse, whose address
// goes to the status line.
void TLxFrameRead::CreateViewer(QVBoxLayout* Column)
{
    FViewer = new mail::HtmlView(this);
    FViewer->setObjectName(QStringLiteral("HVRead"));
    FViewer->SetPictureResolver([this](const QString& Address) { return HVReadImageRequest(Address); });
    connect(FViewer, &mail::HtmlView::HotSpotClicked, this, [this](const QString& Address) { HVReadHotSpotClick(Address); });
    connect(FViewer, &mail::HtmlView::HotSpotCovered, this, [this](const QString& Address) { ShowStatus(Address); });
    Column->addWidget(FViewer, 1);
    // Moves both shortcuts from the frame to the viewer, so Ctrl+C and Ctrl+A act on the body only
    // while the viewer has the focus.
    for (QAction* action : { AcBrowserCopy, AcBrowserSelectAll }) {
        removeAction(action);
        action->setShortcutContext(Qt::WidgetShortcut);
        FViewer->addAction(action);
    }
    FViewer->installEventFilter(this);
    PmBrowser = new QMenu(this);
    PmBrowser->setObjectName(QStringLiteral("PmBrowser"));
    PmBrowser->addAction(AcBrowserCopy);
    PmBrowser->addAction(AcBrowserSelectAll);
    FViewer->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FViewer, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& Position) { PmBrowser->popup(FViewer->mapToGlobal(Position)); });
}

// Rebuilds the attachment list from the run's parts and shows the panel only if there is at least
// one attachment.
void TLxFrameRead::WalkParts()
{
    const QList<mail::ReadAttachment>& attachments = FRun->Parts().Attachments;
    LvAttach->clear();
    const QMimeDatabase types;
    const QIcon fallback = style()->standardIcon(QStyle::SP_FileIcon);
    for (int i = 0; i < attachments.size(); ++i) {
        const QString& name = attachments.at(i).FileName;
        // The type is looked up by file extension alone, so no content is needed for the icon.
        // Where the icon theme has no match, or there is no theme, the plain file icon is used.
        const QIcon icon = QIcon::fromTheme(types.mimeTypeForFile(name, QMimeDatabase::MatchExtension).iconName());
        auto* item = new QListWidgetItem(icon.isNull() ? fallback : icon, name, LvAttach);
        // The item remembers its index in Parts().Attachments. SelectedAttachments uses it to get
        // back to the data, so the list must be rebuilt whenever the parts change.
        item->setData(Qt::UserRole, i);
        item->setToolTip(name);
    }
    ShowAttachments(!attachments.isEmpty());
}

// Picks the body to display from the parts and loads it. Loading makes the viewer ask for its
// pictures through HVReadImageRequest, so calling this again repeats those requests.
void TLxFrameRead::ShowBody()
{
    const mail::ViewerBody body = mail::BodyForViewer(FRun->Parts());
    FViewer->LoadHtml(body.Html);
    if (!body.Html.isEmpty() && body.FromPlainText)
        ShowStatus(_("Loading message"));
}

bool TLxFrameRead::ViewerHasSelection() const
{
    return FViewer->HasSelection();
}

void TLxFrameRead::AcBrowserCopyExecute()
{
    FViewer->copy();
}

void TLxFrameRead::AcBrowserSelectAllExecute()
{
    FViewer->selectAll();
}

void TLxFrameRead::AcBrowserShowImagesExecute()
{
    PnlDisableImages->hide();
    // Has to be set before the body is loaded again, since the run consults it when deciding
    // whether a remote picture may be fetched.
    FRun->SetShowImages(true);
    // Shown again, the body asks for its pictures again, the remote ones now included.
    ShowBody();
    FViewer->setFocus();
}

// Answers the viewer's request for one picture. A picture contained in the message is returned at
// once, a blocked remote one brings up the notice, and one being fetched is promised for later.
// Anything else stays empty.
mail::PictureAnswer TLxFrameRead::HVReadImageRequest(const QString& Address)
{
    // The callback delivers a fetched picture after this method has returned. The QPointer becomes
    // null if the viewer is destroyed in the meantime, and the cast holds because the object
    // passed in is always FViewer.
    const mail::PictureRoute route = FRun->RequestPicture(Address, QPointer<QObject>(FViewer),
        [](QObject* Viewer, const QString& Picture, const QByteArray& Bytes) {
            return static_cast<mail::HtmlView*>(Viewer)->InsertPicture(Picture, Bytes);
        });
    switch (route.kind) {
    case mail::PictureRoute::Kind::Part:
        return mail::PictureAnswer::Picture(route.Bytes);
    case mail::PictureRoute::Kind::RemoteBlocked:
        PnlDisableImages->show();
        return mail::PictureAnswer::Nothing();
    case mail::PictureRoute::Kind::RemoteJob:
        return mail::PictureAnswer::Later();
    case mail::PictureRoute::Kind::Nothing:
        break;
    }
    return mail::PictureAnswer::Nothing();
}

// DecideLink sorts the address: a mail address opens a new message to that recipient, a web link
// goes to the system's browser, and the rest is only displayed in the status line without being
// opened.
void TLxFrameRead::HVReadHotSpotClick(const QString& Address)
{
    const mail::LinkAction action = mail::DecideLink(Address);
    switch (action.kind) {
    case mail::LinkAction::Kind::Compose: {
        TLxMessage message;
        message.OpenForWriting(0, FMailClientUser, action.To);
        break;
    }
    case mail::LinkAction::Kind::Browser:
        if (!platform::shell::Launcher::instance().openUrl(action.Url))
            ShowStatus(Format(_("Could not open \"%s\""), { Address }));
        break;
    case mail::LinkAction::Kind::StatusOnly:
        ShowStatus(Address);
        break;
    }
}

void TLxFrameRead::AcPrintExecute()
{
    if (FRun->Busy() || !FRun->Message())
        return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    // Cancelling the dialog ends quietly; the error box appears only when printing was confirmed
    // and then failed.
    if (dialog.exec() == QDialog::Accepted && !PrintTo(printer))
        errorBox(this, _("Could not print the message!"));
}

// Prints the body below a header made of sender, subject and date. It needs no dialog, only a
// printer that is already set up, and returns false when there is no message.
bool TLxFrameRead::PrintTo(QPrinter& Printer)
{
    const TLxMessage* message = FRun->Message();
    if (!message)
        return false;
    return FViewer->Print(
        Printer, mail::PrintHeaderHtml(message->from(), message->subject(), message->LongDateText(false)));
}

// Returns the selected attachments in list order, not in the order they were clicked. The pointers
// lead into the run's own list, so they are valid only until its parts change and must not be
// stored.
QList<const mail::ReadAttachment*> TLxFrameRead::SelectedAttachments() const
{
    QList<const mail::ReadAttachment*> selected;
    for (int row = 0; row < LvAttach->count(); ++row) {
        const QListWidgetItem* item = LvAttach->item(row);
        const int index = item->data(Qt::UserRole).toInt();
        if (item->isSelected() && index >= 0 && index < FRun->Parts().Attachments.size())
            selected.append(&FRun->Parts().Attachments.at(index));
    }
    return selected;
}

// Writes the one selected attachment to a temporary folder and opens that copy with the program
// registered for its type.
void TLxFrameRead::AcAttachmentsOpenExecute()
{
    const QList<const mail::ReadAttachment*> selected = SelectedAttachments();
    if (FRun->Busy() || selected.size() != 1)
        return;
    // Each opening gets a folder of its own: a file of the same name opened before (and maybe still open in its
    // program) is never overwritten.
    const QString folder = mail::NewAttachmentFolder(FMailClientUser ? FMailClientUser->TempFolder : QString());
    const QString path = folder + QLatin1Char('/') + mail::SafeAttachmentName(selected.first()->FileName);
    QString error;
    // An empty folder name means that none could be made. It is tested first so that nothing is
    // written to the path built above, which would then start at the root.
    if (folder.isEmpty() || !mail::WriteAttachment(selected.first()->Part, path, &error)) {
        DebugTrace(QStringLiteral("TLxFrameRead: cannot write ") + path + QStringLiteral(": ") + error);
        errorBox(this, _("Could not save the attachment!"));
        return;
    }
    using platform::shell::Launch;
    platform::shell::Launcher& launcher = platform::shell::Launcher::instance();
    const Launch launch = launcher.openWithDefaultProgram(path);
    // If the system names no default program, the file is offered once more as a URL. Only if that
    // fails too does control reach the message below, as started() is then still false.
    if (launch.outcome == Launch::Outcome::NoDefaultProgram && launcher.openUrl(QUrl::fromLocalFile(path)))
        return;
    if (!launch.started())
        ShowStatus(Format(_("Could not open \"%s\""), { path }));
}

void TLxFrameRead::AcAttachmentsSaveAsExecute()
{
    const QList<const mail::ReadAttachment*> selected = SelectedAttachments();
    if (FRun->Busy() || selected.size() != 1)
        return;
    QString fileName = mail::SafeAttachmentName(selected.first()->FileName);
    // Filter and suffix are taken from the suggested name here, because fileName is overwritten
    // with the user's choice inside the loop.
    const QString filter = mail::SaveAsFilter(fileName);
    const QString suffix = mail::SaveAsDefaultSuffix(fileName);
    // Repeats until a usable path is chosen. Answering No to the overwrite question opens the
    // dialog again with the path just picked, and cancelling the dialog leaves without saving.
    for (;;) {
        if (!DialogService::instance()->chooseSaveFile(this, _("Save As"), filter, suffix, fileName))
            return;
        if (!QFileInfo::exists(fileName)
            || DialogService::instance()->messageDialog(this, _("Overwrite existing file?"),
                   MsgDlgType::Confirmation, { MsgDlgBtn::Yes, MsgDlgBtn::No }, {}, {})
                == foundation::mrYes)
            break;
    }
    QString error;
    if (!mail::WriteAttachment(selected.first()->Part, fileName, &error)) {
        DebugTrace(QStringLiteral("TLxFrameRead: cannot write ") + fileName + QStringLiteral(": ") + error);
        errorBox(this, _("Could not save the attachment!"));
    }
}

// Writes the selected files to disk and returns their URLs for a drag; the drop target reads real
// files, so they must exist beforehand. The caller owns the result. Null means there is nothing to
// drag, or that one file failed, which gives up the whole drag.
QMimeData* TLxFrameRead::AttachmentsDragData()
{
    const QList<const mail::ReadAttachment*> selected = SelectedAttachments();
    if (FRun->Busy() || selected.isEmpty())
        return nullptr;
    const QString base = FMailClientUser && !FMailClientUser->TempFolder.isEmpty() ? FMailClientUser->TempFolder
                                                                                     : QDir::tempPath();
    QDir().mkpath(base);
    // Kept as a member because a target may still be copying after the drag has ended.
    // QTemporaryDir removes its folder on destruction, so these files last until the next drag
    // replaces the object or the frame is destroyed.
    FDragFolder = std::make_unique<QTemporaryDir>(base + QStringLiteral("/drag-XXXXXX"));
    if (!FDragFolder->isValid()) {
        errorBox(this, _("Could not save the attachment!"));
        return nullptr;
    }
    QList<QUrl> files;
    for (const mail::ReadAttachment* attachment : selected) {
        const QString path = mail::UniqueSaveName(FDragFolder->path(), mail::SafeAttachmentName(attachment->FileName));
        QString error;
        if (!mail::WriteAttachment(attachment->Part, path, &error)) {
            DebugTrace(QStringLiteral("TLxFrameRead: cannot write ") + path + QStringLiteral(": ") + error);
            errorBox(this, _("Could not save the attachment!"));
            return nullptr;
        }
        files.append(QUrl::fromLocalFile(path));
    }
    auto* offered = new QMimeData;
    offered->setUrls(files);
    return offered;
}

// Offers the selected attachments to other windows and tells the user object before and after, if
// it has set callbacks for that.
void TLxFrameRead::StartAttachmentDrag()
{
    QMimeData* offered = AttachmentsDragData();
    if (!offered)
        return;
    auto* drag = new QDrag(this);
    // The drag takes ownership of the data, so it is not deleted here.
    drag->setMimeData(offered);
    if (const QListWidgetItem* item = LvAttach->currentItem())
        drag->setPixmap(item->icon().pixmap(LvAttach->iconSize()));
    // The user's events may reach the main window: the frame must still be there for the second one.
    const QPointer<TLxFrameRead> self(this);
    // Copied to a local because the frame, and with it the member, may no longer exist when exec
    // returns.
    TLxMailClientUser* user = FMailClientUser;
    if (user && user->OnBeforeDropFromMail)
        user->OnBeforeDropFromMail(this);
    // Only copying is allowed, so a target is not offered a move of the temporary files.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    if (self && user && user->OnAfterDropFromMail)
        user->OnAfterDropFromMail(this);
}

// Saves all attachments to one chosen folder, whatever is selected. UniqueSaveName supplies each
// target path, so unlike Save As there is no overwrite question.
void TLxFrameRead::AcAttachmentsSaveAllExecute()
{
    if (FRun->Busy() || FRun->Parts().Attachments.isEmpty())
        return;
    QString folder;
    if (!DialogService::instance()->chooseFolder(this, QString(), folder))
        return;
    bool failed = false;
    for (const mail::ReadAttachment& attachment : FRun->Parts().Attachments) {
        const QString target = mail::UniqueSaveName(folder, mail::SafeAttachmentName(attachment.FileName));
        QString error;
        if (!mail::WriteAttachment(attachment.Part, target, &error)) {
            DebugTrace(QStringLiteral("TLxFrameRead: cannot write ") + target + QStringLiteral(": ") + error);
            // One failed file does not stop the rest. The flag leads to a single error box after
            // the loop, while each failure gets its own trace line.
            failed = true;
        }
    }
    if (failed)
        errorBox(this, _("Could not save the attachment!"));
}
