/*
 * Runs a session's life on two FTP connections, main and transfer. A login retires earlier
 * engines, opens the main connection and then the transfer connection, builds one engine for each
 * and fills the session record before the views load. A logout asks first; EndSession then stores
 * the mail settings, and Disconnect closes what still needs the server before it ends the
 * connections. LoginFailed gathers what a failed login does, and SessionStateChanged turns a state
 * into status texts, cursor and title.
 */
#include "client/LoginFlow.h"

#include "client/LxUserData.h"
#include "client/MainSession.h"
#include "foundation/DialogService.h"
#include "foundation/Format.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/LxVendor.h"
#include "foundation/Translate.h"
#include "platform/netstate/NetState.h"
#include "session/AppMonitor.h"
#include "session/LxFtpUtils.h"
#include "session/LxTransfer.h"
#include "session/ReplyCodes.h"
#include "session/Session.h"

#include <QCoreApplication>
#include <QDateTime>

namespace client {

namespace {

QString connectionError()
{
    return _("A connection error has occurred. If the problem persists, check your local network settings.");
}

// The server's refusal of a login by its reply code: the reason and the message; an empty message for a code that
// is no refusal.
QString refusalMessage(int Code, quint8& Reason)
{
    // Codes 530 to 532 keep this reason; 533 and the default case replace it. Login relies on the
    // empty text of the default case to tell a refusal from a connection that failed for another
    // cause.
    Reason = lrCredentials;
    switch (Code) {
    case 530:
        return _("You have entered an incorrect username or password. Please check that you have entered them "
                 "correctly (they are case sensitive).");
    case 531:
        return _("You have entered the wrong username or password three times. Please wait for 15 minutes before "
                 "retrying.");
    case 532:
        return _("Your account is temporarily locked because of repeatedly failed logins. Please wait for 15 minutes "
                 "before retrying.");
    case 533:
        Reason = lrTooManyUsers;
        return _("Too many users logged into the same account. Please try again later");
    default:
        Reason = lrNone;
        return QString();
    }
}

void showError(session::Session& Core, const QString& Message)
{
    Core.Window().Dialogs().messageDialog(
        nullptr, Message, foundation::MsgDlgType::Error, { foundation::MsgDlgBtn::OK }, {}, {});
}

} // namespace

// A running listing takes the view switches away but leaves the player and logout on, since these
// depend on LoggedIn alone. Logged in, not busy and with a secondary password, Files is on while
// Mail, Mobile, WebFiles and Blog are off. The panel flags look at ActiveView alone: 2 and 6 share
// the files panel, the home button goes with 2 and the browser button with 6.
ViewActionStates viewActionStates(
    bool LoggedIn, bool Busy, bool Kompis, bool MailViewEnabled, bool MailLoggedIn, quint8 ActiveView)
{
    ViewActionStates states;
    const bool free = LoggedIn && !Busy;
    states.Files = free;
    states.Mail = free && MailViewEnabled && !Kompis;
    states.Mobile = free && !Kompis;
    states.WebFiles = free && !Kompis;
    states.Blog = states.WebFiles;
    states.VisitWebHome = states.Mobile;
    states.Player = LoggedIn;
    states.MailButton = states.Mail && MailLoggedIn;
    states.LogoutButton = LoggedIn;
    states.FilesPanel = ActiveView == 2 || ActiveView == 6;
    states.ViewWebFilesInBrowser = ActiveView == 6;
    states.HomeButton = ActiveView == 2;
    return states;
}

QString sessionTitle(quint8 State, const QString& UserName)
{
    const QString product = VendorInfo().AppName;
    if (State != TLxSessionInfo::ssLoggedIn)
        return product;
    return Format(QStringLiteral("%s (%s)"), { product, UserName });
}

// The first two values are offsets: "200 124 0 15 13 45" gives 124 + 1900 and 0 + 1, so 15 January
// 2024, 13:45. A local time of 14:47 on that day then yields a positive difference of 62 minutes.
TDateTime GetServerTimeDelta(session::Session& Core)
{
    if (!Core.IsFtpConnected())
        return 0;
    QString reply;
    if (session::classifyReply(SendSiteCommand(Core, Core.ftp(), QStringLiteral("SYSTIM"), QString(), reply))
        != session::ReplyOutcome::Ok)
        return 0;
    // "200 <year - 1900> <month from 0> <day> <hour> <minute>"
    const QStringList words = reply.split(QLatin1Char(' '));
    if (words.size() < 6)
        return 0;
    int values[5];
    for (int i = 0; i < 5; ++i) {
        bool ok = false;
        // The fifth value takes the remaining words joined and trimmed, so trailing blanks do no
        // harm, while trailing text makes the conversion fail and the difference becomes 0.
        values[i] = (i < 4 ? words.at(i + 1) : words.mid(5).join(QLatin1Char(' ')).trimmed()).toInt(&ok);
        if (!ok)
            return 0;
    }
    TDateTime server = 0;
    if (!TryEncodeDateTime(values[0] + 1900, values[1] + 1, values[2], values[3], values[4], 0, 0, server))
        return 0;
    return QDateTimeToDateTime(QDateTime::currentDateTime()) - server;
}

void SetupStreamPort(session::Session& Core)
{
    const int port = GetCryptoClientPort(Core, Core.ftp(), QStringLiteral("STARTMP3"));
    Core.session.StreamPort = port > 0 ? port : 0;
}

SessionLogin::SessionLogin(MainSession& Main, SessionViews& Views)
    : FMain(Main)
    , FViews(Views)
{
}

bool SessionLogin::GetSystemFtpProxy()
{
    FtpProxy = platform::netstate::NetState::instance().ftpProxy();
    return !FtpProxy.isEmpty();
}

// Returning false lets a caller end with this call. The state changes before the message, so the
// session no longer counts as logging in while the dialog is up; in open mode the main window
// closes after it.
bool SessionLogin::LoginFailed(quint8 State, const QString& Message)
{
    FMain.Core().SetSessionState(State);
    if (!Message.isEmpty())
        showError(FMain.Core(), Message);
    if (FViews.InOpenMode())
        FViews.CloseMainWindow();
    return false;
}

void SessionLogin::RetireEngines()
{
    // The engines leave MainSession before the wait, so code run by events during the wait finds
    // no engine there and cannot start work on one that is going. The null entries of a first
    // login are passed over.
    std::unique_ptr<TLxTransfer> engines[] = { std::move(FMain.MainTransfer), std::move(FMain.BulkTransfer) };
    for (const auto& engine : engines) {
        // Waits, letting events run, until the aborted call has returned.
        if (engine && engine->IsTransferring())
            engine->CancelAll();
    }
    session::Session& core = FMain.Core();
    QuitIfConnected(core.TransferFtp());
    std::unique_ptr<TLxFtpClient> oldTransferFtp = core.ReplaceTransferFtp();
    // A step of the old engines may still be on the stack below this login: they go when it has returned, the
    // transfer connection with the bulk engine, whose destructor still unhooks it. Without a bulk engine nothing
    // uses that connection any more.
    if (engines[1])
        oldTransferFtp.release()->setParent(engines[1].get());
    for (auto& engine : engines) {
        if (engine)
            engine.release()->deleteLater();
    }
}

bool SessionLogin::Connect()
{
    session::Session& core = FMain.Core();
    TLxFtpClient& ftp = core.ftp();
    // Held until this function returns, so the QUIT of the earlier session and the new login form
    // one step for code that takes the same lock. When it could not be had, nothing on the
    // connection is changed.
    const auto lock = core.LockCommand();
    if (!lock.owns_lock()) {
        DebugTrace(QStringLiteral("Login: the main connection is busy"));
        return false;
    }
    // A login from a shortcut may come while an earlier session still stands.
    QuitIfConnected(ftp);
    if (FtpProxy.isEmpty()) {
        ftp.ChangeConnectionType(platform::ftp::ftpDirect);
    } else {
        ftp.SetProxyServer(FtpProxy.section(QLatin1Char(':'), 0, 0));
        ftp.SetProxyPort(FtpProxy.section(QLatin1Char(':'), 1));
        ftp.ChangeConnectionType(platform::ftp::ftpProxy);
    }
    ftp.SetPassive(true);
    // The host name may carry its port: "server:2121" sets port 2121 and leaves "server" as the
    // host.
    const QString host = ftp.HostName();
    if (host.contains(QLatin1Char(':'))) {
        ftp.SetPort(host.section(QLatin1Char(':'), 1));
        ftp.SetHostName(host.section(QLatin1Char(':'), 0, 0));
    }
    DebugTrace(QStringLiteral("Connecting..."));
    const bool connected = ftp.Connect() && ftp.Connected();
    if (connected)
        UserData().IsKompisLogin = ftp.IsKompisLogin;
    DebugTrace(ftp.LastResponse());
    return connected;
}

// The order matters: engines are retired before the credentials change, the main connection must
// stand before the transfer connection is opened from it, and the new engines are made once both
// stand. Reason separates the failures: reply 531 gives lrCredentials, while a connection that
// never came about leaves lrNone.
bool SessionLogin::Login(const QString& UserName, const QString& Password, quint8& Reason)
{
    DebugTrace(QStringLiteral("Login()"));
    session::Session& core = FMain.Core();
    const QString user = UserName.toLower();
    Reason = lrNone;
    RetireEngines();
    core.FIsTransferring = false;
    core.SetSessionState(TLxSessionInfo::ssLoggingIn);

    if (!platform::netstate::NetState::instance().internetAvailable()) {
        core.SetSessionState(TLxSessionInfo::ssNotConnected);
        // Through a configured proxy the service may still be reached.
        if (!GetSystemFtpProxy()) {
            FViews.ClearWelcomePassword();
            return LoginFailed(TLxSessionInfo::ssNotConnected, _("The computer is not connected to Internet!"));
        }
        // GetSystemFtpProxy has also filled FtpProxy, which Connect reads, so the login now goes
        // through the proxy. The state has to be set back because not connected was already
        // reported above.
        core.SetSessionState(TLxSessionInfo::ssLoggingIn);
    }

    core.ftp().SetUserName(user);
    core.ftp().SetPassWord(Password);
    if (!Connect()) {
        // A refusal keeps the typed password in the welcome view; the other failure of this
        // connection clears it.
        const QString refusal = refusalMessage(core.ftp().StatusCode(), Reason);
        if (!refusal.isEmpty())
            return LoginFailed(TLxSessionInfo::ssNotConnected, refusal);
        FViews.ClearWelcomePassword();
        return LoginFailed(TLxSessionInfo::ssNotConnected, connectionError());
    }

    core.TransferFtp().OnDisplay = core.ftp().OnDisplay;
    if (!ConnectFtpTransfer(&core.TransferFtp(), core.ftp())) {
        Reason = lrTransferConnection;
        LoginFailed(TLxSessionInfo::ssNotConnected, connectionError());
        DebugTrace(QStringLiteral("Couldn't connect to transfer connection"));
        return false;
    }
    FMain.MainTransfer = std::make_unique<TLxTransfer>(core, core.ftp());
    FMain.BulkTransfer = std::make_unique<TLxTransfer>(core, core.TransferFtp());
    FViews.AttachTransferWindow(*FMain.MainTransfer);
    FViews.AttachTransferWindow(*FMain.BulkTransfer);

    SetUpSession(user, Password);
    return true;
}

void SessionLogin::SetUpSession(const QString& UserName, const QString& Password)
{
    session::Session& core = FMain.Core();
    TLxUserData& user = UserData();
    user.UserName = UserName;
    user.Password = Password;
    core.session.PlayerVolume = 50;
    FViews.EnableThumbnails();
    FViews.SetActiveView(2);

    // HomeDir is emptied first so that UpdateRemoteDir works without the home of an earlier login.
    // The folder found right after the login then becomes the home, and WebFilesDir is built on
    // it: "/alice" gives "/alice/._mywebfiles_".
    core.session.HomeDir.clear();
    FMain.UpdateRemoteDir();
    core.session.HomeDir = core.session.RemoteDir;
    WebFilesDir = core.session.HomeDir + QStringLiteral("/._mywebfiles_");
    core.session.ServerTimeDelta = GetServerTimeDelta(core);
    core.SetSessionState(TLxSessionInfo::ssLoggedIn);

    if (!user.IsKompisLogin) {
        FViews.LoadContacts();
        FViews.LoadMailSettings();
        FViews.SetMailDropHooks();
    }
    FViews.MailLogin();
    FViews.InitBlog();
    SetupStreamPort(core);
    if (!user.IsKompisLogin) {
        const QString dropbox = QStringLiteral("_mydropbox_");
        bool exists = true;
        {
            const auto lock = core.LockCommand();
            // When the lock cannot be had the folder counts as existing, so nothing is created on
            // a guess. The block releases the lock before MakeHomeFolder, which works on the same
            // connection.
            exists = !lock.owns_lock() || core.ftp().RemoteExists(dropbox);
        }
        if (!exists)
            MakeHomeFolder(core, core.ftp(), dropbox);
    }
    core.Client().RefreshList();
    FViews.NavigateHelp();
    core.Window().UpdateUI();
}

bool SessionLogin::Logout(bool Closing)
{
    session::Session& core = FMain.Core();
    const foundation::MsgDlgButtons yesNo { foundation::MsgDlgBtn::Yes, foundation::MsgDlgBtn::No };
    // Read before the question, so its text and the later cancellation agree even if transfers end
    // while the dialog is open. Open files come first in choosing the text.
    const bool bulkRuns = FMain.BulkTransfer && FMain.BulkTransfer->IsTransferring();
    QString question;
    if (core.files.OpenFileCount > 0)
        question = _("Please make sure that you have saved all changes and closed all open files or else changes "
                     "will be lost.\n\nAre you sure you want to log out?");
    else if (bulkRuns)
        question = _("Are you sure you want to log out? All file transfers will be cancelled.");
    else
        question = _("Are you sure you want to log out?");
    if (core.Window().Dialogs().messageDialog(nullptr, question, foundation::MsgDlgType::Warning, yesNo, {}, {})
        != foundation::mrYes)
        return false;
    if (bulkRuns && core.files.OpenFileCount <= 0)
        FMain.BulkTransfer->CancelAll();
    EndSession(Closing);
    return true;
}

// LoggingOut stays set for the whole teardown, including the events Disconnect lets run. The mail
// settings are stored first because Disconnect logs mail out.
void SessionLogin::EndSession(bool Closing)
{
    session::Session& core = FMain.Core();
    core.session.LoggingOut = true;
    core.Window().SetStatusText(_("Logging out..."));
    if (FViews.MailLoggedIn())
        FViews.SaveMailSettings();
    Disconnect(!Closing);
    core.session.LoggingOut = false;
}

// A second call does nothing, since the first leaves the session not logged in. Progress windows,
// mail and player close before the state changes, both QUITs follow, and the temp folder is
// emptied and made again once the count of open files is zero.
void SessionLogin::Disconnect(bool LoadWelcome)
{
    session::Session& core = FMain.Core();
    if (!core.IsLoggedIn())
        return;
    // Their locks on the server are released while the connection still stands.
    EndAppMonitorWatches(core);
    for (TLxTransfer* engine : { FMain.BulkTransfer.get(), FMain.MainTransfer.get() }) {
        if (engine)
            engine->CloseTransferWindow();
    }
    if (FViews.MailLoggedIn())
        FViews.MailLogout();
    if (core.FIsTransferring) {
        // Events run once so that a running transfer gets a chance to notice the flag before its
        // connection is closed.
        core.IsAborting = true;
        QCoreApplication::processEvents();
    }
    // The player stores its playlist as it closes, which needs the session still up.
    FViews.ClosePlayer();
    core.SetSessionState(TLxSessionInfo::ssNotConnected);
    FViews.ClearLoginFields();
    FViews.SetActiveView(1);
    QuitMainConnection(core);
    QuitIfConnected(core.TransferFtp());
    core.files.OpenFileCount = 0;
    core.files.CleanTempFolder();
    core.files.CreateTempFolder();
    FViews.ClearFileList();
    if (LoadWelcome && !FViews.WelcomePageLoaded())
        FViews.LoadWelcomePage();
    FViews.SetApplicationTitle(VendorInfo().AppName);
    core.Window().UpdateUI();
    FViews.NavigateLogoutPage();
}

void SessionLogin::acLogoutExecute()
{
    if (!FMain.Core().files.Refreshing)
        Logout(false);
}

void SessionLogin::SessionStateChanged(quint8 State)
{
    session::SessionWindow& window = FMain.Core().Window();
    if (State == TLxSessionInfo::ssNotConnected) {
        FViews.ClearSearch();
        window.SetStatusText(_("Not connected."));
        FViews.SetWelcomeStatusText(_("Not connected."));
        window.ShowDefaultCursor();
    } else if (State == TLxSessionInfo::ssLoggingIn) {
        window.SetStatusText(_("Logging in..."));
        window.ShowBusyCursor();
    }
    UpdateTitle();
    window.UpdateUI();
}

void SessionLogin::UpdateTitle()
{
    FViews.SetApplicationTitle(sessionTitle(FMain.Core().session.SessionState, UserData().UserName));
}

} // namespace client
