// Byte-exact conversations between FtpClient and a scripted server.

#include "platform/ftp/FtpClient.h"
#include "tests/support/EventWait.h"
#include "tests/support/ScriptedFtpServer.h"
#include "tests/support/TestPrinters.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>

using namespace platform::ftp;
using ftptest::ScriptedFtpServer;

namespace {

// Drives FtpClient against a scripted server on the local machine and checks the bytes exchanged,
// the results the client reports and whether the session survives. A test first queues the whole
// conversation on the server with play() and the server's own chained steps, then calls open(),
// which starts the script and connects, and after that makes the client calls under test. The
// fixture has already queued the accept and this banner, so a test's script begins after the
// greeting. Mismatches on the server's side surface in TearDown(), so a test can fail there
// although its client results were right. The parameterized suites run one test body over a table
// of cases.
const QByteArray kBanner = "220 scripted\r\n";

// One turn of a conversation: bytes the client must send, or bytes the server writes.
struct Turn
{
    // Decides in play() whether the bytes are queued as something to wait for (true) or something
    // to write (false).
    bool fromClient;
    QByteArray bytes;
};
// The bytes are compared as given, so a command has to include its CR LF.
Turn C(const QByteArray& bytes)
{
    return { true, bytes };
}
// The bytes go out as given, so a case can end a reply with LF alone or spread one reply over
// several turns.
Turn S(const QByteArray& bytes)
{
    return { false, bytes };
}

// Each test gets a fresh server and client, connected only when it calls open(). Handlers set here
// record what the client shows and how its session ends; a test may replace them with its own.
class ScriptedClientTest : public ::testing::Test
{
protected:
    // Only settings and the first script steps belong here. Nothing connects yet, so a test can
    // still add to the script.
    ScriptedClientTest()
    {
        client.SetHostName(QStringLiteral("127.0.0.1"));
        client.SetPort(QString::number(server.port()));
        // In seconds. It limits how long a client call waits when the script and the client
        // disagree; tests about time-outs lower it after open().
        client.SetTimeout(5);
        client.OnDisplay = [this](FtpClient&, QString& line) { display.append(line); };
        client.OnSessionClosed = [this](FtpClient&, int) {
            ++sessionsClosed;
            // Or-ed in, so that one event on a wrong thread stays recorded even if a later one
            // comes on the right thread.
            closedOffMainThread |= QThread::currentThread() != qApp->thread();
        };
        // Has to be queued before the test's own turns, because the client waits for the banner
        // before it sends a command.
        server.accept().send(kBanner);
    }

    // GoogleTest runs this also after a fatal assertion has ended the test body, so the server's
    // failures are reported together with the client's.
    void TearDown() override
    {
        const QStringList failures = server.finish();
        EXPECT_TRUE(failures.isEmpty()) << failures.join(QStringLiteral("; ")).toStdString();
    }

    // Only queues the turns; nothing is sent here. It can be called repeatedly and mixed with
    // direct server steps such as acceptData(), and the order of the calls is the order of the
    // conversation.
    void play(const std::vector<Turn>& turns)
    {
        for (const Turn& turn : turns) {
            if (turn.fromClient)
                server.expect(turn.bytes);
            else
                server.send(turn.bytes);
        }
    }

    // Runs the script written so far; the client connects and reads the banner.
    void open()
    {
        // The server has to run before Open(), which blocks until the banner has come.
        server.start();
        // ASSERT_TRUE returns from the function it stands in, which must therefore return void. It
        // ends open() and not the test that called it.
        ASSERT_TRUE(client.Open()) << client.ErrorMessage().toStdString();
        // Drops what connecting displayed, so a test can compare the whole list with the lines of
        // its own commands.
        display.clear();
    }

    // The session-closed event arrives on the main thread, exactly once.
    void expectSessionClosedOnce()
    {
        // Waits for the first event while running the main thread's event loop, through which the
        // event is delivered.
        EXPECT_TRUE(testsupport::processEventsUntil([this] { return sessionsClosed > 0; }));
        // A second event might already be queued behind the first. Without this flush it would
        // arrive after the count was checked.
        testsupport::flushPostedEvents();
        EXPECT_EQ(sessionsClosed, 1);
        EXPECT_FALSE(closedOffMainThread);
    }

    // Covers a download up to its preliminary reply. The caller adds what differs between tests:
    // accepting the data connection, the data, how it ends, and the final reply.
    std::vector<Turn> passiveRetrieve(const QByteArray& name)
    {
        return { C("PASV\r\n"), S(server.pasvReply()), C("RETR " + name + "\r\n"),
            S("150 Opening data connection.\r\n") };
    }

    // Declared before the client and so destroyed after it: the client never outlives its peer.
    ScriptedFtpServer server;
    FtpClient client;
    // Commands start with "> ", reply lines with "< ", and an aborted transfer's command with "!
    // ".
    QStringList display;
    // A count instead of a flag, so that a repeated event is noticed.
    int sessionsClosed = 0;
    bool closedOffMainThread = false;
};

// One client operation with the conversation it must cause and the state it must leave behind.
struct OperationCase : NamedCase
{
    // Sets the client's properties and makes the call. Its result can include further checks:
    // "pwd" also compares DirResult, and "quit" also requires that the client is no longer
    // connected.
    std::function<bool(FtpClient&)> call;
    // Starts after the banner, which the fixture has queued.
    std::vector<Turn> conversation;
    bool succeeds;
    int statusCode;
    // The last line of the final reply, without its line end.
    QString lastResponse;
    // The whole final reply with each line ended by CR LF, even where the server sent LF alone, as
    // in "mkd_lf_only".
    QString lastMultiResponse;
};

// Uses WithParamInterface because ScriptedClientTest is already a ::testing::Test; TestWithParam
// would bring in that base a second time.
class OperationTest : public ScriptedClientTest, public ::testing::WithParamInterface<OperationCase>
{
};

TEST_P(OperationTest, SendsItsCommandAndReportsTheReply)
{
    const OperationCase& c = GetParam();
    // Must come before open(), which starts the script.
    play(c.conversation);
    open();
    EXPECT_EQ(c.call(client), c.succeeds);
    EXPECT_EQ(client.StatusCode(), c.statusCode);
    EXPECT_EQ(client.LastResponse(), c.lastResponse);
    EXPECT_EQ(client.LastMultiResponse(), c.lastMultiResponse);
}

// The function at the end makes each case's name part of the test name, so names must be unique
// within the suite and consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Operations, OperationTest,
    ::testing::Values(
        OperationCase { "user",
            [](FtpClient& c) {
                // A 331 counts as success for User(): the server has accepted the name and asks
                // for the password.
                c.SetUserName(QStringLiteral("alice"));
                return c.User();
            },
            { C("USER alice\r\n"), S("331 Username ok, send password.\r\n") }, true, 331,
            QStringLiteral("331 Username ok, send password."), QStringLiteral("331 Username ok, send password.\r\n") },
        // Through an FTP proxy the user name carries the host to go to.
        OperationCase { "user_via_proxy",
            [](FtpClient& c) {
                c.SetUserName(QStringLiteral("alice"));
                c.SetHostName(QStringLiteral("files.example"));
                c.SetConnectionType(ftpProxy);
                return c.User();
            },
            { C("USER alice@files.example\r\n"), S("230 Welcome\r\n") }, true, 230, QStringLiteral("230 Welcome"),
            QStringLiteral("230 Welcome\r\n") },
        OperationCase { "pass",
            [](FtpClient& c) {
                c.SetPassWord(QStringLiteral("secret"));
                return c.Pass();
            },
            { C("PASS secret\r\n"), S("230 User alice logged in\r\n") }, true, 230,
            QStringLiteral("230 User alice logged in"), QStringLiteral("230 User alice logged in\r\n") },
        // A refused step is a failure that keeps the server's code and text.
        OperationCase { "pass_refused",
            [](FtpClient& c) {
                c.SetPassWord(QStringLiteral("wrong"));
                return c.Pass();
            },
            { C("PASS wrong\r\n"), S("530 Authentication failed.\r\n") }, false, 530,
            QStringLiteral("530 Authentication failed."), QStringLiteral("530 Authentication failed.\r\n") },
        OperationCase { "type_binary", [](FtpClient& c) { return c.TypeSet(); },
            { C("TYPE I\r\n"), S("200 Type set to: Binary.\r\n") }, true, 200,
            QStringLiteral("200 Type set to: Binary."), QStringLiteral("200 Type set to: Binary.\r\n") },
        OperationCase { "type_ascii",
            [](FtpClient& c) {
                // Binary is the default, as the case before shows by setting nothing and still
                // sending TYPE I.
                c.SetBinary(false);
                return c.TypeSet();
            },
            { C("TYPE A\r\n"), S("200 Type set to: ASCII.\r\n") }, true, 200, QStringLiteral("200 Type set to: ASCII."),
            QStringLiteral("200 Type set to: ASCII.\r\n") },
        // A three-line reply: LastResponse is its last line, LastMultiResponse every line.
        OperationCase { "cwd_three_lines",
            [](FtpClient& c) {
                // Cwd() takes its argument from HostDirName, while Mkd(), Rmd() and Dele() take
                // theirs from HostFileName.
                c.SetHostDirName(QStringLiteral("/users/alice/docs"));
                return c.Cwd();
            },
            { C("CWD /users/alice/docs\r\n"), S("250-Folder changed.\r\n 2 files\r\n250 OK\r\n") }, true, 250,
            QStringLiteral("250 OK"), QStringLiteral("250-Folder changed.\r\n 2 files\r\n250 OK\r\n") },
        OperationCase { "pwd", [](FtpClient& c) { return c.Pwd() && c.DirResult() == QStringLiteral("/users/alice"); },
            { C("PWD\r\n"), S("257 \"/users/alice\" is the current directory.\r\n") }, true, 257,
            QStringLiteral("257 \"/users/alice\" is the current directory."),
            QStringLiteral("257 \"/users/alice\" is the current directory.\r\n") },
        // Replies ended by LF alone.
        OperationCase { "mkd_lf_only",
            [](FtpClient& c) {
                c.SetHostFileName(QStringLiteral("new"));
                return c.Mkd();
            },
            { C("MKD new\r\n"), S("257 \"/users/alice/new\" directory created.\n") }, true, 257,
            QStringLiteral("257 \"/users/alice/new\" directory created."),
            QStringLiteral("257 \"/users/alice/new\" directory created.\r\n") },
        // A reply that arrives in pieces, cut inside its code.
        OperationCase { "rmd_split",
            [](FtpClient& c) {
                // The pieces are "2", "50 Directory removed." with the CR, and the LF. The client
                // may not read a code from the first piece, nor lose the line end that is split
                // over the last two.
                c.SetHostFileName(QStringLiteral("old"));
                return c.Rmd();
            },
            { C("RMD old\r\n"), S("2"), S("50 Directory removed.\r"), S("\n") }, true, 250,
            QStringLiteral("250 Directory removed."), QStringLiteral("250 Directory removed.\r\n") },
        OperationCase { "dele_refused",
            [](FtpClient& c) {
                c.SetHostFileName(QStringLiteral("f.txt"));
                return c.Dele();
            },
            { C("DELE f.txt\r\n"), S("550 No such file or directory.\r\n") }, false, 550,
            QStringLiteral("550 No such file or directory."), QStringLiteral("550 No such file or directory.\r\n") },
        // RNTO takes LocalFileName.
        OperationCase { "ren",
            [](FtpClient& c) {
                // Two commands make one operation. What the client reports afterwards belongs to
                // RNTO, so the 350 that answered RNFR must be gone.
                c.SetHostFileName(QStringLiteral("a.txt"));
                c.SetLocalFileName(QStringLiteral("b.txt"));
                return c.Ren();
            },
            { C("RNFR a.txt\r\n"), S("350 Ready for destination name.\r\n"), C("RNTO b.txt\r\n"),
                S("250 Renaming ok.\r\n") },
            true, 250, QStringLiteral("250 Renaming ok."), QStringLiteral("250 Renaming ok.\r\n") },
        // A refused RNFR sends no RNTO.
        OperationCase { "ren_refused",
            [](FtpClient& c) {
                c.SetHostFileName(QStringLiteral("a.txt"));
                // Set although it is never sent, so that the missing RNTO is due to the refusal
                // and not to a missing name.
                c.SetLocalFileName(QStringLiteral("b.txt"));
                return c.Ren();
            },
            { C("RNFR a.txt\r\n"), S("550 No such file.\r\n") }, false, 550, QStringLiteral("550 No such file."),
            QStringLiteral("550 No such file.\r\n") },
        // Quote sends LocalFileName's text as it stands; any reply counts.
        OperationCase { "quote",
            [](FtpClient& c) {
                c.SetLocalFileName(QStringLiteral("SITE getsp"));
                return c.Quote();
            },
            { C("SITE getsp\r\n"), S("500 Unknown command.\r\n") }, true, 500, QStringLiteral("500 Unknown command."),
            QStringLiteral("500 Unknown command.\r\n") },
        // A preliminary reply is not the command's answer.
        OperationCase { "quote_preliminary", [](FtpClient& c) { return c.Quote(QStringLiteral("keepalive")); },
            { C("keepalive\r\n"), S("150 Working.\r\n200 OK\r\n") }, true, 200, QStringLiteral("200 OK"),
            QStringLiteral("200 OK\r\n") },
        OperationCase { "quit", [](FtpClient& c) { return c.Quit() && !c.Connected(); },
            { C("QUIT\r\n"), S("221 Goodbye.\r\n") }, true, 221, QStringLiteral("221 Goodbye."),
            QStringLiteral("221 Goodbye.\r\n") }),
    [](const ::testing::TestParamInfo<OperationCase>& instance) { return std::string(instance.param.name); });

// One reply to SIZE and what the client must make of it.
struct SizeCase : NamedCase
{
    // The answer to the second SIZE of the test; the first is always answered with 77.
    QByteArray reply;
    bool succeeds;
    // -1 means that no size is known, be it sent by the server, caused by text without a number,
    // or left by a refusal. The call's result tells the refusal apart from the others.
    qint64 size;
};

class SizeTest : public ScriptedClientTest, public ::testing::WithParamInterface<SizeCase>
{
};

TEST_P(SizeTest, TakesTheSignedNumberAfterTheCode)
{
    // A previous size must not survive a reply that carries none.
    play({ C("SIZE first\r\n"), S("213 77\r\n"), C("SIZE f\r\n"), S(GetParam().reply) });
    open();
    client.SetHostFileName(QStringLiteral("first"));
    // Fatal on failure: without a first size that was really taken, a later -1 would not show that
    // an old value had been cleared.
    ASSERT_TRUE(client.Size());
    client.SetHostFileName(QStringLiteral("f"));
    EXPECT_EQ(client.Size(), GetParam().succeeds);
    // In the "refused" and "no_number" cases a client that kept its old result would still say 77
    // here.
    EXPECT_EQ(client.SizeResult(), GetParam().size);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SizeTest,
    ::testing::Values(SizeCase { "file", "213 1234\r\n", true, 1234 },
        // Beyond 32 bits.
        SizeCase { "large_file", "213 5000000000\r\n", true, 5000000000LL },
        // The service's answer for a folder.
        SizeCase { "folder", "213 4096\r\n", true, 4096 },
        // The service's answer for a missing path: the command succeeds, the size says "no such file".
        SizeCase { "missing", "213 -1\r\n", true, -1 },
        // A path the account may not see.
        SizeCase { "refused", "550 Not enough privileges.\r\n", false, -1 },
        // No number: unknown, never an existing empty file.
        SizeCase { "no_number", "213 unknown\r\n", true, -1 }),
    [](const ::testing::TestParamInfo<SizeCase>& instance) { return std::string(instance.param.name); });

// A line without a reply code cannot be matched to the command, so the client gives up the session
// instead of reading on.
TEST_F(ScriptedClientTest, GarbageReplyFailsAndClosesTheSession)
{
    play({ C("NOOP\r\n"), S("hello there\r\n") });
    // The script has no step in which the server closes, so the close has to come from the client.
    server.expectClose();
    open();
    EXPECT_FALSE(client.Quote(QStringLiteral("NOOP")));
    // 0 and not the banner's 220: the last code must not pass for an answer to this command.
    EXPECT_EQ(client.StatusCode(), 0);
    EXPECT_FALSE(client.ErrorMessage().isEmpty());
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(client.State(), ftpNotConnected);
    expectSessionClosedOnce();
}

// Each refused call is followed by another on the same connection, and the script waits for a
// single NOOP. Any byte that slipped out before it would break the comparison.
TEST_F(ScriptedClientTest, RefusedCommandLinesSendNothing)
{
    // The only bytes that may reach the server: the command after the refused ones.
    play({ C("NOOP\r\n"), S("200 OK\r\n") });
    open();
    // Sent as it stands, this name would end the DELE line early and make "DELE x" a command of
    // its own.
    client.SetHostFileName(QStringLiteral("a\r\nDELE x"));
    EXPECT_FALSE(client.Dele());
    // No reply was read for this call, and the code must say so instead of keeping the banner's
    // 220.
    EXPECT_EQ(client.StatusCode(), 0);
    // The Greek capital omega does not exist in Windows-1252, and the error has to name the
    // character by its code point.
    client.SetHostFileName(QStringLiteral("\u03a9.txt"));
    EXPECT_FALSE(client.Mkd());
    EXPECT_TRUE(client.ErrorMessage().contains(QStringLiteral("U+03A9"))) << client.ErrorMessage().toStdString();
    // RNFR is not sent when RNTO could not be.
    client.SetHostFileName(QStringLiteral("a.txt"));
    // The first name is fine and the second is not. Both must be checked before RNFR goes out, or
    // the server would be left waiting for a destination.
    client.SetLocalFileName(QStringLiteral("b\nQUIT"));
    EXPECT_FALSE(client.Ren());
    // The check has to come before PASV too: a download that began with PASV and then refused the
    // name would already have sent bytes.
    client.SetHostFileName(QStringLiteral("big\r\nDELE y"));
    // Gives Get() a usable target, so that the file name is what makes it fail.
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    client.SetLocalStream(&sink);
    EXPECT_FALSE(client.Get());
    // Shows that the refusals left the session usable and in step with the server.
    EXPECT_TRUE(client.Quote(QStringLiteral("NOOP")));
    EXPECT_TRUE(client.Connected());
}

TEST_F(ScriptedClientTest, DisplayShowsCommandsAsRewrittenAndReplyLines)
{
    // The server expects the text as the handler leaves it, not as Quote() was given it.
    play({ C("NOOP extra\r\n"), S("200-first\r\n200 OK\r\n") });
    open();
    // The handler changes the line in place, before it is both sent and displayed.
    client.OnCommand = [](FtpClient&, QString& line) { line += QStringLiteral(" extra"); };
    EXPECT_TRUE(client.Quote(QStringLiteral("NOOP")));
    // The reply's two lines are shown one by one, although LastResponse would hold just the
    // second.
    EXPECT_EQ(display,
        QStringList({ QStringLiteral("> NOOP extra"), QStringLiteral("< 200-first"), QStringLiteral("< 200 OK") }));
}

TEST_F(ScriptedClientTest, PassiveDataGoesToTheControlPeerWhateverPasvNames)
{
    // The reply names an address other than the scripted server's. A client that followed it would
    // never reach the acceptData() step below; it may take only the port from the reply.
    play(
        { C("PASV\r\n"), S(server.pasvReply("10,255,255,1")), C("RETR f\r\n"), S("150 Opening data connection.\r\n") });
    server.acceptData().sendData("hello\r\n").closeData().send("226 Transfer complete.\r\n");
    open();
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    client.SetHostFileName(QStringLiteral("f"));
    client.SetLocalStream(&sink);
    EXPECT_TRUE(client.Get()) << client.ErrorMessage().toStdString();
    EXPECT_EQ(sink.data(), QByteArray("hello\r\n"));
    EXPECT_EQ(client.StatusCode(), 226);
    // Five letters plus CR and LF make 7: the line end is counted and stored unchanged.
    EXPECT_EQ(client.ByteCount(), 7);
}

TEST_F(ScriptedClientTest, UploadEndsItsDataConnectionNormally)
{
    play({ C("PASV\r\n"), S(server.pasvReply()), C("STOR up.txt\r\n"), S("150 Ok to send data.\r\n") });
    // The 226 is sent only once the end of the data has been seen. The client therefore has to end
    // its side before it waits for the reply, or each would wait for the other.
    server.acceptData().expectDataEnd("payload").send("226 Transfer complete.\r\n");
    open();
    QBuffer source;
    // Has to come before open(), because QBuffer ignores setData() while it is open.
    source.setData("payload");
    source.open(QIODevice::ReadOnly);
    client.SetHostFileName(QStringLiteral("up.txt"));
    client.SetLocalStream(&source);
    EXPECT_TRUE(client.Put()) << client.ErrorMessage().toStdString();
    EXPECT_EQ(client.StatusCode(), 226);
}

// A final reply to STOR that comes where the preliminary one was due.
struct UploadRefusalCase : NamedCase
{
    QByteArray reply;
    // The server's code is kept even when it is 226 and Put() nevertheless fails.
    int statusCode;
};

class UploadRefusalTest : public ScriptedClientTest, public ::testing::WithParamInterface<UploadRefusalCase>
{
};

// The data connection can reach the server before the command does (behind the relay): an upload
// waits for the command's preliminary reply, so a reply in its place finds the data unsent.
TEST_P(UploadRefusalTest, SendsNoDataWithoutThePreliminaryReply)
{
    play({ C("PASV\r\n"), S(server.pasvReply()), C("STOR up.txt\r\n"), S(GetParam().reply) });
    // The data connection is made and ended in order, but must not carry a single byte.
    server.acceptData().expectDataEnd("");
    open();
    QBuffer source;
    source.setData("payload");
    source.open(QIODevice::ReadOnly);
    client.SetHostFileName(QStringLiteral("up.txt"));
    client.SetLocalStream(&source);
    EXPECT_FALSE(client.Put());
    EXPECT_EQ(client.StatusCode(), GetParam().statusCode);
    EXPECT_FALSE(client.ErrorMessage().isEmpty());
    // Each command has had its final reply, so nothing is outstanding and the session can stay.
    EXPECT_TRUE(client.Connected());
}

INSTANTIATE_TEST_SUITE_P(Uploads, UploadRefusalTest,
    ::testing::Values(UploadRefusalCase { "refused", "550 Permission denied.\r\n", 550 },
        // Done before a byte was taken: no upload can have succeeded.
        UploadRefusalCase { "finished_at_once", "226 Transfer complete.\r\n", 226 }),
    [](const ::testing::TestParamInfo<UploadRefusalCase>& instance) { return std::string(instance.param.name); });

// At the slow reader's pace (400 kB/s at most), longer than a time-out of 1 s.
QByteArray slowUploadBytes()
{
    // 640 * 1024 is 655360 bytes, about 1.6 s at 400 kB/s and so beyond a time-out of 1 s. The
    // loop below writes each byte, so the buffer needs no initial value.
    QByteArray bytes(640 * 1024, Qt::Uninitialized);
    // i * 7 alone would repeat every 256 bytes. The added i / 251 shifts the pattern, so that lost
    // or swapped blocks show: byte 0 is 0, while byte 256 is 1792 + 1, whose low eight bits are 1.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + i / 251);
    return bytes;
}

// The time-out counts inactivity: after the last write, each byte the server takes from the
// client's send queue is activity, and progress goes on while it does.
TEST_F(ScriptedClientTest, UploadToASlowServerOutlastsTheTimeout)
{
    const QByteArray data = slowUploadBytes();
    play({ C("PASV\r\n"), S(server.pasvReply()), C("STOR slow.bin\r\n"), S("150 Ok to send data.\r\n") });
    server.acceptData().expectDataEndSlowly(data).send("226 Transfer complete.\r\n");
    open();
    // Lowered after open(), so that connecting still has the fixture's five seconds.
    client.SetTimeout(1);
    std::vector<qint64> progress;
    client.OnProgress64 = [&](FtpClient&, qint64 count, bool&) { progress.push_back(count); };
    QBuffer source;
    source.setData(data);
    source.open(QIODevice::ReadOnly);
    client.SetHostFileName(QStringLiteral("slow.bin"));
    client.SetLocalStream(&source);
    // Starts right before the transfer, so that its expiry proves that Put() itself took longer
    // than the time-out.
    const QDeadlineTimer longerThanTheTimeout { std::chrono::seconds(1) };
    EXPECT_TRUE(client.Put()) << client.ErrorMessage().toStdString();
    EXPECT_EQ(client.StatusCode(), 226);
    // Otherwise the test proves nothing.
    EXPECT_TRUE(longerThanTheTimeout.hasExpired());
    // Equal neighbours are allowed, since the count stays the same while the server drains the
    // queue; it may not go down.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), data.size());
    // The last write gives one report of the full size. Any further one can only come from the
    // time in which the server was still taking bytes.
    EXPECT_GT(std::count(progress.begin(), progress.end(), data.size()), 1);
}

// The two ways to abort an upload that has nothing left to write.
struct LateAbortCase : NamedCase
{
    bool fromProgressHandler; // else by AbortXfer from another thread
};

class LateAbortTest : public ScriptedClientTest, public ::testing::WithParamInterface<LateAbortCase>
{
};

// Every byte is written, but the server still takes them: the upload can still be aborted, and the
// server sees a reset, never a complete file.
TEST_P(LateAbortTest, AbortsAnUploadWhoseBytesTheServerStillTakes)
{
    const QByteArray data = slowUploadBytes();
    play({ C("PASV\r\n"), S(server.pasvReply()), C("STOR slow.bin\r\n"), S("150 Ok to send data.\r\n") });
    // Reads at the slow pace and requires a reset at the end. An orderly end would tell the server
    // that the file is complete.
    server.acceptData().expectDataResetSlowly();
    // Both replies have to be read: 426 for STOR and 226 for ABOR. The SIZE that follows would
    // otherwise get the leftover 226 as its answer.
    play({ C("ABOR\r\n"), S("426 Transfer aborted.\r\n226 ABOR command successful.\r\n"), C("SIZE slow.bin\r\n"),
        S("213 0\r\n") });
    open();
    // The second report of the whole size comes after the last write.
    std::atomic<int> reportsOfAll = 0;
    client.OnProgress64 = [&](FtpClient&, qint64 count, bool& abort) {
        // The count is raised before the case is looked at, because the AbortXfer case waits for
        // the same second report. Comparing with exactly 2 sets the flag once.
        if (count == data.size() && ++reportsOfAll == 2 && GetParam().fromProgressHandler)
            abort = true;
    };
    QBuffer source;
    source.setData(data);
    source.open(QIODevice::ReadOnly);
    client.SetHostFileName(QStringLiteral("slow.bin"));
    client.SetLocalStream(&source);
    // Starts as true, so that a Put() that never stored its result cannot pass as the expected
    // failure.
    bool result = true;
    if (GetParam().fromProgressHandler) {
        result = client.Put();
    } else {
        std::atomic<bool> done = false;
        std::thread worker([&] {
            result = client.Put();
            // Set after the result is stored, so whoever sees it can rely on Put() having
            // returned.
            done = true;
        });
        // Keeps the main thread's events running while the worker is busy. The check of done ends
        // the wait early if Put() returns without a second report.
        EXPECT_TRUE(testsupport::processEventsUntil([&] { return reportsOfAll >= 2 || done; }));
        client.AbortXfer();
        EXPECT_TRUE(testsupport::processEventsUntil([&] { return done.load(); }));
        // The result is a plain bool; joining the worker before reading it makes that read well
        // defined.
        worker.join();
    }
    EXPECT_FALSE(result);
    // The transfer's own reply is reported, not the 226 that answered ABOR.
    EXPECT_EQ(client.StatusCode(), 426);
    EXPECT_TRUE(display.contains(QStringLiteral("! STOR")));
    EXPECT_EQ(client.State(), ftpReady);
    // HostFileName is still slow.bin, so this sends the SIZE that the script expects.
    EXPECT_TRUE(client.Size());
    EXPECT_EQ(client.SizeResult(), 0);
}

INSTANTIATE_TEST_SUITE_P(Uploads, LateAbortTest,
    ::testing::Values(LateAbortCase { "progress_handler", true }, LateAbortCase { "abort_xfer", false }),
    [](const ::testing::TestParamInfo<LateAbortCase>& instance) { return std::string(instance.param.name); });

TEST_F(ScriptedClientTest, AbortSendsAborAndReadsEveryReplyDue)
{
    play(passiveRetrieve("big"));
    // The data connection stays open on the server's side, so the client cannot take its end for
    // the end of the download.
    server.acceptData().sendData("partial");
    play({ C("ABOR\r\n"), S("426 Transfer aborted.\r\n226 ABOR command successful.\r\n"), C("SIZE big\r\n"),
        S("213 100\r\n") });
    open();
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    client.SetHostFileName(QStringLiteral("big"));
    client.SetLocalStream(&sink);
    // Asks for the abort at the first report, when "partial" has begun to arrive and no final
    // reply is due yet.
    client.OnProgress64 = [](FtpClient&, qint64, bool& abort) { abort = true; };
    EXPECT_FALSE(client.Get());
    EXPECT_EQ(client.StatusCode(), 426);
    EXPECT_EQ(client.LastResponse(), QStringLiteral("426 Transfer aborted."));
    EXPECT_TRUE(display.contains(QStringLiteral("! RETR")));
    // What came before the abort stays in the caller's stream.
    EXPECT_EQ(sink.data(), QByteArray("partial"));
    // Gets its 213 only if the 426 and the 226 have both been read before.
    EXPECT_TRUE(client.Size());
    EXPECT_EQ(client.SizeResult(), 100);
}

struct AbortReplyCase : NamedCase
{
    // The server ends the data connection, and answers the transfer, before the ABOR reaches it.
    bool dataEndsFirst;
    // What the server answers after the ABOR.
    QByteArray replies;
    // Sent after the next command has gone out: a reply to the ABOR that comes too late for the abort to wait.
    QByteArray lateReply;
    // The first final reply after the 150 decides, whichever command it answers. A lone 225 to the
    // ABOR gives 225, but in "data_ended_before_abor" the transfer's 226 came first and stands
    // although the ABOR got a 225.
    int statusCode;
};

class AbortReplyTest : public ScriptedClientTest, public ::testing::WithParamInterface<AbortReplyCase>
{
};

// However the server answers the ABOR, the session stays, and the next commands read their own replies.
TEST_P(AbortReplyTest, TheNextCommandsReadTheirOwnReplies)
{
    const AbortReplyCase& c = GetParam();
    play(passiveRetrieve("big"));
    server.acceptData().sendData("partial");
    // Queued ahead of the ABOR turn, so the transfer is already answered when the server reads
    // that command.
    if (c.dataEndsFirst)
        server.closeData().send("226 Transfer complete.\r\n");
    // PWD is queued without its answer, so that a late reply can be put between the two.
    play({ C("ABOR\r\n"), S(c.replies), C("PWD\r\n") });
    if (!c.lateReply.isEmpty())
        server.send(c.lateReply);
    // With a late reply the client sees 226 and then 257 after its PWD, and has to pass over the
    // first.
    play({ S("257 \"/users/alice\" is the current directory.\r\n"), C("SIZE big\r\n"), S("213 100\r\n") });
    open();
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    client.SetHostFileName(QStringLiteral("big"));
    client.SetLocalStream(&sink);
    client.OnProgress64 = [](FtpClient&, qint64, bool& abort) { abort = true; };

    EXPECT_FALSE(client.Get());
    EXPECT_EQ(client.StatusCode(), c.statusCode);
    EXPECT_EQ(client.State(), ftpReady);
    EXPECT_TRUE(client.Pwd()) << client.ErrorMessage().toStdString();
    // A leftover 226 taken as the answer to PWD would carry no path.
    EXPECT_EQ(client.DirResult(), QStringLiteral("/users/alice"));
    // A second command shows that the replies have not slipped by one after the first.
    EXPECT_TRUE(client.Size()) << client.ErrorMessage().toStdString();
    EXPECT_EQ(client.SizeResult(), 100);
    EXPECT_TRUE(client.Connected());
    // Delivers anything still queued, so that the zero below means that no close was reported and
    // not that it was yet to come.
    testsupport::flushPostedEvents();
    EXPECT_EQ(sessionsClosed, 0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, AbortReplyTest,
    ::testing::Values(
        // The transfer's reply and the ABOR's come at once (the case of the test above, which also checks the rest).
        AbortReplyCase {
            "transfer_426_then_abor_226", false, "426 Transfer aborted.\r\n226 ABOR command successful.\r\n", {}, 426 },
        // A preliminary reply, then a single reply that answers the ABOR.
        AbortReplyCase { "abor_226_alone", false,
            "150 Accepted data connection\r\n226 Since you see this ABOR must've succeeded\r\n", {}, 226 },
        AbortReplyCase { "abor_225_alone", false, "225 ABOR command successful; data channel closed.\r\n", {}, 225 },
        AbortReplyCase { "transfer_226_then_abor_226", false,
            "226 Transfer complete.\r\n226 ABOR command successful.\r\n", {}, 226 },
        AbortReplyCase { "data_ended_before_abor", true, "225 No transfer to abort.\r\n", {}, 226 },
        // Later than the abort waits: the next command must not take it for its own.
        AbortReplyCase { "abor_reply_after_the_next_command", false, "426 Transfer aborted.\r\n",
            "226 ABOR command successful.\r\n", 426 }),
    [](const ::testing::TestParamInfo<AbortReplyCase>& instance) { return std::string(instance.param.name); });

// The server's last word after the data connection has broken, and how the client must present it.
struct DataFailureCase : NamedCase
{
    QByteArray reply;
    int statusCode;
    QString errorMessage;
};

class DataFailureTest : public ScriptedClientTest, public ::testing::WithParamInterface<DataFailureCase>
{
};

// The data connection breaks, and then the server gives its reply: a refusal says what went wrong; the broken
// connection is the message only when the reply claims success.
TEST_P(DataFailureTest, TheReplyDecidesTheErrorText)
{
    play(passiveRetrieve("doc.txt"));
    // A reset, unlike an orderly close, is an error on the client's side, so the download cannot
    // count as complete even when a 226 follows.
    server.acceptData().resetData().send(GetParam().reply);
    open();
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    client.SetHostFileName(QStringLiteral("doc.txt"));
    client.SetLocalStream(&sink);

    EXPECT_FALSE(client.Get());
    EXPECT_EQ(client.StatusCode(), GetParam().statusCode);
    EXPECT_EQ(client.ErrorMessage(), GetParam().errorMessage);
    // Just the data connection broke; the control connection has had its final reply and goes on.
    EXPECT_TRUE(client.Connected());
}

INSTANTIATE_TEST_SUITE_P(Downloads, DataFailureTest,
    ::testing::Values(
        DataFailureCase { "refused", "550 Failed to open file.\r\n", 550, QStringLiteral("550 Failed to open file.") },
        DataFailureCase { "claimed_success", "226 Transfer complete.\r\n", 226,
            QStringLiteral("The data connection failed: Connection reset by peer") }),
    [](const ::testing::TestParamInfo<DataFailureCase>& instance) { return std::string(instance.param.name); });

TEST_F(ScriptedClientTest, FailedDownloadKeepsTheOldFileAndLeavesNoPart)
{
    play(passiveRetrieve("doc.txt"));
    // The data ends in an orderly way here, so the 426 alone tells the client that the file was
    // cut.
    server.acceptData().sendData("new but cut").closeData().send("426 Connection closed; transfer aborted.\r\n");
    play(passiveRetrieve("doc.txt"));
    server.acceptData().sendData("new").closeData().send("226 Transfer complete.\r\n");
    open();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("doc.txt"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    // Closed before the download, so that the old content is on disk and the test holds no handle
    // to the file.
    old.close();
    client.SetHostFileName(QStringLiteral("doc.txt"));
    client.SetLocalFileName(path);

    EXPECT_FALSE(client.Get());
    EXPECT_EQ(client.StatusCode(), 426);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
    // Closed and opened again around the second download, so that the later read gets the file
    // which then has this name.
    old.close();
    // Comparing the whole folder listing finds a leftover part file without knowing how it would
    // be named.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList { QStringLiteral("doc.txt") });

    EXPECT_TRUE(client.Get()) << client.ErrorMessage().toStdString();
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("new"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList { QStringLiteral("doc.txt") });
}

TEST_F(ScriptedClientTest, SilentServerTimesOutAndClosesTheSessionAfterTheCall)
{
    // Nothing is sent between the two steps: the server takes the command and stays silent until
    // the client closes.
    server.expect("NOOP\r\n").expectClose();
    open();
    client.SetTimeout(1);
    EXPECT_FALSE(client.Quote(QStringLiteral("NOOP")));
    EXPECT_TRUE(client.ErrorMessage().contains(QStringLiteral("Timeout"))) << client.ErrorMessage().toStdString();
    // A reply that came after the time-out could be mistaken for the next command's, so the
    // session does not outlive it.
    EXPECT_FALSE(client.Connected());
    // Delivered after the call returned, not inside its wait.
    EXPECT_EQ(sessionsClosed, 0);
    expectSessionClosedOnce();
}

TEST_F(ScriptedClientTest, DeleteRequestedInsideACallWaitsForItsEnd)
{
    std::atomic<bool> deleteRequested = false;
    // Holds the reply back until the delete has been requested, which places that request inside
    // Quote()'s wait.
    server.expect("NOOP\r\n").waitUntil([&] { return deleteRequested.load(); }).send("200 OK\r\n");
    server.start();
    // Made with new because deleteLater() will destroy it. The fixture's own client stays
    // unconnected, and the script's one accept serves this one.
    auto* doomed = new FtpClient;
    // Becomes null when the object is destroyed, so the test can watch for the delete without
    // touching the object.
    const QPointer<FtpClient> alive(doomed);
    doomed->SetHostName(QStringLiteral("127.0.0.1"));
    doomed->SetPort(QString::number(server.port()));
    ASSERT_TRUE(doomed->Open());
    // A handler that deletes the client, and a nested loop that carries the delete out at once.
    QTimer::singleShot(0, doomed, [&] {
        doomed->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        deleteRequested = true;
    });
    // The delete has to be put off until the call is over: both this call and the next line still
    // use the object.
    EXPECT_TRUE(doomed->Quote(QStringLiteral("NOOP")));
    EXPECT_EQ(doomed->StatusCode(), 200);
    EXPECT_TRUE(testsupport::processEventsUntil([&] {
        // Asked for by type, because Qt does not carry out deferred deletes when events are
        // processed by hand outside an event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return alive.isNull();
    }));
}

struct HandlerFailureCase : NamedCase
{
    // OnDisplay throws, inside the call's wait; otherwise OnRequestDone, once the call has ended.
    bool insideCall;
    // The answer that OnBgException gives through its last parameter.
    bool canClose;
};

class HandlerFailureTest : public ScriptedClientTest, public ::testing::WithParamInterface<HandlerFailureCase>
{
};

TEST_P(HandlerFailureTest, ReachesOnBgExceptionAndClosesUnlessItSaysNo)
{
    const HandlerFailureCase& c = GetParam();
    play({ C("NOOP\r\n"), S("200 OK\r\n") });
    // When the client may close, the script ends with its close. Otherwise a second NOOP has to
    // find the session still working.
    if (c.canClose)
        server.expectClose();
    else
        play({ C("NOOP\r\n"), S("200 OK\r\n") });
    open();
    QStringList errors;
    client.OnBgException = [&](FtpClient&, const std::exception& error, bool& canClose) {
        errors.append(QString::fromUtf8(error.what()));
        canClose = c.canClose;
    };
    bool thrown = false;
    const auto throwOnce = [&] {
        // The flag is set before the throw, so later calls of the handler pass. "kept_open" needs
        // this for the rest of its calls.
        if (!std::exchange(thrown, true))
            throw std::runtime_error("handler broke");
    };
    if (c.insideCall)
        client.OnDisplay = [&](FtpClient&, QString& line) {
            // Limited to reply lines: the handler also sees "> NOOP", and this case is about a
            // failure while the reply is being read.
            if (line.startsWith(QLatin1String("< ")))
                throwOnce();
        };
    else
        client.OnRequestDone = [&](FtpClient&, bool) { throwOnce(); };

    // The exception must not leave the client: the call returns normally and the error goes to
    // OnBgException.
    const bool succeeded = client.Quote(QStringLiteral("NOOP"));
    EXPECT_EQ(errors, QStringList { QStringLiteral("handler broke") });
    // Of the three cases only "inside_call" fails. In "kept_open" the call goes on to its reply,
    // and in "after_call" it already had it.
    if (c.insideCall && c.canClose) {
        EXPECT_FALSE(succeeded);
        EXPECT_EQ(client.ErrorMessage(), QStringLiteral("handler broke"));
    } else {
        // The call had its reply; closing afterwards does not take its results away.
        EXPECT_TRUE(succeeded);
        EXPECT_EQ(client.StatusCode(), 200);
    }
    if (c.canClose) {
        expectSessionClosedOnce();
        EXPECT_FALSE(client.Connected());
        EXPECT_EQ(client.State(), ftpNotConnected);
    } else {
        EXPECT_TRUE(client.Quote(QStringLiteral("NOOP")));
        EXPECT_TRUE(client.Connected());
    }
}

INSTANTIATE_TEST_SUITE_P(HandlerFailures, HandlerFailureTest,
    ::testing::Values(HandlerFailureCase { "inside_call", true, true },
        HandlerFailureCase { "after_call", false, true }, HandlerFailureCase { "kept_open", true, false }),
    [](const ::testing::TestParamInfo<HandlerFailureCase>& instance) { return std::string(instance.param.name); });

TEST_F(ScriptedClientTest, ServiceClosingWhileIdleIsNoticed)
{
    // The script does not close the connection itself after the 421; the client has to do so.
    server.send("421 Idle timeout, closing control connection.\r\n").expectClose();
    open();
    // No client call is made in between, so the client must notice the message by itself.
    expectSessionClosedOnce();
    EXPECT_FALSE(client.Connected());
}

// Destroyed while its idle watcher is still handling the server's close: the watcher must finish with the client
// whole. The watcher's trace of the close holds it there long enough for the destructor to have begun.
std::atomic<bool> idleCloseTraced { false };
// Receives each message after the hook has seen it, and is put back when the test ends.
QtMessageHandler previousMessageHandler = nullptr;

void holdIdleWatcherAtTheClose(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // The text is compared first, so other messages leave the flag alone. The flag is set before
    // the sleep and only its first setter sleeps: the test polls every 5 ms and so has most of the
    // 300 ms to start the destructor.
    if (message == QLatin1String("the server closed the idle connection") && !idleCloseTraced.exchange(true))
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    previousMessageHandler(type, context, message);
}

// Uses no fixture, because the client has to be destroyed in the middle of the test.
TEST(IdleClose, TheClientCanGoWhileItsWatcherHandlesTheClose)
{
    // The hook relies on an info message of this category; with the category off it would never be
    // called.
    QLoggingCategory::setFilterRules(QStringLiteral("orvan.platform.ftp.info=true"));
    previousMessageHandler = qInstallMessageHandler(holdIdleWatcherAtTheClose);
    // A guard, so that the global handler and the filter rules are restored even when an assertion
    // ends the test early.
    const auto restore = qScopeGuard([] {
        qInstallMessageHandler(previousMessageHandler);
        QLoggingCategory::setFilterRules(QString());
    });
    // Declared before the server, whose script refers to it, and so destroyed after it.
    std::atomic<bool> opened { false };
    ScriptedFtpServer server;
    // The close is held back until Open() has returned, so it meets an idle client and not one
    // that is still connecting.
    server.accept().send(kBanner).waitUntil([&] { return opened.load(); }).close();
    server.start();
    auto client = std::make_unique<FtpClient>();
    client->SetHostName(QStringLiteral("127.0.0.1"));
    client->SetPort(QString::number(server.port()));
    client->SetTimeout(5);
    ASSERT_TRUE(client->Open()) << client->ErrorMessage().toStdString();
    opened = true;

    const QDeadlineTimer deadline(std::chrono::seconds(10));
    // This loop processes no events, so the message it waits for has to come from another thread,
    // the one that is then held in the hook.
    while (!idleCloseTraced && !deadline.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Without the message the watcher would not be in the middle of the close, and destroying the
    // client would prove nothing.
    ASSERT_TRUE(idleCloseTraced);
    // The destructor starts while the watcher is still held in the hook, and has to wait for it.
    client.reset();
    const QStringList failures = server.finish();
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QStringLiteral("; ")).toStdString();
}

} // namespace

// An IPv6 address is a host like any other, also written as in a URL.
TEST(OpenByAddress, ReachesAnIpv6Address)
{
    QTcpServer listener;
    // Listens on a free port chosen by the system. A machine without IPv6 skips the test instead
    // of failing it.
    if (!listener.listen(QHostAddress::LocalHostIPv6))
        GTEST_SKIP() << "no IPv6 loopback here";
    // The listener lives on the thread that calls Open(), so the greeting is written only if
    // Open() lets events be handled while it waits. The accepted socket belongs to the listener
    // and goes with it.
    QObject::connect(
        &listener, &QTcpServer::newConnection, [&listener] { listener.nextPendingConnection()->write("220 six\r\n"); });
    // Both spellings must reach the same listener, so the brackets have to be removed before
    // connecting.
    for (const QString& host : { QStringLiteral("::1"), QStringLiteral("[::1]") }) {
        FtpClient client;
        client.SetHostName(host);
        client.SetPort(QString::number(listener.serverPort()));
        client.SetTimeout(5);
        // Not fatal, so that the second spelling is tried even if the first fails.
        EXPECT_TRUE(client.Open()) << host.toStdString() << ": " << client.ErrorMessage().toStdString();
        EXPECT_EQ(client.StatusCode(), 220);
    }
}
