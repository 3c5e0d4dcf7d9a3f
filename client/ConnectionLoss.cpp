/*
 * Leads the client from a lost connection either back into its session or to a disconnect. The ftp
 * client's close handler and the mail side both end in ConnectionLost, which stops a running
 * single transfer, pauses the keep-alive timer and asks the user. A yes posts an event that runs
 * Reconnect later from the event loop; a no disconnects at once. The session's IsReconnecting flag
 * spans the whole course and keeps a second report from starting another one, so each way out has
 * to clear it and switch the keep-alive timer on again.
 */
#include "client/ConnectionLoss.h"

#include "client/AccountUsage.h"
#include "client/LoginFlow.h"
#include "client/MainSession.h"
#include "foundation/DialogService.h"
#include "foundation/Format.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/Translate.h"
#include "session/LxFtpUtils.h"
#include "session/Session.h"

#include <QCoreApplication>

namespace client {

// The handlers capture a shared holder of the pointer instead of this, so the holder outlives the
// object for as long as the ftp client keeps them. Each handler reads the pointer once and does
// nothing when it is null.
ConnectionLoss::ConnectionLoss(MainSession& Main, SessionLogin& Login, SessionViews& Views, ReconnectWindows& Windows)
    : FMain(Main)
    , FLogin(Login)
    , FViews(Views)
    , FWindows(Windows)
    , FSelf(std::make_shared<std::atomic<ConnectionLoss*>>(this))
{
    TLxFtpClient& ftp = FMain.Core().ftp();
    ftp.OnSessionClosed = [self = FSelf](platform::ftp::FtpClient&, int ErrCode) {
        if (ConnectionLoss* loss = *self)
            loss->ftpSessionClosed(ErrCode);
    };
    ftp.OnBgException = [self = FSelf](platform::ftp::FtpClient&, const std::exception& E, bool& CanClose) {
        if (ConnectionLoss* loss = *self)
            loss->ftpBgException(E, CanClose);
    };
    ftp.OnDisplay = [self = FSelf](platform::ftp::FtpClient& Sender, QString& Msg) {
        if (ConnectionLoss* loss = *self)
            loss->ftpDisplay(Sender, Msg);
    };
}

ConnectionLoss::~ConnectionLoss()
{
    Stop();
}

// Empties the shared pointer: handlers called from then on return without work, and ConnectionLost
// no longer asks. Calling it again changes nothing, so the destructor may follow an earlier call.
void ConnectionLoss::Stop()
{
    *FSelf = nullptr;
}

void ConnectionLoss::ftpSessionClosed(int ErrCode)
{
    Q_UNUSED(ErrCode);
    DebugTrace(QStringLiteral("frmMain.ftpSessionClosed"));
    session::Session& core = FMain.Core();
    // A close during a logout is expected and raises no question. Otherwise the mail side is
    // suspended before the question appears.
    if (core.IsLoggedIn() && !core.session.LoggingOut) {
        FWindows.SuspendMailAliveThread();
        ConnectionLost();
    }
}

void ConnectionLoss::ftpBgException(const std::exception& E, bool& CanClose)
{
    DebugTrace(QStringLiteral("ftpBgException: ") + QString::fromLocal8Bit(E.what()));
    CanClose = true;
}

void ConnectionLoss::ftpDisplay(platform::ftp::FtpClient& Sender, QString& Msg)
{
    // Has to come before the trace below, which writes Msg out. Msg is a reference, so the
    // caller's text is replaced as well.
    if (Msg.startsWith(QLatin1String("> PASS")))
        Msg = QStringLiteral("> PASS *** HIDDEN ***");
    session::Session& core = FMain.Core();
    const QString name = &Sender == &core.ftp() ? QStringLiteral("ftp") : QStringLiteral("TransferFtp");
    DebugTrace(Format(QStringLiteral("ftpDisplay (%s): %s "), { name, Msg }));
    // Tested before the plain "! " prefix, which would match this text too; both set the abort
    // state to ready, and only this one traces the success.
    if (Msg.startsWith(QLatin1String("! RETR"))) {
        DebugTrace(QStringLiteral("Abort succeeded"));
        core.files.AbortState = TLxAppFiles::asReady;
    } else if (Msg.startsWith(QLatin1String("! "))) {
        core.files.AbortState = TLxAppFiles::asReady;
    }
}

void ConnectionLoss::MailConnectionLost()
{
    ConnectionLost();
}

void ConnectionLoss::ConnectionLost()
{
    session::Session& core = FMain.Core();
    // The flag is set before the question opens, so when the ftp and the mail side both report the
    // same loss, the later report returns here and the user is asked once.
    if (core.IsReconnecting || !*FSelf)
        return;
    core.IsReconnecting = true;
    // A running transfer leads to the question even without a logged-in session; with neither,
    // there is nothing to restore, and the flag is taken back.
    if (core.FIsTransferring) {
        AbortSingleTransfer();
    } else if (!core.IsLoggedIn()) {
        core.IsReconnecting = false;
        return;
    }
    core.Alive().SetAliveTimerEnabled(false);
    const foundation::MsgDlgButtons yesNo { foundation::MsgDlgBtn::Yes, foundation::MsgDlgBtn::No };
    if (core.Window().Dialogs().autoDialog(FWindows.QuestionForm(),
            _("The connection was lost. Do you want to reconnect?"), foundation::MsgDlgType::Confirmation, yesNo, 0, 10)
        == foundation::mrYes) {
        // Posted rather than called, so the reconnect starts after the handler that reported the
        // loss has returned. IsReconnecting and the stopped timer stay as they are until Reconnect
        // ends. Qt takes ownership of the event.
        QCoreApplication::postEvent(this, new QEvent(kReconnectEvent));
        return;
    }
    core.IsReconnecting = false;
    FLogin.Disconnect(true);
    core.Alive().SetAliveTimerEnabled(true);
}

void ConnectionLoss::AbortSingleTransfer()
{
    session::Session& core = FMain.Core();
    core.IsAborting = true;
    AbortTransfer(core, core.ftp());
    core.Progress().ShowProgressGauge(false);
    // The status and the folder line are refreshed only when the abort has left the client ready
    // for commands.
    if (core.ftp().State() == platform::ftp::ftpReady) {
        RefreshStatus(core);
        core.Progress().ShowCurrentDir();
    }
}

bool ConnectionLoss::event(QEvent* Event)
{
    if (Event->type() != kReconnectEvent)
        return QObject::event(Event);
    WMReconnect();
    return true;
}

void ConnectionLoss::WMReconnect()
{
    Reconnect();
}

void ConnectionLoss::Reconnect()
{
    DebugTrace(QStringLiteral("frmMain.Reconnect"));
    session::Session& core = FMain.Core();
    session::SessionWindow& window = core.Window();
    if (FWindows.ShowReconnectWindow() == foundation::mrOk) {
        // The reconnect left the connection in the home folder; the file list shows (and lists) the folder it was
        // in, which is also the one it returns to when another view is on show.
        bool changed = false;
        {
            // The lock covers only the folder change and is released before the mail login.
            // Without it the change is not tried; that and a refused change are traced, and the
            // reconnect goes on.
            const auto lock = core.LockCommand();
            changed = lock.owns_lock() && core.ftp().ChangeDir(core.session.RemoteDir);
        }
        if (!changed)
            DebugTrace(QStringLiteral("Reconnect: ftp.CD failed!"));
        DebugTrace(QStringLiteral("Reconnect: Before MailView.Login"));
        window.ShowBusyCursor();
        window.SetStatusText(_("Logging in to mail server..."));
        FViews.MailLogin();
        RefreshStatus(core);
        window.ShowDefaultCursor();
        DebugTrace(QStringLiteral("Reconnect: After MailView.Login"));
        SetupStreamPort(core);
    } else {
        // Cleared before the disconnect, as in ConnectionLost after a no.
        core.IsReconnecting = false;
        FLogin.Disconnect(true);
    }
    // Stays set until here after a successful reconnect, so a loss reported during the mail login
    // above is ignored instead of opening a second question.
    core.IsReconnecting = false;
    core.Alive().SetAliveTimerEnabled(true);
    // Reached after a cancelled reconnect too; there may be no bulk transfer at all.
    if (FMain.BulkTransfer)
        FMain.BulkTransfer->ReportFailureIfAny();
}

} // namespace client
