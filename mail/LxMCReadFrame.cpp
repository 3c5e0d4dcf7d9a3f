#include "mail/LxMCReadFrame.h"

#include "mail/HtmlView.h"
#include "mail/LxIMAPIdentity.h"
#include "mail/LxMCReadCore.h"
#include "mail/LxMCThreads.h"
#include "mail/LxMailClientUser.h"
#include "mail/LxMessage.h"
#include "mail/LxMessageList.h"
#include "mail/LxMessageOpeners.h"

#include "foundation/ActionList.h"
#include "foundation/Boss.h"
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

const QString kTrash = QStringLiteral("INBOX.Trash");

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

TLxFrameRead::TLxFrameRead(QWidget* Parent)
    : QWidget(Parent)
    , Boss(std::make_unique<TBoss>())
{
    setObjectName(QStringLiteral("fmRead"));
    CreateActions();
    CreateComponents();
    FUpdateTimer = new QTimer(this);
    FUpdateTimer->setInterval(250);
    connect(FUpdateTimer, &QTimer::timeout, this, [this] { ActionList->UpdateActions(); });
    FUpdateTimer->start();
    EventHandler();
}

TLxFrameRead::~TLxFrameRead()
{
    if (FDownloading)
        AbortDownload();
    RemoveProgressHandler();
    while (FBusyCursors > 0)
        setBusyCursor(false);
    if (FMessage)
        FMessage->SetReaderCount(FMessage->ReaderCount() - 1);
}

void TLxFrameRead::Register()
{
    mail::SetReadFrameFactory([](QWidget* Window) { return new TLxFrameRead(Window); });
}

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
    AcAttachmentsSelectAll = makeAction("AcAttachmentsSelectAll", {}, {}, QKeySequence(Qt::CTRL | Qt::Key_A),
        [this] { LvAttach->selectAll(); });
    AcBrowserCopy = makeAction("AcBrowserCopy", _("&Copy"), {}, QKeySequence(Qt::CTRL | Qt::Key_C),
        [this] { AcBrowserCopyExecute(); });
    AcBrowserSelectAll = makeAction("AcBrowserSelectAll", _("Select &All "), {}, QKeySequence(Qt::CTRL | Qt::Key_A),
        [this] { AcBrowserSelectAllExecute(); });
    AcBrowserShowImages = makeAction(
        "AcBrowserShowImages", _("&Show Images"), {}, {}, [this] { AcBrowserShowImagesExecute(); });
    ActionList->SetOnUpdate([this] { EventHandler(); });
}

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
    const auto addHeader = [&](int Row, const QString& Caption, const char* Name) {
        auto* caption = new QLabel(Caption, PnlHeaders);
        QFont bold = caption->font();
        bold.setBold(true);
        caption->setFont(bold);
        headers->addWidget(caption, Row, 0, Qt::AlignRight | Qt::AlignVCenter);
        auto* value = new QLabel(PnlHeaders);
        value->setObjectName(QLatin1String(Name));
        value->setTextFormat(Qt::PlainText);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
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
    LvAttach->viewport()->installEventFilter(this);
    LvAttach->installEventFilter(this);
    attach->addWidget(LvAttach);
    // Ctrl+A selects the attachments in their list and the body in the viewer.
    removeAction(AcAttachmentsSelectAll);
    AcAttachmentsSelectAll->setShortcutContext(Qt::WidgetShortcut);
    LvAttach->addAction(AcAttachmentsSelectAll);
    SpAttach->addWidget(PnlHeaders);
    SpAttach->addWidget(PnlAttach);
    SpAttach->setStretchFactor(0, 0);
    SpAttach->setStretchFactor(1, 1);
    connect(SpAttach, &QSplitter::splitterMoved, this, [this] { SpAttachMoved(); });
    connect(LvAttach, &QListWidget::itemDoubleClicked, this, [this] { AcAttachmentsOpen->trigger(); });
    connect(LvAttach, &QListWidget::itemSelectionChanged, this, [this] { ActionList->UpdateActions(); });
    // The panel is as high as the header lines; the attachments scroll within it.
    PnlTop->setFixedHeight(PnlHeaders->sizeHint().height());
    column->addWidget(PnlTop);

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
    connect(LvAttach, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& Position) { PMAttachments->popup(LvAttach->viewport()->mapToGlobal(Position)); });

    ShowAttachments(false);
}

void TLxFrameRead::SetMailClientUser(TLxMailClientUser* User)
{
    FMailClientUser = User;
}

bool TLxFrameRead::OnParentCloseQueryEvent()
{
    return FCanClose;
}

void TLxFrameRead::OnParentClose()
{
    FCanClose = false;
    if (TBoss* queue = ImageJobQueue(); queue && queue->Count() > 0)
        queue->SuspendAndStopAll(true);
    if (FDownloading)
        AbortDownload();
    FUpdateTimer->stop();
}

void TLxFrameRead::ShowStatus(const QString& Text)
{
    StatusText->setText(Text);
}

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

void TLxFrameRead::ShowAttachments(bool Show)
{
    PnlAttach->setVisible(Show);
    if (Show) {
        const int width = FMailClientUser ? FMailClientUser->HeadersPanelWidth : 350;
        SpAttach->setSizes({ width, std::max(1, SpAttach->width() - width) });
    } else {
        const QScreen* screen = this->screen();
        SpAttach->setSizes({ screen ? screen->geometry().width() : 4096, 0 });
    }
}

void TLxFrameRead::SpAttachMoved()
{
    if (FMailClientUser && PnlAttach->isVisible())
        FMailClientUser->HeadersPanelWidth = PnlHeaders->width();
}

void TLxFrameRead::ShowMessage(TLxMessage* Message)
{
    if (!Message)
        return;
    FLoading = true;
    FCanClose = false;
    ShowAttachments(false);
    // The new message is counted first: the old one may be freed when this frame was its last reader.
    Message->SetReaderCount(Message->ReaderCount() + 1);
    if (FMessage)
        FMessage->SetReaderCount(FMessage->ReaderCount() - 1);
    FMessage = Message;

    const auto setLabel = [](QLabel* Label, const QString& Text) {
        Label->setText(Text);
        Label->setToolTip(Text);
    };
    setLabel(LblFromV, Message->from());
    setLabel(LblToV, Message->ToText(true));
    setLabel(LblDateV, Message->LongDateText(false));
    setLabel(LblSubjectV, Message->subject());
    window()->setWindowTitle(Message->subject());

    FShowImages = false;
    PnlDisableImages->hide();
    ClearParts();
    FBytesReceived = 0;
    Gauge->setValue(0);
    Gauge->setFormat(QStringLiteral("0%"));
    Gauge->show();
    ActionList->UpdateActions();
    DownloadMessage();
}

void TLxFrameRead::DownloadMessage()
{
    ShowStatus(_("Downloading message... (Press ESC to cancel)"));
    setBusyCursor(true);
    if (!FMessage || !FMailClientUser) {
        DownloadDone(nullptr, false);
        return;
    }
    FDownloading = true;
    FAborted = false;
    FCanClose = true;
    TLxIMAPIdentity* identity = &FMailClientUser->Identity();
    // Told on the downloading worker, as the bytes since the last chunk; a count posted after the frame went is
    // dropped with its events.
    identity->SetProgressHandler([this](qint64 Received, qint64) {
        if (Received > 0)
            QMetaObject::invokeMethod(this, [this, Received] { OnReceive(Received); }, Qt::QueuedConnection);
    });
    FProgressHandlerSet = true;
    // The worker fetches into a message of its own: the list may read the shown message at any time.
    const quint32 uid = FMessage->UID;
    const bool downloaded = FMessage->Downloaded;
    Boss->Start(0, QThread::NormalPriority,
        [this, identity, uid, downloaded](TWorker* Worker) {
            auto fetched = std::make_shared<TLxMessage>();
            fetched->UID = uid;
            const bool ok = downloaded || identity->FetchMessage(*fetched);
            if (!Worker->IsKilled())
                Worker->SyncCall([this, fetched, ok, downloaded](TWorker*) {
                    DownloadDone(downloaded ? nullptr : fetched, ok);
                });
        },
        nullptr);
}

void TLxFrameRead::OnReceive(qint64 Received)
{
    if (!FDownloading || !FMessage || FMessage->Size == 0)
        return;
    FBytesReceived += Received;
    const int percent
        = int(std::min<qint64>(100, (FBytesReceived * 100 + FMessage->Size - 1) / qint64(FMessage->Size)));
    ShowStatus(Format(_("Downloading message... Received %s."), { FormatByteSize(FBytesReceived) }));
    Gauge->setValue(percent);
    Gauge->setFormat(QString::number(percent) + QLatin1Char('%'));
}

void TLxFrameRead::RemoveProgressHandler()
{
    if (!FProgressHandlerSet)
        return;
    FProgressHandlerSet = false;
    if (FMailClientUser)
        FMailClientUser->Identity().SetProgressHandler(nullptr);
}

void TLxFrameRead::DownloadDone(std::shared_ptr<TLxMessage> Fetched, bool Ok)
{
    if (FAborted)
        return;
    FCanClose = false;
    // The fetch is over: its progress handler goes.
    RemoveProgressHandler();
    if (Fetched && Ok && FMessage && !FMessage->Downloaded) {
        static_cast<platform::mime::MimeMessage&>(*FMessage) = std::move(static_cast<platform::mime::MimeMessage&>(*Fetched));
        FMessage->Downloaded = true;
    }
    const bool shown = Ok && FMessage;
    if (shown)
        ShowParts();
    FDownloading = false;
    Gauge->hide();
    FLoading = false;
    ShowStatus(shown ? _("Ready") : _("Could not download the message!"));
    setBusyCursor(false);
    FCanClose = true;
    ActionList->UpdateActions();
}

void TLxFrameRead::ShowParts()
{
    WalkParts();
    ShowBody();
    FMessage->SetFlags(FMessage->Flags() | mfSeen);
    if (FMailClientUser)
        FMailClientUser->Identity().StoreFlags(*FMessage);
}

void TLxFrameRead::AbortDownload()
{
    if (!FDownloading || !FMailClientUser)
        return;
    TLxIMAPIdentity& identity = FMailClientUser->Identity();
    const QString remembered = identity.SelectedFolder();
    FAborted = true;
    identity.AbortCommand();
    setBusyCursor(true);
    ShowStatus(_("Aborting download..."));
    // The new login must not share the IMAP client with the worker still inside its failing FETCH; its end shows
    // nothing (FAborted).
    Boss->WaitAll(nullptr);
    RemoveProgressHandler();
    if (identity.Login() && !remembered.isEmpty())
        identity.SelectFolder(remembered);
    ShowStatus(_("Download aborted."));
    setBusyCursor(false);
    // The busy cursor of the download itself.
    setBusyCursor(false);
    FDownloading = false;
    FLoading = false;
    Gauge->hide();
}

void TLxFrameRead::AcNewExecute()
{
    if (FDownloading || !FMailClientUser)
        return;
    TLxMessage message;
    message.OpenForWriting(0, FMailClientUser, QString());
}

void TLxFrameRead::AcReplyExecute()
{
    if (!FDownloading && FMessage)
        FMessage->OpenForWriting(2, FMailClientUser, QString());
}

void TLxFrameRead::AcReplyAllExecute()
{
    if (!FDownloading && FMessage)
        FMessage->OpenForWriting(3, FMailClientUser, QString());
}

void TLxFrameRead::AcForwardExecute()
{
    if (!FDownloading && FMessage)
        FMessage->OpenForWriting(4, FMailClientUser, QString());
}

void TLxFrameRead::ShowNeighbour(TLxMessage* Neighbour)
{
    if (FLoading || FDownloading || !Neighbour)
        return;
    ShowMessage(Neighbour);
}

// The list shows its messages in reverse order: the message after this one in the list is the row above it.
void TLxFrameRead::AcPreviousExecute()
{
    if (FMessage && FMessage->Owner() && !FMessage->Owner()->Updating)
        ShowNeighbour(FMessage->NextMessage());
}

void TLxFrameRead::AcNextExecute()
{
    if (FMessage && FMessage->Owner() && !FMessage->Owner()->Updating)
        ShowNeighbour(FMessage->PreviousMessage());
}

void TLxFrameRead::AcDeleteExecute()
{
    if (FLoading || FDownloading || !FMessage || !FMessage->Owner() || FMessage->Owner()->Updating
        || FMessage->ReaderCount() != 1 || !FMailClientUser)
        return;
    TLxIMAPIdentity& identity = FMailClientUser->Identity();
    // The server's answers are waited for with events running: the window stays until the delete is over.
    FCanClose = false;
    ShowStatus(_("Deleting message..."));
    setBusyCursor(true);
    bool deleted = false;
    if (identity.SelectedFolder() == kTrash || identity.CopyMessage(*FMessage, kTrash)) {
        deleted = identity.DeleteMessage(*FMessage);
        if (deleted) {
            FMessage->SetFlags(FMessage->Flags() | mfDeleted);
            if (TLxMessageList* list = FMessage->Owner())
                list->Remove(FMessage);
        }
        identity.Expunge();
    }
    ShowStatus(_("Ready"));
    setBusyCursor(false);
    FCanClose = true;
    if (deleted)
        CloseWindow();
    else
        errorBox(this, _("Could not delete the message!"));
}

void TLxFrameRead::AcCloseExecute()
{
    CloseWindow();
}

void TLxFrameRead::CloseWindow()
{
    window()->close();
}

bool TLxFrameRead::HVReadKeyDown(const QKeyEvent& Key)
{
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
    EventHandler();
    if (!FDownloading && !FLoading && action->isEnabled())
        action->trigger();
    return true;
}

void TLxFrameRead::EventHandler()
{
    const bool idle = !FLoading && !FDownloading;
    // A list being filled by the header download belongs to its worker: its messages are not looked at meanwhile.
    const bool listed = FMessage && FMessage->Owner() && !FMessage->Owner()->Updating;
    AcClose->setEnabled(true);
    for (QAction* action : { AcNew, AcReply, AcReplyAll, AcForward, AcPrint, AcBrowserSelectAll })
        action->setEnabled(!FDownloading);
    AcPrevious->setEnabled(idle && listed && FMessage->NextMessage());
    AcNext->setEnabled(idle && listed && FMessage->PreviousMessage());
    AcDelete->setEnabled(idle && listed && FMessage->ReaderCount() == 1);
    const int selected = int(LvAttach->selectedItems().size());
    AcAttachmentsSaveAs->setEnabled(!FDownloading && selected == 1);
    AcAttachmentsOpen->setEnabled(!FDownloading && selected == 1);
    AcAttachmentsSaveAll->setEnabled(!FDownloading && LvAttach->count() > 0);
    AcAttachmentsSelectAll->setEnabled(!FDownloading && LvAttach->hasFocus());
    AcBrowserCopy->setEnabled(!FDownloading && ViewerHasSelection());
}

bool TLxFrameRead::eventFilter(QObject* Watched, QEvent* Event)
{
    if (FViewer && Watched == FViewer && Event->type() == QEvent::KeyPress)
        return HVReadKeyDown(*static_cast<QKeyEvent*>(Event));
    if (LvAttach && Watched == LvAttach->viewport()) {
        if (Event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(Event);
            FDragStart = mouse->position().toPoint();
            FDragArmed = mouse->button() == Qt::LeftButton && LvAttach->itemAt(FDragStart);
        } else if (Event->type() == QEvent::MouseButtonRelease) {
            FDragArmed = false;
        } else if (Event->type() == QEvent::MouseMove && FDragArmed) {
            const auto* mouse = static_cast<QMouseEvent*>(Event);
            if ((mouse->buttons() & Qt::LeftButton)
                && (mouse->position().toPoint() - FDragStart).manhattanLength() >= QApplication::startDragDistance()) {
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

void TLxFrameRead::CreateViewer(QVBoxLayout* Column)
{
    FViewer = new mail::HtmlView(this);
    FViewer->setObjectName(QStringLiteral("HVRead"));
    FViewer->SetPictureResolver([this](const QString& Address) { return HVReadImageRequest(Address); });
    connect(FViewer, &mail::HtmlView::HotSpotClicked, this, [this](const QString& Address) { HVReadHotSpotClick(Address); });
    connect(FViewer, &mail::HtmlView::HotSpotCovered, this, [this](const QString& Address) { ShowStatus(Address); });
    Column->addWidget(FViewer, 1);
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

void TLxFrameRead::ClearParts()
{
    FParts = {};
    LvAttach->clear();
    FViewer->Clear();
}

void TLxFrameRead::WalkParts()
{
    FParts = mail::WalkParts(*FMessage);
    LvAttach->clear();
    const QMimeDatabase types;
    const QIcon fallback = style()->standardIcon(QStyle::SP_FileIcon);
    for (int i = 0; i < FParts.Attachments.size(); ++i) {
        const QString& name = FParts.Attachments.at(i).FileName;
        const QIcon icon = QIcon::fromTheme(types.mimeTypeForFile(name, QMimeDatabase::MatchExtension).iconName());
        auto* item = new QListWidgetItem(icon.isNull() ? fallback : icon, name, LvAttach);
        item->setData(Qt::UserRole, i);
        item->setToolTip(name);
    }
    ShowAttachments(!FParts.Attachments.isEmpty());
}

void TLxFrameRead::ShowBody()
{
    const mail::ViewerBody body = mail::BodyForViewer(FParts);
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
    FShowImages = true;
    // Shown again, the body asks for its pictures again, the remote ones now included.
    ShowBody();
    FViewer->setFocus();
}

mail::PictureAnswer TLxFrameRead::HVReadImageRequest(const QString& Address)
{
    const mail::PictureRoute route = mail::RoutePicture(Address, FParts.ImageParts, FShowImages);
    switch (route.kind) {
    case mail::PictureRoute::Kind::Part:
        return mail::PictureAnswer::Picture(route.Bytes);
    case mail::PictureRoute::Kind::RemoteBlocked:
        PnlDisableImages->show();
        return mail::PictureAnswer::Nothing();
    case mail::PictureRoute::Kind::RemoteJob:
        if (!ImageJobQueue())
            return mail::PictureAnswer::Nothing();
        TStreamJob::Create(Address, QPointer<QObject>(FViewer),
            [](QObject* Viewer, const QString& Picture, const QByteArray& Bytes) {
                return static_cast<mail::HtmlView*>(Viewer)->InsertPicture(Picture, Bytes);
            });
        return mail::PictureAnswer::Later();
    case mail::PictureRoute::Kind::Nothing:
        break;
    }
    return mail::PictureAnswer::Nothing();
}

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
    if (FDownloading || !FMessage)
        return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    if (dialog.exec() == QDialog::Accepted && !PrintTo(printer))
        errorBox(this, _("Could not print the message!"));
}

bool TLxFrameRead::PrintTo(QPrinter& Printer)
{
    if (!FMessage)
        return false;
    return FViewer->Print(
        Printer, mail::PrintHeaderHtml(FMessage->from(), FMessage->subject(), FMessage->LongDateText(false)));
}

QList<const mail::ReadAttachment*> TLxFrameRead::SelectedAttachments() const
{
    QList<const mail::ReadAttachment*> selected;
    for (int row = 0; row < LvAttach->count(); ++row) {
        const QListWidgetItem* item = LvAttach->item(row);
        const int index = item->data(Qt::UserRole).toInt();
        if (item->isSelected() && index >= 0 && index < FParts.Attachments.size())
            selected.append(&FParts.Attachments.at(index));
    }
    return selected;
}

void TLxFrameRead::AcAttachmentsOpenExecute()
{
    const QList<const mail::ReadAttachment*> selected = SelectedAttachments();
    if (FDownloading || selected.size() != 1)
        return;
    // Each opening gets a folder of its own: a file of the same name opened before (and maybe still open in its
    // program) is never overwritten.
    const QString folder = mail::NewAttachmentFolder(FMailClientUser ? FMailClientUser->TempFolder : QString());
    const QString path = folder + QLatin1Char('/') + mail::SafeAttachmentName(selected.first()->FileName);
    QString error;
    if (folder.isEmpty() || !mail::WriteAttachment(selected.first()->Part, path, &error)) {
        DebugTrace(QStringLiteral("TLxFrameRead: cannot write ") + path + QStringLiteral(": ") + error);
        errorBox(this, _("Could not save the attachment!"));
        return;
    }
    using platform::shell::Launch;
    platform::shell::Launcher& launcher = platform::shell::Launcher::instance();
    const Launch launch = launcher.openWithDefaultProgram(path);
    if (launch.outcome == Launch::Outcome::NoDefaultProgram && launcher.openUrl(QUrl::fromLocalFile(path)))
        return;
    if (!launch.started())
        ShowStatus(Format(_("Could not open \"%s\""), { path }));
}

void TLxFrameRead::AcAttachmentsSaveAsExecute()
{
    const QList<const mail::ReadAttachment*> selected = SelectedAttachments();
    if (FDownloading || selected.size() != 1)
        return;
    QString fileName = mail::SafeAttachmentName(selected.first()->FileName);
    const QString filter = mail::SaveAsFilter(fileName);
    const QString suffix = mail::SaveAsDefaultSuffix(fileName);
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

QMimeData* TLxFrameRead::AttachmentsDragData()
{
    const QList<const mail::ReadAttachment*> selected = SelectedAttachments();
    if (FDownloading || selected.isEmpty())
        return nullptr;
    const QString base = FMailClientUser && !FMailClientUser->TempFolder.isEmpty() ? FMailClientUser->TempFolder
                                                                                     : QDir::tempPath();
    QDir().mkpath(base);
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

void TLxFrameRead::StartAttachmentDrag()
{
    QMimeData* offered = AttachmentsDragData();
    if (!offered)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(offered);
    if (const QListWidgetItem* item = LvAttach->currentItem())
        drag->setPixmap(item->icon().pixmap(LvAttach->iconSize()));
    // The user's events may reach the main window: the frame must still be there for the second one.
    const QPointer<TLxFrameRead> self(this);
    TLxMailClientUser* user = FMailClientUser;
    if (user && user->OnBeforeDropFromMail)
        user->OnBeforeDropFromMail(this);
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    if (self && user && user->OnAfterDropFromMail)
        user->OnAfterDropFromMail(this);
}

void TLxFrameRead::AcAttachmentsSaveAllExecute()
{
    if (FDownloading || FParts.Attachments.isEmpty())
        return;
    QString folder;
    if (!DialogService::instance()->chooseFolder(this, QString(), folder))
        return;
    bool failed = false;
    for (const mail::ReadAttachment& attachment : std::as_const(FParts.Attachments)) {
        const QString target = mail::UniqueSaveName(folder, mail::SafeAttachmentName(attachment.FileName));
        QString error;
        if (!mail::WriteAttachment(attachment.Part, target, &error)) {
            DebugTrace(QStringLiteral("TLxFrameRead: cannot write ") + target + QStringLiteral(": ") + error);
            failed = true;
        }
    }
    if (failed)
        errorBox(this, _("Could not save the attachment!"));
}
