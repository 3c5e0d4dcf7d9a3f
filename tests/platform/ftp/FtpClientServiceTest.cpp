// FtpClient against the service emulator: transfers, listings, faults and threads as the programs meet them.

#include "platform/crypto/OrvanCryptLoader.h"
#include "platform/ftp/FtpClient.h"
#include "tests/support/EventWait.h"
#include "tests/support/FtpFixtureServer.h"
#include "tests/support/InsideEvent.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPrinters.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

using namespace platform::ftp;
using testsupport::FtpFixtureServer;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// 50 MiB, or 52,428,800 bytes: enough that a transfer takes many blocks and reports its progress
// along the way.
constexpr qint64 kLargeSize = 50LL * 1024 * 1024;
// "Promptly": far below what the call would take without the event under test.
constexpr std::chrono::seconds kPrompt { 10 };

// Bytes without a short period, so that a lost, doubled or shifted block cannot go unseen.
QByteArray pattern(qint64 size)
{
    // Skipping the initial fill is sound only because the loop below writes each byte; size 0
    // gives an empty array.
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = 2463534242u;
    for (qint64 i = 0; i < size; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes[i] = char(state);
    }
    return bytes;
}

// Builds one entry for the emulator's "delays" array: rule("SIZE", 10000) becomes {"command":
// "SIZE", "ms": 10000}, which holds back the reply to SIZE for 10 s.
QJsonObject rule(const QString& command, const QJsonValue& ms = {})
{
    QJsonObject entry { { QStringLiteral("command"), command } };
    if (!ms.isUndefined())
        entry.insert(QStringLiteral("ms"), ms);
    return entry;
}

// GoogleTest builds a new fixture for each test, so the emulator, the client, the display log and
// the session counters start fresh. Tests put files straight into the emulator's home folder, call
// startAndLogin with the faults they need, and then drive the client. Handlers set here run for
// the whole test, so a test that counts closed sessions twice has to reset the counter itself.
class ServiceTest : public ::testing::Test
{
protected:
    ServiceTest()
    {
        // The emulator listens on 127.0.0.1 only; "localhost" may name ::1 first.
        client.SetHostName(QStringLiteral("localhost"));
        client.SetUserName(FtpFixtureServer::defaultAccount().user);
        client.SetPassWord(FtpFixtureServer::defaultAccount().password);
        // The time-out is in seconds. Tests that wait for it to expire set a shorter one.
        client.SetTimeout(10);
        // Some tests run a call on a worker thread while the main thread looks for a line through
        // displayed(), so the list is only appended to under the lock.
        client.OnDisplay = [this](FtpClient&, QString& line) {
            const std::lock_guard lock(displayMutex);
            display.append(line);
        };
        client.OnSessionClosed = [this](FtpClient&, int) {
            ++sessionsClosed;
            // The flag accumulates with |=, so a single notification on the wrong thread stays
            // visible even if a later one arrives on the right thread.
            closedOffMainThread |= QThread::currentThread() != qApp->thread();
        };
    }

    ::testing::AssertionResult start(const QJsonObject& config = {})
    {
        // The settings go in before the start so that they already hold for the first connection,
        // such as a banner that must not be sent.
        if (!server.setConfig(config) || !server.start())
            return ::testing::AssertionFailure() << qPrintable(server.errorString());
        // The port is asked for only after the start has succeeded, and the client must have it
        // before Open.
        client.SetPort(QString::number(server.port()));
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult login()
    {
        // The chain stops at the first command that fails, so the reply and error text in the
        // failure message belong to that command. TypeSet comes last because it needs a logged-in
        // session.
        if (client.Open() && client.User() && client.Pass() && client.TypeSet())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
            << qPrintable(client.LastResponse() + QLatin1Char(' ') + client.ErrorMessage());
    }

    ::testing::AssertionResult startAndLogin(const QJsonObject& config = {})
    {
        ::testing::AssertionResult started = start(config);
        // A failed start is returned as it is, so its message reaches the test and no login is
        // tried against a server that is not there.
        return started ? login() : started;
    }

    QString homeFile(const QString& name) const { return QDir(server.homePath()).filePath(name); }

    bool displayed(const QString& line)
    {
        // The lock is held for the whole search, since a running call may append to the list at
        // the same moment.
        const std::lock_guard lock(displayMutex);
        return display.contains(line);
    }

    // Session closed arrives on the main thread, after the call, exactly once.
    void expectSessionClosedOnce()
    {
        EXPECT_TRUE(testsupport::processEventsUntil([this] { return sessionsClosed > 0; }));
        // The wait above ends at the first notification. Delivering what is still queued gives a
        // second one the chance to raise the count to 2 and fail the next check.
        testsupport::flushPostedEvents();
        EXPECT_EQ(sessionsClosed, 1);
        EXPECT_FALSE(closedOffMainThread);
        EXPECT_FALSE(client.Connected());
    }

    // Members are destroyed in reverse order, so declaring the server before the client means the
    // client goes first, while the service is still up.
    FtpFixtureServer server { {}, testsupport::Emulator::Shared };
    FtpClient client;
    std::mutex displayMutex;
    QStringList display;
    int sessionsClosed = 0;
    bool closedOffMainThread = false;
};

// --- operations and their replies

TEST_F(ServiceTest, OperationsReportTheServicesReplies)
{
    ASSERT_NO_FATAL_FAILURE(writeFile(homeFile(QStringLiteral("f.bin")), "abc"));
    const QJsonObject links { { QStringLiteral("Music"), QStringLiteral("http://localhost/alice/music") },
        { QStringLiteral("Photos"), QStringLiteral("http://localhost/alice/photos") } };
    ASSERT_TRUE(startAndLogin({ { QStringLiteral("weblinks"), links } }));
    EXPECT_EQ(client.State(), ftpReady);
    EXPECT_TRUE(client.Connected());

    // The operations take no arguments and read their file name from the client's properties. This
    // helper turns a name and a member function into one callable that sets the name just before
    // the call.
    const auto withName = [](const char* name, bool (FtpClient::*operation)()) {
        return [=](FtpClient& c) {
            c.SetHostFileName(QString::fromUtf8(name));
            return (c.*operation)();
        };
    };
    // An empty lastResponse means that the reply's text is not compared; the checks on its form
    // still apply.
    struct Step
    {
        const char* name;
        std::function<bool(FtpClient&)> call;
        bool succeeds;
        QString lastResponse;
        qint64 size;
    };
    // The steps share one session and depend on their order: mkd creates the folder that cwd
    // enters and rmd removes, and ren turns f.bin into the g.bin that dele deletes, so that the
    // second dele finds nothing.
    const std::vector<Step> steps {
        { "pwd", [](FtpClient& c) { return c.Pwd(); }, true,
            QStringLiteral("257 \"/users/alice\" is the current directory."), -1 },
        { "size_of_file", withName("f.bin", &FtpClient::Size), true, QStringLiteral("213 3"), 3 },
        { "mkd", withName("sub", &FtpClient::Mkd), true, QStringLiteral("257 \"/users/alice/sub\" directory created."),
            -1 },
        // The service answers a folder with a positive size...
        { "size_of_folder", withName("sub", &FtpClient::Size), true, QStringLiteral("213 4096"), 4096 },
        // ...a path that does not exist with -1, as a success...
        { "size_of_missing", withName("nothing", &FtpClient::Size), true, QStringLiteral("213 -1"), -1 },
        // ...and refuses only a path the account may not see.
        { "size_refused", withName("/users/bob/x", &FtpClient::Size), false, QString(), -1 },
        { "cwd",
            [](FtpClient& c) {
                c.SetHostDirName(QStringLiteral("sub"));
                return c.Cwd();
            },
            true, QStringLiteral("250 \"/users/alice/sub\" is the current directory."), -1 },
        { "cwd_home",
            [](FtpClient& c) {
                // Going back home matters for the later steps, whose relative names f.bin, g.bin
                // and sub are meant in the home folder.
                c.SetHostDirName(QStringLiteral("~"));
                return c.Cwd();
            },
            true, QStringLiteral("250 \"/users/alice\" is the current directory."), -1 },
        { "ren",
            [](FtpClient& c) {
                // Ren takes the old name from HostFileName and the new one from LocalFileName, so
                // here the "local" name is a name on the service.
                c.SetHostFileName(QStringLiteral("f.bin"));
                c.SetLocalFileName(QStringLiteral("g.bin"));
                return c.Ren();
            },
            true, QStringLiteral("250 Renaming ok."), -1 },
        { "dele", withName("g.bin", &FtpClient::Dele), true, QStringLiteral("250 File removed."), -1 },
        { "dele_missing", withName("g.bin", &FtpClient::Dele), false, QString(), -1 },
        { "rmd", withName("sub", &FtpClient::Rmd), true, QStringLiteral("250 Directory removed."), -1 },
        // Quote sends LocalFileName's text; the reply decides nothing.
        { "quote",
            [](FtpClient& c) {
                c.SetLocalFileName(QStringLiteral("SITE getsp"));
                return c.Quote();
            },
            true, QStringLiteral("200 1048576 2097152"), -1 },
        { "quote_unknown", [](FtpClient& c) { return c.Quote(QStringLiteral("SITE nonsense")); }, true, QString(), -1 },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(step.call(client), step.succeeds) << client.ErrorMessage().toStdString();
        if (!step.lastResponse.isEmpty()) {
            EXPECT_EQ(client.LastResponse(), step.lastResponse);
        }
        // LastMultiResponse keeps the whole reply with its line ends, LastResponse only the last
        // line without one. Each step gets a one-line reply, so the two differ by exactly one
        // CRLF.
        EXPECT_EQ(client.LastMultiResponse(), client.LastResponse() + QStringLiteral("\r\n"));
        // The status code is the reply's first three characters: "213 4096" gives 213. This holds
        // for refusals too.
        EXPECT_EQ(client.StatusCode(), client.LastResponse().left(3).toInt());
        // A refused command must not cost the session, or the steps after it would fail as well.
        EXPECT_EQ(client.State(), ftpReady);
    }
    // No step after size_refused asks for a size, so the -1 must also outlast the commands that
    // follow it.
    EXPECT_EQ(client.SizeResult(), -1);
    EXPECT_EQ(client.DirResult(), QStringLiteral("/users/alice"));
    EXPECT_FALSE(QFile::exists(homeFile(QStringLiteral("sub"))));
    EXPECT_TRUE(server.commandLines().contains(QStringLiteral("SITE getsp")));

    // A three-line reply, exactly.
    EXPECT_TRUE(client.Quote(QStringLiteral("SITE GETWEBLINKS")));
    EXPECT_EQ(client.LastMultiResponse(),
        QStringLiteral("200-/users/alice/Music -> http://localhost/alice/music\r\n"
                       "200-/users/alice/Photos -> http://localhost/alice/photos\r\n"
                       "200 OK\r\n"));
    // Lines starting with "200-" announce more to come and the one with "200 " ends the reply, so
    // only that last line is kept here.
    EXPECT_EQ(client.LastResponse(), QStringLiteral("200 OK"));

    EXPECT_TRUE(client.Quit());
    EXPECT_EQ(client.StatusCode(), 221);
    expectSessionClosedOnce();
}

// --- transfers

struct RoundTripCase : NamedCase
{
    qint64 size;
    // Chooses the client's local side: a QBuffer given through SetLocalStream, or a file on disk
    // named through SetLocalFileName.
    bool viaStream;
};

class RoundTripTest : public ServiceTest, public ::testing::WithParamInterface<RoundTripCase>
{
protected:
    // Cumulative, never decreasing, and its last count is every byte.
    void expectProgressEndingAt(qint64 size)
    {
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        // A transfer of no bytes may end without any progress report, so only a non-empty one must
        // have reported. The fatal check then keeps back() from being called on an empty vector.
        if (size > 0) {
            ASSERT_FALSE(progress.empty());
            EXPECT_EQ(progress.back(), size);
        }
        EXPECT_EQ(client.ByteCount(), size);
        // The download counts from zero again. With the upload's counts still in the list, the
        // order check would fail on the step back.
        progress.clear();
    }

    std::vector<qint64> progress;
};

// The same host file is written by Put and read back by Get. Comparing it on the service's disk in
// between shows which direction went wrong, where a final comparison alone could hide two errors
// that cancel out.
TEST_P(RoundTripTest, PutThenGetIsByteIdentical)
{
    const RoundTripCase& c = GetParam();
    ASSERT_TRUE(startAndLogin());
    client.OnProgress64 = [this](FtpClient&, qint64 count, bool&) { progress.push_back(count); };
    const QByteArray data = pattern(c.size);
    QTemporaryDir local;
    client.SetHostFileName(QStringLiteral("round.bin"));

    QBuffer source;
    if (c.viaStream) {
        source.setData(data);
        source.open(QIODevice::ReadOnly);
        client.SetLocalStream(&source);
    } else {
        ASSERT_NO_FATAL_FAILURE(writeFile(local.filePath(QStringLiteral("up.bin")), data));
        client.SetLocalFileName(local.filePath(QStringLiteral("up.bin")));
    }
    ASSERT_TRUE(client.Put()) << client.ErrorMessage().toStdString();
    EXPECT_EQ(client.StatusCode(), 226);
    expectProgressEndingAt(c.size);
    // Comparing inside EXPECT_TRUE keeps a failure short; EXPECT_EQ would try to print both
    // arrays, up to 50 MiB each.
    EXPECT_TRUE(readFile(homeFile(QStringLiteral("round.bin"))) == data);

    QBuffer sink;
    const QString target = local.filePath(QStringLiteral("down.bin"));
    if (c.viaStream) {
        sink.open(QIODevice::WriteOnly);
        client.SetLocalStream(&sink);
    } else {
        client.SetLocalFileName(target);
    }
    ASSERT_TRUE(client.Get()) << client.ErrorMessage().toStdString();
    EXPECT_EQ(client.StatusCode(), 226);
    expectProgressEndingAt(c.size);
    EXPECT_TRUE((c.viaStream ? sink.data() : readFile(target)) == data);
    // The buffers are locals and die before the fixture's client does, so the client must not keep
    // a pointer to them.
    client.SetLocalStream(nullptr);
}

// Both kinds of local side run with nothing and with 50 MiB. The name of each case becomes part of
// the test's name, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Transfers, RoundTripTest,
    ::testing::Values(RoundTripCase { "empty_file", 0, false }, RoundTripCase { "empty_stream", 0, true },
        RoundTripCase { "large_file", kLargeSize, false }, RoundTripCase { "large_stream", kLargeSize, true }),
    [](const ::testing::TestParamInfo<RoundTripCase>& instance) { return std::string(instance.param.name); });

// The service sits behind a relay that rewrites PASV replies: the data connection goes to the control
// connection's peer, not to the address named.
TEST_F(ServiceTest, PassiveTransferIgnoresTheAddressPasvNames)
{
    ASSERT_NO_FATAL_FAILURE(writeFile(homeFile(QStringLiteral("f.txt")), "contents"));
    ASSERT_TRUE(startAndLogin({ { QStringLiteral("pasv_address"), QStringLiteral("127.0.0.2") } }));
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    client.SetHostFileName(QStringLiteral("f.txt"));
    client.SetLocalStream(&sink);
    ASSERT_TRUE(client.Get()) << client.ErrorMessage().toStdString();
    EXPECT_EQ(sink.data(), QByteArray("contents"));
    EXPECT_TRUE(std::any_of(display.cbegin(), display.cend(), [](const QString& line) {
        return line.startsWith(QLatin1String("< 227")) && line.contains(QLatin1String("(127,0,0,2,"));
    })) << display.join(QLatin1Char('|')).toStdString();
}

// Behind the relay the data connection can reach the service before STOR does; data sent (and
// ended) before the service took the command stalled the upload until the time-out.
TEST_F(ServiceTest, SmallUploadsThroughTheRelayAllArrive)
{
    ASSERT_TRUE(start());
    // The relay gets the emulator's address as its target and returns the port it listens on, so
    // the emulator has to be running first. The client is then pointed at that port in place of
    // the one start() set.
    const int relayPort = platform::crypto::startOrvanCrypt(
        QStringLiteral(ORVANCRYPT_DIR), "127.0.0.1:" + QByteArray::number(server.port()), 0, 0);
    ASSERT_GT(relayPort, 0);
    client.SetHostName(QStringLiteral("127.0.0.1"));
    client.SetPort(QString::number(relayPort));
    // A stalled upload then fails after 5 s of silence, not after the fixture's 10 s.
    client.SetTimeout(5);
    ASSERT_TRUE(login());
    // Whether the data overtakes STOR is a matter of timing, so one good upload would prove
    // little. The sizes run from 1 byte to 1 + 29 * 37 = 1074 bytes, small enough to be sent and
    // ended at once.
    for (int i = 0; i < 30; ++i) {
        SCOPED_TRACE(i);
        const QString name = QStringLiteral("small%1.txt").arg(i);
        const QByteArray data = pattern(1 + i * 37);
        QBuffer source;
        source.setData(data);
        source.open(QIODevice::ReadOnly);
        client.SetHostFileName(name);
        client.SetLocalStream(&source);
        ASSERT_TRUE(client.Put()) << client.ErrorMessage().toStdString();
        EXPECT_EQ(client.StatusCode(), 226);
        EXPECT_TRUE(readFile(homeFile(name)) == data);
    }
}

// --- listings and names

TEST_F(ServiceTest, ListingGoesToAStreamAndLineByLineAndNamesCrossInWindows1252)
{
    ASSERT_NO_FATAL_FAILURE(writeFile(homeFile(QStringLiteral("a.txt")), "a"));
    ASSERT_NO_FATAL_FAILURE(writeFile(homeFile(QStringLiteral("sub/c.txt")), "c"));
    ASSERT_TRUE(startAndLogin());

    // The euro sign is what tells Windows-1252 from Latin-1: it is byte 0x80 in the first and does
    // not exist in the second. The other three letters have the same bytes in both.
    const QString name = QStringLiteral("\u00e5\u00e4\u00f6\u20ac.txt");
    QBuffer source;
    source.setData("x");
    source.open(QIODevice::ReadOnly);
    client.SetHostFileName(name);
    client.SetLocalStream(&source);
    ASSERT_TRUE(client.Put()) << client.ErrorMessage().toStdString();
    EXPECT_EQ(readFile(homeFile(name)), QByteArray("x"));
    EXPECT_TRUE(server.commandLines().contains(QStringLiteral("STOR ") + name));

    QStringList lines;
    client.OnDisplayFile = [&](FtpClient&, const QString& line) { lines.append(line); };
    client.SetDisplayFileFlag(true);
    QBuffer listing;
    listing.open(QIODevice::WriteOnly);
    client.SetLocalStream(&listing);
    // Dir passes HostFileName on to LIST, so the name left over from the upload has to go or only
    // that file would be listed.
    client.SetHostFileName(QString());
    ASSERT_TRUE(client.Dir()) << client.ErrorMessage().toStdString();
    EXPECT_EQ(client.StatusCode(), 226);
    // The three entries are a.txt, the folder sub and the uploaded file; c.txt lies inside sub and
    // does not appear at this level.
    EXPECT_EQ(lines.size(), 3) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(listing.data().count("\r\n"), 3);
    // The stream receives the listing as the raw bytes that came over the wire, while the lines
    // given to OnDisplayFile are already decoded to Unicode.
    EXPECT_TRUE(listing.data().contains("\xe5\xe4\xf6\x80.txt"));
    for (const QString& file : { QStringLiteral("a.txt"), QStringLiteral("sub"), name })
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
            // The name is the last column. Asking for the space before it keeps a longer name that
            // merely ends in "a.txt" from matching.
            return line.endsWith(QLatin1Char(' ') + file);
        })) << file.toStdString();

    // With a name, LIST lists that.
    lines.clear();
    client.SetLocalStream(nullptr);
    client.SetHostFileName(QStringLiteral("sub"));
    ASSERT_TRUE(client.Dir()) << client.ErrorMessage().toStdString();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.constFirst().endsWith(QStringLiteral(" c.txt")));
    EXPECT_EQ(server.commandLines().constLast(), QStringLiteral("LIST sub"));
}

TEST_F(ServiceTest, CommandLinesThatCouldHarmAreRefusedAndSendNothing)
{
    ASSERT_TRUE(startAndLogin());
    // Taken after the login, so that the final comparison can show exactly which lines were added
    // since.
    const QStringList logged = server.commandLines();
    struct Case
    {
        const char* name;
        QString hostFileName;
        QString errorMentions;
    };
    const std::vector<Case> cases {
        { "crlf_injection", QStringLiteral("a\r\nDELE x"), QStringLiteral("line break") },
        { "lf_injection", QStringLiteral("a\nDELE x"), QStringLiteral("line break") },
        { "nul", QStringLiteral("a") + QChar(0) + QStringLiteral("b"), QStringLiteral("NUL") },
        { "outside_windows_1252", QStringLiteral("\u03a9.txt"), QStringLiteral("U+03A9") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        client.SetHostFileName(c.hostFileName);
        EXPECT_FALSE(client.Dele());
        // Zero means that no reply belongs to this call, so the code of the previous command must
        // not linger either.
        EXPECT_EQ(client.StatusCode(), 0);
        EXPECT_TRUE(client.ErrorMessage().contains(c.errorMentions)) << client.ErrorMessage().toStdString();
    }
    EXPECT_TRUE(client.Quote(QStringLiteral("NOOP")));
    EXPECT_EQ(client.StatusCode(), 200);
    // The log may have grown by the NOOP alone. A part of a refused line, or the smuggled DELE,
    // would show up here as an extra or altered entry.
    EXPECT_EQ(server.commandLines(), logged + QStringList { QStringLiteral("NOOP") });
}

// --- time

// The time-out counts inactivity, not the length of the call. (Its upload counterpart runs against
// the scripted server: the emulator's side can take a whole small upload into its receive buffer at
// once and then read it slowly, which no client can see.)
// A download into a full file system fails with the system's reason, keeps the older file and leaves no part; the
// session goes on.
TEST_F(ServiceTest, ADownloadIntoAFullDiskSaysSo)
{
    const QString folder = testsupport::smallDiskFolder();
    // The rest of the test needs a folder on a small disk. Without one, this run hands the test
    // over to the helper and returns.
    if (folder.isEmpty())
        return testsupport::runCurrentTestOnSmallDisk();
    ASSERT_TRUE(startAndLogin());
    QFile served(homeFile(QStringLiteral("big.bin")));
    ASSERT_TRUE(served.open(QIODevice::WriteOnly));
    // 256 KiB has to be more than the small disk can take, or the download would succeed.
    served.write(QByteArray(256 * 1024, 'x'));
    served.close();
    const QString target = QDir(folder).filePath(QStringLiteral("big.bin"));
    QFile older(target);
    ASSERT_TRUE(older.open(QIODevice::WriteOnly));
    // The target exists before the download, with contents that are easy to recognise, so that an
    // early truncation or overwrite would be seen.
    older.write("older");
    older.close();

    client.SetHostFileName(QStringLiteral("big.bin"));
    client.SetLocalFileName(target);
    EXPECT_FALSE(client.Get());
    EXPECT_EQ(client.ErrorMessage(),
        QStringLiteral("Cannot write the local file \"%1\": No space left on device").arg(target));
    ASSERT_TRUE(older.open(QIODevice::ReadOnly));
    EXPECT_EQ(older.readAll(), QByteArray("older"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList { QStringLiteral("big.bin") });
    // HostFileName is still big.bin, so this asks for the served file's size, 262,144 bytes, over
    // the same session. A wrong answer would mean that the failed download left a reply unread.
    EXPECT_TRUE(client.Size()) << client.ErrorMessage().toStdString();
    EXPECT_EQ(client.SizeResult(), 256 * 1024);
}

TEST_F(ServiceTest, ThrottledDownloadLongerThanTheTimeoutSucceeds)
{
    // The emulator's throttle pauses up to 2 s after every two rates' worth of bytes, so 3 s of
    // time-out is never reached by a pause, while two pauses make the transfer longer than that.
    constexpr int timeout = 3;
    constexpr qint64 rate = 64 * 1024;
    // Four rates' worth is 262,144 bytes. With a pause after each 131,072 bytes there are two
    // pauses of up to 2 s, about 4 s in all against a time-out of 3 s.
    const QByteArray data = pattern(4 * rate);
    ASSERT_NO_FATAL_FAILURE(writeFile(homeFile(QStringLiteral("slow.bin")), data));
    ASSERT_TRUE(startAndLogin({ { QStringLiteral("throttle_bps"), rate } }));
    client.SetTimeout(timeout);
    client.SetHostFileName(QStringLiteral("slow.bin"));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    client.SetLocalStream(&buffer);
    // Started right before Get, so that the time spent on the login does not count towards the
    // transfer's length.
    const QDeadlineTimer longerThanTimeout { std::chrono::seconds(timeout) };
    EXPECT_TRUE(client.Get()) << client.ErrorMessage().toStdString();
    EXPECT_EQ(client.StatusCode(), 226);
    EXPECT_TRUE(buffer.data() == data);
    // Otherwise the test proves nothing.
    EXPECT_TRUE(longerThanTimeout.hasExpired());
    EXPECT_TRUE(client.Connected());
}

TEST_F(ServiceTest, SilentServerFailsTheCallAfterTheTimeoutAndClosesTheSession)
{
    // The connection is accepted but the greeting that Open waits for does not come.
    ASSERT_TRUE(start({ { QStringLiteral("no_banner"), true } }));
    client.SetTimeout(1);
    EXPECT_FALSE(client.Open());
    EXPECT_TRUE(client.ErrorMessage().contains(QStringLiteral("Timeout"))) << client.ErrorMessage().toStdString();
    EXPECT_EQ(client.State(), ftpNotConnected);
    expectSessionClosedOnce();

    // A server that answers the login and then goes silent.
    sessionsClosed = 0;
    // The running server takes the new settings in place of no_banner, or the login below could
    // not succeed. The reply to SIZE is held back for 10 s, well past the 1 s time-out that still
    // applies.
    ASSERT_TRUE(server.setConfig({ { QStringLiteral("delays"), QJsonArray { rule(QStringLiteral("SIZE"), 10000) } } }));
    ASSERT_TRUE(login());
    client.SetHostFileName(QStringLiteral("x"));
    EXPECT_FALSE(client.Size());
    EXPECT_EQ(client.StatusCode(), 0);
    EXPECT_TRUE(client.ErrorMessage().contains(QStringLiteral("Timeout"))) << client.ErrorMessage().toStdString();
    // A late reply would answer the next command: the connection is gone, and nothing is sent on it.
    EXPECT_EQ(client.State(), ftpNotConnected);
    EXPECT_FALSE(client.Quote(QStringLiteral("NOOP")));
    expectSessionClosedOnce();
}

// --- threads and events

TEST_F(ServiceTest, WhileACallBlocksTheMainThreadTimersFireAndSecondCallsAreRefused)
{
    // NOOP is answered only after 5 s; the timer ends the call long before that, by Abort.
    ASSERT_TRUE(startAndLogin({ { QStringLiteral("delays"), QJsonArray { rule(QStringLiteral("NOOP"), 5000) } } }));
    const QStringList logged = server.commandLines();
    int ticks = 0;
    bool sameThreadRefused = false;
    bool otherThreadRefused = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // Only the third tick acts. Since it comes from a timer on the main thread, it also proves
        // that the blocked call keeps processing events; later ticks just count.
        if (++ticks != 3)
            return;
        client.SetHostFileName(QStringLiteral("x"));
        sameThreadRefused = !client.Size() && client.CallRefused();
        // CallRefused is asked on the thread whose call was refused. Joining here blocks the main
        // thread, which works because a refused call returns without waiting for the running one.
        // The join also makes the plain bool fit to read afterwards.
        std::thread([&] { otherThreadRefused = !client.Dele() && client.CallRefused(); }).join();
        // Abort has to come after both attempts: once the running call has ended, nothing would be
        // left to refuse them.
        client.Abort();
    });
    timer.start(10);

    EXPECT_FALSE(client.Quote(QStringLiteral("NOOP")));
    timer.stop();
    EXPECT_GE(ticks, 3);
    EXPECT_TRUE(sameThreadRefused);
    EXPECT_TRUE(otherThreadRefused);
    // Abort leaves the client ready for a new Open.
    EXPECT_EQ(client.State(), ftpReady);
    // The NOOP is the only new line, so neither the refused SIZE nor the refused DELE reached the
    // service.
    EXPECT_EQ(server.commandLines(), logged + QStringList { QStringLiteral("NOOP") });
    expectSessionClosedOnce();
}

// A call refused while another runs changes none of the results that the running call returns with. The running
// call is a rename whose RNTO reply the service holds back: meanwhile the results are those of its RNFR.
struct RefusalCase : NamedCase
{
    bool runningOnWorker; // else on the main thread, refused from a handler inside its wait
};

class RefusedCallTest : public ServiceTest, public ::testing::WithParamInterface<RefusalCase>
{
};

TEST_P(RefusedCallTest, LeavesTheRunningCallsResults)
{
    ASSERT_NO_FATAL_FAILURE(writeFile(homeFile(QStringLiteral("f.bin")), "abc"));
    ASSERT_TRUE(startAndLogin({ { QStringLiteral("delays"), QJsonArray { rule(QStringLiteral("RNTO"), 1500) } } }));
    client.SetHostFileName(QStringLiteral("f.bin"));
    // Size and Pwd give SizeResult and DirResult known values, 3 and the home folder, which must
    // still be there after the rename and the refused call.
    ASSERT_TRUE(client.Size());
    ASSERT_TRUE(client.Pwd());
    client.SetLocalFileName(QStringLiteral("g.bin"));
    int requestsDone = 0;
    // Set only now, so that the login and the two calls above are not counted.
    client.OnRequestDone = [&](FtpClient&, bool) { ++requestsDone; };

    // The defaulted comparison covers all four results, so a change to any one of them by the
    // refused call is noticed.
    struct Seen
    {
        int statusCode;
        QString lastResponse;
        QString multiResponse;
        QString error;
        bool operator==(const Seen&) const = default;
    };
    const auto seen = [this] {
        return Seen { client.StatusCode(), client.LastResponse(), client.LastMultiResponse(), client.ErrorMessage() };
    };
    std::optional<Seen> beforeRefusal;
    std::optional<Seen> afterRefusal;
    bool refused = false;
    QTimer refuser;
    QObject::connect(&refuser, &QTimer::timeout, [&] {
        // The timer looks every 5 ms and acts once, as soon as RNTO has been displayed. The
        // service holds its reply for 1500 ms, which leaves time for the refusal while the rename
        // is still waiting.
        if (beforeRefusal || !displayed(QStringLiteral("> RNTO g.bin")))
            return;
        beforeRefusal = seen();
        refused = !client.Quote(QStringLiteral("NOOP")) && client.CallRefused();
        afterRefusal = seen();
    });
    refuser.start(5);

    std::atomic<bool> done = false;
    bool renamed = false;
    // Starts as true, so that the check below fails unless the rename really ran and reported
    // otherwise.
    bool runnerRefused = true;
    const auto rename = [&] {
        renamed = client.Ren();
        runnerRefused = client.CallRefused();
        done = true;
    };
    if (GetParam().runningOnWorker) {
        std::thread worker(rename);
        // The refusing timer lives on the main thread, so that thread has to process events while
        // the worker waits for its reply.
        EXPECT_TRUE(testsupport::processEventsUntil([&] { return done.load(); }, std::chrono::seconds(20)));
        worker.join();
    } else {
        // Here no event loop runs around the call. The timer fires only because Ren processes
        // events during its own wait.
        rename();
    }
    refuser.stop();

    EXPECT_TRUE(refused);
    ASSERT_TRUE(beforeRefusal && afterRefusal);
    // 350 is the reply to RNFR, so the first snapshot was indeed taken between the two halves of
    // the rename.
    EXPECT_EQ(beforeRefusal->statusCode, 350);
    EXPECT_TRUE(*afterRefusal == *beforeRefusal) << qPrintable(afterRefusal->error);
    EXPECT_TRUE(renamed);
    EXPECT_FALSE(runnerRefused);
    EXPECT_EQ(client.StatusCode(), 250);
    EXPECT_EQ(client.LastResponse(), QStringLiteral("250 Renaming ok."));
    EXPECT_EQ(client.LastMultiResponse(), QStringLiteral("250 Renaming ok.\r\n"));
    EXPECT_EQ(client.ErrorMessage(), QString());
    EXPECT_EQ(client.SizeResult(), 3);
    EXPECT_EQ(client.DirResult(), QStringLiteral("/users/alice"));
    // Only the rename itself ended; the refused call sent nothing.
    EXPECT_EQ(requestsDone, 1);
    EXPECT_FALSE(server.commandLines().contains(QStringLiteral("NOOP")));
    // The next call of the refused thread is its own again.
    EXPECT_TRUE(client.Quote(QStringLiteral("NOOP")));
    EXPECT_FALSE(client.CallRefused());
}

INSTANTIATE_TEST_SUITE_P(Threads, RefusedCallTest,
    ::testing::Values(RefusalCase { "running_on_a_worker", true }, RefusalCase { "running_on_the_main_thread", false }),
    [](const auto& instance) { return std::string(instance.param.name); });

// The cancel came before the event whose handler runs the call: the call's wait must still see it.
TEST_F(ServiceTest, ACallInsideAnEventSeesAnAbortQueuedBeforeIt)
{
    ASSERT_TRUE(startAndLogin({ { QStringLiteral("delays"), QJsonArray { rule(QStringLiteral("NOOP"), 60000) } } }));
    bool answered = true;
    testsupport::InsideEvent call([&] { answered = client.Quote(QStringLiteral("NOOP")); });
    QObject canceller;
    // The abort is queued on the main thread before call.run() starts, so it is already waiting
    // when the call begins. The receiver object only ties the queued function to this thread.
    QMetaObject::invokeMethod(
        &canceller, [this] { client.Abort(); }, Qt::QueuedConnection);

    EXPECT_TRUE(call.run());

    EXPECT_FALSE(answered);
    // The reply is held for 60 s and the client's time-out is 10 s, so the call would fail without
    // the abort too. The text tells the two endings apart.
    EXPECT_EQ(client.ErrorMessage(), QStringLiteral("Aborted."));
    EXPECT_EQ(client.State(), ftpReady);
}

TEST_F(ServiceTest, AbortFromAnotherThreadEndsTheRetrAndTheNextSizeGetsItsOwnReply)
{
    // Throttled so that the whole file would take minutes.
    const qint64 size = 8 * 1024 * 1024;
    ASSERT_NO_FATAL_FAILURE(writeFile(homeFile(QStringLiteral("big.bin")), pattern(size)));
    ASSERT_TRUE(startAndLogin({ { QStringLiteral("throttle_bps"), 64 * 1024 } }));
    QTemporaryDir local;
    const QString target = local.filePath(QStringLiteral("big.bin"));
    client.SetHostFileName(QStringLiteral("big.bin"));
    client.SetLocalFileName(target);

    // The transfer worker runs the call; the main thread aborts it.
    std::atomic<bool> done = false;
    bool result = true;
    std::thread worker([&] {
        result = client.Get();
        done = true;
    });
    // Waiting for the first bytes puts the abort in the middle of the transfer. Checking done as
    // well ends the wait early if Get fails before any data arrives.
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return client.ByteCount() > 0 || done; }));
    const QDeadlineTimer prompt(kPrompt);
    // Unlike Abort, AbortXfer ends only the transfer: the session stays connected and takes
    // further commands.
    client.AbortXfer();
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return done.load(); }, kPrompt));
    worker.join();
    EXPECT_FALSE(prompt.hasExpired());

    EXPECT_FALSE(result);
    EXPECT_EQ(client.StatusCode(), 426);
    EXPECT_TRUE(displayed(QStringLiteral("! RETR")));
    EXPECT_EQ(client.State(), ftpReady);
    EXPECT_TRUE(client.Connected());
    // No partial file is left behind.
    EXPECT_TRUE(QDir(local.path()).isEmpty());

    EXPECT_TRUE(client.Size());
    // The aborted transfer leaves replies of its own, such as the 426 above. If one were still
    // unread, Size would take it for its answer and not get 213.
    EXPECT_EQ(client.StatusCode(), 213);
    EXPECT_EQ(client.SizeResult(), size);
    const QStringList lines = server.commandLines();
    EXPECT_EQ(lines.mid(lines.size() - 3),
        (QStringList { QStringLiteral("RETR big.bin"), QStringLiteral("ABOR"), QStringLiteral("SIZE big.bin") }));
}

TEST_F(ServiceTest, ServiceClosingAnIdleConnectionFiresSessionClosedOnce)
{
    ASSERT_TRUE(startAndLogin({ { QStringLiteral("idle_timeout_ms"), 500 } }));
    // The client sends nothing after the login. The service hangs up after 500 ms, and the client
    // must notice that with no call running.
    expectSessionClosedOnce();
    EXPECT_EQ(client.State(), ftpNotConnected);
}

TEST_F(ServiceTest, DropInTheMiddleOfStorFailsTheCallAndFiresSessionClosedOnce)
{
    // The cut comes after 1 MiB of an 8 MiB upload, so most of the data is still unsent when the
    // connection goes.
    ASSERT_TRUE(startAndLogin({ { QStringLiteral("drop_connection_after_bytes"), 1024 * 1024 } }));
    QBuffer source;
    source.setData(pattern(8 * 1024 * 1024));
    source.open(QIODevice::ReadOnly);
    client.SetHostFileName(QStringLiteral("cut.bin"));
    client.SetLocalStream(&source);
    EXPECT_FALSE(client.Put());
    EXPECT_FALSE(client.ErrorMessage().isEmpty());
    // Put has already failed, yet the notification has not been delivered: it is queued, and comes
    // only once the main thread processes events after the call.
    EXPECT_EQ(sessionsClosed, 0);
    expectSessionClosedOnce();
    EXPECT_EQ(client.State(), ftpNotConnected);
}

} // namespace
