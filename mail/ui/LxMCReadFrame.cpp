/*
 * Takes one message from download to display and turns the user's actions into work on it.
 * ShowMessage resets the widgets and starts the run; the run's signals, connected in ConnectRun,
 * then drive the gauge, the status line and the cursor, and Arrived fills the attachments and the
 * body. Loading the body comes back into the frame through HVReadImageRequest, and clicks on links
 * through HVReadHotSpotClick. The run's Busy, Idle and Listed answers decide what may be done, and
 * EventHandler turns them into enabled states, on a timer and whenever the actions are updated.
 */
#include "mail/ui/LxMCReadFrame.h"

#include "mail/LxMessage.h"
#include "mail/ReadCore.h"
#include "mail/ReadRun.h"
#include "mail/ui/HtmlView.h"
#include "mail/ui/MessageOpeners.h"
#include "mail/ui/ReadAttachments.h"

#include "foundation/DialogService.h"
#include "foundation/Format.h"
#include "foundation/LxStrUtils.h"
#include "foundation/Translate.h"
#include "foundation/ui/ActionList.h"
#include "platform/shell/Launcher.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QTimer>

using foundation::DialogService;
using foundation::MsgDlgBtn;
using foundation::MsgDlgType;

namespace {

// Without a dialog service the text is dropped and the caller goes on as if it had been shown.
void errorBox(QObject* Parent, const QString& Text)
{
    if (DialogService* dialogs = DialogService::instance())
        dialogs->messageDialog(Parent, Text, MsgDlgType::Error, { MsgDlgBtn::OK }, {}, {});
}

} // namespace

TLxFrameRead::TLxFrameRead(QWidget* Parent)
    : QWidget(Parent)
    , FRun(std::make_unique<mail::ReadRun>())
{
    setObjectName(QStringLiteral("fmRead"));
    // The order matters: the toolbar, the menus and the image button made by CreateComponents take
    // the actions as arguments. The run already exists by then, as CreateComponents hands it to
    // the attachment list.
    CreateActions();
    CreateComponents();
    ConnectRun();
    FUpdateTimer = new QTimer(this);
    FUpdateTimer->setInterval(250);
    connect(FUpdateTimer, &QTimer::timeout, this, [this] { ActionList->UpdateActions(); });
    FUpdateTimer->start();
    // Sets the enabled states at once; the first tick comes 250 ms later. It reads the attachment
    // list and the viewer, so it has to follow CreateComponents.
    EventHandler();
}

TLxFrameRead::~TLxFrameRead()
{
    AbortDownload();
    // Override cursors belong to the whole application, so one left behind would outlive the
    // frame. Whatever the abort has not given back is given back here.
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

void TLxFrameRead::Register()
{
    mail::SetReadFrameFactory([](QWidget* Window) { return new TLxFrameRead(Window); });
}

// The run and the attachment list are told as well, so that all three work for the same user. The
// frame itself needs the user for composing and for the width of the header panel.
void TLxFrameRead::SetMailClientUser(TLxMailClientUser* User)
{
    FMailClientUser = User;
    FRun->SetUser(User);
    FAttachments->SetUser(User);
}

bool TLxFrameRead::OnParentCloseQueryEvent()
{
    return CanClose();
}

// The timer is started in the constructor alone, so from here on the actions are no longer updated
// by it.
void TLxFrameRead::OnParentClose()
{
    FRun->Close();
    FUpdateTimer->stop();
}

void TLxFrameRead::ShowStatus(const QString& Text)
{
    StatusText->setText(Text);
}

// Qt keeps override cursors as a stack, so each true needs its own false. An aborted download goes
// 1 (ShowMessage), 2 (AbortStarted), then 1 and 0 in Aborted. A false at 0 is ignored, so that the
// frame does not take away a cursor set by someone else.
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

// A null message, or a call while the run is not idle, leaves the display as it is. Otherwise
// everything left from the message before is reset first and the run started last: a signal raised
// even within Show then finds the gauge visible and the busy cursor already counted, and Finished
// can give it back.
void TLxFrameRead::ShowMessage(TLxMessage* Message)
{
    if (!Message || !FRun->Idle())
        return;
    ShowAttachments(false);
    const auto setLabel = [](QLabel* Label, const QString& Text) {
        Label->setText(Text);
        // The value labels do not widen for long text, so the tooltip is where a cut-off subject
        // or recipient list can be read whole.
        Label->setToolTip(Text);
    };
    setLabel(LblFromV, Message->from());
    setLabel(LblToV, Message->ToText(true));
    setLabel(LblDateV, Message->LongDateText(false));
    setLabel(LblSubjectV, Message->subject());
    window()->setWindowTitle(Message->subject());

    // The notice belongs to the message before; HVReadImageRequest shows it again if this body
    // asks for a blocked picture.
    PnlDisableImages->hide();
    LvAttach->clear();
    FViewer->Clear();
    Gauge->setValue(0);
    Gauge->setFormat(QStringLiteral("0%"));
    Gauge->show();
    ShowStatus(_("Downloading message... (Press ESC to cancel)"));
    setBusyCursor(true);
    FRun->Show(Message);
    ActionList->UpdateActions();
}

void TLxFrameRead::ConnectRun()
{
    connect(FRun.get(), &mail::ReadRun::Progress, this, [this] {
        ShowStatus(Format(_("Downloading message... Received %s."), { FormatByteSize(FRun->BytesReceived()) }));
        const int percent = FRun->Percent();
        Gauge->setValue(percent);
        Gauge->setFormat(QString::number(percent) + QLatin1Char('%'));
    });
    connect(FRun.get(), &mail::ReadRun::Arrived, this, [this] {
        WalkParts();
        ShowBody();
    });
    connect(FRun.get(), &mail::ReadRun::Finished, this, [this](bool Shown) {
        Gauge->hide();
        ShowStatus(Shown ? _("Ready") : _("Could not download the message!"));
        // Gives back the cursor taken in ShowMessage, for a failed download as for a shown one.
        setBusyCursor(false);
        ActionList->UpdateActions();
    });
    connect(FRun.get(), &mail::ReadRun::AbortStarted, this, [this] {
        // A second cursor on top of the download's own, which is why Aborted releases two.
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

// The outcome comes back through AbortStarted and Aborted. The destructor calls this without
// asking whether a download is running.
void TLxFrameRead::AbortDownload()
{
    FRun->Abort();
}

void TLxFrameRead::AcNewExecute()
{
    // Asked again although EventHandler disables the action, as the enabled state can be as old as
    // the last update.
    if (FRun->Busy() || !FMailClientUser)
        return;
    TLxMessage message;
    // The first argument picks the kind of letter: 0 a new one, here and for mailto links, 2 a
    // reply, 3 a reply to all, 4 a forward. The message object lives just for this call.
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

// Neighbour is null at the end of the list, and the message shown then stays.
void TLxFrameRead::ShowNeighbour(TLxMessage* Neighbour)
{
    if (!FRun->Idle() || !Neighbour)
        return;
    ShowMessage(Neighbour);
}

// The list shows its messages in reverse order: the message after this one in the list is the row above it.
void TLxFrameRead::AcPreviousExecute()
{
    // Listed is asked first because the message is used without a null check. With messages 0, 1,
    // 2 shown as rows 2, 1, 0, Previous on message 1 goes to message 2, one row up.
    if (FRun->Listed())
        ShowNeighbour(FRun->Message()->NextMessage());
}

void TLxFrameRead::AcNextExecute()
{
    if (FRun->Listed())
        ShowNeighbour(FRun->Message()->PreviousMessage());
}

void TLxFrameRead::AcDeleteExecute()
{
    if (!FRun->CanDelete())
        return;
    // The server's answers are waited for with events running: the window stays until the delete is over.
    ShowStatus(_("Deleting message..."));
    setBusyCursor(true);
    // The result is kept so that the status line and the cursor are restored before the window
    // closes or the error box opens; the box would otherwise stand under a wait cursor.
    const bool deleted = FRun->Delete();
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

void TLxFrameRead::CloseWindow()
{
    window()->close();
}

// Adds keys to the actions' own Alt+Up and Alt+Down while the viewer has the focus. The modifiers
// are masked, so a keypad flag on an arrow key does not matter, and then compared whole:
// Ctrl+Shift+Up is not Ctrl+Up. The Back and Forward keys count with whatever modifiers are held.
bool TLxFrameRead::HVReadKeyDown(const QKeyEvent& Key)
{
    const Qt::KeyboardModifiers modifiers
        = Key.modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier);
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
    // The states may date from before the list changed, so they are worked out anew before
    // isEnabled is asked.
    EventHandler();
    if (!FRun->Busy() && action->isEnabled())
        action->trigger();
    // Also true when the action is disabled: at the end of the list Ctrl+Up is swallowed rather
    // than passed on to the viewer.
    return true;
}

void TLxFrameRead::EventHandler()
{
    const bool busy = FRun->Busy();
    // A list being filled by the header download belongs to its worker: its messages are not looked at meanwhile.
    const bool listed = FRun->Idle() && FRun->Listed();
    // May be null; the uses below stand behind listed, which short-circuits them.
    const TLxMessage* message = FRun->Message();
    // Stays enabled during a download because Escape is its shortcut, and ShowMessage's status
    // text offers that key for cancelling.
    AcClose->setEnabled(true);
    for (QAction* action : { AcNew, AcReply, AcReplyAll, AcForward, AcPrint, AcBrowserSelectAll })
        action->setEnabled(!busy);
    AcPrevious->setEnabled(listed && message->NextMessage());
    AcNext->setEnabled(listed && message->PreviousMessage());
    // The run counts itself as a reader, so 1 means this frame alone. At 2 the message is open
    // elsewhere too and is not to be deleted under that reader.
    AcDelete->setEnabled(listed && message->ReaderCount() == 1);
    const int selected = int(LvAttach->selectedItems().size());
    // Open and Save As work on exactly one attachment; Save All needs no selection, just a list
    // that is not empty.
    AcAttachmentsSaveAs->setEnabled(!busy && selected == 1);
    AcAttachmentsOpen->setEnabled(!busy && selected == 1);
    AcAttachmentsSaveAll->setEnabled(!busy && LvAttach->count() > 0);
    AcAttachmentsSelectAll->setEnabled(!busy && LvAttach->hasFocus());
    AcBrowserCopy->setEnabled(!busy && ViewerHasSelection());
}

bool TLxFrameRead::eventFilter(QObject* Watched, QEvent* Event)
{
    if (FViewer && Watched == FViewer && Event->type() == QEvent::KeyPress)
        return HVReadKeyDown(*static_cast<QKeyEvent*>(Event));
    return false;
}

QWidget* TLxFrameRead::HVRead()
{
    return FViewer;
}

void TLxFrameRead::WalkParts()
{
    FAttachments->Fill();
    ShowAttachments(LvAttach->count() > 0);
}

// Runs on arrival and again once remote pictures are allowed. LoadHtml is called for an empty body
// too, so the view does not keep an older one.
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
    // Has to precede ShowBody, whose picture requests are answered by the run according to this
    // setting.
    FRun->SetShowImages(true);
    // Shown again, the body asks for its pictures again, the remote ones now included.
    ShowBody();
    // Hiding the notice takes its button away; with the focus in the viewer, the keys handled by
    // HVReadKeyDown work at once.
    FViewer->setFocus();
}

// A picture from the message's parts is answered at once. A remote one gives nothing and brings up
// the notice while blocked; once allowed it is answered with Later, and its bytes reach the view
// through the callback. The callback captures nothing of the frame, and the QPointer turns null if
// the viewer goes before the bytes come.
mail::PictureAnswer TLxFrameRead::HVReadImageRequest(const QString& Address)
{
    const mail::PictureRoute route = FRun->RequestPicture(
        Address, QPointer<QObject>(FViewer), [](QObject* Viewer, const QString& Picture, const QByteArray& Bytes) {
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

// A cancelled dialog ends quietly, as PrintTo is tried on acceptance alone. The dialog runs an
// event loop, so PrintTo fetches the message anew rather than being given it.
void TLxFrameRead::AcPrintExecute()
{
    if (FRun->Busy() || !FRun->Message())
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
    const TLxMessage* message = FRun->Message();
    if (!message)
        return false;
    return FViewer->Print(
        Printer, mail::PrintHeaderHtml(message->from(), message->subject(), message->LongDateText(false)));
}

// Like the two saves below, this has no check of its own here; EventHandler's enabled states keep
// the actions off while the run is busy.
void TLxFrameRead::AcAttachmentsOpenExecute()
{
    FAttachments->Open();
}

void TLxFrameRead::AcAttachmentsSaveAsExecute()
{
    FAttachments->SaveAs();
}

void TLxFrameRead::AcAttachmentsSaveAllExecute()
{
    FAttachments->SaveAll();
}

QMimeData* TLxFrameRead::AttachmentsDragData()
{
    return FAttachments->DragData();
}

void TLxFrameRead::StartAttachmentDrag()
{
    FAttachments->StartDrag();
}
