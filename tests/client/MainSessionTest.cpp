/*
 * Checks a client session object without a real window, from the start-up decisions through
 * commands on a logged-in connection to the teardown. The start-up fixtures write an ini file into
 * a program folder, run the start-up steps in order and then inspect the session, the recorded
 * program launches and the user's registry flag. The logged-in and teardown tests run against a
 * relayed FTP service and judge the result by the command lines that service received. The
 * teardown tests first set work in motion, such as a worker, a watched editor or an upload,
 * because the order in which Teardown ends things is what they measure.
 */
#include "client/MainSession.h"
#include "foundation/LxConfig.h"
#include "foundation/LxCryptoDLL.h"
#include "foundation/LxRegistry.h"
#include "foundation/ProgramObjects.h"
#include "session/LxFtpUtils.h"
#include "tests/support/EventWait.h"
#include "tests/support/FakeSessionWindow.h"
#include "tests/support/LoggedInSession.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/RecordingLauncher.h"
#include "tests/support/RelayedService.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPrinters.h"
#include "tests/support/WatchedEditor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

// The main window's half without a window: its start-up decisions and its teardown, with the fake window.

namespace {

using client::MainSession;
using foundation::Program;
using foundation::ProgramObjects;
using testsupport::RecordingLauncher;

// ---------------------------------------------------------------------------------------------------------
// Sizes and places.

struct SizeCase : NamedCase
{
    // The area in which the window has to fit; width and height are judged separately.
    QSize workArea;
    QSize expected;
};

class FirstWindowSize : public ::testing::TestWithParam<SizeCase>
{
};

TEST_P(FirstWindowSize, FitsTheDefaultIntoTheWorkArea)
{
    // A side of the work area smaller than the default gives that side minus 40, otherwise the
    // default stays. For 609 x 1080 the width becomes 609 - 40 = 569, while the height keeps 580.
    EXPECT_EQ(client::firstWindowSize(GetParam().workArea, 610, 580), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FirstWindowSize,
    ::testing::Values(SizeCase { { "SmallWorkArea" }, QSize(600, 500), QSize(560, 460) },
        SizeCase { { "LargeWorkArea" }, QSize(1920, 1080), QSize(610, 580) },
        // Only a work area narrower (or lower) than the default shrinks the window.
        SizeCase { { "WorkAreaOfTheDefaultSize" }, QSize(610, 580), QSize(610, 580) },
        SizeCase { { "OnePixelShort" }, QSize(609, 1080), QSize(569, 580) },
        SizeCase { { "OnlyLow" }, QSize(1920, 579), QSize(610, 539) }),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST(CascadedPosition, OnlyASecondClientMoves)
{
    EXPECT_EQ(client::cascadedPosition(QPoint(100, 50), true), QPoint(100, 50));
    // With false the position moves by 28 on both axes: 100 + 28 = 128 and 50 + 28 = 78.
    EXPECT_EQ(client::cascadedPosition(QPoint(100, 50), false), QPoint(128, 78));
}

// ---------------------------------------------------------------------------------------------------------
// The start-up of the session: the configuration, the connection's settings and the default backup job.

class MainSessionStart : public ::testing::Test
{
protected:
    // Only the campaign varies between tests; server and vendor stay fixed. The campaign is read
    // from the section of the vendor named above it, so the section's name has to match the vendor
    // value.
    void writeConfiguration(const QString& Campaign)
    {
        folder.write("data/Orvan.ini",
            QStringLiteral("[configuration]\nserver=storage.example\nvendor=orvan\n[vendor.orvan]\ncampaign=%1\n")
                .arg(Campaign)
                .toUtf8());
    }

    // The window's start-up of the session, as far as it goes without a window.
    bool startUp()
    {
        main.InitMainForm();
        // A failed read ends the start here, so PrepareSession and FinishSetUp never run on a
        // session without its configuration.
        if (!main.ReadConfiguration())
            return false;
        main.PrepareSession();
        main.FinishSetUp();
        return true;
    }

    // Members are built from top to bottom and destroyed in reverse, so main goes first, while the
    // window it was given and the program objects still exist.
    testsupport::ProgramFolder folder;
    ProgramObjects objects { Program::Client };
    RecordingLauncher launcher;
    testsupport::FakeSessionWindow window;
    MainSession main { window, [] { return true; } };
};

TEST_F(MainSessionStart, PointsTheMainConnectionAtTheProxy)
{
    writeConfiguration(QStringLiteral("orvan"));
    ASSERT_TRUE(startUp());

    session::Session& core = main.Core();
    EXPECT_TRUE(main.ConfigLoaded);
    EXPECT_EQ(core.ftp().HostName(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(core.ftp().Port(), QString::number(CryptoLocalPort()));
    EXPECT_EQ(core.ftp().Timeout(), 60);
    EXPECT_EQ(core.session.ServerAddress, QStringLiteral("storage.example"));
    EXPECT_EQ(core.session.QuotaKB, -1000);
    EXPECT_EQ(core.SpecialFolders.size(), 7);
    EXPECT_EQ(core.SpecialFolderCaptions.at(5), QStringLiteral("My Blog"));
    EXPECT_EQ(core.files.TempFolder, DefaultTempFolder());
    EXPECT_TRUE(QFileInfo(core.files.TempFolder).isDir());
    // The whole list is compared, so one additional recorded call to the window during the
    // start-up would fail here too.
    EXPECT_EQ(window.events, QStringList { QStringLiteral("SetSessionState 0") });
    EXPECT_TRUE(launcher.calls().empty());

    // The end leaves nothing behind: cleaning at the teardown does not make the folder again.
    const QString tempFolder = core.files.TempFolder;
    // The path was copied beforehand, so the check after the teardown does not depend on what the
    // session still holds.
    main.Teardown();
    EXPECT_FALSE(QFileInfo::exists(tempFolder));
}

TEST_F(MainSessionStart, AConfigurationThatCannotBeReadStopsTheStart)
{
    // A folder takes the place of the ini file. The path then exists but cannot be opened as a
    // file, which makes the read fail instead of finding nothing there.
    ASSERT_TRUE(QDir().mkpath(folder.filePath("data/Orvan.ini")));
    EXPECT_FALSE(startUp());
    EXPECT_FALSE(main.ConfigLoaded);
}

TEST_F(MainSessionStart, AProgramAlreadyEndingStopsTheStart)
{
    // This campaign would otherwise start the agent, as the cases of DefaultJob show. With another
    // one, the empty launch list below would prove nothing.
    writeConfiguration(QStringLiteral("brenvale"));
    foundation::requestTerminate();
    EXPECT_FALSE(startUp());
    EXPECT_TRUE(launcher.calls().empty());
    EXPECT_FALSE(UserRegistry().ReadBool(QStringLiteral("CreateDefaultJobShown")));
}

struct DefaultJobCase : NamedCase
{
    // Written to the ini file as it stands, including its case.
    const char* campaign;
    bool flaggedBefore;
    bool startFails;
    // Launches counted over the start-up and the later attempt together.
    size_t starts;
    bool flaggedAfter;
};

// MainSessionStart already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class DefaultJob : public MainSessionStart, public ::testing::WithParamInterface<DefaultJobCase>
{
};

TEST_P(DefaultJob, StartsTheAgentOncePerUser)
{
    const DefaultJobCase& c = GetParam();
    writeConfiguration(QString::fromLatin1(c.campaign));
    if (c.flaggedBefore) {
        // Has to be in place before startUp(), which is where the flag decides whether the agent
        // is launched.
        ASSERT_TRUE(UserRegistry().WriteBool(QStringLiteral("CreateDefaultJobShown"), true));
    }
    if (c.startFails)
        launcher.startAnswer.outcome = platform::shell::Launch::Outcome::Failed;

    ASSERT_TRUE(startUp());
    // A later start of the client, whatever came of this one.
    EXPECT_FALSE(client::startDefaultBackupJob(ClientConfig(), UserRegistry()));

    // Counted after the second attempt, so a repeated launch would show as 2. The assertion also
    // guards front() below, which needs a non-empty list.
    ASSERT_EQ(launcher.calls().size(), c.starts);
    if (c.starts) {
        const QString exeFolder = folder.path();
        EXPECT_EQ(launcher.calls().front(),
            (RecordingLauncher::Call { .program = exeFolder + QStringLiteral("OrvanBackupAgent"),
                .arguments = { QStringLiteral("CREATEDEFAULTJOB") },
                .workingFolder = exeFolder }));
    }
    // Set even in the FailedStart case: the flag records that a start was attempted, not that it
    // succeeded.
    EXPECT_EQ(UserRegistry().ReadBool(QStringLiteral("CreateDefaultJobShown")), c.flaggedAfter);
}

INSTANTIATE_TEST_SUITE_P(Campaigns, DefaultJob,
    ::testing::Values(DefaultJobCase { { "Brenvale" }, "brenvale", false, false, 1, true },
        // The campaign's name is compared exactly.
        DefaultJobCase { { "OtherCase" }, "Brenvale", false, false, 0, false },
        DefaultJobCase { { "OtherCampaign" }, "orvan", false, false, 0, false },
        DefaultJobCase { { "AlreadyShown" }, "brenvale", true, false, 0, true },
        // Fire and forget: a failed start is not tried again.
        DefaultJobCase { { "FailedStart" }, "brenvale", false, true, 1, true }),
    [](const auto& instance) { return std::string(instance.param.name); });

// ---------------------------------------------------------------------------------------------------------
// What the window's session routines do on the server until the login, the file list and the reconnect bring
// their own.

class MainSessionLoggedIn : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        // A fatal assertion inside a helper only returns from that helper. The wrapper passes it
        // on, so no test body runs with a half-finished login.
        ASSERT_NO_FATAL_FAILURE(testsupport::logInDirectly(core, service, temp.filePath(QStringLiteral("Orvan"))));
    }

    QStringList sent(const char* user) { return service.server().commandLines(QString::fromLatin1(user)); }

    testsupport::RelayedService service;
    testsupport::FakeSessionWindow window;
    QTemporaryDir temp;
    MainSession main { window, [] { return true; } };
    // Bound to main's own session, so it has to be declared after main.
    session::Session& core = main.Core();
};

TEST_F(MainSessionLoggedIn, TheFolderOnShowAndTheFileLockGoToTheServer)
{
    // The server's home folder stands for /users/alice, so the folder has to exist on disk before
    // Cwd can enter it.
    ASSERT_TRUE(QDir().mkpath(service.server().homePath() + QStringLiteral("/Docs")));
    core.ftp().SetHostDirName(QStringLiteral("/users/alice/Docs"));
    ASSERT_TRUE(core.ftp().Cwd());
    // Takes the folder the connection is in over into the session's RemoteDir, which the next line
    // reads.
    EXPECT_TRUE(main.UpdateRemoteDir());
    EXPECT_EQ(core.session.RemoteDir, QStringLiteral("/users/alice/Docs"));

    main.ReleaseFileLock(QStringLiteral("/users/alice/Docs/report.txt"));
    EXPECT_EQ(sent("alice").last(), QStringLiteral("SITE rellock /users/alice/Docs/report.txt"));

    // No login made an engine for the save-back yet.
    bool cancelled = true;
    EXPECT_FALSE(main.UploadChangedFile(
        QStringLiteral("report.txt"), temp.path(), QStringLiteral("/users/alice/Docs"), cancelled));
    // The flag went in as true, so false here shows that the call itself wrote it even though
    // nothing was uploaded.
    EXPECT_FALSE(cancelled);
}

// ---------------------------------------------------------------------------------------------------------
// The crypto client program ends with the last client.

class CryptoClientProcess : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        // A name no other test's process carries, as the vendor record names the program.
        name = QStringLiteral("orvan-net-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        // The probe program is copied under the unique name because the function under test
        // receives no process handle, only a bool; the name in the vendor record is its link to
        // the process.
        ASSERT_TRUE(QFile::copy(QStringLiteral(ORVAN_INSTANCE_PROBE), programs.filePath(name)));
        ASSERT_TRUE(
            QFile::setPermissions(programs.filePath(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        folder.write("data/vendor.ini", "[FileNames]\nCryptoClientFn=" + name.toUtf8() + "\n");
        // Created here and not as a plain member, so that vendor.ini is already written when the
        // program objects are built.
        objects = std::make_unique<ProgramObjects>(Program::Client);
    }

    void TearDown() override
    {
        // Closing its input lets a probe that is still running end by itself. In the LastClient
        // case it has already ended, waitForFinished returns false and kill finds nothing left to
        // stop.
        probe.closeWriteChannel();
        if (!probe.waitForFinished(5000))
            probe.kill();
    }

    QTemporaryDir programs;
    testsupport::ProgramFolder folder;
    std::unique_ptr<ProgramObjects> objects;
    QString name;
    // Declared last and so destroyed first, before the temporary folder holding its executable is
    // removed.
    QProcess probe;
};

TEST_P(CryptoClientProcess, EndsOnlyWithTheLastClient)
{
    const bool lastClient = GetParam();
    probe.start(programs.filePath(name), {});
    ASSERT_TRUE(probe.waitForStarted(5000));

    client::KillCryptoClientProcess(lastClient);

    if (lastClient) {
        EXPECT_TRUE(probe.waitForFinished(5000));
        return;
    }
    // Still there: it answers.
    probe.write("first\n");
    // An answer to the line just written proves that the process is alive; the state alone could
    // still be the one from before the call.
    EXPECT_TRUE(probe.waitForReadyRead(5000));
    EXPECT_EQ(probe.state(), QProcess::Running);
}

INSTANTIATE_TEST_SUITE_P(Clients, CryptoClientProcess, ::testing::Values(true, false),
    [](const auto& instance) { return instance.param ? std::string("LastClient") : std::string("AnotherClientRuns"); });

// ---------------------------------------------------------------------------------------------------------
// The teardown, with a keep-alive job and a save-back watch running against the emulator.

TEST(MainSessionTeardown, WaitsForTheKeepAliveJobAndJoinsTheWatchesBeforeTheConnectionCloses)
{
    testsupport::RelayedService service;
    ASSERT_TRUE(service.start()) << service.errorString().toStdString();
    testsupport::FakeSessionWindow window;
    QTemporaryDir temp;
    auto main = std::make_unique<MainSession>(window, [] { return true; });
    // Refers into main, so it must not be used after main.reset() below.
    session::Session& core = main->Core();
    ASSERT_NO_FATAL_FAILURE(testsupport::logInDirectly(
        core, service, temp.filePath(QStringLiteral("Orvan")), testsupport::TransferConnection::Closed));

    // The file opened into a program that keeps running.
    QProcess editor;
    ASSERT_NO_FATAL_FAILURE(testsupport::startWatchedEditor(core, window, main->MonitorThreads, editor, main->Clock()));

    // A keep-alive job that is still on its way when the window goes: it asks the main thread for something,
    // then sends its command.
    QStringList job;
    std::atomic<int> reply { 0 };
    main->bossAlive.Start(
        0, QThread::NormalPriority,
        [&](TWorker* Worker) {
            // Keeps the worker busy long enough for Teardown to begin while the job is unfinished.
            QThread::msleep(300);
            // SyncCall waits for the main thread, which by then is inside Teardown. Teardown
            // therefore has to keep serving such calls while it waits for the worker, or both
            // would wait for each other forever.
            Worker->SyncCall([&](TWorker*) { job.append(QStringLiteral("main thread")); });
            // Taken only after SyncCall, so the worker does not hold it while waiting for the main
            // thread. It stays held until the status is read, so no other command can replace the
            // reply in between.
            const auto lock = core.LockCommand();
            core.ftp().KeepAlive();
            reply = core.ftp().StatusCode();
        },
        [&](TWorker*) { job.append(QStringLiteral("done")); });

    main->Teardown();

    // The captured locals are used by reference, which is sound only because Teardown returns
    // after the job has finished. The order shows the main thread's part ran before the
    // completion.
    EXPECT_EQ(job, (QStringList { QStringLiteral("main thread"), QStringLiteral("done") }));
    EXPECT_EQ(reply, 200);
    EXPECT_TRUE(main->MonitorThreads.empty());
    EXPECT_EQ(AppMonitorThreadCount, 0);
    EXPECT_TRUE(window.dialogs.calls().empty());
    const QStringList sent = service.server().commandLines();
    ASSERT_FALSE(sent.isEmpty());
    // One keepalive, with QUIT as the very last command, shows that the connection was closed only
    // after the job had sent its own.
    EXPECT_EQ(sent.filter(QStringLiteral("keepalive")).size(), 1);
    EXPECT_EQ(sent.last(), QStringLiteral("QUIT"));
    // Ending the watch does not release the file's lock on the server, as the editor still has the
    // file open.
    EXPECT_TRUE(sent.filter(QStringLiteral("SITE rellock")).isEmpty());

    // The session is destroyed while the editor still runs; only afterwards is the editor told to
    // end, and it must do so by itself.
    main.reset();
    editor.closeWriteChannel();
    EXPECT_TRUE(editor.waitForFinished(10000));
}

TEST(MainSessionTeardown, CancelsARunningUploadAndLeavesNoPartOfItOnTheServer)
{
    testsupport::RelayedService service(QJsonObject { { QStringLiteral("throttle_bps"), 32768 } });
    ASSERT_TRUE(service.start()) << service.errorString().toStdString();
    testsupport::FakeSessionWindow window;
    QTemporaryDir temp;
    auto main = std::make_unique<MainSession>(window, [] { return true; });
    session::Session& core = main->Core();
    ASSERT_NO_FATAL_FAILURE(testsupport::logInDirectly(core, service, temp.filePath(QStringLiteral("Orvan"))));
    main->BulkTransfer = std::make_unique<TLxTransfer>(core, core.TransferFtp());
    // 4 << 20 is 4,194,304 bytes, 128 times the throttle value, so the upload is far from complete
    // when its first bytes are counted.
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(temp.filePath(QStringLiteral("big.bin")), QByteArray(4 << 20, 'x')));

    main->BulkTransfer->StartTransfer(
        { QStringLiteral("big.bin") }, temp.path(), QStringLiteral("/users/alice"), {}, tdUpload, 1);
    // Teardown must meet an upload that has really begun. Without this wait, the missing file
    // below could simply mean that nothing had been sent.
    ASSERT_TRUE(testsupport::processEventsUntil(
        [&] { return main->BulkTransfer->Snapshot().BytesDone > 0; }, std::chrono::seconds(10)));
    main->Teardown();

    EXPECT_FALSE(QFileInfo::exists(service.server().homePath() + QStringLiteral("/big.bin")));
    // The transfer connection logs in under its own name, so both connections can be checked
    // separately for ending with QUIT.
    EXPECT_EQ(service.server().commandLines(QStringLiteral("alice_FTRANS")).last(), QStringLiteral("QUIT"));
    EXPECT_EQ(service.server().commandLines(QStringLiteral("alice")).last(), QStringLiteral("QUIT"));
}

} // namespace
