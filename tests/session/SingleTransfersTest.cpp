/*
 * Runs SingleTransfers end to end: a Session talks to an emulated FTP service, and the tests
 * compare the files on both sides, the commands the service logged and the events the fake window
 * recorded. A test first calls start(), which builds the service and logs in, then puts files in
 * place with served() or local() and makes the blocking call it is about. These calls run the
 * event loop while they wait, so a timer set up beforehand can press Esc or tick in the middle.
 * The command log is checked for order too, since the main connection has to end up in the folder
 * on show.
 */
#include "session/SingleTransfers.h"

#include "session/LxFtpUtils.h"
#include "session/Session.h"
#include "tests/support/EventWait.h"
#include "tests/support/FakeSessionWindow.h"
#include "tests/support/LoggedInSession.h"
#include "tests/support/RelayedService.h"
#include "tests/support/SessionTestHelpers.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

// The transfers on the main connection itself, against the emulator behind the relay, with the fake window logging
// what they show.

namespace {

using foundation::MsgDlgBtn;
using session::LocalNames;

const QString kHome = QStringLiteral("/users/alice");

// Gives repeatable content in which every byte value occurs, zero and line ends included, so a
// text conversion on the way would show. 31 and 256 share no factor, so the values repeat only
// after 256 bytes: pattern(4) is 0, 31, 62, 93. The buffer can start uninitialized because the
// loop writes all of it.
QByteArray pattern(int Size, char Seed = 0)
{
    QByteArray bytes(Size, Qt::Uninitialized);
    for (int i = 0; i < Size; ++i)
        bytes[i] = char((i * 31 + Seed) & 0xFF);
    return bytes;
}

// Members are built top to bottom and destroyed in reverse: window stands above core, which is
// built on it, and escTimerOwner goes first, together with any timer whose callback reaches into
// core.
class SingleTransfersTest : public ::testing::Test
{
protected:
    // A fatal assertion leaves only the function it stands in, so tests wrap this call in
    // ASSERT_NO_FATAL_FAILURE to stop when the service or the login fails. Config is handed over
    // when the service is constructed, so throttling and reply rules come in here.
    void start(const QJsonObject& Config = {})
    {
        service = std::make_unique<testsupport::RelayedService>(Config);
        ASSERT_TRUE(service->start()) << service->errorString().toStdString();
        ASSERT_NO_FATAL_FAILURE(
            testsupport::logInDirectly(core, *service, QString(), testsupport::TransferConnection::Closed));
    }

    session::SingleTransfers& single() { return core.Single(); }
    QString served(const QString& Name) const { return service->server().homePath() + QLatin1Char('/') + Name; }
    QString local(const QString& Name) const { return localDir.path() + QLatin1Char('/') + Name; }
    QStringList lines() const { return service->server().commandLines(QStringLiteral("alice")); }
    // Prefix goes into the regular expression as it is, so it may hold alternatives or classes:
    // "(Busy|Default)Cursor" picks both cursor events, "Gauge [1-9]" the non-zero gauge values.
    QStringList events(const QString& Prefix) const
    {
        return window.events.filter(QRegularExpression(QStringLiteral("^") + Prefix));
    }
    // Sets IsAborting, as Esc does, once the running transfer has moved some bytes.
    void pressEscWhenMoving()
    {
        // The transfer call blocks the test, so the key press has to come from a timer that fires
        // in the event loop run by the transfer. That is why this method is called before the
        // transfer.
        auto* poll = new QTimer(&escTimerOwner);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll] {
            // Waiting for the first byte puts the abort in the middle of the transfer; a flag set
            // earlier would keep it from beginning, which is the EscBefore case.
            if (core.ftp().ByteCount() > 0) {
                core.IsAborting = true;
                // Without the stop, a later tick could set the flag again after the transfer has
                // cleared it, and the quiet upload's check that IsAborting is off would fail.
                poll->stop();
            }
        });
        poll->start(5);
    }

    QTemporaryDir localDir;
    testsupport::FakeSessionWindow window;
    session::Session core { window };
    std::unique_ptr<testsupport::RelayedService> service;
    QObject escTimerOwner;
};

// --- ProtectedDownload

TEST_F(SingleTransfersTest, ADownloadArrivesWholeAndShowsWhatItDoes)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const QByteArray content = pattern(100 * 1024);
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served(QStringLiteral("report.txt")), content));

    EXPECT_TRUE(
        single().ProtectedDownload(kHome + QStringLiteral("/report.txt"), local(QStringLiteral("report.txt")), false));

    EXPECT_EQ(testsupport::readFile(local(QStringLiteral("report.txt"))), content);
    const QStringList sent = lines();
    const qsizetype size = sent.indexOf(QStringLiteral("SIZE /users/alice/report.txt"));
    // indexOf gives -1 for a missing line, and any RETR position would be above that, so SIZE must
    // be found before the order is compared.
    ASSERT_GE(size, 0);
    EXPECT_GT(sent.indexOf(QStringLiteral("RETR /users/alice/report.txt")), size);
    testsupport::flushPostedEvents();
    const QStringList expected { QStringLiteral("Folder Downloading \"report.txt\"..."),
        QStringLiteral("ProgressTimer on"), QStringLiteral("Gauge 0"), QStringLiteral("Gauge shown"),
        QStringLiteral("FileList off"), QStringLiteral("FileList on"), QStringLiteral("ProgressTimer off"),
        QStringLiteral("Gauge hidden"), QStringLiteral("ShowCurrentDir") };
    // The pattern keeps "Gauge 0", "Gauge shown" and "Gauge hidden" but drops values such as
    // "Gauge 57", which vary from run to run; what remains comes in a fixed order.
    EXPECT_EQ(window.events.filter(
                  QRegularExpression(QStringLiteral("^(Folder|ProgressTimer|Gauge [0a-z]|FileList|ShowCurrentDir)"))),
        expected);
    ASSERT_FALSE(events(QStringLiteral("Status")).isEmpty());
    // 100 * 1024 bytes read as 100.00 kB, as a kB is 1024 bytes here. Only the last text is
    // compared because the number of texts before it depends on timing.
    EXPECT_EQ(events(QStringLiteral("Status")).last(),
        QStringLiteral("Status 100.00 kB of 100.00 kB sent/received (Press Esc to cancel)"));
    EXPECT_FALSE(core.FIsTransferring);
}

// Every failure gives false and leaves no local file; a download that cannot begin sends no RETR.
struct FailedDownloadCase : NamedCase
{
    QJsonObject config;
    bool servedFile = true;
    bool aborting = false;
    // How many RETR commands the service must have seen: one when it refuses the command itself,
    // none when the download stops earlier.
    qsizetype retrSent = 1;
};

class FailedDownload : public SingleTransfersTest, public ::testing::WithParamInterface<FailedDownloadCase>
{
};

TEST_P(FailedDownload, GivesFalseAndNoLocalFile)
{
    ASSERT_NO_FATAL_FAILURE(start(GetParam().config));
    if (GetParam().servedFile) {
        ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served(QStringLiteral("a.txt")), "content"));
    }
    core.IsAborting = GetParam().aborting;

    EXPECT_FALSE(single().ProtectedDownload(kHome + QStringLiteral("/a.txt"), local(QStringLiteral("a.txt")), true));

    EXPECT_FALSE(QFileInfo::exists(local(QStringLiteral("a.txt"))));
    // Looks at the whole folder, hidden entries too, so a partial file left under another name is
    // caught as well.
    EXPECT_EQ(QDir(localDir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), QStringList());
    EXPECT_EQ(lines().filter(QStringLiteral("RETR ")).size(), GetParam().retrSent);
    EXPECT_FALSE(core.FIsTransferring);
}

// The first inner braces fill the NamedCase base, the rest follow the field order. RetrRefused
// gives only its config and so takes the defaults: file present, no Esc, one RETR.
INSTANTIATE_TEST_SUITE_P(Cases, FailedDownload,
    ::testing::Values(
        FailedDownloadCase { { "RetrRefused" },
            testsupport::replyRules({ testsupport::replyRule(QStringLiteral("RETR"), QStringLiteral("550 Gone.")) }) },
        FailedDownloadCase { { "NoSuchFile" }, {}, false, false, 0 },
        FailedDownloadCase { { "EscBefore" }, {}, true, true, 0 }),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(SingleTransfersTest, EscDuringADownloadStopsItAndKeepsTheOlderFile)
{
    ASSERT_NO_FATAL_FAILURE(start(QJsonObject { { QStringLiteral("throttle_bps"), 100000 } }));
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served(QStringLiteral("big.bin")), pattern(1000 * 1000)));
    // An earlier local copy must survive a cancelled download, so the new bytes may not replace it
    // before they are complete.
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(local(QStringLiteral("big.bin")), "older"));
    pressEscWhenMoving();

    EXPECT_FALSE(
        single().ProtectedDownload(kHome + QStringLiteral("/big.bin"), local(QStringLiteral("big.bin")), false));

    EXPECT_EQ(testsupport::readFile(local(QStringLiteral("big.bin"))), "older");
    EXPECT_EQ(QDir(localDir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
        QStringList { QStringLiteral("big.bin") });
    // The next download of the same pass is not even begun.
    EXPECT_FALSE(single().ProtectedDownload(kHome + QStringLiteral("/big.bin"), local(QStringLiteral("c.bin")), true));
    // IsAborting is still set after the first download, unlike after a quiet upload, so the second
    // call adds no RETR.
    EXPECT_EQ(lines().filter(QStringLiteral("RETR ")).size(), 1);
}

// The timer is driven by hand: without a tick the status text is drawn for the first step and for the last bytes
// only, each tick allows one more; the last text carries the whole size.
TEST_F(SingleTransfersTest, TheProgressIsRedrawnOncePerTickAndEndsWithTheWholeSize)
{
    ASSERT_NO_FATAL_FAILURE(start(QJsonObject { { QStringLiteral("throttle_bps"), 2 * 1024 * 1024 } }));
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served(QStringLiteral("big.bin")), pattern(1024 * 1024)));
    QTimer tick;
    tick.setSingleShot(true);
    QObject::connect(&tick, &QTimer::timeout, [this] { single().tmProgressTimer(); });
    for (const int ticks : { 0, 1 }) {
        // Drops the events of the login and of the pass before, so that the counts below belong to
        // one download.
        window.events.clear();
        if (ticks > 0)
            tick.start(200);

        ASSERT_TRUE(
            single().ProtectedDownload(kHome + QStringLiteral("/big.bin"), local(QStringLiteral("big.bin")), false));
        testsupport::flushPostedEvents();

        const QStringList texts = events(QStringLiteral("Status"));
        ASSERT_FALSE(texts.isEmpty());
        // At most two texts without a tick (first step, last bytes) and three with one. It is an
        // upper bound because the tick may fall where it adds no text of its own.
        EXPECT_LE(texts.size(), 2 + ticks) << texts.join(u'|').toStdString();
        EXPECT_EQ(texts.last(), QStringLiteral("Status 1.00 MB of 1.00 MB sent/received (Press Esc to cancel)"));
        // Counts only non-zero values, so "Gauge 0" is left out: one for the last bytes, one more
        // with the tick.
        EXPECT_LE(events(QStringLiteral("Gauge [1-9]")).size(), 1 + ticks);
    }
}

// --- DownloadItem

TEST_F(SingleTransfersTest, AFolderComesWithEverythingBelowItAndAFolderThatCannotBeEnteredIsSkipped)
{
    // Only the CWD into tree/closed is refused; the other folders are entered as usual.
    ASSERT_NO_FATAL_FAILURE(start(testsupport::replyRules({ testsupport::replyRule(QStringLiteral("CWD"),
        QStringLiteral("550 Permission denied."), QStringLiteral("/users/alice/tree/closed")) })));
    const std::vector<std::pair<QString, QByteArray>> files { { QStringLiteral("tree/a.txt"), "a" },
        { QStringLiteral("tree/sub/b.bin"), pattern(70000, 3) }, { QStringLiteral("tree/sub/deeper/c.txt"), "" },
        { QStringLiteral("tree/closed/x.txt"), "x" } };
    for (const auto& [name, content] : files)
        ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served(name), content));

    single().DownloadItem(
        TFileFoundData(QStringLiteral("tree"), true, 4096, 0), local(QStringLiteral("out")), LocalNames::ServerNames);

    for (const auto& [name, content] : files) {
        if (name.startsWith(QLatin1String("tree/closed")))
            continue;
        EXPECT_EQ(testsupport::readFile(local(QStringLiteral("out/") + name)), content) << name.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(local(QStringLiteral("out/tree/closed"))));
    // The main connection is back in the folder on show.
    EXPECT_EQ(lines().filter(QRegularExpression(QStringLiteral("^CWD "))).last(), QStringLiteral("CWD ") + kHome);
}

TEST_F(SingleTransfersTest, FoldersAreFollowedNoDeeperThanTheLimit)
{
    ASSERT_NO_FATAL_FAILURE(start());
    QString chain = QStringLiteral("tree");
    for (int depth = 0; depth <= session::SingleTransfers::kMaxFolderDepth + 2; ++depth) {
        ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served(chain + QStringLiteral("/a.txt")), "a"));
        chain += QStringLiteral("/d");
    }

    single().DownloadItem(
        TFileFoundData(QStringLiteral("tree"), true, 4096, 0), local(QStringLiteral("out")), LocalNames::ServerNames);

    QString deepest = local(QStringLiteral("out/tree"));
    // tree itself counts as the first level, so the loop starts at 1: with a limit of 3 the
    // deepest file would be out/tree/d/d/a.txt, and out/tree/d/d/d must not exist.
    for (int depth = 1; depth < session::SingleTransfers::kMaxFolderDepth; ++depth)
        deepest += QStringLiteral("/d");
    EXPECT_EQ(testsupport::readFile(deepest + QStringLiteral("/a.txt")), "a");
    EXPECT_FALSE(QFileInfo::exists(deepest + QStringLiteral("/d")));
}

// The service may list a link to a folder above as a folder: the download still ends.
TEST_F(SingleTransfersTest, AFolderLinkedIntoItselfEnds)
{
    ASSERT_NO_FATAL_FAILURE(start(QJsonObject { { QStringLiteral("follow_links"), true } }));
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served(QStringLiteral("tree/a.txt")), "a"));
    // The first argument is the target, the second the new link: tree/loop leads back to tree, so
    // the path could grow without end.
    ASSERT_TRUE(QFile::link(served(QStringLiteral("tree")), served(QStringLiteral("tree/loop"))));

    single().DownloadItem(
        TFileFoundData(QStringLiteral("tree"), true, 4096, 0), local(QStringLiteral("out")), LocalNames::ServerNames);

    EXPECT_EQ(testsupport::readFile(local(QStringLiteral("out/tree/loop/loop/a.txt"))), "a");
    EXPECT_EQ(lines().filter(QRegularExpression(QStringLiteral("^CWD "))).last(), QStringLiteral("CWD ") + kHome);
}

struct LocalNameCase : NamedCase
{
    LocalNames names;
    const char* localFolder;
};

class LocalFolderName : public SingleTransfersTest, public ::testing::WithParamInterface<LocalNameCase>
{
};

// A paste shows the account's own folders under their display names; a drag out keeps the server's names.
TEST_P(LocalFolderName, FollowsTheWayOfTheDownload)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served(QStringLiteral("_mymusic_/song.mp3")), "la"));

    single().DownloadItem(
        TFileFoundData(QStringLiteral("_mymusic_"), true, 4096, 0), local(QStringLiteral("out")), GetParam().names);

    // An exact list, so a second folder under the other name would fail the test too.
    EXPECT_EQ(QDir(local(QStringLiteral("out"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
        QStringList { QLatin1String(GetParam().localFolder) });
    EXPECT_EQ(testsupport::readFile(
                  local(QStringLiteral("out/") + QLatin1String(GetParam().localFolder) + QStringLiteral("/song.mp3"))),
        "la");
}

INSTANTIATE_TEST_SUITE_P(Ways, LocalFolderName,
    ::testing::Values(LocalNameCase { { "Paste" }, LocalNames::DisplayNames, "My Music" },
        LocalNameCase { { "DragOut" }, LocalNames::ServerNames, "_mymusic_" }),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(SingleTransfersTest, NamesThatWouldLeaveTheLocalFolderAreNeverDownloaded)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // Each name would break the join with the local folder: ".." climbs out of it, "." and the
    // empty name stand for the folder itself, and "a/b" carries its own separator.
    for (const QString& name : { QStringLiteral(".."), QStringLiteral("."), QStringLiteral("a/b"), QString() })
        single().DownloadItem(TFileFoundData(name, false, 1, 0), local(QStringLiteral("out")), LocalNames::ServerNames);

    EXPECT_FALSE(QFileInfo::exists(local(QStringLiteral("out"))));
    EXPECT_TRUE(lines().filter(QRegularExpression(QStringLiteral("^(SIZE|RETR|CWD) "))).isEmpty());
}

// --- UploadQuiet

TEST_F(SingleTransfersTest, AQuietUploadStoresTheFileAndReturnsToTheFolderOnShow)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(QDir().mkpath(served(QStringLiteral("Docs"))));
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(local(QStringLiteral("note.txt")), "a note"));

    EXPECT_TRUE(single().UploadQuiet(local(QStringLiteral("note.txt")), kHome + QStringLiteral("/Docs/note.txt")));

    EXPECT_EQ(testsupport::readFile(served(QStringLiteral("Docs/note.txt"))), "a note");
    // The whole sequence is compared: enter the target folder, store under the full path, return
    // to the folder on show. Without the last CWD the main connection would stay in Docs.
    EXPECT_EQ(lines().filter(QRegularExpression(QStringLiteral("^(CWD|STOR) "))),
        QStringList({ QStringLiteral("CWD /users/alice/Docs"), QStringLiteral("STOR /users/alice/Docs/note.txt"),
            QStringLiteral("CWD /users/alice") }));
    testsupport::flushPostedEvents();
    EXPECT_TRUE(events(QStringLiteral("Status")).isEmpty());
    EXPECT_EQ(events(QStringLiteral("(Busy|Default)Cursor")),
        QStringList({ QStringLiteral("BusyCursor"), QStringLiteral("DefaultCursor") }));
    EXPECT_FALSE(core.FIsTransferring);
}

TEST_F(SingleTransfersTest, EscDuringAQuietUploadAsksAndDeletesTheUnfinishedFile)
{
    ASSERT_NO_FATAL_FAILURE(start(QJsonObject { { QStringLiteral("throttle_bps"), 100000 } }));
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(local(QStringLiteral("big.bin")), pattern(1000 * 1000)));
    // The question is asked from inside UploadQuiet, so its answer has to be ready before the
    // call.
    window.dialogs.answer(foundation::mrYes);
    pressEscWhenMoving();

    EXPECT_FALSE(single().UploadQuiet(local(QStringLiteral("big.bin")), kHome + QStringLiteral("/big.bin")));

    ASSERT_EQ(window.dialogs.calls().size(), 1u);
    const auto& question = window.dialogs.calls()[0];
    EXPECT_EQ(question.text, QStringLiteral("Upload was cancelled. Do you want to delete the unfinished file \"%s\"?"));
    EXPECT_EQ(question.arg1, QStringLiteral("big.bin"));
    EXPECT_EQ(question.buttons, foundation::MsgDlgButtons({ MsgDlgBtn::Yes, MsgDlgBtn::No }));
    EXPECT_FALSE(QFileInfo::exists(served(QStringLiteral("big.bin"))));
    // Exactly one DELE shows that the file went by a command from the client, not by the service
    // dropping an unfinished upload.
    EXPECT_EQ(lines().filter(QStringLiteral("DELE ")), QStringList { QStringLiteral("DELE /users/alice/big.bin") });
    // The busy mark ends with the upload, and with it the pending Esc.
    EXPECT_FALSE(core.FIsTransferring);
    EXPECT_FALSE(core.IsAborting);
}

TEST_F(SingleTransfersTest, AQuietUploadThatCannotBeginSendsNothing)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(local(QStringLiteral("big.bin")), pattern(5000)));
    QStringList asked;
    // True from this hook stops the upload: the second file exists and is still not sent. The list
    // records which files got as far as the quota question.
    single().CheckUploadQuota = [&asked](const QString& LocalFile) {
        asked.append(LocalFile);
        return true;
    };

    EXPECT_FALSE(single().UploadQuiet(local(QStringLiteral("missing.txt")), kHome + QStringLiteral("/missing.txt")));
    EXPECT_FALSE(single().UploadQuiet(local(QStringLiteral("big.bin")), kHome + QStringLiteral("/big.bin")));

    // missing.txt did not reach the hook, so the local file is checked first and the quota after
    // it.
    EXPECT_EQ(asked, QStringList { local(QStringLiteral("big.bin")) });
    EXPECT_TRUE(lines().filter(QRegularExpression(QStringLiteral("^(STOR|CWD) "))).isEmpty());
}

} // namespace
