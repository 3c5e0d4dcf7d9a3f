/*
 * Runs a client's login, logout and disconnect against an emulated FTP server behind a relay,
 * while a fake window logs each request as a line of text. A test typically sets the server up,
 * queues dialog answers, runs one step and then compares the server's commands, the window's
 * events and the session's state. A login opens two connections, the second under the user name
 * with "_FTRANS" added. Smaller tests cover the server's clock, the stream port, the window's
 * actions and title, and the system's proxy setting.
 */
#include "client/FileListing.h"
#include "client/LoginFlow.h"
#include "client/LxUserData.h"
#include "client/MainSession.h"
#include "foundation/DateTime.h"
#include "foundation/ProgramObjects.h"
#include "platform/netstate/NetState.h"
#include "session/AppMonitor.h"
#include "session/LxFtpUtils.h"
#include "tests/client/FakeMainWindow.h"
#include "tests/client/RecordingListView.h"
#include "tests/support/EventWait.h"
#include "tests/support/FakeSessionWindow.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/RelayedService.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPrinters.h"
#include "tests/support/TraceCapture.h"
#include "tests/support/WatchedEditor.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include <optional>
#include <signal.h>

// Login, logout and disconnect of the main window's session against the emulator behind the relay, with a fake
// window that logs what the routines ask of it.

namespace {

using client::SessionLogin;
using foundation::MsgDlgType;
using testsupport::FakeMainWindow;
using testsupport::FakeNetState;
using testsupport::inOrder;

// An account entry for the server's configuration. The passwords are the same for every user, so
// logIn() can keep its default password.
QJsonObject account(const char* User, const char* Home)
{
    return QJsonObject { { QStringLiteral("user"), QLatin1String(User) }, { QStringLiteral("password"), "secret" },
        { QStringLiteral("secondary_password"), "second" }, { QStringLiteral("home"), QLatin1String(Home) } };
}

// Holds a whole client session with its fake window, list and network state. The members are built
// from top to bottom and refer to earlier ones, so their order matters.
class Login : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        main.InitMainForm();
        // Inside the test's own temporary directory, which is removed with the fixture.
        core.files.TempFolder = temp.filePath(QStringLiteral("Orvan"));
        testsupport::LoadStartState(core);
        service.configure(core.ftp());
        window.login = &login;
        window.listing = &listing;
    }

    void TearDown() override
    {
        // login and listing are declared after window and destroyed before it, so it must not keep
        // pointers to them. The objects waiting for deletion need the explicit call, because no
        // event loop runs here to delete them.
        window.login = nullptr;
        window.listing = nullptr;
        // The engines of a login that another replaced.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Changes the running server, so it can be called before a login or in the middle of a test.
    void configure(const QJsonObject& Config) { ASSERT_TRUE(service.server().setConfig(Config)); }

    bool logIn(const QString& User = QStringLiteral("alice"), const QString& Password = QStringLiteral("secret"))
    {
        // Leaves only the events of this login in the log.
        window.events.clear();
        // A marker that Login has to overwrite, also when it succeeds.
        reason = 99;
        return login.Login(User, Password, reason);
    }

    // "user: line" of every command the emulator received.
    QStringList commands()
    {
        // The user in front tells the two connections apart: the filter "alice: " does not match
        // lines of "alice_FTRANS: ". The log covers the whole test and is not emptied between
        // logins.
        QStringList lines;
        for (const QJsonObject& entry : service.server().commandLog())
            lines.append(entry.value(QStringLiteral("user")).toString() + QStringLiteral(": ")
                + entry.value(QStringLiteral("line")).toString());
        return lines;
    }

    testsupport::ProgramFolder folder;
    foundation::ProgramObjects objects { foundation::Program::Client };
    TLxUserData userData;
    FakeNetState net;
    testsupport::RelayedService service;
    FakeMainWindow window;
    QTemporaryDir temp;
    client::MainSession main { window, [] { return true; } };
    // The session inside main, not a second one.
    session::Session& core = main.Core();
    SessionLogin login { main, window };
    client::FileListModel rows;
    testsupport::RecordingListView listView;
    client::FileListing listing { core, rows, listView };
    quint8 reason = 99;
};

TEST_F(Login, SetsTheSessionUpInOrder)
{
    // Set up before the login, so that the check for the password below covers all its traces.
    testsupport::TraceCapture traces;
    // Typed with a capital, but sent, stored and shown as "alice".
    ASSERT_TRUE(logIn(QStringLiteral("Alice"), QStringLiteral("secret")));

    EXPECT_EQ(reason, client::lrNone);
    EXPECT_EQ(commands(),
        (QStringList { QStringLiteral("alice: USER alice"), QStringLiteral("alice: PASS ***"),
            QStringLiteral("alice: TYPE I"), QStringLiteral("alice_FTRANS: USER alice_FTRANS"),
            QStringLiteral("alice_FTRANS: PASS ***"), QStringLiteral("alice_FTRANS: TYPE I"),
            QStringLiteral("alice: PWD"), QStringLiteral("alice: SITE GETPERMS"), QStringLiteral("alice: SITE SYSTIM"),
            QStringLiteral("alice: STARTMP3"), QStringLiteral("alice: SIZE _mydropbox_"),
            QStringLiteral("alice: MKD /users/alice/_mydropbox_"), QStringLiteral("alice: SITE GETSHARED"),
            QStringLiteral("alice: SITE ENCF 1"), QStringLiteral("alice: SITE GETWEBLINKS"),
            QStringLiteral("alice: TYPE A"), QStringLiteral("alice: PASV"), QStringLiteral("alice: LIST"),
            QStringLiteral("alice: TYPE I"), QStringLiteral("alice: SITE getsp") }));
    EXPECT_TRUE(QFileInfo(service.server().homePath() + QStringLiteral("/_mydropbox_")).isDir());

    // The session state goes from 1 while logging in to 2 once logged in. The title and the mail
    // and contact steps come after that change, and the list is refreshed after them.
    EXPECT_TRUE(inOrder(window.events,
        { "SetSessionState 1", "Status Logging in...", "BusyCursor", "AttachTransferWindow", "AttachTransferWindow",
            "EnableThumbnails", "View 2", "SetSessionState 2", "Title Orvan (alice)", "LoadContacts",
            "LoadMailSettings", "SetMailDropHooks", "MailLogin", "InitBlog", "RefreshList", "NavigateHelp",
            "UpdateUI" }))
        << window.events.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(core.IsLoggedIn());
    EXPECT_EQ(userData.UserName, QStringLiteral("alice"));
    EXPECT_EQ(userData.Password, QStringLiteral("secret"));
    EXPECT_FALSE(userData.IsKompisLogin);
    EXPECT_EQ(core.session.HomeDir, QStringLiteral("/users/alice"));
    // The home directory from the server with a fixed folder name added.
    EXPECT_EQ(login.WebFilesDir, QStringLiteral("/users/alice/._mywebfiles_"));
    EXPECT_EQ(core.session.PlayerVolume, 50);
    ASSERT_TRUE(main.MainTransfer && main.BulkTransfer);
    EXPECT_TRUE(core.TransferFtp().Connected());
    for (const QString& line : traces.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("secret"))) << line.toStdString();

    // A later login finds the folder and makes none.
    login.Disconnect(false);
    ASSERT_TRUE(logIn());
    // The log holds both logins, so one MKD in all means that the second login made no folder.
    EXPECT_EQ(commands().filter(QStringLiteral("MKD")).size(), 1);
}

TEST_F(Login, TheSecondaryPasswordGetsNoMailContactsOrPostslot)
{
    ASSERT_TRUE(logIn(QStringLiteral("alice"), QStringLiteral("second")));

    EXPECT_TRUE(userData.IsKompisLogin);
    // The folder is not even looked for, so neither SIZE nor MKD may be sent.
    EXPECT_TRUE(commands().filter(QStringLiteral("SIZE")).isEmpty());
    EXPECT_TRUE(commands().filter(QStringLiteral("MKD")).isEmpty());
    for (const char* call : { "LoadContacts", "LoadMailSettings", "SetMailDropHooks" })
        EXPECT_FALSE(window.events.contains(QLatin1String(call))) << call;
    // MailLogin is still called with the secondary password, though the mail settings are not
    // loaded.
    EXPECT_TRUE(window.events.contains(QStringLiteral("MailLogin")));
    EXPECT_TRUE(core.IsLoggedIn());
}

// One refused login: the server's reply code, and the reason and message that must come of it.
struct RefusalCase : NamedCase
{
    int code;
    // Null leaves the user out of the configuration, and the main login is then refused; a name
    // limits the refusal to that user.
    const char* user;
    quint8 reason;
    const char* message;
    // False in all rows: a refusal by the server keeps the typed password. The test of the lost
    // connection below expects the opposite.
    bool passwordCleared;
};

class LoginRefused : public Login, public ::testing::WithParamInterface<RefusalCase>
{
};

TEST_P(LoginRefused, EndsNotConnectedWithTheReasonAndItsMessage)
{
    const RefusalCase& c = GetParam();
    QJsonObject refusal { { QStringLiteral("code"), c.code } };
    if (c.user)
        refusal.insert(QStringLiteral("user"), QLatin1String(c.user));
    configure(QJsonObject { { QStringLiteral("refuse_login"), refusal } });
    // With this set, the refused login ends by closing the main window, which the last event
    // proves.
    window.openMode = true;
    window.dialogs.answer(foundation::mrOk);

    EXPECT_FALSE(logIn());

    EXPECT_EQ(reason, c.reason);
    ASSERT_EQ(window.dialogs.calls().size(), 1u);
    EXPECT_EQ(window.dialogs.calls()[0].text, QString::fromUtf8(c.message));
    EXPECT_EQ(window.dialogs.calls()[0].dlgType, MsgDlgType::Error);
    EXPECT_EQ(core.session.SessionState, TLxSessionInfo::ssNotConnected);
    EXPECT_EQ(window.events.contains(QStringLiteral("ClearWelcomePassword")), c.passwordCleared);
    EXPECT_EQ(window.events.last(), QStringLiteral("CloseMainWindow"));
    // A failed login must leave neither transfer object behind, even when the main connection had
    // been accepted.
    EXPECT_FALSE(main.MainTransfer || main.BulkTransfer);
    // One wrong password is sent once.
    EXPECT_EQ(commands().filter(QStringLiteral("alice: PASS")).size(), 1);
}

// Shared by the refused transfer connection and the test in which the server is gone.
const char* const kConnectionError
    = "A connection error has occurred. If the problem persists, check your local network settings.";

// The codes 530 to 532 give the same reason with different texts, and 533 has a reason of its own.
// Code 530 for "alice_FTRANS" is not reported as a wrong password, since the main connection has
// already accepted it, but as a connection error.
INSTANTIATE_TEST_SUITE_P(Replies, LoginRefused,
    ::testing::Values(RefusalCase { { "Reply530" }, 530, nullptr, client::lrCredentials,
                          "You have entered an incorrect username or password. Please check that you have entered "
                          "them correctly (they are case sensitive).",
                          false },
        RefusalCase { { "Reply531" }, 531, nullptr, client::lrCredentials,
            "You have entered the wrong username or password three times. Please wait for 15 minutes before "
            "retrying.",
            false },
        RefusalCase { { "Reply532" }, 532, nullptr, client::lrCredentials,
            "Your account is temporarily locked because of repeatedly failed logins. Please wait for 15 minutes "
            "before retrying.",
            false },
        RefusalCase { { "Reply533" }, 533, nullptr, client::lrTooManyUsers,
            "Too many users logged into the same account. Please try again later", false },
        // The main connection stands; the transfer connection is refused.
        RefusalCase {
            { "TransferConnection" }, 530, "alice_FTRANS", client::lrTransferConnection, kConnectionError, false }),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(Login, ARefusedConnectionGivesTheConnectionErrorAndEmptiesThePassword)
{
    // The relay stays; the service behind it is gone.
    ASSERT_EQ(::kill(pid_t(service.server().processId()), SIGTERM), 0);
    // The process ends some time after the signal. Without this wait the login could still reach
    // it, so the loop probes the port until a connection fails.
    ASSERT_TRUE(testsupport::processEventsUntil([&] {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, service.server().port());
        return !probe.waitForConnected(1000);
    }));
    window.dialogs.answer(foundation::mrOk);

    EXPECT_FALSE(logIn());

    // No reason is given although the login failed, so a caller has to go by the returned bool.
    EXPECT_EQ(reason, client::lrNone);
    ASSERT_EQ(window.dialogs.calls().size(), 1u);
    EXPECT_EQ(window.dialogs.calls()[0].text, QString::fromUtf8(kConnectionError));
    // Here the password is cleared and the window stays open, unlike after a refusal by the
    // server.
    EXPECT_TRUE(window.events.contains(QStringLiteral("ClearWelcomePassword")));
    EXPECT_FALSE(window.events.contains(QStringLiteral("CloseMainWindow")));
    EXPECT_EQ(core.session.SessionState, TLxSessionInfo::ssNotConnected);
    EXPECT_EQ(window.events.last(), QStringLiteral("UpdateUI"));
    EXPECT_TRUE(window.events.contains(QStringLiteral("Status Not connected.")));
    EXPECT_TRUE(window.events.contains(QStringLiteral("Welcome Not connected.")));
}

TEST_F(Login, OffTheNetworkOnlyAProxyLetsTheLoginGoOn)
{
    // Offline and without a proxy, the login stops before it connects, so the server logs nothing.
    net.online = false;
    window.dialogs.answer(foundation::mrOk);
    EXPECT_FALSE(logIn());
    ASSERT_EQ(window.dialogs.calls().size(), 1u);
    EXPECT_EQ(window.dialogs.calls()[0].text, QStringLiteral("The computer is not connected to Internet!"));
    EXPECT_TRUE(window.events.contains(QStringLiteral("ClearWelcomePassword")));
    EXPECT_TRUE(commands().isEmpty());

    // The proxy is the relay itself: the login reaches it as the proxy's user "alice@127.0.0.1", which the emulator
    // does not know.
    net.proxy = QStringLiteral("127.0.0.1:") + QString::number(service.relayPort());
    // For the failure of the second login, which gets past the network check but is turned down by
    // the server.
    window.dialogs.answer(foundation::mrOk);
    EXPECT_FALSE(logIn());
    EXPECT_EQ(login.FtpProxy, net.proxy);
    EXPECT_EQ(core.ftp().ProxyServer(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(core.ftp().ConnectionType(), platform::ftp::ftpProxy);
    // The log was empty until now, so entry 0 is the first line of this login. value() gives an
    // empty string if there is none, and the comparison then fails without a crash.
    EXPECT_EQ(commands().value(0), QStringLiteral("alice@127.0.0.1: USER alice@127.0.0.1"));
}

TEST_F(Login, ASecondUserGetsTheWebFilesFolderUnderItsOwnHome)
{
    configure(QJsonObject { { QStringLiteral("accounts"),
        QJsonArray { account("alice", "/users/alice"), account("bob", "/users/bob") } } });
    ASSERT_TRUE(logIn());
    // Ends alice's session, so that home, folder and title below can only be right if the second
    // login sets them anew.
    login.Disconnect(true);
    ASSERT_TRUE(logIn(QStringLiteral("bob")));
    EXPECT_EQ(core.session.HomeDir, QStringLiteral("/users/bob"));
    EXPECT_EQ(login.WebFilesDir, QStringLiteral("/users/bob/._mywebfiles_"));
    EXPECT_EQ(window.title, QStringLiteral("Orvan (bob)"));
}

TEST_F(Login, ALoginOverARunningSessionCancelsTheOldTransfersFirst)
{
    // Slows the upload: 4 << 20 is 4194304 bytes, and at 32768 a second they need at least 128
    // seconds, so the transfer is still running at the second login.
    configure(QJsonObject { { QStringLiteral("throttle_bps"), 32768 } });
    ASSERT_TRUE(logIn());
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(temp.filePath(QStringLiteral("big.bin")), QByteArray(4 << 20, 'x')));
    // Kept for comparison; after the second login only the address is looked at.
    TLxTransfer* oldBulk = main.BulkTransfer.get();
    oldBulk->StartTransfer({ QStringLiteral("big.bin") }, temp.path(), QStringLiteral("/users/alice"), {}, tdUpload, 1);
    // Some bytes must have gone out first, or there would be no running upload to cancel.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return oldBulk->Snapshot().BytesDone > 0; }));

    ASSERT_TRUE(logIn());

    EXPECT_NE(main.BulkTransfer.get(), oldBulk);
    // Cancelling also removes the half-sent file from the server.
    EXPECT_FALSE(QFileInfo::exists(service.server().homePath() + QStringLiteral("/big.bin")));
    // One for each login: the transfer connection is opened anew, not taken over.
    EXPECT_EQ(commands().filter(QStringLiteral("alice_FTRANS: USER")).size(), 2);
    EXPECT_TRUE(core.TransferFtp().Connected());
    EXPECT_FALSE(main.BulkTransfer->IsTransferring());
}

// ---------------------------------------------------------------------------------------------------------
// What the session set-up asks of the server.

struct TimeCase : NamedCase
{
    // Sets the server's clock directly or fixes the reply to SITE SYSTIM.
    QJsonObject config;
    // The server's clock as the reply gives it; nothing when the delta is 0.
    std::optional<QDateTime> serverTime;
};

class ServerTimeDelta : public Login, public ::testing::WithParamInterface<TimeCase>
{
};

TEST_P(ServerTimeDelta, IsLocalNowMinusTheServerClock)
{
    configure(GetParam().config);
    // A plain connection is enough; a full login would ask for the time by itself.
    ASSERT_TRUE(core.ftp().Connect());
    const TDateTime delta = client::GetServerTimeDelta(core);
    if (!GetParam().serverTime) {
        // 0 stands for an unknown server time, so an unreadable reply shifts no dates.
        EXPECT_EQ(delta, 0);
        return;
    }
    // TDateTime counts days, so one minute is 1.0 / 1440.
    const TDateTime expected
        = QDateTimeToDateTime(QDateTime::currentDateTime()) - QDateTimeToDateTime(*GetParam().serverTime);
    // A minute's margin: the clock may turn between the reply and the check.
    EXPECT_NEAR(delta, expected, 1.0 / 1440);
}

// Makes the server answer SITE SYSTIM with exactly this text.
QJsonObject systimReply(const char* Reply)
{
    return QJsonObject { { QStringLiteral("replies"),
        QJsonArray { QJsonObject {
            { QStringLiteral("command"), "SITE SYSTIM" }, { QStringLiteral("reply"), QLatin1String(Reply) } } } } };
}

// The numbers after 200 are year, month, day, hour and minute, with the year counted from 1900 and
// the month from 0: "110 11 31 23 59" is 31 December 2010, 23:59. Blanks at the end do no harm.
// "101 1 30" would be 30 February 2001 and is turned down, as are a word that is no number and a
// reply with too few words.
INSTANTIATE_TEST_SUITE_P(Replies, ServerTimeDelta,
    ::testing::Values(
        TimeCase { { "ServerTime" }, QJsonObject { { QStringLiteral("server_time"), "2001-02-03 04:05" } },
            QDateTime(QDate(2001, 2, 3), QTime(4, 5)) },
        TimeCase { { "MinuteWithBlanks" }, systimReply("200 110 11 31 23 59  "),
            QDateTime(QDate(2010, 12, 31), QTime(23, 59)) },
        TimeCase { { "NoSuchDay" }, systimReply("200 101 1 30 10 0"), std::nullopt },
        TimeCase { { "NotANumber" }, systimReply("200 101 x 3 10 0"), std::nullopt },
        TimeCase { { "TooFewWords" }, systimReply("200 101 1 3"), std::nullopt },
        TimeCase { { "Refused" }, systimReply("500 Unknown command"), std::nullopt }),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(Login, NoServerTimeWithoutAConnection)
{
    EXPECT_EQ(client::GetServerTimeDelta(core), 0);
    // Without a connection the question is not sent at all.
    EXPECT_TRUE(commands().isEmpty());
}

// A refused "STARTMP3" leaves no stream port: the FTP port would take the stream request as commands.
TEST_F(Login, TheStreamPortIsTheProxysOrNone)
{
    ASSERT_TRUE(core.ftp().Connect());
    // A leftover from before, which the refused command must reset to 0.
    core.session.StreamPort = 4712;
    client::SetupStreamPort(core);
    EXPECT_EQ(core.session.StreamPort, 0);

    // From here on the server accepts STARTMP3 and names this port, still on the same connection.
    configure(QJsonObject { { QStringLiteral("ports"), QJsonObject { { QStringLiteral("STARTMP3"), 4711 } } } });
    client::SetupStreamPort(core);
    EXPECT_EQ(core.session.StreamPort, 4711);
}

// ---------------------------------------------------------------------------------------------------------
// Logout and disconnect.

struct LogoutCase : NamedCase
{
    // Written straight into the session's counter; no file is really opened.
    int openFiles;
    bool bulkRuns;
    int answer;
    // The exact text, which depends on open files and running transfers.
    const char* question;
    bool loggedOut;
};

// Runs each logout row on the full login fixture.
class Logout : public Login, public ::testing::WithParamInterface<LogoutCase>
{
};

TEST_P(Logout, AsksAndOnlyYesEndsTheSession)
{
    const LogoutCase& c = GetParam();
    // The slow rate has to be set before the upload starts, so that it is still running when the
    // question comes.
    if (c.bulkRuns)
        configure(QJsonObject { { QStringLiteral("throttle_bps"), 32768 } });
    ASSERT_TRUE(logIn());
    core.files.OpenFileCount = c.openFiles;
    if (c.bulkRuns) {
        ASSERT_NO_FATAL_FAILURE(
            testsupport::writeFile(temp.filePath(QStringLiteral("big.bin")), QByteArray(4 << 20, 'x')));
        main.BulkTransfer->StartTransfer(
            { QStringLiteral("big.bin") }, temp.path(), QStringLiteral("/users/alice"), {}, tdUpload, 1);
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return main.BulkTransfer->Snapshot().BytesDone > 0; }));
    }
    window.dialogs.answer(c.answer);
    // Drops the events of the login, so the list below shows the logout alone.
    window.events.clear();

    EXPECT_EQ(login.Logout(false), c.loggedOut);

    ASSERT_EQ(window.dialogs.calls().size(), 1u);
    EXPECT_EQ(window.dialogs.calls()[0].text, QString::fromUtf8(c.question));
    EXPECT_EQ(window.dialogs.calls()[0].dlgType, MsgDlgType::Warning);
    EXPECT_EQ(core.IsLoggedIn(), !c.loggedOut);
    // The flag must be down again after either answer, or the session would stay marked as logging
    // out.
    EXPECT_FALSE(core.session.LoggingOut);
    // The upload goes on only if it was running and the user said no. The transfer object is still
    // there after a logout and can be asked.
    EXPECT_EQ(main.BulkTransfer->IsTransferring(), c.bulkRuns && !c.loggedOut);
    if (!c.loggedOut) {
        // After a no, the window must not have been asked for anything.
        EXPECT_TRUE(window.events.isEmpty());
        EXPECT_TRUE(core.IsFtpConnected());
        // The upload would otherwise still be running when the fixture is taken down.
        if (c.bulkRuns)
            main.BulkTransfer->CancelAll();
        return;
    }
    EXPECT_TRUE(inOrder(window.events,
        { "Status Logging out...", "ClosePlayer", "SetSessionState 0", "Status Not connected.",
            "Welcome Not connected.", "Title Orvan", "ClearLoginFields", "View 1", "ClearFileList", "LoadWelcomePage",
            "UpdateUI", "NavigateLogoutPage" }))
        << window.events.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(window.events.last(), QStringLiteral("NavigateLogoutPage"));
    EXPECT_EQ(window.title, QStringLiteral("Orvan"));
    EXPECT_EQ(core.files.OpenFileCount, 0);
    // Each connection has to end with its own QUIT and must not just be dropped.
    EXPECT_EQ(commands().filter(QStringLiteral("alice: ")).last(), QStringLiteral("alice: QUIT"));
    EXPECT_EQ(commands().filter(QStringLiteral("alice_FTRANS: ")).last(), QStringLiteral("alice_FTRANS: QUIT"));
    if (c.bulkRuns) {
        // As with a second login, the part already sent is removed.
        EXPECT_FALSE(QFileInfo::exists(service.server().homePath() + QStringLiteral("/big.bin")));
    }
}

// Open files put a warning in front of the usual question, and a running transfer adds a sentence
// after it. No row has both.
INSTANTIATE_TEST_SUITE_P(Answers, Logout,
    ::testing::Values(LogoutCase { { "Yes" }, 0, false, foundation::mrYes, "Are you sure you want to log out?", true },
        LogoutCase { { "No" }, 0, false, foundation::mrNo, "Are you sure you want to log out?", false },
        LogoutCase { { "OpenFilesYes" }, 1, false, foundation::mrYes,
            "Please make sure that you have saved all changes and closed all open files or else changes will be "
            "lost.\n\nAre you sure you want to log out?",
            true },
        LogoutCase { { "TransferYes" }, 0, true, foundation::mrYes,
            "Are you sure you want to log out? All file transfers will be cancelled.", true },
        LogoutCase { { "TransferNo" }, 0, true, foundation::mrNo,
            "Are you sure you want to log out? All file transfers will be cancelled.", false }),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(Login, DisconnectReleasesTheWatchesLocksBeforeItQuitsBothConnections)
{
    ASSERT_TRUE(logIn());
    // Gives the fake window the session whose locks are concerned.
    window.lockSession = &core;
    // With the mail marked as logged in, the disconnect has to log it out too, as checked below.
    window.mailLoggedIn = true;
    // A file opened into a program that keeps running.
    QProcess editor;
    ASSERT_NO_FATAL_FAILURE(testsupport::startWatchedEditor(core, window, main.MonitorThreads, editor, main.Clock()));
    window.events.clear();

    login.Disconnect(false);

    const QStringList sent = commands().filter(QStringLiteral("alice: "));
    // Guards the sent.size() - 2 below, which would be negative for a shorter list.
    ASSERT_GE(sent.size(), 2);
    // The lock can only be released over a connection that is still open, so its command must come
    // just before QUIT.
    EXPECT_EQ(sent.mid(sent.size() - 2),
        (QStringList { QStringLiteral("alice: SITE rellock /users/alice/report.txt"), QStringLiteral("alice: QUIT") }));
    // Looks at both users' lines: the transfer connection quits after the main one.
    EXPECT_EQ(commands().last(), QStringLiteral("alice_FTRANS: QUIT"));
    EXPECT_EQ(core.files.OpenFileCount, 0);
    EXPECT_TRUE(window.events.contains(QStringLiteral("MailLogout")));
    // Closing: the welcome page stays as it is.
    EXPECT_FALSE(window.events.contains(QStringLiteral("LoadWelcomePage")));
    EXPECT_FALSE(core.IsLoggedIn());

    // Only a logged-in session is ended.
    window.events.clear();
    // The argument is true this time, yet no event may come, since the session has already ended.
    login.Disconnect(true);
    EXPECT_TRUE(window.events.isEmpty());

    // The threads are stopped first, so none is watching when the editor ends. Closing its input
    // makes the editor finish by itself; a QProcess destroyed while running would kill it.
    StopAppMonitorThreads(main.MonitorThreads);
    editor.closeWriteChannel();
    EXPECT_TRUE(editor.waitForFinished(10000));
}

TEST_F(Login, TheLogoutActionWaitsForARefreshOfTheList)
{
    ASSERT_TRUE(logIn());
    // During a refresh the action returns without asking. No answer is queued, so a question would
    // show up in the calls.
    core.files.Refreshing = true;
    login.acLogoutExecute();
    EXPECT_TRUE(window.dialogs.calls().empty());
    core.files.Refreshing = false;
    window.dialogs.answer(foundation::mrYes);
    // The second way to the same logout, now that the refresh is over.
    login.miDisconnectClick();
    EXPECT_FALSE(core.IsLoggedIn());
}

// ---------------------------------------------------------------------------------------------------------
// What the window shows after the session.

struct ActionCase : NamedCase
{
    bool loggedIn;
    bool busy;
    bool kompis;
    // The number of the view on show. A login switches to 2 and a logout to 1.
    quint8 view;
    // The expected states; some stand for several actions that must change together.
    bool files, mail, webFiles, blog, player, filesPanel;
};

class ViewActions : public ::testing::TestWithParam<ActionCase>
{
};

TEST_P(ViewActions, FollowTheSession)
{
    const ActionCase& c = GetParam();
    // The two flags given as true are the same for all rows, so the rows differ only in the
    // session and the view.
    const client::ViewActionStates states = client::viewActionStates(c.loggedIn, c.busy, c.kompis, true, true, c.view);
    EXPECT_EQ(states.Files, c.files);
    EXPECT_EQ(states.Mail, c.mail);
    // Checked against the same column as Mail; in the same way Mobile and VisitWebHome follow
    // WebFiles.
    EXPECT_EQ(states.MailButton, c.mail);
    EXPECT_EQ(states.WebFiles, c.webFiles);
    EXPECT_EQ(states.Mobile, c.webFiles);
    EXPECT_EQ(states.VisitWebHome, c.webFiles);
    EXPECT_EQ(states.Blog, c.blog);
    EXPECT_EQ(states.Player, c.player);
    // Depends on the login alone, so it stays on while a listing runs.
    EXPECT_EQ(states.LogoutButton, c.loggedIn);
    EXPECT_EQ(states.FilesPanel, c.filesPanel);
    EXPECT_EQ(states.HomeButton, c.view == 2);
    EXPECT_EQ(states.ViewWebFilesInBrowser, c.view == 6);
}

// The secondary password loses mail, web files and blog but keeps files and player. A running
// listing turns off all four of files, mail, web files and blog. The files panel is on in views 2
// and 6 and off in 1 and 3.
INSTANTIATE_TEST_SUITE_P(Sessions, ViewActions,
    ::testing::Values(
        ActionCase { { "NotLoggedIn" }, false, false, false, 1, false, false, false, false, false, false },
        ActionCase { { "LoggedIn" }, true, false, false, 2, true, true, true, true, true, true },
        ActionCase { { "SecondaryPassword" }, true, false, true, 2, true, false, false, false, true, true },
        ActionCase { { "Listing" }, true, true, false, 6, false, false, false, false, true, true },
        ActionCase { { "MailView" }, true, false, false, 3, true, true, true, true, true, false }),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST(SessionTitle, NamesTheUserOnlyWhileLoggedIn)
{
    testsupport::ProgramFolder folder;
    foundation::ProgramObjects objects { foundation::Program::Client };
    EXPECT_EQ(client::sessionTitle(TLxSessionInfo::ssNotConnected, QStringLiteral("alice")), QStringLiteral("Orvan"));
    // The name is already known at this point but must wait until the login has succeeded.
    EXPECT_EQ(client::sessionTitle(TLxSessionInfo::ssLoggingIn, QStringLiteral("alice")), QStringLiteral("Orvan"));
    EXPECT_EQ(
        client::sessionTitle(TLxSessionInfo::ssLoggedIn, QStringLiteral("alice")), QStringLiteral("Orvan (alice)"));
}

// ---------------------------------------------------------------------------------------------------------
// The system's FTP proxy.

struct ProxyCase : NamedCase
{
    const char* setting;
    // Host and port without the scheme; empty means that no proxy is used.
    const char* proxy;
};

class FtpProxySetting : public ::testing::TestWithParam<ProxyCase>
{
};

TEST_P(FtpProxySetting, OnlyAnFtpAddressWithAPortIsAProxy)
{
    const ProxyCase& c = GetParam();
    // Checks the parsing by itself first, then the same value by way of the environment.
    EXPECT_EQ(platform::netstate::ftpProxyFromSetting(QLatin1String(c.setting)), QLatin1String(c.proxy));
    testsupport::ScopedVariable variable("ftp_proxy", QString::fromLatin1(c.setting));
    // Unset, so that a value from the machine running the test cannot take the place of the row's
    // own, above all in the row with an empty setting.
    testsupport::ScopedVariable upper("FTP_PROXY", std::nullopt);
    EXPECT_EQ(platform::netstate::SystemNetState().ftpProxy(), QLatin1String(c.proxy));
}

INSTANTIATE_TEST_SUITE_P(Settings, FtpProxySetting,
    ::testing::Values(ProxyCase { { "Ftp" }, "ftp://proxy.example:2121", "proxy.example:2121" },
        ProxyCase { { "TrailingSlash" }, "FTP://10.0.0.1:21/", "10.0.0.1:21" },
        ProxyCase { { "Http" }, "http://proxy.example:3128", "" },
        ProxyCase { { "NoPort" }, "ftp://proxy.example", "" }, ProxyCase { { "NoScheme" }, "proxy.example:21", "" },
        ProxyCase { { "Credentials" }, "ftp://user:pw@proxy.example:21", "" },
        ProxyCase { { "Path" }, "ftp://proxy.example:21/x", "" }, ProxyCase { { "Empty" }, "", "" }),
    [](const auto& instance) { return std::string(instance.param.name); });

} // namespace
