#include "client/ReconnectRun.h"

#include "foundation/LxDebugUtils.h"
#include "foundation/Translate.h"
#include "platform/net/EventPump.h"
#include "session/LxFtpClient.h"
#include "session/Session.h"

#include <QDeadlineTimer>
#include <QThread>

namespace client {

namespace {

// How often, and how far apart, a reconnect refused because another call was running on the client is tried again.
constexpr int kRefusedRounds = 20;
constexpr int kRefusedPauseMs = 50;

} // namespace

bool ReconnectFtpClient(TLxFtpClient& Client, const QString& HomeDir)
{
    // An open connection whose login was refused is not back: the next round logs it in again.
    if (Client.Connected() && Client.ConnState == TLxFtpClient::csLoggedIn)
        return true;
    for (int round = 1;; ++round) {
        Client.Abort();
        if (Client.Reconnect(HomeDir))
            return true;
        // A transfer engine's command on the closed connection, which fails at once, can refuse ours; it is over in
        // a moment.
        if (!Client.CallRefused() || round == kRefusedRounds)
            return false;
        QThread::msleep(kRefusedPauseMs);
    }
}

ReconnectRun::ReconnectRun(session::Session& Core, ReconnectView& View)
    : FCore(Core)
    , FView(View)
{
}

ReconnectRun::~ReconnectRun() = default;

int ReconnectRun::Execute()
{
    ModalResult = foundation::mrNone;
    FView.ShowWindow();
    FormShow();
    platform::net::processEventsUntil(
        [this] { return ModalResult != foundation::mrNone; }, QDeadlineTimer(QDeadlineTimer::Forever));
    FView.HideWindow();
    // After a Cancel the attempt may still be inside a call; the connections are handed on only once it has gone.
    Boss.WaitAll(nullptr);
    FCore.ftp().AllowLogin();
    FCore.TransferFtp().AllowLogin();
    return ModalResult;
}

void ReconnectRun::StartReconnect()
{
    ReconnectCancelled = false;
    FHomeDir = FCore.session.HomeDir;
    Boss.Start(0, QThread::NormalPriority, [this](TWorker* Worker) { ReconnectJob(Worker); }, {});
}

void ReconnectRun::ReconnectJob(TWorker* Worker)
{
    // The label belongs to the main thread; the attempt does not wait for it.
    QMetaObject::invokeMethod(
        this, [this] { FView.SetMessage(_("Reconnecting...")); }, Qt::QueuedConnection);
    DebugTrace(QStringLiteral("Reconnecting main ftp ..."));
    bool reconnected = ReconnectFtpClient(FCore.ftp(), FHomeDir);
    if (reconnected) {
        DebugTrace(QStringLiteral("Reconnected."));
        DebugTrace(QStringLiteral("Reconnecting transfer ftp"));
        reconnected = ReconnectFtpClient(FCore.TransferFtp(), FHomeDir);
        if (reconnected)
            DebugTrace(QStringLiteral("Reconnected."));
    }
    Worker->SyncCall([this, reconnected](TWorker*) {
        if (reconnected)
            ReconnectDone();
        else
            ReconnectFailed();
    });
}

void ReconnectRun::ReconnectFailed()
{
    if (ReconnectCancelled)
        return;
    foundation::DialogService& dialogs = FCore.Window().Dialogs();
    const foundation::MsgDlgButtons yesNo { foundation::MsgDlgBtn::Yes, foundation::MsgDlgBtn::No };
    if (dialogs.autoDialog(FView.Form(), _("Reconnect failed. Try again?"), foundation::MsgDlgType::Error, yesNo, 0, 10)
        == foundation::mrYes) {
        StartReconnect();
        return;
    }
    dialogs.messageDialog(FView.Form(), _("Unable to reconnect to the server. Please save all documents locally."),
        foundation::MsgDlgType::Information, { foundation::MsgDlgBtn::OK }, {}, {});
    // The disconnect follows once the window has closed and this attempt has gone (ConnectionLoss::Reconnect).
    ModalResult = foundation::mrCancel;
}

void ReconnectRun::ReconnectDone()
{
    if (!ReconnectCancelled)
        ModalResult = foundation::mrOk;
}

void ReconnectRun::btnCancelClick()
{
    ReconnectCancelled = true;
    ModalResult = foundation::mrCancel;
    if (Boss.Count() > 0) {
        FCore.ftp().StopLogin();
        FCore.TransferFtp().StopLogin();
    }
}

} // namespace client
