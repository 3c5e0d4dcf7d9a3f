/*
 * Drives uploads, downloads and file opens of a logged-in session and checks what reached the
 * server, the local disk, the dialogs and the launched program. The fixture's start() brings up
 * the service, logs in and builds the two transfers, so a test calls it before using the session.
 * Answers to dialogs are scripted before the action that raises them. The emulator's command logs,
 * one per login name, then show the order of store and lock commands. Opens that leave a watch
 * behind are finished with EndAppMonitorWatches, after which the lock release is counted.
 */
#include "client/FileTransfers.h"
#include "client/MainSession.h"
#include "session/AppMonitor.h"
#include "session/LxFtpUtils.h"
#include "tests/support/DesktopPrograms.h"
#include "tests/support/EventWait.h"
#include "tests/support/FakeSessionWindow.h"
#include "tests/support/LoggedInSession.h"
#include "tests/support/RecordingLauncher.h"
#include "tests/support/RecordingPlayer.h"
#include "tests/support/RelayedService.h"
#include "tests/support/SessionTestHelpers.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPrinters.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The main window's uploads, downloads and file opens without the window, against the emulator behind the relay,
// with both engines and a fake window that hands the lock release and the save-back to the real routines.

namespace {

using client::MainSession;
using foundation::MsgDlgType;
using platform::shell::Launch;
using testsupport::ScriptedDialogService;

// The expected server paths below are built from this folder, and the literal STOR paths repeat
// it, so they have to change together.
const QString kHome = QStringLiteral("/users/alice");

// Owns everything a test needs, in an order that matters: members are destroyed in reverse, so the
// session goes first, then the service, then the window and the temporary folders.
class FileTransfersTest : public ::testing::Test
{
protected:
    // The flag is shared by the whole process, so a value left by one test would reach the next;
    // each test begins with it cleared.
    void SetUp() override { AppMonitorTerminated = false; }

    // Callers wrap this in ASSERT_NO_FATAL_FAILURE, because a failed ASSERT in here only leaves
    // this function and the test would go on without a login or transfers.
    void start(const QJsonObject& Config = {})
    {
        // Config shapes the emulator's answers and has to be given before the service starts; an
        // empty object leaves its defaults.
        service = std::make_unique<testsupport::RelayedService>(Config);
        ASSERT_TRUE(service->start()) << service->errorString().toStdString();
        ASSERT_NO_FATAL_FAILURE(testsupport::logInDirectly(core(), *service, temp.filePath(QStringLiteral("Orvan"))));
        // The two transfers work on different connections: MainTransfer on the session's main one,
        // BulkTransfer on the transfer one. They are made after the login has succeeded.
        main.MainTransfer = std::make_unique<TLxTransfer>(core(), core().ftp());
        main.BulkTransfer = std::make_unique<TLxTransfer>(core(), core().TransferFtp());
    }

    // The session belongs to main, so this reference is good only as long as the fixture.
    session::Session& core() { return main.Core(); }
    // Path on disk of a file in the emulator's home, which lets a test place or read server files
    // without sending a command.
    QString served(const QString& Name) const { return service->server().homePath() + QLatin1Char('/') + Name; }
    QString local(const QString& Name) const { return localDir.path() + QLatin1Char('/') + Name; }
    // The test editor's line reached the server's "doc.txt" (within 30 s).
    bool editedLineSavedBack()
    {
        // Events have to be processed while waiting, since the save-back and its question run
        // through the event loop. The expected text is the original "the document\n" with the
        // editor's "a new line\n" after it.
        return testsupport::processEventsUntil(
            [this] { return testsupport::readFile(served(QStringLiteral("doc.txt"))) == "the document\na new line\n"; },
            std::chrono::seconds(30));
    }
    // The emulator keeps commands by login name: the main connection is "alice", the transfer
    // connection "alice_FTRANS". Lock and quota commands are looked for in the first, STOR in the
    // second.
    QStringList mainLines() const { return service->server().commandLines(QStringLiteral("alice")); }
    QStringList transferLines() const { return service->server().commandLines(QStringLiteral("alice_FTRANS")); }
    // Also true at once when no transfer was started, so the tests check the files afterwards
    // instead of relying on this alone. False means the queue was still running after 20 seconds.
    bool queueEnds()
    {
        return testsupport::processEventsUntil(
            [this] { return !main.BulkTransfer->IsTransferring(); }, std::chrono::seconds(20));
    }

    QTemporaryDir temp;
    QTemporaryDir localDir;
    // Declared before main, which is constructed with a reference to it and must not outlive it.
    testsupport::FakeSessionWindow window;
    // Before the session, so that the session's teardown still reaches the emulator.
    std::unique_ptr<testsupport::RelayedService> service;
    // Declared last so that it is torn down while the window and the service still exist. The
    // callback answers true whenever it is asked.
    MainSession main { window, [] { return true; } };
};

// An entry for a plain file, as the file list would hand it over. The size is what the list
// claims; it need not match a file on the server.
TFileFoundData file(const QString& Name, qint64 Size = 10)
{
    return TFileFoundData(Name, false, Size, 0);
}

// --- the queue

TEST_F(FileTransfersTest, ChosenFilesAndAChosenFolderGoUpIntoTheFolderOnShow)
{
    // The upload goes to the folder on show, which after the login is the home, so no target is
    // named anywhere in this test.
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(local(QStringLiteral("b.txt")), "bee"));
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(local(QStringLiteral("a.txt")), "ay"));
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(local(QStringLiteral("docs/x.txt")), "ex"));
    // Given as b, a on purpose: the a, b order expected in the command log can then come only from
    // sorting.
    window.dialogs.answerFiles({ local(QStringLiteral("b.txt")), local(QStringLiteral("a.txt")) });
    window.dialogs.answerFolder(local(QStringLiteral("docs")));

    // The first queue is run to its end before the folder is uploaded, which keeps the commands of
    // the two uploads from mixing in the log.
    client::miUploadClick(main, nullptr);
    ASSERT_TRUE(queueEnds());
    client::acUploadFolderExecute(main, nullptr);
    ASSERT_TRUE(queueEnds());

    EXPECT_EQ(testsupport::readFile(served(QStringLiteral("a.txt"))), "ay");
    EXPECT_EQ(testsupport::readFile(served(QStringLiteral("b.txt"))), "bee");
    // The chosen folder itself is recreated on the server: x.txt arrives under docs, not directly
    // in the home.
    EXPECT_EQ(testsupport::readFile(served(QStringLiteral("docs/x.txt"))), "ex");
    // In name order, each announced before it is stored.
    EXPECT_EQ(transferLines().filter(QRegularExpression(QStringLiteral("^(STOR|SITE SETSTORESIZE) "))),
        QStringList({ QStringLiteral("SITE SETSTORESIZE size=2 fname=a.txt"), QStringLiteral("STOR /users/alice/a.txt"),
            QStringLiteral("SITE SETSTORESIZE size=3 fname=b.txt"), QStringLiteral("STOR /users/alice/b.txt"),
            QStringLiteral("SITE SETSTORESIZE size=2 fname=x.txt"), QStringLiteral("STOR /users/alice/docs/x.txt") }));
    // One chooser per upload, in the order of the clicks: files first, then the folder. No other
    // dialog, such as an error message, may have appeared.
    ASSERT_EQ(window.dialogs.calls().size(), 2u);
    EXPECT_EQ(window.dialogs.calls()[0].kind, ScriptedDialogService::Kind::Files);
    EXPECT_EQ(window.dialogs.calls()[1].kind, ScriptedDialogService::Kind::Folder);
}

TEST_F(FileTransfersTest, TheSelectedEntriesComeDownIntoTheChosenFolder)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // Large enough that the comparison covers far more than a few bytes of content.
    const QByteArray content = QByteArray(300000, 'r');
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served(QStringLiteral("report.bin")), content));
    // The ".." row is selected along with the file, as a select-all could do. It must be left out
    // of the download, which the listing of the target folder proves further down.
    const session::TFileFoundList selected { file(QStringLiteral("report.bin"), content.size()),
        TFileFoundData(QStringLiteral(".."), true, -1, 0) };
    // Scripted answers are used up in order: the first click meets the cancelled chooser, the
    // second gets the folder "down".
    window.dialogs.cancelFolder();
    window.dialogs.answerFolder(local(QStringLiteral("down")));
    ASSERT_TRUE(QDir().mkpath(local(QStringLiteral("down"))));

    client::miDownloadClick(main, selected, nullptr);
    // After the cancel no transfer may be running, so this is checked straight after the click
    // without processing events.
    EXPECT_FALSE(main.BulkTransfer->IsTransferring());
    client::miDownloadClick(main, selected, nullptr);
    ASSERT_TRUE(queueEnds());

    EXPECT_EQ(testsupport::readFile(local(QStringLiteral("down/report.bin"))), content);
    EXPECT_EQ(QDir(local(QStringLiteral("down"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
        QStringList { QStringLiteral("report.bin") });
    // The quota is asked before each chooser.
    EXPECT_EQ(mainLines().filter(QStringLiteral("SITE getsp")).size(), 2);
}

// Needs no server: the start state puts the session in the home folder, and the target is worked
// out from that and the entry under the pointer.
TEST(GetFilesTargetDir, AFolderUnderThePointerTakesTheDrop)
{
    testsupport::FakeSessionWindow window;
    session::Session core { window };
    testsupport::LoadStartState(core, kHome);
    EXPECT_EQ(client::GetFilesTargetDir(core, TFileFoundData(QStringLiteral("Docs"), true, 4096, 0)),
        QStringLiteral("/users/alice/Docs"));
    // A file under the pointer cannot take a drop, and neither can empty space (nullopt), so both
    // fall back to the folder on show.
    EXPECT_EQ(client::GetFilesTargetDir(core, file(QStringLiteral("a.txt"))), kHome);
    EXPECT_EQ(client::GetFilesTargetDir(core, std::nullopt), kHome);
}

// --- opening a file

struct OpenCase : NamedCase
{
    // Passed to start(): which files count as locked, how much quota is left, or which reply a
    // command gets.
    QJsonObject config;
    // The answers to the messages, in order.
    std::vector<int> answers;
    // The program's process id the desktop tells: the test's own (a program that keeps running), or none.
    bool programWatched = true;
    // When false, doc.txt is missing on the server, so the lock can be taken but the file cannot
    // be fetched.
    bool servedFile = true;
    // The lock commands sent, in order, until the open has ended.
    QStringList lockCommands;
    // Whether a program is started at all.
    bool launched = true;
    // Whether a watch remains after the open. The default covers the rows that open read-only or
    // do not open, which leave this field out.
    bool watched = false;
};

// Adds the case table to the fixture; the service is still started by the test body, because its
// configuration comes from the case.
class OpenFile : public FileTransfersTest, public ::testing::WithParamInterface<OpenCase>
{
};

// Reduces a command log to its lock words in order: "SITE chklock doc.txt" becomes "chklock", and
// a STOR line is dropped. Tests can then compare whole lock sequences without the arguments.
QStringList lockWords(const QStringList& Lines)
{
    QStringList words;
    for (const QString& line : Lines) {
        const QRegularExpressionMatch match
            = QRegularExpression(QStringLiteral("^SITE (chklock|acqlock|rellock) ")).match(line);
        if (match.hasMatch())
            words.append(match.captured(1));
    }
    return words;
}

// Every path that took the lock releases it: at once when the file is not watched, by the watch when it ends.
TEST_P(OpenFile, TakesAndReleasesTheLockAsTheServerAndTheUserSay)
{
    // Follows one open through quota, lock, download, launch and watch, then ends the watches to
    // see whether the lock is given back.
    const OpenCase& test = GetParam();
    ASSERT_NO_FATAL_FAILURE(start(test.config));
    if (test.servedFile) {
        ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served(QStringLiteral("doc.txt")), "the document"));
    }
    // Answers are queued before the open because ExecuteFile raises its messages while it runs.
    for (const int answer : test.answers)
        window.dialogs.answer(answer);
    testsupport::RecordingLauncher launcher;
    // The test's own process id stands for a program that keeps running, so the watch cannot end
    // by itself during the checks. With 0 there is no process to follow and the lock is released
    // at once.
    launcher.defaultProgramAnswer
        = { Launch::Outcome::Started, test.programWatched ? QCoreApplication::applicationPid() : 0, {}, {} };

    client::ExecuteFile(main, file(QStringLiteral("doc.txt"), 12), client::emOpen);

    // Compared before the watches are ended: a watched file must show chklock and acqlock but no
    // rellock yet.
    EXPECT_EQ(lockWords(mainLines()), test.lockCommands);
    // An ASSERT, since the next lines index the first call.
    ASSERT_EQ(launcher.calls().size(), test.launched ? 1u : 0u);
    if (test.launched) {
        EXPECT_EQ(testsupport::readFile(launcher.calls()[0].filePath), "the document");
        EXPECT_TRUE(launcher.calls()[0].filePath.startsWith(core().files.TempFolder + QLatin1Char('/')));
    }
    // Only a file opened with a lock and a known running program keeps a watch; a read-only open
    // does not, even though its program runs.
    EXPECT_EQ(main.MonitorThreads.size(), test.watched ? 1u : 0u);
    // Holds for all cases, including the declined and failed ones: no way out of ExecuteFile may
    // leave the window's alive timer off.
    EXPECT_TRUE(window.aliveTimer);

    // Ending the watch is what sends the release for a watched file, so the count below has to
    // come after it.
    EndAppMonitorWatches(core());
    // A watched case expects no rellock in lockCommands but one after the end. A case that already
    // released must still have exactly one, so a double release fails. A refused or unattempted
    // lock gives 0.
    const bool lockTaken = test.watched || test.lockCommands.contains(QStringLiteral("rellock"));
    EXPECT_EQ(lockWords(mainLines()).count(QStringLiteral("rellock")), lockTaken ? 1 : 0);
}

// The emulator reports doc.txt as open elsewhere, which leads to the question whether to open it
// read-only.
const QJsonObject kLocked { { QStringLiteral("locked"), QJsonArray { QStringLiteral("doc.txt") } } };

// Replaces the reply to one command. The code matters: on chklock, 450 still allows a read-only
// open after OK, while after 451 the same OK only closes the message and no program starts.
QJsonObject lockReply(const char* Command, const char* Reply)
{
    return testsupport::replyRules({ testsupport::replyRule(QLatin1String(Command), QLatin1String(Reply)) });
}

// The three stages an open can reach: stopped or read-only after the check, lock asked for, and
// lock taken and given back.
const QStringList kCheck { QStringLiteral("chklock") };
const QStringList kCheckAcquire { QStringLiteral("chklock"), QStringLiteral("acqlock") };
const QStringList kCheckAcquireRelease { QStringLiteral("chklock"), QStringLiteral("acqlock"),
    QStringLiteral("rellock") };

// Each row gives name, config, answers, programWatched, servedFile, lockCommands, launched and,
// where needed, watched. With free_kb at -50 the open ends before any lock command, hence the
// empty list. With the file gone, the lock was already taken, so it must be released although
// nothing starts.
INSTANTIATE_TEST_SUITE_P(Locks, OpenFile,
    ::testing::Values(OpenCase { { "FreeFileInARunningProgram" }, {}, {}, true, true, kCheckAcquire, true, true },
        OpenCase { { "FreeFileOpenedByTheDesktop" }, {}, {}, false, true, kCheckAcquireRelease, true, false },
        OpenCase { { "OpenElsewhereReadOnlyAccepted" }, kLocked, { foundation::mrOk }, true, true, kCheck, true },
        OpenCase { { "OpenElsewhereDeclined" }, kLocked, { foundation::mrCancel }, true, true, kCheck, false },
        OpenCase { { "NoRightToModify" }, lockReply("SITE chklock", "450 No permission"), { foundation::mrOk }, true,
            true, kCheck, true },
        OpenCase { { "NoRightInTheFolder" }, lockReply("SITE chklock", "451 No permission"), { foundation::mrOk }, true,
            true, kCheck, false },
        OpenCase { { "LockTakenMeanwhileReadOnly" }, lockReply("SITE acqlock", "201 File is open"),
            { foundation::mrOk }, true, true, kCheckAcquire, true },
        OpenCase { { "LockFailedReadOnly" }, lockReply("SITE acqlock", "500 Failed"), { foundation::mrOk }, true, true,
            kCheckAcquire, true },
        OpenCase { { "LockFailedDeclined" }, lockReply("SITE acqlock", "500 Failed"), { foundation::mrCancel }, true,
            true, kCheckAcquire, false },
        OpenCase { { "FileGoneFromTheServer" }, {}, { foundation::mrOk }, true, false, kCheckAcquireRelease, false },
        OpenCase { { "OverQuota" }, QJsonObject { { QStringLiteral("free_kb"), -50 } }, { foundation::mrOk }, true,
            true, {}, false }),
    [](const auto& instance) { return std::string(instance.param.name); });

// The file comes down but nothing shows it: the user is told so and how to keep it, and the lock goes at once.
TEST_F(FileTransfersTest, AFileNoProgramShowsIsToldWithTheWayToKeepIt)
{
    // The text keeps its "%s", because the dialog receives the pattern and the file name
    // separately; the name is checked through arg1.
    const struct
    {
        Launch::Outcome outcome;
        MsgDlgType type;
        const char* text;
    } cases[] = {
        { Launch::Outcome::NoDefaultProgram, MsgDlgType::Information,
            "No program on this computer opens \"%s\". To keep the file, choose \"Download to...\" in the "
            "file list's menu and save it in a folder of your own." },
        { Launch::Outcome::Failed, MsgDlgType::Error,
            "The program for \"%s\" could not be started. To keep the file, choose \"Download to...\" in "
            "the file list's menu and save it in a folder of your own." },
    };
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served(QStringLiteral("day-upload.bin")), "bytes"));
    // Both cases run in one session, so dialogs and releases pile up and are compared with the
    // counts taken before each open. The launcher is new each time and starts from zero calls.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        testsupport::RecordingLauncher launcher;
        launcher.defaultProgramAnswer = { test.outcome, 0, {}, {} };
        window.dialogs.answer(foundation::mrOk);
        const size_t dialogsBefore = window.dialogs.calls().size();
        const int releasesBefore = lockWords(mainLines()).count(QStringLiteral("rellock"));

        client::ExecuteFile(main, file(QStringLiteral("day-upload.bin"), 5), client::emOpen);

        ASSERT_EQ(launcher.calls().size(), 1u);
        // The download itself succeeded; only showing the file failed.
        EXPECT_EQ(testsupport::readFile(launcher.calls()[0].filePath), "bytes");
        ASSERT_EQ(window.dialogs.calls().size(), dialogsBefore + 1);
        const auto& told = window.dialogs.calls().back();
        EXPECT_EQ(told.dlgType, test.type);
        EXPECT_EQ(told.text, QString::fromUtf8(test.text));
        EXPECT_EQ(told.arg1, QStringLiteral("day-upload.bin"));
        // With no program running there is nothing to watch, so the lock has to go during the open
        // itself.
        EXPECT_TRUE(main.MonitorThreads.empty());
        EXPECT_EQ(lockWords(mainLines()).count(QStringLiteral("rellock")), releasesBefore + 1);
    }
}

// A plain open of a song bypasses lock, download and launcher; choosing a program for it takes the
// usual way.
TEST_F(FileTransfersTest, AnMp3FileGoesToThePlayer)
{
    ASSERT_NO_FATAL_FAILURE(start());
    testsupport::RecordingLauncher launcher;
    testsupport::RecordingPlayer player;
    main.Player().SetPlayer(player);
    // The track path is built from the folder on show. The song is not on the server yet, so the
    // first open passes without fetching it.
    core().session.RemoteDir = kHome + QStringLiteral("/Music");

    // The upper-case extension checks that songs are recognised whatever the case of the name.
    client::ExecuteFile(main, file(QStringLiteral("Song.MP3")), client::emOpen);

    EXPECT_TRUE(lockWords(mainLines()).isEmpty());
    EXPECT_TRUE(launcher.calls().empty());
    EXPECT_EQ(player.events, (QStringList { QStringLiteral("SetPlaylist play"), QStringLiteral("Show") }));
    EXPECT_EQ(player.tracks(), QStringList { QStringLiteral("/users/alice/Music/Song.MP3|Song.MP3") });

    // A program chosen for it takes it instead, like any file.
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served(QStringLiteral("Music/Song.MP3")), "ID3"));
    // One program is offered, and answerChoice(0) picks it by its position in the list.
    launcher.programsAnswer = { { QStringLiteral("tagger.desktop"), QStringLiteral("Tagger"), QString() } };
    launcher.programAnswer = { Launch::Outcome::Started, 0, {}, {} };
    window.dialogs.answerChoice(0);
    client::ExecuteFile(main, file(QStringLiteral("Song.MP3"), 3), client::emChooseProgram);
    // Two calls are recorded by now, and the start is the second, so the program id and file are
    // read from index 1.
    ASSERT_EQ(launcher.calls().size(), 2u);
    EXPECT_EQ(launcher.calls()[1].programId, QStringLiteral("tagger.desktop"));
    EXPECT_EQ(testsupport::readFile(launcher.calls()[1].filePath), "ID3");
    // Still the two events of the first open: the player was not touched again.
    EXPECT_EQ(player.events.size(), 2);
}

// A real program, found as the desktop's default for text files, that appends a line to the file it gets and ends:
// the save-back watch asks, and on Yes the server's file holds the line; the lock goes when the watch ends.
TEST_F(FileTransfersTest, AnEditedFileIsSavedBackOnYes)
{
    // No recording launcher here: the program registered with the desktop is really started, and
    // this object has to last as long as the test needs the registration.
    testsupport::DesktopPrograms programs;
    ASSERT_TRUE(programs.isValid()) << programs.errorString().toStdString();
    const QString editor = local(QStringLiteral("editor.sh"));
    // It waits a moment first, as a user would, so that the watch has seen the file as it came.
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(editor, "#!/bin/sh\nsleep 1\necho 'a new line' >> \"$1\"\n"));
    // Without the execute right the desktop could not start the script.
    ASSERT_TRUE(QFile::setPermissions(editor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_TRUE(
        programs.registerDefault(QStringLiteral("orvan-test-editor"), editor, {}, { QStringLiteral("text/plain") }))
        << programs.errorString().toStdString();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served(QStringLiteral("doc.txt")), "the document\n"));
    // The question comes up later, while editedLineSavedBack processes events, but its answer must
    // be waiting by then.
    window.dialogs.answer(foundation::mrYes);

    client::ExecuteFile(main, file(QStringLiteral("doc.txt"), 13), client::emOpen);
    ASSERT_EQ(main.MonitorThreads.size(), 1u);
    ASSERT_TRUE(editedLineSavedBack());

    // One change brings one question.
    ASSERT_EQ(window.dialogs.calls().size(), 1u);
    EXPECT_EQ(window.dialogs.calls()[0].text, QStringLiteral("Do you want to save the changes in \"%s\"?"));
    // The release is checked after the watches have ended, so it does not matter how quickly the
    // watch noticed the editor's exit.
    EndAppMonitorWatches(core());
    EXPECT_EQ(lockWords(mainLines()), kCheckAcquireRelease);
}

// A shell script that stands for a program: Body runs with the file as $1.
QString writeProgram(const QString& Path, const QByteArray& Body)
{
    // Returns the path so that a script can be written and named in one step. A failed permission
    // change is reported but does not stop the test.
    testsupport::writeFile(Path, "#!/bin/sh\n" + Body);
    EXPECT_TRUE(QFile::setPermissions(Path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    return Path;
}

// Open with: the chooser lists the two programs the desktop has for text files, the default first; the one chosen
// gets the file, and its change is saved back as the default program's would be.
TEST_F(FileTransfersTest, OpenWithStartsTheChosenProgramAndSavesItsChangeBack)
{
    testsupport::DesktopPrograms programs;
    ASSERT_TRUE(programs.isValid()) << programs.errorString().toStdString();
    // The viewer would write this file if it were started, so its absence at the end proves that
    // the default program was passed over.
    const QString viewed = local(QStringLiteral("viewed"));
    const QString viewer
        = writeProgram(local(QStringLiteral("viewer.sh")), "echo \"$1\" > '" + viewed.toUtf8() + "'\n");
    // It waits a moment first, as a user would, so that the watch has seen the file as it came.
    const QString editor = writeProgram(local(QStringLiteral("editor.sh")), "sleep 1\necho 'a new line' >> \"$1\"\n");
    // Registered before the viewer, yet expected second in the chooser, which shows that the
    // default is moved to the front.
    ASSERT_TRUE(programs.registerProgram(QStringLiteral("orvan-test-editor"), QStringLiteral("Test Editor"), QString(),
        editor, {}, { QStringLiteral("text/plain") }))
        << programs.errorString().toStdString();
    ASSERT_TRUE(
        programs.registerDefault(QStringLiteral("orvan-test-viewer"), viewer, {}, { QStringLiteral("text/plain") }))
        << programs.errorString().toStdString();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served(QStringLiteral("doc.txt")), "the document\n"));
    // Index 1 is the editor, as index 0 is the default viewer. The second answer is for the save
    // question.
    window.dialogs.answerChoice(1);
    window.dialogs.answer(foundation::mrYes);

    client::ExecuteFile(main, file(QStringLiteral("doc.txt"), 13), client::emChooseProgram);
    ASSERT_EQ(main.MonitorThreads.size(), 1u);
    ASSERT_TRUE(editedLineSavedBack());

    ASSERT_EQ(window.dialogs.calls().size(), 2u);
    // The viewer was registered without a display name and is listed by its id; the editor has one
    // and is listed by that.
    const QList<foundation::ChoiceItem> listed { { QStringLiteral("orvan-test-viewer"), QString() },
        { QStringLiteral("Test Editor"), QString() } };
    EXPECT_EQ(window.dialogs.calls()[0].kind, ScriptedDialogService::Kind::Choice);
    EXPECT_EQ(window.dialogs.calls()[0].items, listed);
    EXPECT_EQ(window.dialogs.calls()[1].text, QStringLiteral("Do you want to save the changes in \"%s\"?"));
    EndAppMonitorWatches(core());
    EXPECT_EQ(lockWords(mainLines()), kCheckAcquireRelease);
    EXPECT_FALSE(QFile::exists(viewed));
}

} // namespace
