/*
 * Drives the session's FTP routines against a test service and judges each by what can be seen
 * from outside: the return value, the command lines the service logged, and the events and dialogs
 * the fake window recorded. The fixture owns the window, the session core and the service; a test
 * starts the service, logs in where it needs to, calls a routine and then reads the log from a
 * mark set after login. Table-driven suites feed one test body many scripted replies, while single
 * tests cover locking, refused calls, reconnecting and aborting. Dialog answers have to be queued
 * before the call that shows the dialog.
 */
#include "session/LxFtpUtils.h"
#include "foundation/LxStrUtils.h"
#include "session/LxFtpClient.h"
#include "tests/support/FakeSessionWindow.h"
#include "tests/support/RelayedService.h"
#include "tests/support/SessionTestHelpers.h"
#include "tests/support/TestPrinters.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QScopeGuard>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

using foundation::MsgDlgBtn;
using foundation::MsgDlgType;
using testsupport::replyRule;
using testsupport::replyRules;

namespace {

// Home folder on the wire. A file made through homeFile() lies in the service's folder on disk and
// is reached as this path plus its name, so a.txt there answers to /users/alice/a.txt.
const QString kHome = QStringLiteral("/users/alice");

// The count in front tells an empty list from a list holding one empty string: the first gives
// "0:", the second "1:". A and an empty item give "2:A|".
QString listText(const QStringList& list)
{
    return QString::number(list.size()) + QLatin1Char(':') + list.join(QLatin1Char('|'));
}

// Whether another thread could take the lock now.
bool lockIsFree(std::recursive_mutex& lock)
{
    // The try has to come from another thread, because a recursive mutex lets its owner lock again
    // and would look free to the thread holding it. launch::async forces a real thread, and get()
    // waits for it, so capturing by reference is sound.
    return std::async(std::launch::async, [&] {
        if (!lock.try_lock())
            return false;
        // A mutex must be unlocked by the thread that locked it, so this happens here and not
        // after get().
        lock.unlock();
        return true;
    }).get();
}

// Shared base of the suites below. After start() the session is set up but not connected; after
// startLoggedIn() the main connection is open and the records of the login are out of the way.
class LxFtpUtilsTest : public ::testing::Test
{
protected:
    // Brings up the service and points the session's main client at it without connecting. A
    // failed ASSERT leaves just this function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE
    // to stop as well.
    void start(const QJsonObject& config = {})
    {
        service = std::make_unique<testsupport::RelayedService>(config);
        ASSERT_TRUE(service->start()) << service->errorString().toStdString();
        testsupport::LoadStartState(core, kHome);
        service->configure(core.ftp());
    }

    // start() and the main connection's login; the log and the window's events start afresh.
    void startLoggedIn(const QJsonObject& config = {})
    {
        ASSERT_NO_FATAL_FAILURE(start(config));
        ASSERT_TRUE(core.ftp().Connect());
        // Number of lines logged so far. If the login took five lines, mark is 5 and newLines()
        // begins with the sixth.
        mark = lines().size();
        window.events.clear();
    }

    // Reads the log anew at each call, so two calls can be compared to show that nothing was sent
    // in between. Needs start() first, as service is null until then.
    QStringList lines() const { return service->server().commandLines(); }
    QStringList newLines() const { return lines().mid(mark); }
    QString homeFile(const QString& name) const { return service->server().homePath() + QLatin1Char('/') + name; }

    // Declared before core, which is built on it, and therefore destroyed after it. The service,
    // declared later, goes first.
    testsupport::FakeSessionWindow window;
    session::Session core { window };
    std::unique_ptr<testsupport::RelayedService> service;
    // Stays 0 when a test uses start() alone; newLines() then returns the whole log.
    qsizetype mark = 0;
};

// --- each routine's command and reply handling

struct RoutineCase : NamedCase
{
    QJsonObject config;
    // Turns whatever the routine returns or writes into one string, so that lists, flags, ports
    // and passwords fit the same table.
    std::function<QString(session::Session&)> run;
    // The exact commands in order. An extra, missing or repeated command fails the case.
    QStringList sent;
    QString result;
};

// Runs one RoutineCase per test: log in with the case's config, call the routine, then compare its
// text and the commands it caused.
class Routine : public LxFtpUtilsTest, public ::testing::WithParamInterface<RoutineCase>
{
};

TEST_P(Routine, SendsItsCommandAndReadsTheReply)
{
    const RoutineCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startLoggedIn(c.config));
    // Opening for writing creates an empty a.txt in the home folder. The path_exists case looks
    // for it, while path_missing asks for b.txt, which is not there.
    QFile file(homeFile(QStringLiteral("a.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    // The routine has to run before the log is read in the next check.
    EXPECT_EQ(c.run(core), c.result);
    EXPECT_EQ(newLines(), c.sent);
}

QJsonObject withKey(const char* key, const QJsonValue& value)
{
    return QJsonObject { { QLatin1String(key), value } };
}

const auto sharedFolders = [](session::Session& core) { return listText(GetSharedFolders(core, core.ftp())); };
const auto encryptedFolders = [](session::Session& core) { return listText(GetEncryptedFolders(core, core.ftp())); };
const auto permissions = [](session::Session& core) {
    // Both flags start as true, so a false in the result proves that the routine wrote it. The
    // read-only case expects both to be cleared.
    bool canWrite = true;
    bool streamOnly = true;
    GetFolderPermissions(core, canWrite, streamOnly);
    return QStringLiteral("write=%1 stream=%2").arg(BoolToText(canWrite), BoolToText(streamOnly));
};
const auto folderPassword = [](session::Session& core) {
    // The old text must not survive: with no password set for the folder, the case expects an
    // empty string.
    QString password = QStringLiteral("stale");
    GetFolderPassword(core, QStringLiteral("/users/alice/Shared"), password);
    return password;
};
const auto webLink = [](const QString& webName, bool homeOnShow) {
    // Copies the name and the flag into the inner function. It runs long after this call has
    // returned, when references to the arguments would be dangling.
    return [=](session::Session& core) {
        // Decides the form of the link name. With _mymusic_ as web name, true sends lname=My Music
        // and false sends lname=_mymusic_; the name tunes goes out unchanged.
        core.files.InHomeFolder = homeOnShow;
        return BoolToText(CreateWebLink(core, core.ftp(), QStringLiteral("/users/alice/_mymusic_"), webName));
    };
};
const auto cryptoPort = [](const QString& name) {
    // The command name is copied into the returned function for the later run. A port that can't
    // be had shows up as -1, both when the setup fails and when a 200 reply carries no number.
    return [=](session::Session& core) { return QString::number(GetCryptoClientPort(core, core.ftp(), name)); };
};
const auto pathExists = [](const QString& path) {
    // Existence is asked with SIZE. A refusal such as 550 counts as not there, even if the reason
    // is a missing right.
    return [=](session::Session& core) { return BoolToText(RemotePathExists(core.ftp(), path)); };
};

const QStringList kGetShared { QStringLiteral("SITE GETSHARED") };
const QStringList kGetPerms { QStringLiteral("SITE GETPERMS") };
const QStringList kGetPass { QStringLiteral("SITE GETFOLDERPASS /users/alice/Shared") };

// Encrypted folders are asked for one index at a time from 1, so two folders cost three commands:
// the third is what shows the end. A 500 to the first gives "0:" after a single command. Shared
// folders come in one reply, split at a backslash followed by an ampersand, so A plus a trailing
// separator becomes two items. The last argument turns each case name into the test's suffix, so
// names must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(LxFtpUtils, Routine,
    ::testing::Values(RoutineCase { "shared_folders",
                          withKey("shared", QJsonArray { QStringLiteral("Music"), QStringLiteral("Team plan") }),
                          sharedFolders, kGetShared, QStringLiteral("2:Music|Team plan") },
        // Nothing after "200 " is still one (empty) item; a trailing separator makes an empty last one.
        RoutineCase { "shared_folders_empty_text",
            replyRules({ replyRule(QStringLiteral("SITE GETSHARED"), QStringLiteral("200 ")) }), sharedFolders,
            kGetShared, QStringLiteral("1:") },
        RoutineCase { "shared_folders_trailing_separator",
            replyRules({ replyRule(QStringLiteral("SITE GETSHARED"), QStringLiteral("200 A\\&")) }), sharedFolders,
            kGetShared, QStringLiteral("2:A|") },
        RoutineCase { "shared_folders_refused",
            replyRules({ replyRule(QStringLiteral("SITE GETSHARED"), QStringLiteral("550 No")) }), sharedFolders,
            kGetShared, QStringLiteral("0:") },
        RoutineCase { "protected_folders", withKey("protected", QJsonArray { QStringLiteral("P") }),
            [](session::Session& core) { return listText(GetProtectedFolders(core)); },
            { QStringLiteral("SITE GETPROTECTED") }, QStringLiteral("1:P") },
        RoutineCase { "stream_only_folders",
            withKey("stream_only", QJsonArray { QStringLiteral("S1"), QStringLiteral("S2") }),
            [](session::Session& core) { return listText(GetStreamOnlyFolders(core)); },
            { QStringLiteral("SITE GETSTREAMONLY") }, QStringLiteral("2:S1|S2") },
        RoutineCase { "encrypted_folders",
            withKey("encrypted", QJsonArray { QStringLiteral("G1"), QStringLiteral("Team 2") }), encryptedFolders,
            { QStringLiteral("SITE ENCF 1"), QStringLiteral("SITE ENCF 2"), QStringLiteral("SITE ENCF 3") },
            QStringLiteral("2:G1|Team 2") },
        RoutineCase { "encrypted_folders_none",
            replyRules({ replyRule(QStringLiteral("SITE ENCF"), QStringLiteral("500 Unknown command")) }),
            encryptedFolders, { QStringLiteral("SITE ENCF 1") }, QStringLiteral("0:") },
        RoutineCase { "folder_password",
            withKey("folder_passwords", QJsonObject { { QStringLiteral("Shared"), QStringLiteral("pw 1") } }),
            folderPassword, kGetPass, QStringLiteral("pw 1") },
        RoutineCase { "folder_password_none", {}, folderPassword, kGetPass, QString() },
        RoutineCase { "permissions_write", {}, permissions, kGetPerms, QStringLiteral("write=true stream=false") },
        RoutineCase { "permissions_stream_only",
            replyRules({ replyRule(QStringLiteral("SITE GETPERMS"), QStringLiteral("205 Stream only")) }), permissions,
            kGetPerms, QStringLiteral("write=false stream=true") },
        RoutineCase { "permissions_read_only",
            replyRules({ replyRule(QStringLiteral("SITE GETPERMS"), QStringLiteral("550 Read only")) }), permissions,
            kGetPerms, QStringLiteral("write=false stream=false") },
        RoutineCase { "web_links",
            withKey("weblinks", QJsonObject { { QStringLiteral("Music"), QStringLiteral("http://h/alice/music") } }),
            [](session::Session& core) {
                // Names and Urls are parallel lists, and both counts are shown. The service's
                // Music comes back as the full path /users/alice/Music.
                const TLxWebLinks links = GetWebLinks(core, core.ftp());
                return listText(links.Names) + QLatin1Char(' ') + listText(links.Urls);
            },
            { QStringLiteral("SITE GETWEBLINKS") }, QStringLiteral("1:/users/alice/Music 1:http://h/alice/music") },
        RoutineCase { "web_link_made", {}, webLink(QStringLiteral("tunes"), true),
            { QStringLiteral("SITE WEBLINK fname=/users/alice/_mymusic_ lname=tunes") }, QStringLiteral("true") },
        // The web name is shown the way the folder is shown in the home folder.
        RoutineCase { "web_link_display_name", {}, webLink(QStringLiteral("_mymusic_"), true),
            { QStringLiteral("SITE WEBLINK fname=/users/alice/_mymusic_ lname=My Music") }, QStringLiteral("true") },
        RoutineCase { "web_link_server_name_elsewhere", {}, webLink(QStringLiteral("_mymusic_"), false),
            { QStringLiteral("SITE WEBLINK fname=/users/alice/_mymusic_ lname=_mymusic_") }, QStringLiteral("true") },
        RoutineCase { "web_link_name_taken",
            withKey("weblinks", QJsonObject { { QStringLiteral("Other"), QStringLiteral("http://h/alice/tunes") } }),
            webLink(QStringLiteral("tunes"), true),
            { QStringLiteral("SITE WEBLINK fname=/users/alice/_mymusic_ lname=tunes") }, QStringLiteral("false") },
        RoutineCase { "crypto_port", withKey("ports", QJsonObject { { QStringLiteral("STARTIMAP"), 4143 } }),
            cryptoPort(QStringLiteral("STARTIMAP")), { QStringLiteral("STARTIMAP") }, QStringLiteral("4143") },
        RoutineCase { "crypto_port_setup_failed",
            withKey("ports", QJsonObject { { QStringLiteral("STARTSMTP"), QJsonValue::Null } }),
            cryptoPort(QStringLiteral("STARTSMTP")), { QStringLiteral("STARTSMTP") }, QStringLiteral("-1") },
        RoutineCase { "crypto_port_no_number",
            replyRules({ replyRule(QStringLiteral("STARTMP3"), QStringLiteral("200 soon")) }),
            cryptoPort(QStringLiteral("STARTMP3")), { QStringLiteral("STARTMP3") }, QStringLiteral("-1") },
        RoutineCase { "path_exists", {}, pathExists(QStringLiteral("/users/alice/a.txt")),
            { QStringLiteral("SIZE /users/alice/a.txt") }, QStringLiteral("true") },
        RoutineCase { "path_missing", {}, pathExists(QStringLiteral("/users/alice/b.txt")),
            { QStringLiteral("SIZE /users/alice/b.txt") }, QStringLiteral("false") },
        RoutineCase { "path_not_visible",
            replyRules({ replyRule(QStringLiteral("SIZE"), QStringLiteral("550 Not yours")) }),
            pathExists(QStringLiteral("/users/bob")), { QStringLiteral("SIZE /users/bob") }, QStringLiteral("false") }),
    [](const auto& instance) { return std::string(instance.param.name); });

// Feeds reply text straight to the parser, so it needs neither a service nor a session.
TEST(ParseWebLinks, ReadsItemLinesUpToTheLastLine)
{
    struct Case
    {
        const char* why;
        QString reply;
        // Entry i here belongs to entry i of urls; a skipped line must add to neither list.
        QStringList names;
        QStringList urls;
    };
    // An item is a line starting with "200-" that holds a name, " -> " and an address. In the
    // second case "/b ->v" lacks the space after the arrow and is dropped, yet the lines around it
    // are still read. In the third, "noise" has no "200-" and stops the reading, so /b is lost
    // although it is well formed.
    const std::vector<Case> cases {
        { "two links", QStringLiteral("200-/a -> http://x/a\r\n200-/b c -> http://x/b\r\n200 OK\r\n"),
            { QStringLiteral("/a"), QStringLiteral("/b c") },
            { QStringLiteral("http://x/a"), QStringLiteral("http://x/b") } },
        { "an item without an arrow is skipped", QStringLiteral("200-junk\r\n200-/a -> u\r\n200-/b ->v\r\n200 OK\r\n"),
            { QStringLiteral("/a") }, { QStringLiteral("u") } },
        { "the first other line ends the list", QStringLiteral("200-/a -> u\r\nnoise\r\n200-/b -> v\r\n200 OK\r\n"),
            { QStringLiteral("/a") }, { QStringLiteral("u") } },
        { "no links", QStringLiteral("200 OK\r\n"), {}, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A new object for each case, so links from the previous one can't show up in the
        // comparison.
        TLxWebLinks links;
        ParseWebLinks(c.reply, links);
        EXPECT_EQ(links.Names, c.names);
        EXPECT_EQ(links.Urls, c.urls);
    }
}

// --- the locked SITE call

TEST_F(LxFtpUtilsTest, SendSiteCommandLocksAndStopsTheKeepAliveMeanwhile)
{
    ASSERT_NO_FATAL_FAILURE(startLoggedIn());
    bool lockedDuringCommand = false;
    // Runs as a command goes out, which is the moment the lock must be held. It is set after the
    // login, so the login's own commands don't touch the flag; each later command overwrites it.
    core.ftp().OnCommand
        = [&](platform::ftp::FtpClient&, QString&) { lockedDuringCommand = !lockIsFree(core.CommandLock); };
    QString reply;

    // With an empty argument the line ends after the command, without a trailing space: "SITE
    // getsp". The second call appends its argument after one space.
    EXPECT_EQ(SendSiteCommand(core, core.ftp(), QStringLiteral("getsp"), QString(), reply), 200);
    EXPECT_EQ(
        SendSiteCommand(core, core.ftp(), QStringLiteral("getdirsize"), QStringLiteral("/users/alice"), reply), 200);

    EXPECT_TRUE(lockedDuringCommand);
    // The reply keeps its code in front of the text and is replaced by each call, so this is the
    // answer to getdirsize.
    EXPECT_EQ(reply, QStringLiteral("200 0"));
    EXPECT_EQ(
        newLines(), (QStringList { QStringLiteral("SITE getsp"), QStringLiteral("SITE getdirsize /users/alice") }));
    // Each call switches the timer off and on again by itself; two calls therefore leave two full
    // pairs.
    EXPECT_EQ(window.events,
        (QStringList { QStringLiteral("AliveTimer off"), QStringLiteral("AliveTimer on"),
            QStringLiteral("AliveTimer off"), QStringLiteral("AliveTimer on") }));
    EXPECT_TRUE(lockIsFree(core.CommandLock));
}

TEST_F(LxFtpUtilsTest, SendSiteCommandOnAClosedConnectionSendsNothing)
{
    // start() alone leaves the client unconnected, which is the state under test.
    ASSERT_NO_FATAL_FAILURE(start());
    // Off beforehand, so a call that switched the timer on regardless would be noticed.
    window.aliveTimer = false;
    QString reply = QStringLiteral("untouched");

    // 0 stands for no reply code here. The caller's text is left as it was, in contrast to a call
    // refused because another one is running, which empties it.
    EXPECT_EQ(SendSiteCommand(core, core.ftp(), QStringLiteral("getsp"), QString(), reply), 0);

    EXPECT_EQ(reply, QStringLiteral("untouched"));
    EXPECT_TRUE(window.events.isEmpty());
    EXPECT_FALSE(window.aliveTimer);
    EXPECT_TRUE(lines().isEmpty());
}

TEST_F(LxFtpUtilsTest, SendSiteCommandReleasesTheLockAndRestartsTheTimerWhenSomethingThrows)
{
    ASSERT_NO_FATAL_FAILURE(startLoggedIn());
    // The exception comes from switching the timer off, so the call has to undo its steps while
    // unwinding. A lock left held would stop other threads from sending commands.
    window.throwOnAliveTimerOff = true;
    QString reply;

    EXPECT_THROW(SendSiteCommand(core, core.ftp(), QStringLiteral("getsp"), QString(), reply), std::runtime_error);

    EXPECT_TRUE(lockIsFree(core.CommandLock));
    EXPECT_TRUE(window.aliveTimer);
    // Being on is not enough, as the timer was on before. The last event shows that it was
    // switched on again after the failed attempt.
    EXPECT_EQ(window.events.constLast(), QStringLiteral("AliveTimer on"));
}

// A call on `ftp` refused because another runs (here from a handler inside the running rename's wait, while the
// service holds back its RNTO reply and the client's results are still those of its RNFR) returns 0 or -1 and
// no reply text: never the running call's.
struct RefusedSiteCase : NamedCase
{
    // Gives the code and the reply text as one pair. A routine without reply text supplies an
    // empty string, so the same check fits it.
    std::function<std::pair<int, QString>(session::Session&)> call;
    // 0 for the SITE calls and -1 for the port query, each being that routine's own sign of
    // failure.
    int code;
};

// Runs each case from a timer handler in the middle of a rename, then checks both the refused call
// and the rename.
class RefusedSiteCall : public LxFtpUtilsTest, public ::testing::WithParamInterface<RefusedSiteCase>
{
};

TEST_P(RefusedSiteCall, GivesNoOtherCallsCode)
{
    // Holding back the RNTO reply for 1000 ms gives the 5 ms timer ample room, about 200 ticks, to
    // fire while the rename waits.
    ASSERT_NO_FATAL_FAILURE(startLoggedIn(QJsonObject { { QStringLiteral("delays"),
        QJsonArray { QJsonObject {
            { QStringLiteral("command"), QStringLiteral("RNTO") }, { QStringLiteral("ms"), 1000 } } } } }));
    // Creates the file to be renamed. The temporary QFile closes it at the end of the statement.
    ASSERT_TRUE(QFile(homeFile(QStringLiteral("a.txt"))).open(QIODevice::WriteOnly));
    TLxFtpClient& ftp = core.ftp();
    bool renameSent = false;
    // The flag is set when RNTO goes out and |= keeps it set. Before that the client is still busy
    // with RNFR, which is not the moment this test wants.
    ftp.OnCommand
        = [&](platform::ftp::FtpClient&, QString& line) { renameSent |= line.startsWith(QLatin1String("RNTO")); };
    // Serves as the result and as the sign that the call was made. If the timer never fires in
    // time it stays empty, and the ASSERT below reports that.
    std::optional<std::pair<int, QString>> refused;
    // Declared after the variables its handler captures, so it is destroyed, and stops firing,
    // before they go.
    QTimer caller;
    QObject::connect(&caller, &QTimer::timeout, [&] {
        // Acts once, on the first tick after RNTO was sent; later ticks find refused filled and do
        // nothing.
        if (renameSent && !refused)
            refused = GetParam().call(core);
    });
    caller.start(5);
    ftp.SetHostFileName(QStringLiteral("a.txt"));
    ftp.SetLocalFileName(QStringLiteral("b.txt"));

    // Ren() must process events while it waits, or the timer on this same thread could not fire.
    EXPECT_TRUE(ftp.Ren());

    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->first, GetParam().code);
    EXPECT_EQ(refused->second, QString());
    // The 250 is the rename's own code, so the refused call left the running call's results alone.
    EXPECT_EQ(ftp.StatusCode(), 250);
    // Only the rename's two lines are in the log: a refused call sends nothing.
    EXPECT_EQ(newLines(), (QStringList { QStringLiteral("RNFR a.txt"), QStringLiteral("RNTO b.txt") }));
}

INSTANTIATE_TEST_SUITE_P(LxFtpUtils, RefusedSiteCall,
    ::testing::Values(RefusedSiteCase { "site_command",
                          [](session::Session& core) {
                              // The old text has to be gone afterwards, since the test expects an
                              // empty reply.
                              QString reply = QStringLiteral("stale");
                              // Asks the client directly; the next case makes the same request
                              // through SendSiteCommand, which must pass the refusal on unchanged.
                              const int code = core.ftp().SiteCommand(QStringLiteral("getsp"), QString(), reply);
                              return std::pair(code, reply);
                          },
                          0 },
        RefusedSiteCase { "send_site_command",
            [](session::Session& core) {
                QString reply = QStringLiteral("stale");
                const int code = SendSiteCommand(core, core.ftp(), QStringLiteral("getsp"), QString(), reply);
                return std::pair(code, reply);
            },
            0 },
        RefusedSiteCase { "crypto_client_port",
            [](session::Session& core) {
                return std::pair(GetCryptoClientPort(core, core.ftp(), QStringLiteral("STARTIMAP")), QString());
            },
            -1 }),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(LxFtpUtilsTest, EncryptedFoldersStopAtTheCap)
{
    // With this setting the service has a folder for every index asked here, so only the routine's
    // own limit can end the loop.
    ASSERT_NO_FATAL_FAILURE(startLoggedIn(withKey("encf_endless", true)));

    const QStringList folders = GetEncryptedFolders(core, core.ftp());

    EXPECT_EQ(folders.size(), 10000);
    EXPECT_EQ(folders.constLast(), QStringLiteral("Group folder 10000"));
    // Indexes start at 1, so 10000 folders take exactly the commands 1 to 10000, and no further
    // one is sent to look for the end.
    EXPECT_EQ(newLines().size(), 10000);
    EXPECT_EQ(newLines().constLast(), QStringLiteral("SITE ENCF 10000"));
}

// --- file locks

struct LockCase : NamedCase
{
    QString command; // "chklock" or "acqlock"
    QString reply;
    int answer; // the user's answer; mrNone when no dialog is expected
    // The expected return value: whether the caller may go on and open the file.
    bool open;
    // Compared only when open is true; in the cases that don't open the file its value has no
    // effect.
    bool readOnly;
    QString dialogText; // a piece of the dialog's text; empty for no dialog
    // This and the buttons are ignored when dialogText is empty; such cases just fill them in.
    MsgDlgType dialogType;
    foundation::MsgDlgButtons buttons;
};

// Covers checking and acquiring a lock with one body, as both take the same arguments and report
// in the same way.
class FileLock : public LxFtpUtilsTest, public ::testing::WithParamInterface<LockCase>
{
};

TEST_P(FileLock, DecidesHowToOpen)
{
    const LockCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startLoggedIn(replyRules({ replyRule(QStringLiteral("SITE ") + c.command, c.reply) })));
    // A case with mrNone queues no answer, because no dialog should appear.
    if (c.answer != foundation::mrNone)
        window.dialogs.answer(c.answer);
    const QString path = QStringLiteral("/users/alice/report.doc");
    // Starts as the opposite of the expected value, so the check can pass only if the routine sets
    // it.
    bool readOnly = !c.readOnly;

    const bool open = c.command == QLatin1String("chklock") ? CheckFileLock(core, core.ftp(), path, readOnly)
                                                            : AcquireFileLock(core, core.ftp(), path, readOnly);

    EXPECT_EQ(open, c.open);
    if (open) {
        EXPECT_EQ(readOnly, c.readOnly);
    }
    EXPECT_EQ(
        newLines(), QStringList { QStringLiteral("SITE ") + c.command + QStringLiteral(" /users/alice/report.doc") });
    // Ends the test here for silent cases; the checks below need a recorded dialog to look at.
    if (c.dialogText.isEmpty()) {
        EXPECT_TRUE(window.dialogs.calls().empty());
        return;
    }
    // Must be an ASSERT: calling front() on an empty list is undefined.
    ASSERT_EQ(window.dialogs.calls().size(), 1u);
    const testsupport::ScriptedDialogService::Call& call = window.dialogs.calls().front();
    EXPECT_TRUE(call.text.contains(c.dialogText)) << call.text.toStdString();
    EXPECT_EQ(call.dlgType, c.dialogType);
    EXPECT_TRUE(call.buttons == c.buttons);
    // Texts with a placeholder get the path as a separate argument and are recorded unfilled. The
    // message about opening files in this folder has no placeholder and names no file.
    if (call.text.contains(QLatin1String("%s"))) {
        EXPECT_EQ(call.arg1, path);
    }
}

const foundation::MsgDlgButtons kOk { MsgDlgBtn::OK };
const foundation::MsgDlgButtons kOkCancel { MsgDlgBtn::OK, MsgDlgBtn::Cancel };
const QString kOpenedByOther = QStringLiteral("is already opened by you or another user");

// 200 opens for writing without a question. 201 asks: OK opens read-only, Cancel gives up. For
// chklock, 450 merely informs and opens read-only, while 451 and 500 refuse even though the user
// presses OK. For acqlock, a 550 leaves the choice to the user, just as 201 does.
INSTANTIATE_TEST_SUITE_P(LxFtpUtils, FileLock,
    ::testing::Values(LockCase { "check_free", QStringLiteral("chklock"), QStringLiteral("200 File is not open"),
                          foundation::mrNone, true, false, {}, MsgDlgType::Warning, {} },
        LockCase { "check_open_read_only", QStringLiteral("chklock"), QStringLiteral("201 File is open"),
            foundation::mrOk, true, true, kOpenedByOther, MsgDlgType::Warning, kOkCancel },
        LockCase { "check_open_cancelled", QStringLiteral("chklock"), QStringLiteral("201 File is open"),
            foundation::mrCancel, false, true, kOpenedByOther, MsgDlgType::Warning, kOkCancel },
        LockCase { "check_no_right_to_change", QStringLiteral("chklock"), QStringLiteral("450 Read only"),
            foundation::mrOk, true, true, QStringLiteral("You don't have permission to modify the file \"%s\"."),
            MsgDlgType::Warning, kOk },
        LockCase { "check_no_right_to_open", QStringLiteral("chklock"), QStringLiteral("451 No"), foundation::mrOk,
            false, true, QStringLiteral("You don't have permission to open files in this folder."), MsgDlgType::Error,
            kOk },
        LockCase { "check_unknown", QStringLiteral("chklock"), QStringLiteral("500 What"), foundation::mrOk, false,
            true, QStringLiteral("An unknown errror (500) occured when checking"), MsgDlgType::Error, kOk },
        LockCase { "acquire_locked", QStringLiteral("acqlock"), QStringLiteral("200 File locked"), foundation::mrNone,
            true, false, {}, MsgDlgType::Warning, {} },
        LockCase { "acquire_open_read_only", QStringLiteral("acqlock"), QStringLiteral("201 File is open"),
            foundation::mrOk, true, true, kOpenedByOther, MsgDlgType::Warning, kOkCancel },
        LockCase { "acquire_open_cancelled", QStringLiteral("acqlock"), QStringLiteral("201 File is open"),
            foundation::mrCancel, false, true, kOpenedByOther, MsgDlgType::Warning, kOkCancel },
        LockCase { "acquire_failed_read_only", QStringLiteral("acqlock"), QStringLiteral("550 No lock"),
            foundation::mrOk, true, true, QStringLiteral("Failed acquiring a lock on \"%s\"."), MsgDlgType::Error,
            kOkCancel },
        LockCase { "acquire_failed_cancelled", QStringLiteral("acqlock"), QStringLiteral("550 No lock"),
            foundation::mrCancel, false, true, QStringLiteral("Failed acquiring a lock on \"%s\"."), MsgDlgType::Error,
            kOkCancel }),
    [](const auto& instance) { return std::string(instance.param.name); });

// --- delete

struct DeleteCase : NamedCase
{
    QString reply;
    // Suppresses the error dialogs, and also moves the limit for success, as the 300 cases show.
    bool silent;
    bool deleted;
    QString dialogText; // empty for no dialog
};

// Scripts the reply to DELE and checks the verdict, the dialog and the state left behind.
class DeleteFile : public LxFtpUtilsTest, public ::testing::WithParamInterface<DeleteCase>
{
};

TEST_P(DeleteFile, JudgesTheReplyCode)
{
    const DeleteCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startLoggedIn(replyRules({ replyRule(QStringLiteral("DELE"), c.reply) })));
    // An answer is queued only where a dialog is due.
    if (!c.dialogText.isEmpty())
        window.dialogs.answer(foundation::mrOk);
    core.session.RemoteDir = QStringLiteral("/users/alice/_mymusic_");

    // The doubled slash is deliberate input: the command must go out with a single one.
    EXPECT_EQ(DeleteRemoteFile(core, QStringLiteral("/users/alice/_mymusic_//song.mp3"), c.silent), c.deleted);

    EXPECT_EQ(newLines(), QStringList { QStringLiteral("DELE /users/alice/_mymusic_/song.mp3") });
    // The client's host file name is cleared after success and failure alike, so it doesn't linger
    // for later commands.
    EXPECT_TRUE(core.ftp().HostFileName().isEmpty());
    EXPECT_TRUE(window.aliveTimer);
    // Together with the line before, this shows that the timer was paused during the call and is
    // running again after it.
    EXPECT_TRUE(window.events.contains(QStringLiteral("AliveTimer off")));
    if (c.dialogText.isEmpty()) {
        EXPECT_TRUE(window.dialogs.calls().empty());
        return;
    }
    ASSERT_EQ(window.dialogs.calls().size(), 1u);
    // The template is recorded with its %s; the name that fills it comes separately and is the
    // bare song.mp3, not the whole path.
    EXPECT_EQ(window.dialogs.calls().front().text, c.dialogText);
    EXPECT_EQ(window.dialogs.calls().front().dlgType, MsgDlgType::Error);
    EXPECT_EQ(window.dialogs.calls().front().arg1, QStringLiteral("song.mp3"));
}

const QString kUnknownDelete = QStringLiteral("An unknown error occurred when deleting the file \"%s\"!");

// 550 means the file is missing and 450 that the right is lacking; 500 and, outside silent mode,
// 300 fall to the general message. A silent 550 still returns false, so the caller learns of the
// failure from the result alone.
INSTANTIATE_TEST_SUITE_P(LxFtpUtils, DeleteFile,
    ::testing::Values(DeleteCase { "deleted", QStringLiteral("250 Deleted"), false, true, {} },
        DeleteCase { "deleted_silently", QStringLiteral("250 Deleted"), true, true, {} },
        // Silent mode counts 300 itself as done; the other mode does not.
        DeleteCase { "code_300_silent", QStringLiteral("300 Hm"), true, true, {} },
        DeleteCase { "code_300", QStringLiteral("300 Hm"), false, false, kUnknownDelete },
        DeleteCase { "missing", QStringLiteral("550 No such file"), false, false,
            QStringLiteral("The file \"%s\" does not exist!") },
        DeleteCase { "missing_silent", QStringLiteral("550 No such file"), true, false, {} },
        DeleteCase { "no_permission", QStringLiteral("450 Not yours"), false, false,
            QStringLiteral("You don't have permission to delete the file \"%s\"!") },
        DeleteCase { "other", QStringLiteral("500 Huh"), false, false, kUnknownDelete }),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(LxFtpUtilsTest, DeleteWithoutAnyReplyIsAFailure)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // A transfer runs: the dropped connection is not logged in again, so DELE gets no reply.
    core.FIsTransferring = true;
    // One answer for two calls: the silent one must not use it up.
    window.dialogs.answer(foundation::mrOk);

    EXPECT_FALSE(DeleteRemoteFile(core, QStringLiteral("/users/alice/a.txt"), true));
    EXPECT_FALSE(DeleteRemoteFile(core, QStringLiteral("/users/alice/a.txt"), false));

    // The single dialog comes from the second call, as the first was silent.
    ASSERT_EQ(window.dialogs.calls().size(), 1u);
    EXPECT_EQ(window.dialogs.calls().front().text, kUnknownDelete);
    EXPECT_TRUE(lines().isEmpty());
}

// --- connections

TEST_F(LxFtpUtilsTest, ProtectedConnectLogsTheDroppedMainConnectionInAgain)
{
    ASSERT_NO_FATAL_FAILURE(start());

    // While a transfer runs, ProtectedConnect leaves a dropped connection alone: no command and no
    // window event.
    core.FIsTransferring = true;
    ProtectedConnect(core);
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_TRUE(window.events.isEmpty());

    core.FIsTransferring = false;
    ProtectedConnect(core);
    EXPECT_TRUE(core.ftp().Connected());
    // The login ends by changing to the home folder, so CWD is the last line logged.
    EXPECT_EQ(lines().constLast(), QStringLiteral("CWD /users/alice"));
    EXPECT_EQ(window.events, (QStringList { QStringLiteral("SetSessionState 2"), QStringLiteral("UpdateUI") }));

    // Connected already: nothing is sent, the state is confirmed.
    const qsizetype before = lines().size();
    ProtectedConnect(core);
    EXPECT_EQ(lines().size(), before);
}

TEST_F(LxFtpUtilsTest, ConnectFtpTransferLogsInAsTheTransferUser)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // A recognisable value that has to turn up on the transfer client, showing that the timeout is
    // taken from the main one.
    core.ftp().SetTimeout(45);
    TLxFtpClient transfer;
    // This and the next setting are the opposite of what is expected later, so the routine has to
    // change both.
    transfer.SetPassive(false);
    transfer.SetDisplayFileFlag(true);

    // A null transfer client gives false and no connection attempt is needed to find that out.
    EXPECT_FALSE(ConnectFtpTransfer(nullptr, core.ftp()));
    ASSERT_TRUE(ConnectFtpTransfer(&transfer, core.ftp()));

    EXPECT_EQ(transfer.UserName(), QStringLiteral("alice_FTRANS"));
    EXPECT_TRUE(transfer.Passive());
    EXPECT_FALSE(transfer.DisplayFileFlag());
    EXPECT_EQ(transfer.Timeout(), 45);
    // The log is kept per user, so this holds the transfer login alone, with the password masked.
    // Unlike the main login, it sends no CWD.
    EXPECT_EQ(service->server().commandLines(QStringLiteral("alice_FTRANS")),
        (QStringList { QStringLiteral("USER alice_FTRANS"), QStringLiteral("PASS ***"), QStringLiteral("TYPE I") }));
    // The main client only lends its settings; it was not connected before and is not connected by
    // this.
    EXPECT_FALSE(core.ftp().Connected());

    // The wrong password is set on the main client, yet the transfer login fails: that is where
    // the credentials come from.
    core.ftp().SetPassWord(QStringLiteral("wrong"));
    TLxFtpClient refused;
    EXPECT_FALSE(ConnectFtpTransfer(&refused, core.ftp()));
}

TEST_F(LxFtpUtilsTest, RenameMakeFolderAndQuit)
{
    ASSERT_NO_FATAL_FAILURE(startLoggedIn());
    QFile file(homeFile(QStringLiteral("a.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    core.session.RemoteDir = QStringLiteral("/users/alice/");

    // Both paths contain a doubled slash, each in another place, and both must be sent with single
    // ones.
    RenameRemoteFile(core, QStringLiteral("/users/alice//a.txt"), QStringLiteral("/users//alice/b.txt"));
    // Takes a bare name and places it below the home folder: "New folder" becomes MKD
    // /users/alice/New folder.
    MakeHomeFolder(core, core.ftp(), QStringLiteral("New folder"));
    QuitIfConnected(core.ftp());
    // The second call finds the connection closed and sends nothing, hence the single QUIT in the
    // expected log.
    QuitIfConnected(core.ftp());

    EXPECT_TRUE(QFile::exists(homeFile(QStringLiteral("b.txt"))));
    EXPECT_TRUE(QDir(homeFile(QStringLiteral("New folder"))).exists());
    EXPECT_EQ(newLines(),
        (QStringList { QStringLiteral("RNFR /users/alice/a.txt"), QStringLiteral("RNTO /users/alice/b.txt"),
            QStringLiteral("MKD /users/alice/New folder"), QStringLiteral("QUIT") }));
    EXPECT_TRUE(core.ftp().HostFileName().isEmpty());
}

TEST_F(LxFtpUtilsTest, DisableWebAccessReportsAFolderLeftBehind)
{
    const QString folder = QStringLiteral("/users/alice/._mywebfiles_/tunes");
    // The rule is tied to the tunes folder, whose deletion is thereby confirmed. The pics folder
    // has no such rule, and its removal fails.
    ASSERT_NO_FATAL_FAILURE(
        startLoggedIn(replyRules({ replyRule(QStringLiteral("DELE"), QStringLiteral("250 Deleted"), folder) })));

    DisableWebAccess(core, core.ftp(), QStringLiteral("My Music"), QStringLiteral("tunes"));
    EXPECT_TRUE(window.dialogs.calls().empty());

    // Queued only now, since the first call must end without a dialog.
    window.dialogs.answer(foundation::mrOk);
    DisableWebAccess(core, core.ftp(), QStringLiteral("Photos"), QStringLiteral("pics"));
    ASSERT_EQ(window.dialogs.calls().size(), 1u);
    // The user is told the folder's name, Photos, and not the web name pics that appears in the
    // commands.
    EXPECT_EQ(window.dialogs.calls().front().arg1, QStringLiteral("Photos"));
    EXPECT_TRUE(
        window.dialogs.calls().front().text.startsWith(QLatin1String("Disabling web access for \"%s\" failed.")));

    // The .orvanpassword file is deleted ahead of the folder that holds it. Both commands go out
    // in each call, also in the one that ends with the dialog.
    EXPECT_EQ(newLines(),
        (QStringList { QStringLiteral("DELE ") + folder + QStringLiteral("/.orvanpassword"),
            QStringLiteral("DELE ") + folder, QStringLiteral("DELE /users/alice/._mywebfiles_/pics/.orvanpassword"),
            QStringLiteral("DELE /users/alice/._mywebfiles_/pics") }));
}

TEST_F(LxFtpUtilsTest, CurrentRemoteDirShowsTheFolderBelowHome)
{
    ASSERT_NO_FATAL_FAILURE(startLoggedIn());
    struct Case
    {
        // The path the service gives in its PWD reply.
        QString reported;
        QString shown;
    };
    // For the second case the home part is cut off, leaving _mymusic_/Live, and the folder's
    // display name makes it My Music/Live. Paths outside home lose just the leading slash:
    // /users/alicex shares the first letters of the home folder but not the whole segment.
    const std::vector<Case> cases {
        { QStringLiteral("/users/alice"), QString() },
        { QStringLiteral("/users/alice/_mymusic_/Live"), QStringLiteral("My Music/Live") },
        { QStringLiteral("/users/alice/Docs"), QStringLiteral("Docs") },
        // The home folder is removed only as whole leading segments.
        { QStringLiteral("/users/alicex/Docs"), QStringLiteral("users/alicex/Docs") },
        { QStringLiteral("/other/users/alice/Docs"), QStringLiteral("other/users/alice/Docs") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reported.toStdString());
        // Replaces the PWD reply of the running service, and must come before Pwd() so that the
        // client hears this case's path.
        ASSERT_TRUE(service->server().setConfig(replyRules({ replyRule(
            QStringLiteral("PWD"), QStringLiteral("257 \"") + c.reported + QStringLiteral("\" is current")) })));
        ASSERT_TRUE(core.ftp().Pwd());
        // The home folder itself is shown as an empty string, so old text left in place would fail
        // the first case.
        QString shown = QStringLiteral("stale");
        CurrentRemoteDir(core, shown);
        EXPECT_EQ(shown, c.shown);
    }
}

// --- abort

struct AbortCase : NamedCase
{
    // Chooses between the session's own client and a separate one.
    bool mainConnection;
    // What FIsTransferring should be after the abort, having been true before it.
    bool flagAfter;
};

// Lets a command hang on a second thread and checks that AbortTransfer comes back regardless.
class Abort : public LxFtpUtilsTest, public ::testing::WithParamInterface<AbortCase>
{
};

TEST_P(Abort, GivesUpWaitingForAServerThatNeverAnswers)
{
    const AbortCase& c = GetParam();
    // The reply is held back for 60000 ms against the 200 ms the abort may wait, so for this test
    // it never arrives.
    ASSERT_NO_FATAL_FAILURE(start(QJsonObject { { QStringLiteral("delays"),
        QJsonArray { QJsonObject {
            { QStringLiteral("command"), QStringLiteral("SITE getsp") }, { QStringLiteral("ms"), 60000 } } } } }));
    TLxFtpClient second;
    TLxFtpClient& client = c.mainConnection ? core.ftp() : second;
    // Repeats what start() did for the main client, but is needed for the second one.
    service->configure(client);
    // The client's own timeout must not run out during the test, as the last checks expect the
    // command to be waiting still.
    client.SetTimeout(120);
    ASSERT_TRUE(client.Connect());

    // The transfer engine's way: the call waits on a thread of its own.
    std::thread waiting([&] { client.Quote(QStringLiteral("SITE getsp")); });
    // Runs on every way out, including a failed ASSERT. Destroying a thread that was not joined
    // ends the program, and joining without the Abort() first would wait for the delayed reply.
    const auto cleanUp = qScopeGuard([&] {
        client.Abort();
        waiting.join();
    });
    // Waits for the server too, so that the SITE command's own entry is in the log before it is counted.
    ASSERT_TRUE(testsupport::processEventsUntil([&] {
        return client.State() == platform::ftp::ftpWaitingResponse && lines().contains(QStringLiteral("SITE getsp"));
    }));

    // Another command meanwhile is refused at once and sends nothing.
    const qsizetype before = lines().size();
    EXPECT_EQ(GetCryptoClientPort(core, client, QStringLiteral("STARTIMAP")), -1);
    EXPECT_EQ(lines().size(), before);

    core.FIsTransferring = true;
    // Returns after its time limit even though the command has not ended, as the state checked
    // next shows.
    AbortTransfer(core, client, std::chrono::milliseconds(200));

    EXPECT_EQ(client.State(), platform::ftp::ftpWaitingResponse);
    EXPECT_EQ(core.FIsTransferring, c.flagAfter);
    // The busy cursor is set once and put back, although the wait ended without an answer.
    EXPECT_EQ(window.events, (QStringList { QStringLiteral("BusyCursor"), QStringLiteral("DefaultCursor") }));
}

INSTANTIATE_TEST_SUITE_P(LxFtpUtils, Abort,
    ::testing::Values(AbortCase { "main_connection", true, false },
        // The transfer engine's connection: the main window's flag is not its own.
        AbortCase { "transfer_connection", false, true }),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(LxFtpUtilsTest, AbortWithoutARunningTransferReturnsAtOnce)
{
    // No service is started here: with no command running, the session alone is enough, and the
    // flag must still be cleared.
    core.FIsTransferring = true;
    AbortTransfer(core, core.ftp());
    EXPECT_FALSE(core.FIsTransferring);
}

} // namespace
