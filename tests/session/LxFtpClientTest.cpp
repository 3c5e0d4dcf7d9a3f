/*
 * Runs TLxFtpClient against an FTP emulator, mostly through a relay, and compares its results, its
 * state and the exact command lines the emulator received. A test calls start, with an optional
 * config that scripts replies, delays or dropped connections, and then logs in with Connect or
 * Reconnect. A plain login sends three lines, USER, PASS and TYPE I, which is why several tests
 * look at the lines from index 3 on. The parameterised suites cover login retries, the secondary
 * password, numeric SITE replies and existence checks. Reply codes are classified in a test that
 * needs no connection.
 */
#include "session/LxFtpClient.h"
#include "foundation/LxDebugUtils.h"
#include "tests/support/EventWait.h"
#include "tests/support/RelayedService.h"
#include "tests/support/SessionTestHelpers.h"
#include "tests/support/TestPrinters.h"
#include "tests/support/TraceCapture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTcpServer>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

using testsupport::replyRule;
using testsupport::replyRules;

namespace {

using testsupport::TraceCapture;

class LxFtpClientTest : public ::testing::Test
{
protected:
    // Starts the emulator and the relay and points `client` at them.
    void start(const QJsonObject& config = {})
    {
        service = std::make_unique<testsupport::RelayedService>(config);
        ASSERT_TRUE(service->start()) << service->errorString().toStdString();
        // Has to follow a successful start, as the client is pointed at services that are already
        // running. A failed ASSERT leaves only this method, not the test that called it.
        service->configure(client);
    }

    // The log shows a password as "PASS ***", so tests can count the attempts but not see what was
    // sent.
    QStringList lines() const { return service->server().commandLines(); }

    // Declared before client, so the client is destroyed first, while its peer still exists.
    std::unique_ptr<testsupport::RelayedService> service;
    TLxFtpClient client;
};

// --- login

struct LoginCase : NamedCase
{
    QJsonObject config;
    QString password; // empty: the account's own
    bool connected;
    QString lastStep;
    int statusCode;
    int runs; // whole logins run, from Open
};

class Login : public LxFtpClientTest, public ::testing::WithParamInterface<LoginCase>
{
};

TEST_P(Login, FollowsTheRetryRule)
{
    const LoginCase& c = GetParam();
    start(c.config);
    if (!c.password.isEmpty())
        client.SetPassWord(c.password);
    // A value set by the test, checked again after Connect: the login must leave the caller's
    // timeout as it was, whether it succeeds, is refused or is repeated.
    client.SetTimeout(37);
    TraceCapture trace;

    EXPECT_EQ(client.Connect(), c.connected);

    EXPECT_EQ(client.LastStepName, c.lastStep);
    EXPECT_EQ(client.StatusCode(), c.statusCode);
    // A failed login ends in state 0 even where the server had accepted the connection and
    // answered, as with the 530 replies.
    EXPECT_EQ(client.ConnState, c.connected ? 2 : 0);
    EXPECT_EQ(client.Timeout(), 37);
    // This line is traced once for each whole login, so its count gives the number of runs.
    EXPECT_EQ(trace.lines().count(QStringLiteral("LxFtpClient.Connect: Open")), c.runs);
    const QStringList sent = lines();
    EXPECT_EQ(sent.count(QStringLiteral("USER alice")), c.runs) << sent.join(QLatin1Char('|')).toStdString();
    // A login refused at USER must not send the password at all; otherwise each run sends it once.
    const int passes = c.lastStep == QLatin1String("User") ? 0 : c.runs;
    EXPECT_EQ(sent.count(QStringLiteral("PASS ***")), passes) << sent.join(QLatin1Char('|')).toStdString();
}

// Any refusal by reply is final after one run, including a 504 to TYPE that arrives when the
// password has already been accepted. Only the lost connection is tried again, and its status 0
// stands for no reply.
INSTANTIATE_TEST_SUITE_P(LxFtpClient, Login,
    ::testing::Values(LoginCase { "succeeds", {}, {}, true, QStringLiteral("TypeSet"), 200, 1 },
        // One wrong password is sent once: a retry would count against the account's lockout.
        LoginCase { "wrong_password", {}, QStringLiteral("wrong"), false, QStringLiteral("Pass"), 530, 1 },
        LoginCase { "refused_531",
            { { QStringLiteral("refuse_login"), QJsonObject { { QStringLiteral("code"), 531 } } } }, {}, false,
            QStringLiteral("Pass"), 531, 1 },
        LoginCase { "refused_532",
            { { QStringLiteral("refuse_login"), QJsonObject { { QStringLiteral("code"), 532 } } } }, {}, false,
            QStringLiteral("Pass"), 532, 1 },
        LoginCase { "refused_533",
            { { QStringLiteral("refuse_login"), QJsonObject { { QStringLiteral("code"), 533 } } } }, {}, false,
            QStringLiteral("Pass"), 533, 1 },
        // No reply to PASS, the connection gone: the whole login again, seven runs in all.
        LoginCase { "closed_at_pass",
            { { QStringLiteral("drop_on"),
                QJsonArray { QJsonObject { { QStringLiteral("command"), QStringLiteral("PASS") } } } } },
            {}, false, QStringLiteral("Pass"), 0, 7 },
        LoginCase { "user_refused",
            replyRules({ replyRule(QStringLiteral("USER"), QStringLiteral("530 Not with us")) }), {}, false,
            QStringLiteral("User"), 530, 1 },
        LoginCase { "type_refused",
            replyRules({ replyRule(QStringLiteral("TYPE"), QStringLiteral("504 No such type")) }), {}, false,
            QStringLiteral("TypeSet"), 504, 1 }),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(LxFtpClientTest, LoginThatCannotOpenIsNotRetried)
{
    // Listening and closing at once yields a port number on which nothing listens any more, so the
    // connection attempt is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString port = QString::number(closed.serverPort());
    closed.close();
    client.SetHostName(QStringLiteral("127.0.0.1"));
    client.SetPort(port);
    client.SetUserName(QStringLiteral("alice"));
    client.SetTimeout(37);
    TraceCapture trace;

    EXPECT_FALSE(client.Connect());

    EXPECT_EQ(client.LastStepName, QStringLiteral("Open"));
    // One Open only: a connection that was never made is not tried again, unlike one that is lost
    // at PASS.
    EXPECT_EQ(trace.lines().count(QStringLiteral("LxFtpClient.Connect: Open")), 1);
    EXPECT_EQ(client.Timeout(), 37);
    EXPECT_EQ(client.GetConnState(), 0);
}

// --- secondary password

struct KompisCase : NamedCase
{
    QString password;
    QString passReply; // the emulator's own when empty
    bool kompis;
};

class KompisLogin : public LxFtpClientTest, public ::testing::WithParamInterface<KompisCase>
{
};

TEST_P(KompisLogin, ComparesTheThirdWordOfTheReply)
{
    const KompisCase& c = GetParam();
    QJsonObject config;
    // With a scripted PASS reply, TYPE is scripted as well, so the login can finish whatever the
    // emulator itself thinks of the password.
    if (!c.passReply.isEmpty())
        config = replyRules({ replyRule(QStringLiteral("PASS"), c.passReply),
            replyRule(QStringLiteral("TYPE"), QStringLiteral("200 Type set")) });
    start(config);
    client.SetPassWord(c.password);
    // Starts from the opposite of the expected value, so Connect has to write the flag in both
    // directions and not just set it.
    client.IsKompisLogin = !c.kompis;

    ASSERT_TRUE(client.Connect());
    EXPECT_EQ(client.IsKompisLogin, c.kompis);
}

// The code counts as word one: in "230 User ALICEKompis logged in" the third word is ALICEKompis,
// which matches the user alice plus "kompis" when letter case is ignored.
INSTANTIATE_TEST_SUITE_P(LxFtpClient, KompisLogin,
    ::testing::Values(KompisCase { "secondary_password", QStringLiteral("second"), {}, true },
        KompisCase { "own_password", QStringLiteral("secret"), {}, false },
        KompisCase { "any_letter_case", QStringLiteral("x"), QStringLiteral("230 User ALICEKompis logged in"), true },
        KompisCase { "other_third_word", QStringLiteral("x"), QStringLiteral("230 User alice logged in"), false },
        // Two words: the last word stands in for the third.
        KompisCase { "two_words", QStringLiteral("x"), QStringLiteral("230 alicekompis"), true },
        KompisCase { "two_words_other", QStringLiteral("x"), QStringLiteral("230 Welcome"), false }),
    [](const auto& instance) { return std::string(instance.param.name); });

// --- the three SITE commands without lock

struct SiteNumberCase : NamedCase
{
    QString command; // "getsp" or "getdirsize"
    QString reply;
    bool succeeded;
    qint64 value;
};

class SiteNumber : public LxFtpClientTest, public ::testing::WithParamInterface<SiteNumberCase>
{
};

TEST_P(SiteNumber, ReadsWordTwo)
{
    const SiteNumberCase& c = GetParam();
    start(replyRules({ replyRule(QStringLiteral("SITE ") + c.command, c.reply) }));
    ASSERT_TRUE(client.Connect());

    // No row expects 0, so a call that forgot to write its result would fail in every row.
    qint64 value = 0;
    const bool succeeded = c.command == QLatin1String("getsp")
        ? client.GetFreeSpace(value)
        : client.GetDirSize(QStringLiteral("/users/alice"), value);
    // Success and value are judged apart: "200 unlimited 0" is a success with the value -1000. A
    // caller has to look at both.
    EXPECT_EQ(succeeded, c.succeeded);
    EXPECT_EQ(value, c.value);
    const QString expectedLine = c.command == QLatin1String("getsp") ? QStringLiteral("SITE getsp")
                                                                     : QStringLiteral("SITE getdirsize /users/alice");
    EXPECT_EQ(lines().constLast(), expectedLine);
}

// Word two is the one after the code, so "200 1048576 2097152" gives 1048576. Without a number
// free space falls back to -1000 and folder size to -1, and the same fallbacks apply to a refusal.
// 12345678901 does not fit into 32 bits.
INSTANTIATE_TEST_SUITE_P(LxFtpClient, SiteNumber,
    ::testing::Values(
        SiteNumberCase { "free_space", QStringLiteral("getsp"), QStringLiteral("200 1048576 2097152"), true, 1048576 },
        // Unlimited accounts answer a word instead of a number.
        SiteNumberCase {
            "free_space_no_number", QStringLiteral("getsp"), QStringLiteral("200 unlimited 0"), true, -1000 },
        SiteNumberCase { "free_space_no_word", QStringLiteral("getsp"), QStringLiteral("200"), true, -1000 },
        SiteNumberCase {
            "free_space_unknown", QStringLiteral("getsp"), QStringLiteral("500 Free space unknown"), false, -1000 },
        SiteNumberCase {
            "dir_size_64_bit", QStringLiteral("getdirsize"), QStringLiteral("200 12345678901"), true, 12345678901LL },
        SiteNumberCase { "dir_size_no_number", QStringLiteral("getdirsize"), QStringLiteral("200 many"), true, -1 },
        SiteNumberCase {
            "dir_size_refused", QStringLiteral("getdirsize"), QStringLiteral("550 No such folder"), false, -1 }),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(LxFtpClientTest, SiteLinesAreExact)
{
    start();
    ASSERT_TRUE(client.Connect());
    qint64 free = 0;
    QString reply;

    EXPECT_TRUE(client.GetFreeSpace(free));
    // The size is beyond 32 bits. The name goes last and unquoted, so its blanks can only belong
    // to it.
    EXPECT_TRUE(client.AnnounceStoreSize(QStringLiteral("my summer file.txt"), 5000000000LL));
    client.KeepAlive();
    // An empty argument must leave no blank at the end of the line, as the last expected entry
    // shows.
    EXPECT_EQ(client.SiteCommand(QStringLiteral("getdirsize"), QString(), reply), 200);

    const QStringList sent = lines().mid(3);
    EXPECT_EQ(sent,
        (QStringList { QStringLiteral("SITE getsp"),
            QStringLiteral("SITE SETSTORESIZE size=5000000000 fname=my summer file.txt"), QStringLiteral("keepalive"),
            QStringLiteral("SITE getdirsize") }));
}

TEST_F(LxFtpClientTest, DropDuringSiteCommandIsReportedOnceToTheRestoredHandler)
{
    start(QJsonObject { { QStringLiteral("drop_on"),
        QJsonArray { QJsonObject { { QStringLiteral("command"), QStringLiteral("SITE getsp") } } } } });
    ASSERT_TRUE(client.Connect());
    int closed = 0;
    int requestsDone = 0;
    // Both handlers are set after Connect, so the login does not disturb the counts.
    client.OnSessionClosed = [&](platform::ftp::FtpClient&, int) { ++closed; };
    client.OnRequestDone = [&](platform::ftp::FtpClient&, bool) { ++requestsDone; };

    qint64 free = 0;
    EXPECT_FALSE(client.GetFreeSpace(free));
    // The command runs a request of its own, and the caller's OnRequestDone must not hear of it,
    // even when it fails.
    EXPECT_EQ(requestsDone, 0);
    // The closing is reported through the event loop, so it may come after GetFreeSpace has
    // returned. The flush afterwards gives a second, unwanted report the chance to show up in the
    // count.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return closed > 0; }));
    testsupport::flushPostedEvents();
    EXPECT_EQ(closed, 1);
    // An empty function would test false here: the handler has to be back in place after the
    // failed command too.
    EXPECT_TRUE(client.OnRequestDone);
    EXPECT_EQ(client.GetConnState(), 0);
}

TEST_F(LxFtpClientTest, RawCommandGivesTheClassifiedReplyAndLeavesTheFileSettingsAlone)
{
    start(replyRules({ replyRule(QStringLiteral("SITE chklock"), QStringLiteral("201 Opened by another user")) }));
    ASSERT_TRUE(client.Connect());
    QBuffer stream;
    client.SetLocalStream(&stream);

    // Only chklock is scripted, so this reply comes from the emulator itself.
    const session::CommandReply ok = client.RawCommand(QStringLiteral("SITE getsp"));
    const session::CommandReply own = client.RawCommand(QStringLiteral("SITE chklock /users/alice/a.txt"));

    EXPECT_TRUE(ok.IsOk());
    EXPECT_EQ(ok.Code, 200);
    // 201 lies in the positive range of FTP but is not plain Ok; the text is kept with its code so
    // that a caller can read the details.
    EXPECT_EQ(own.Outcome, session::ReplyOutcome::Taken);
    EXPECT_EQ(own.Code, 201);
    EXPECT_EQ(own.Text, QStringLiteral("201 Opened by another user"));
    // A stream set up for a transfer survives the commands sent in between.
    EXPECT_EQ(client.LocalStream(), &stream);
    EXPECT_EQ(lines().mid(3),
        (QStringList { QStringLiteral("SITE getsp"), QStringLiteral("SITE chklock /users/alice/a.txt") }));
}

TEST(ReplyCodes, EveryRangeAndTheCodesWithAMeaningOfTheirOwn)
{
    using session::ReplyOutcome;
    // Codes below 100 count as no reply. Within their ranges 200, 226 and 550 have outcomes of
    // their own, while neighbours such as 201, 299, 500 and 599 get the general one.
    const std::pair<int, ReplyOutcome> cases[] = { { 0, ReplyOutcome::NoReply }, { 99, ReplyOutcome::NoReply },
        { 150, ReplyOutcome::Preliminary }, { 200, ReplyOutcome::Ok }, { 201, ReplyOutcome::Taken },
        { 226, ReplyOutcome::TransferComplete }, { 299, ReplyOutcome::Taken }, { 300, ReplyOutcome::Intermediate },
        { 350, ReplyOutcome::Intermediate }, { 450, ReplyOutcome::Refused }, { 499, ReplyOutcome::Refused },
        { 500, ReplyOutcome::Failed }, { 550, ReplyOutcome::Missing }, { 599, ReplyOutcome::Failed } };
    for (const auto& [code, outcome] : cases)
        EXPECT_EQ(session::classifyReply(code), outcome) << code;
    // Coarser than the outcome: 150 is taken although it is only preliminary, and 200 and 226 are
    // taken along with the rest of the tested 2xx codes.
    for (const int code : { 150, 200, 226, 250, 299 })
        EXPECT_TRUE(session::replyTaken(code)) << code;
    for (const int code : { 0, 300, 350, 450, 550 })
        EXPECT_FALSE(session::replyTaken(code)) << code;
}

// --- remote existence, folders, reconnect

struct ExistsCase : NamedCase
{
    QString sizeReply;
    bool exists;
};

class RemoteExists : public LxFtpClientTest, public ::testing::WithParamInterface<ExistsCase>
{
};

TEST_P(RemoteExists, JudgesTheSizeReply)
{
    start(replyRules({ replyRule(QStringLiteral("SIZE"), GetParam().sizeReply) }));
    ASSERT_TRUE(client.Connect());

    EXPECT_EQ(client.RemoteExists(QStringLiteral("/users//alice//a.txt")), GetParam().exists);
    // The doubled slashes of the given path are reduced to single ones before the command is sent.
    EXPECT_EQ(lines().constLast(), QStringLiteral("SIZE /users/alice/a.txt"));
}

// The code alone does not decide: "213 -1" is a positive reply for a missing file. 550 counts as
// existing, so a name hidden from the account is not taken for a free one, while a temporary 450
// says no.
INSTANTIATE_TEST_SUITE_P(LxFtpClient, RemoteExists,
    ::testing::Values(ExistsCase { "size", QStringLiteral("213 5"), true },
        ExistsCase { "missing", QStringLiteral("213 -1"), false },
        // The service hides what the account may not see behind 550.
        ExistsCase { "not_visible", QStringLiteral("550 Not yours"), true },
        ExistsCase { "busy", QStringLiteral("450 Try later"), false }),
    [](const auto& instance) { return std::string(instance.param.name); });

// A check refused because another call runs on the client knows nothing and sends nothing: it says no, whatever
// the running call's results hold.
TEST_F(LxFtpClientTest, RemoteExistsRefusedDuringAnotherCallSaysNo)
{
    QJsonObject config = replyRules({ replyRule(QStringLiteral("SIZE"), QStringLiteral("550 Not yours")) });
    // The delay holds the reply to NOOP back for five seconds, which leaves Quote running long
    // enough for the timer to fire inside it.
    config.insert(QStringLiteral("delays"),
        QJsonArray {
            QJsonObject { { QStringLiteral("command"), QStringLiteral("NOOP") }, { QStringLiteral("ms"), 5000 } } });
    start(config);
    ASSERT_TRUE(client.Connect());
    // Leaves a 550 behind as the last result, which means yes. If the refused check below read
    // that old result, it would wrongly say yes too.
    ASSERT_TRUE(client.RemoteExists(QStringLiteral("/users/alice/a.txt")));
    const qsizetype before = lines().size();

    // Empty until the timer has run, so a check that never took place is not mistaken for the
    // answer no.
    std::optional<bool> existsDuringCall;
    QTimer timer;
    // Called from the event loop that Quote runs while it waits. The timer repeats, so the guard
    // keeps the check and the Abort to a single time.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (existsDuringCall)
            return;
        existsDuringCall = client.RemoteExists(QStringLiteral("/users/alice/b.txt"));
        client.Abort();
    });
    timer.start(10);
    // Returns false because the handler aborts it, well before the delayed reply is due.
    EXPECT_FALSE(client.Quote(QStringLiteral("NOOP")));
    timer.stop();

    ASSERT_TRUE(existsDuringCall.has_value());
    EXPECT_FALSE(*existsDuringCall);
    // The emulator logs what it has read, which on a busy machine may come after the aborted call returned.
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return lines().size() > before; }, std::chrono::seconds(30)));
    // NOOP alone: no SIZE for b.txt may have gone out.
    EXPECT_EQ(lines().mid(before), QStringList { QStringLiteral("NOOP") });
}

TEST_F(LxFtpClientTest, ChangeDirSendsCwdOnlyForAnotherFolder)
{
    start();
    ASSERT_TRUE(client.Connect());
    // Makes /users/alice the folder the client remembers, against which the next calls are
    // compared.
    ASSERT_TRUE(client.ChangeDir(QStringLiteral("/users/alice")));
    const qsizetype before = lines().size();

    // An empty folder means staying where one is, and counts as success.
    EXPECT_TRUE(client.ChangeDir(QString()));
    EXPECT_TRUE(client.ChangeDir(QStringLiteral("/users/alice")));
    EXPECT_EQ(lines().size(), before);

    // The comparison uses the text as given, so the doubled slash makes this another folder and
    // CWD is sent, though with the cleaned path. The remembered name is the cleaned one as well.
    EXPECT_TRUE(client.ChangeDir(QStringLiteral("/users//alice")));
    EXPECT_EQ(lines().mid(before), QStringList { QStringLiteral("CWD /users/alice") });
    EXPECT_EQ(client.HostDirName(), QStringLiteral("/users/alice"));
}

TEST_F(LxFtpClientTest, ReconnectChangesIntoTheFolderAsGiven)
{
    start();
    // homePath is the directory on disk behind /users/alice, so the folder must exist there before
    // CWD can succeed.
    QDir().mkpath(service->server().homePath() + QStringLiteral("/Music"));

    EXPECT_TRUE(client.Reconnect(QStringLiteral("/users/alice/Music")));
    EXPECT_EQ(lines().constLast(), QStringLiteral("CWD /users/alice/Music"));
    EXPECT_EQ(lines().count(QStringLiteral("TYPE I")), 2);

    // An empty folder: the login alone decides.
    const qsizetype before = lines().size();
    EXPECT_TRUE(client.Reconnect(QString()));
    // Looks only at lines sent since the first Reconnect, which did send a CWD.
    EXPECT_FALSE(lines().mid(before).join(QLatin1Char('|')).contains(QLatin1String("CWD")));
    EXPECT_TRUE(client.Connected());
}

TEST_F(LxFtpClientTest, ReconnectWithoutAWorkingConnectionSendsNoCwd)
{
    // The connection closes after the login's TYPE I: the proving TypeSet (or the login itself) fails.
    start(QJsonObject { { QStringLiteral("drop_after_commands"), 3 } });

    EXPECT_FALSE(client.Reconnect(QStringLiteral("/users/alice")));
    EXPECT_FALSE(lines().join(QLatin1Char('|')).contains(QLatin1String("CWD")));
}

// --- small files

TEST_F(LxFtpClientTest, PutStringAndGetCommaText)
{
    start();
    // Straight to the emulator: through the relay a small upload whose bytes and end overtake the STOR
    // command now and then stalls after "150" (a fault outside this layer, reported).
    client.SetPort(QString::number(service->server().port()));
    ASSERT_TRUE(client.Connect());
    const QString home = service->server().homePath();

    EXPECT_TRUE(client.PutString(QStringLiteral("/users/alice/empty.txt"), QString()));
    // An empty string gives a file of no bytes, without a line end.
    EXPECT_EQ(QFileInfo(home + QStringLiteral("/empty.txt")).size(), 0);
    EXPECT_TRUE(client.PutStrings(
        QStringLiteral("/users//alice/list.txt"), { QStringLiteral("first"), QStringLiteral("caf\u00e9 au lait") }));
    QFile stored(home + QStringLiteral("/list.txt"));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    // Each string ends with CR LF, the last one too, and é is stored as the single Windows-1252
    // byte E9. In UTF-8 it would take two bytes.
    EXPECT_EQ(stored.readAll(), QByteArray("first\r\ncaf\xe9 au lait\r\n"));

    QString text;
    EXPECT_TRUE(client.GetCommaText(QStringLiteral("/users/alice/list.txt"), text));
    // Comma text puts quotes around an item that contains a blank, so only the second line gets
    // them. The byte E9 has to come back as é.
    EXPECT_EQ(text, QStringLiteral("first,\"caf\u00e9 au lait\""));
    EXPECT_FALSE(client.GetCommaText(QStringLiteral("/users/alice/none.txt"), text));
    // A failed download clears the text, so the list read before cannot pass for the contents of
    // none.txt.
    EXPECT_EQ(text, QString());

    // Windows-1252 cannot hold it: nothing is stored rather than a mangled file.
    const qsizetype before = lines().size();
    EXPECT_FALSE(client.PutString(QStringLiteral("/users/alice/x.txt"), QStringLiteral("\u65e5\u672c")));
    // The refusal comes before any command is sent, so not even an empty file appears on the
    // server.
    EXPECT_EQ(lines().size(), before);
}

TEST_F(LxFtpClientTest, StateNames)
{
    // The starting text shows that StateName writes its argument even when there has been no
    // connection yet.
    QString name = QStringLiteral("unchanged");
    client.StateName(name);
    EXPECT_EQ(name, QStringLiteral("ftpNotConnected"));
    start();
    ASSERT_TRUE(client.Connect());
    client.StateName(name);
    EXPECT_EQ(name, QStringLiteral("ftpReady"));
}

} // namespace
