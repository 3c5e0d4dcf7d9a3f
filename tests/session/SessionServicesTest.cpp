/*
 * Runs the session's services for settings files, stream tokens, playlists and MP3 lists over a
 * real FTP exchange with a local emulator. A test first calls start(), which brings the emulator
 * up, with canned replies if it needs them, and logs core in; then it calls a service and compares
 * three things: the result, the commands the emulator recorded, and the files left on either side.
 * Trace lines are compared where success or failure is reported there. The last group needs no
 * server and feeds bytes straight to the parser of the list file.
 */
#include "session/SessionServices.h"

#include "session/Session.h"
#include "tests/support/FakeSessionWindow.h"
#include "tests/support/LoggedInSession.h"
#include "tests/support/RelayedService.h"
#include "tests/support/SessionTestHelpers.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPrinters.h"
#include "tests/support/TraceCapture.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>

// The settings files, the stream token and the MP3 lists against the emulator behind the relay.

namespace {

const QString kHome = QStringLiteral("/users/alice");

class SessionServicesTest : public ::testing::Test
{
protected:
    // Not done in SetUp because the tests choose different emulator replies. The service pointer
    // is null until this has run, so served() and lines() may be used only afterwards. A failed
    // ASSERT leaves just this function, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void start(const QJsonObject& Config = {})
    {
        service = std::make_unique<testsupport::RelayedService>(Config);
        ASSERT_TRUE(service->start()) << service->errorString().toStdString();
        ASSERT_NO_FATAL_FAILURE(
            testsupport::logInDirectly(core, *service, tempDir.path(), testsupport::TransferConnection::Closed));
    }

    session::SessionServices& services() { return core.Services(); }
    // Gives the place on the local disk of a file in the emulator's home folder. Tests use it to
    // plant files for the server and to look at what arrived.
    QString served(const QString& Name) const { return service->server().homePath() + QLatin1Char('/') + Name; }
    QStringList lines() const { return service->server().commandLines(QStringLiteral("alice")); }
    // The pattern is put in a group so that the anchor holds for each alternative: with
    // "SIZE|RETR" and no group, "RETR" would match anywhere in a line. The commands keep the order
    // in which they were recorded.
    QStringList linesOf(const QString& Pattern) const
    {
        return lines().filter(QRegularExpression(QStringLiteral("^(") + Pattern + QStringLiteral(")")));
    }
    // Every file below the temporary folder.
    QStringList tempFiles() const
    {
        QStringList files;
        // Names such as ".playlist" are hidden files on Unix; without QDir::Hidden a leftover one
        // would go unnoticed.
        QDirIterator it(tempDir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
        return files;
    }
    // Writes into localDir and not tempDir, so the files a test makes itself do not show up in
    // tempFiles().
    QString localSettingsFile(const QString& Name, const QByteArray& Content)
    {
        const QString path = localDir.filePath(Name);
        testsupport::writeFile(path, Content);
        return path;
    }

    // Members are destroyed in reverse order, so the window and both folders outlive core.
    QTemporaryDir tempDir;
    QTemporaryDir localDir;
    testsupport::FakeSessionWindow window;
    session::Session core { window };
    std::unique_ptr<testsupport::RelayedService> service;
};

// --- settings files

TEST_F(SessionServicesTest, ASettingsFileIsStoredInTheHomeFolderAndTheLocalFileGoes)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // The folder on show differs from home on purpose: the STOR path below then proves that the
    // file goes to the home folder wherever the user is.
    core.session.RemoteDir = kHome + QStringLiteral("/Music");
    const QString local = localSettingsFile(QStringLiteral(".mailrules"), "rule=1\r\n");
    testsupport::TraceCapture trace;

    EXPECT_TRUE(services().UploadSettingsFile(local));

    EXPECT_EQ(testsupport::readFile(served(QStringLiteral(".mailrules"))), QByteArray("rule=1\r\n"));
    EXPECT_EQ(linesOf(QStringLiteral("STOR")), QStringList { QStringLiteral("STOR /users/alice/.mailrules") });
    EXPECT_FALSE(QFileInfo::exists(local));
    EXPECT_EQ(trace.linesStartingWith(QStringLiteral("Settings file")),
        QStringList { QStringLiteral("Settings file \".mailrules\" saved.") });
    EXPECT_FALSE(core.FIsTransferring);
}

TEST_F(SessionServicesTest, AFailedStoreReturnsFalseTracesAndStillDeletesTheLocalFile)
{
    ASSERT_NO_FATAL_FAILURE(start(testsupport::replyRules(
        { testsupport::replyRule(QStringLiteral("STOR"), QStringLiteral("553 Not allowed")) })));
    const QString local = localSettingsFile(QStringLiteral(".playlist"), "[general]\r\n");
    testsupport::TraceCapture trace;

    // The local file is used up even when the server refuses it, so a caller cannot retry from the
    // same path.
    EXPECT_FALSE(services().UploadSettingsFile(local));

    EXPECT_FALSE(QFileInfo::exists(local));
    EXPECT_EQ(trace.linesStartingWith(QStringLiteral("Error saving")),
        QStringList { QStringLiteral("Error saving settings file \".playlist\".") });
}

// A worker's command holds CommandLock: the store waits, with events running, and is sent only after the worker
// let the lock go.
TEST_F(SessionServicesTest, TheStoreWaitsWhileAnotherThreadHoldsTheCommandLock)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const QString local = localSettingsFile(QStringLiteral(".playlist"), "x");
    // Tells the main thread that the worker owns the lock, so that the upload is sure to find it
    // taken.
    std::promise<void> locked;
    // The start value tells a query that never ran from one that ran and found no STOR, which
    // gives an empty list.
    QStringList storesWhileLocked { QStringLiteral("not asked") };
    std::thread worker([&] {
        // Held until the lambda ends, which is after the blocking call below has returned. An
        // upload that waited without running events would therefore never get the lock.
        std::lock_guard hold(core.CommandLock);
        locked.set_value();
        // Runs only once the main thread processes events, which it does inside the upload's wait.
        QMetaObject::invokeMethod(
            qApp, [&] { storesWhileLocked = linesOf(QStringLiteral("STOR")); }, Qt::BlockingQueuedConnection);
    });
    // Without this wait the upload could finish before the worker takes the lock. The worker would
    // then wait for the main thread to run its call, while the main thread waits in join().
    locked.get_future().wait();

    const bool stored = services().UploadSettingsFile(local);
    worker.join();

    EXPECT_TRUE(stored);
    EXPECT_EQ(storesWhileLocked, QStringList());
    EXPECT_EQ(linesOf(QStringLiteral("STOR")).size(), 1);
    EXPECT_EQ(testsupport::readFile(served(QStringLiteral(".playlist"))), QByteArray("x"));
}

TEST_F(SessionServicesTest, ASettingsFileIsFetchedIntoANewTemporaryFolder)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served(QStringLiteral(".playlist")), "[general]\r\ncount=0\r\n"));

    QString first;
    QString second;
    ASSERT_TRUE(services().DownloadSettingsFile(QStringLiteral(".playlist"), first));
    // The same name is fetched twice to show that each fetch gets a folder of its own; the first
    // file is read only after the second fetch and must still be intact.
    ASSERT_TRUE(services().DownloadSettingsFile(QStringLiteral(".playlist"), second));

    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral(".playlist"));
    EXPECT_TRUE(first.startsWith(tempDir.path() + QLatin1Char('/')));
    EXPECT_NE(QFileInfo(first).path(), QFileInfo(second).path());
    EXPECT_EQ(testsupport::readFile(first), QByteArray("[general]\r\ncount=0\r\n"));
    // Fetching settings leaves the server's copy in place, unlike GetMp3List, which deletes the
    // list file.
    EXPECT_TRUE(QFileInfo::exists(served(QStringLiteral(".playlist"))));
    EXPECT_EQ(linesOf(QStringLiteral("RETR")).first(), QStringLiteral("RETR /users/alice/.playlist"));
}

// A name that is missing on the server or would leave the home folder or the temporary folder gives False, an empty
// path and no file; a name that is no file name is not even asked for.
struct RefusedSettingsCase : NamedCase
{
    QString fileName;
    // True when at least one SIZE or RETR must have reached the server, false when the name has to
    // be refused beforehand.
    bool asked;
};

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class RefusedSettingsFile : public SessionServicesTest, public ::testing::WithParamInterface<RefusedSettingsCase>
{
};

TEST_P(RefusedSettingsFile, GivesFalseAndWritesNothing)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // Real files are planted at "../x" and "a/b", so that a refusal of these names cannot be put
    // down to a missing file.
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(service->server().homePath() + QStringLiteral("/../x"), "other"));
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served(QStringLiteral("a/b")), "deeper"));
    QString local = QStringLiteral("stale");

    EXPECT_FALSE(services().DownloadSettingsFile(GetParam().fileName, local));

    EXPECT_TRUE(local.isEmpty());
    EXPECT_EQ(tempFiles(), QStringList());
    // Asked as well as tempFiles(), which lists files only: a refused name must not leave an empty
    // folder behind either.
    EXPECT_EQ(QDir(tempDir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(linesOf(QStringLiteral("SIZE|RETR")).isEmpty(), !GetParam().asked);
}

// The last argument makes the case's name the end of the test's name, as in
// "GivesFalseAndWritesNothing/DotDot".
INSTANTIATE_TEST_SUITE_P(Names, RefusedSettingsFile,
    ::testing::Values(RefusedSettingsCase { { "Missing" }, QStringLiteral(".nothing"), true },
        RefusedSettingsCase { { "ParentFolder" }, QStringLiteral("../x"), false },
        RefusedSettingsCase { { "SubFolder" }, QStringLiteral("a/b"), false },
        RefusedSettingsCase { { "Empty" }, QString(), false },
        RefusedSettingsCase { { "Dot" }, QStringLiteral("."), false },
        RefusedSettingsCase { { "DotDot" }, QStringLiteral(".."), false }),
    [](const auto& instance) { return std::string(instance.param.name); });

// --- stream token and playlist end

TEST_F(SessionServicesTest, AStreamTokenIsTheSecondWordOfTheReply)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served(QStringLiteral("Music/a.mp3")), "audio"));

    QString first;
    QString second;
    ASSERT_TRUE(services().GetStreamToken(kHome + QStringLiteral("/Music/a.mp3"), first));
    ASSERT_TRUE(services().GetStreamToken(kHome + QStringLiteral("/Music/a.mp3"), second));

    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(first).hasMatch()) << first.toStdString();
    // Two requests for one file must give different tokens, so a token cannot be taken as a fixed
    // property of the path.
    EXPECT_NE(first, second);
    EXPECT_EQ(linesOf(QStringLiteral("SITE STREAM")).first(), QStringLiteral("SITE STREAM /users/alice/Music/a.mp3"));
}

// A refusal, and a 200 without a token (which the word reader would have answered with the code), give False and
// an empty token.
TEST_F(SessionServicesTest, NoTokenGivesFalseAndAnEmptyToken)
{
    // The rule is limited to bare.mp3, which gets a 200 with nothing after it. The other path
    // matches no rule and names a file that was not created, so the emulator refuses it by itself.
    ASSERT_NO_FATAL_FAILURE(start(testsupport::replyRules({ testsupport::replyRule(
        QStringLiteral("SITE STREAM"), QStringLiteral("200"), QStringLiteral("/users/alice/bare.mp3")) })));
    testsupport::TraceCapture trace;

    for (const QString& path : { kHome + QStringLiteral("/missing.mp3"), kHome + QStringLiteral("/bare.mp3") }) {
        QString token = QStringLiteral("stale");
        EXPECT_FALSE(services().GetStreamToken(path, token)) << path.toStdString();
        EXPECT_TRUE(token.isEmpty());
    }
    EXPECT_EQ(trace.linesStartingWith(QStringLiteral("STREAM failed")).size(), 2);
}

TEST_F(SessionServicesTest, KillingAPlaylistIsTracedEitherWayAndAnEmptyNameSendsNothing)
{
    // Only "gone" is answered with 550; ".playlist" gets the emulator's normal reply, so one test
    // sees both outcomes.
    ASSERT_NO_FATAL_FAILURE(start(testsupport::replyRules({ testsupport::replyRule(
        QStringLiteral("SITE PLKILL"), QStringLiteral("550 Unknown playlist"), QStringLiteral("gone")) })));
    testsupport::TraceCapture trace;

    services().KillPlaylist(QStringLiteral(".playlist"));
    services().KillPlaylist(QStringLiteral("gone"));
    // Must neither send nor trace anything: the checks below allow for two commands and one trace
    // line of each kind, which the first two calls account for.
    services().KillPlaylist(QString());

    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(linesOf(QStringLiteral("SITE PLKILL")),
        (QStringList { QStringLiteral("SITE PLKILL .playlist"), QStringLiteral("SITE PLKILL gone") }));
    EXPECT_EQ(trace.linesStartingWith(QStringLiteral("Playlist \"")),
        QStringList { QStringLiteral("Playlist \".playlist\" killed on the server.") });
    EXPECT_EQ(trace.linesStartingWith(QStringLiteral("Killing playlist")),
        QStringList { QStringLiteral("Killing playlist \"gone\" on the server failed: 550 Unknown playlist") });
}

// --- MP3 lists

TEST_F(SessionServicesTest, AnMp3ListIsFetchedDeletedAndGivesNamesRelativeToTheFolderOnShow)
{
    ASSERT_NO_FATAL_FAILURE(start());
    for (const char* name : { "Music/Songs/b.mp3", "Music/Songs/A.MP3", "Music/Songs/cover.jpg",
             "Music/Songs/Live/x.mp3", "Music/Songs/Caf\xc3\xa9.mp3" })
        ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served(QString::fromUtf8(name)), "x"));
    // The argument is taken relative to this folder, and so are the names that come back: "Songs"
    // is asked for as /users/alice/Music/Songs, and b.mp3 in it returns as "Songs/b.mp3".
    core.session.RemoteDir = kHome + QStringLiteral("/Music");

    const QStringList names = services().GetMp3List(QStringLiteral("Songs"));

    // cover.jpg is left out, and the sub-folder appears as one "?Dir" entry instead of the file in
    // it. The files come first, ordered without regard to case.
    EXPECT_EQ(names,
        (QStringList { QStringLiteral("Songs/A.MP3"), QStringLiteral("Songs/Caf\u00e9.mp3"),
            QStringLiteral("Songs/b.mp3"), QStringLiteral("Songs/Live?Dir") }));
    const QStringList exchange = linesOf(QStringLiteral("SITE MP3LIST|SIZE|RETR|DELE"));
    // Has to be an ASSERT, because the indexed reads below need these four entries. On failure it
    // prints the whole exchange.
    ASSERT_EQ(exchange.size(), 4) << exchange.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(exchange.at(0), QStringLiteral("SITE MP3LIST /users/alice/Music/Songs"));
    // Skips the five characters of "SIZE ". The number in the list file's name is not known
    // beforehand, so the name is taken from the first command that uses it and then expected in
    // the other two.
    const QString listFile = exchange.at(1).mid(5);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^/users/alice/\\.mp3list\\d+$")).match(listFile).hasMatch());
    EXPECT_EQ(exchange.mid(1),
        (QStringList { QStringLiteral("SIZE ") + listFile, QStringLiteral("RETR ") + listFile,
            QStringLiteral("DELE ") + listFile }));
    // Cutting kHome off turns "/users/alice/.mp3list7" into "/.mp3list7", which is then looked up
    // below the emulator's home folder.
    EXPECT_FALSE(QFileInfo::exists(service->server().homePath() + listFile.mid(kHome.size())));
    EXPECT_EQ(tempFiles(), QStringList());
}

// A refused list, a list file that cannot be fetched and a list file name that is no file name give no names; only
// a name the server really handed over is fetched and deleted.
struct FailedMp3ListCase : NamedCase
{
    // The emulator's answer to SITE MP3LIST. Empty means that no rule is set, and the emulator
    // itself refuses the folder, which does not exist.
    QString reply;
    // The SIZE, RETR and DELE commands expected after the request, in order and joined by commas;
    // empty when the client must stop there.
    QString exchange;
};

class FailedMp3List : public SessionServicesTest, public ::testing::WithParamInterface<FailedMp3ListCase>
{
};

TEST_P(FailedMp3List, GivesNoNames)
{
    ASSERT_NO_FATAL_FAILURE(start(GetParam().reply.isEmpty()
            ? QJsonObject()
            : testsupport::replyRules({ testsupport::replyRule(QStringLiteral("SITE MP3LIST"), GetParam().reply) })));
    core.session.RemoteDir = kHome;

    EXPECT_EQ(services().GetMp3List(QStringLiteral("NoSuchFolder")), QStringList());

    EXPECT_EQ(linesOf(QStringLiteral("SIZE|RETR|DELE")).join(QLatin1Char(',')), GetParam().exchange);
    EXPECT_EQ(tempFiles(), QStringList());
}

// In ListFileMissing the server names a file that is not there: SIZE fails, RETR is skipped, yet
// DELE is still sent. In NoFileName the last segment is "..", which is rejected before a command
// can carry it, so no DELE goes out for it.
INSTANTIATE_TEST_SUITE_P(Replies, FailedMp3List,
    ::testing::Values(FailedMp3ListCase { { "Refused" }, QString(), QString() },
        FailedMp3ListCase { { "ListFileMissing" }, QStringLiteral("200 /users/alice/.mp3list9"),
            QStringLiteral("SIZE /users/alice/.mp3list9,DELE /users/alice/.mp3list9") },
        FailedMp3ListCase { { "NoFileName" }, QStringLiteral("200 /users/alice/.."), QString() },
        FailedMp3ListCase { { "NoName" }, QStringLiteral("200"), QString() }),
    [](const auto& instance) { return std::string(instance.param.name); });

// --- the list file's text

struct Mp3ListCase : NamedCase
{
    QByteArray bytes;
    QStringList names;
};

// Needs neither session nor server, because Mp3ListNames works on the bytes and the folder alone.
class Mp3ListFile : public ::testing::TestWithParam<Mp3ListCase>
{
};

TEST_P(Mp3ListFile, GivesTheNamesBelowTheFolder)
{
    EXPECT_EQ(session::Mp3ListNames(GetParam().bytes, QStringLiteral("/users/alice/Music")), GetParam().names);
}

// The two Café rows give the same name from different bytes: E9 before a dot is not valid UTF-8
// and is read as Windows-1252, while C3 A9 is read as UTF-8. In the last row "Musical" merely
// starts like "Music" and so lies outside. Such lines are kept as empty names and not dropped, so
// two lines give two entries.
INSTANTIATE_TEST_SUITE_P(Files, Mp3ListFile,
    ::testing::Values(Mp3ListCase { { "CrLf" }, "/users/alice/Music/a.mp3\r\n/users/alice/Music/Live?Dir\r\n",
                          { QStringLiteral("a.mp3"), QStringLiteral("Live?Dir") } },
        // an empty line is no entry; a last line without its line break still is
        Mp3ListCase { { "LfAndEmptyLines" }, "\n/users/alice/Music/a.mp3\n\n/users/alice/Music/b.mp3",
            { QStringLiteral("a.mp3"), QStringLiteral("b.mp3") } },
        Mp3ListCase { { "Windows1252" }, "/users/alice/Music/Caf\xe9.mp3\r\n", { QStringLiteral("Caf\u00e9.mp3") } },
        Mp3ListCase { { "Utf8" }, "/users/alice/Music/Caf\xc3\xa9.mp3\r\n", { QStringLiteral("Caf\u00e9.mp3") } },
        // a line outside the folder gives an empty name, which the playlist then skips
        Mp3ListCase {
            { "OutsideTheFolder" }, "/users/bob/x.mp3\r\n/users/alice/Musical/y.mp3\r\n", { QString(), QString() } }),
    [](const auto& instance) { return std::string(instance.param.name); });

} // namespace
