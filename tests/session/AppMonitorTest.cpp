#include "session/AppMonitor.h"
#include "session/LxTransfer.h"
#include "session/Session.h"
#include "tests/support/FakeSessionWindow.h"
#include "tests/support/RelayedService.h"
#include "tests/support/SessionTestHelpers.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPrinters.h"
#include "tests/support/TraceCapture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The save-back watch against the service emulator behind the proxy relay, with scripted dialogs. The "editor" is a
// process the test starts and ends itself; the test writes the file where the editor would save it. The watches run
// on a test clock that moves only while the test waits for them.

using foundation::MsgDlgType;
using testsupport::processEventsUntil;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

const QString kHome = QStringLiteral("/users/alice");
const QString kName = QStringLiteral("report.txt");
const QString kAsk = QStringLiteral("Do you want to save the changes in \"%s\"?");
const QString kLater = QStringLiteral("\"%s\" will be saved when the file is closed.");
const QString kFailed
    = QStringLiteral("The changes to \"%s\" could not be saved to the server. The file is kept in \"%s\".");
// The watch's pass and hand-over time, and the longest real wait of its pass for the program.
constexpr qint64 kPassMs = 1000;
constexpr qint64 kHandOverMs = 2000;
constexpr qint64 kSliceMs = 100;
const QJsonObject kStorFails = testsupport::replyRules(
    { testsupport::replyRule(QStringLiteral("STOR"), QStringLiteral("451 Local error in processing")) });

// The editor saves once more while the first upload runs (after the upload has read the file).
class Window : public testsupport::FakeSessionWindow
{
public:
    bool UploadChangedFile(
        const QString& Name, const QString& LocalFolder, const QString& RemoteFolder, bool& Cancelled) override
    {
        const bool uploaded = FakeSessionWindow::UploadChangedFile(Name, LocalFolder, RemoteFolder, Cancelled);
        if (auto hook = std::exchange(duringUpload, nullptr))
            hook();
        return uploaded;
    }

    std::function<void()> duringUpload;
};

// Holds back, counting them, the calls posted to the application object from now on: the watches' calls to the main
// thread while no connection closes. So the main thread runs on without serving them.
class HeldCalls : public QObject
{
public:
    HeldCalls() { QCoreApplication::instance()->installEventFilter(this); }
    ~HeldCalls() override { QCoreApplication::instance()->removeEventFilter(this); }
    HeldCalls(const HeldCalls&) = delete;
    HeldCalls& operator=(const HeldCalls&) = delete;

    int count = 0;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Watched != QCoreApplication::instance() || Event->type() != QEvent::MetaCall)
            return false;
        ++count;
        return true;
    }
};

class AppMonitorTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (auto& thread : threads)
            thread.reset();
        closeEditor();
    }

    void start(const QJsonObject& config = {})
    {
        service = std::make_unique<testsupport::RelayedService>(config);
        ASSERT_TRUE(service->start()) << service->errorString().toStdString();
        testsupport::LoadStartState(core, kHome);
        service->configure(core.ftp());
        core.session.SessionState = 2;
        ASSERT_TRUE(core.ftp().Connect());
        engine = std::make_unique<TLxTransfer>(core, core.ftp());
        window.uploadEngine = engine.get();
        window.lockSession = &core;
        core.files.TempFolder = tempRoot.filePath(QStringLiteral("Orvan"));
        localFolder = core.files.NewTempFolder();
        ASSERT_FALSE(localFolder.isEmpty());
        ASSERT_NO_FATAL_FAILURE(writeFile(served(), "as on the server"));
        ASSERT_NO_FATAL_FAILURE(writeFile(localPath(), "as on the server"));
    }

    QString served() const { return service->server().homePath() + QLatin1Char('/') + kName; }
    QString localPath() const { return localFolder + QLatin1Char('/') + kName; }
    QString remotePath() const { return kHome + QLatin1Char('/') + kName; }

    // An editor that runs until closeEditor().
    qint64 openEditor()
    {
        editor.start(QStringLiteral("cat"), {});
        EXPECT_TRUE(editor.waitForStarted());
        return editor.processId();
    }
    void closeEditor()
    {
        if (editor.state() == QProcess::NotRunning)
            return;
        editor.closeWriteChannel();
        EXPECT_TRUE(editor.waitForFinished(10000));
    }

    TAppMonitorThread& watch(qint64 pid)
    {
        TLxBaseTransferItem item;
        item.SourceName = kName;
        item.SourceFolder = kHome;
        item.DestName = kName;
        item.DestFolder = localFolder;
        item.Direction = tdOpen;
        threads.push_back(std::make_unique<TAppMonitorThread>(item, clock));
        threads.back()->Setup(core, window, pid, localPath(), remotePath());
        threads.back()->start();
        return *threads.back();
    }

    // Serves the watches' calls until Condition holds, moving the clock on by a pass at each look, so that the
    // watches' passes come round; false when it did not hold within 20 s.
    bool runUntil(const std::function<bool()>& Condition)
    {
        return processEventsUntil(
            [&] {
                if (Condition())
                    return true;
                clock->advance(kPassMs);
                return false;
            },
            std::chrono::seconds(20));
    }
    // Waits until every watch counts the file as open (it has read the time its hand-over window starts from),
    // then moves the clock beyond that window.
    void passHandOver()
    {
        ASSERT_TRUE(processEventsUntil([&] { return core.files.OpenFileCount == qsizetype(threads.size()); }));
        clock->advance(kHandOverMs + kPassMs / 2);
    }
    // Lets the watches run on for Ms of the clock, serving their calls. Nothing shows that a watch has looked again,
    // so the clock moves at once and a watch still running is given the real time of one of its waits for the
    // program, and a tenth more, to see it.
    void runFor(qint64 Ms)
    {
        clock->advance(Ms);
        QElapsedTimer real;
        real.start();
        processEventsUntil([&] {
            const bool running
                = std::any_of(threads.begin(), threads.end(), [](const auto& thread) { return thread->isRunning(); });
            return !running || real.elapsed() > kSliceMs + kSliceMs / 10;
        });
    }
    bool dialogsReach(size_t count)
    {
        return runUntil([&] { return window.dialogs.calls().size() >= count; });
    }
    bool ends(TAppMonitorThread& thread)
    {
        return runUntil([&] { return thread.isFinished(); });
    }
    qsizetype sent(const QString& prefix) const
    {
        return service->server().commandLines().filter(QRegularExpression(QLatin1Char('^') + prefix)).size();
    }
    // Saves the file as an editor does; the size changes, so the change shows whatever the clock's resolution.
    void save(const QByteArray& content) { ASSERT_NO_FATAL_FAILURE(writeFile(localPath(), content)); }

    std::shared_ptr<testsupport::TestClock> clock = std::make_shared<testsupport::TestClock>();
    QTemporaryDir tempRoot;
    Window window;
    session::Session core { window, [] { return true; } };
    std::unique_ptr<testsupport::RelayedService> service;
    std::unique_ptr<TLxTransfer> engine;
    QString localFolder;
    QProcess editor;
    std::vector<std::unique_ptr<TAppMonitorThread>> threads;
};

TEST_F(AppMonitorTest, EachSaveIsAskedForAndOnlyYesUploads)
{
    ASSERT_NO_FATAL_FAILURE(start());
    window.dialogs.answer(foundation::mrNo);
    window.dialogs.answer(foundation::mrYes);
    TAppMonitorThread& thread = watch(openEditor());
    ASSERT_NO_FATAL_FAILURE(passHandOver());
    EXPECT_EQ(core.files.OpenFileCount, 1);
    EXPECT_EQ(core.files.OpenFiles, QStringList { localPath() });

    save("first edit");
    ASSERT_TRUE(dialogsReach(1));
    runFor(1500);
    EXPECT_EQ(readFile(served()), "as on the server");
    EXPECT_EQ(sent(QStringLiteral("STOR")), 0);

    save("second, longer edit");
    ASSERT_TRUE(dialogsReach(2));
    ASSERT_TRUE(runUntil([&] { return readFile(served()) == "second, longer edit"; }));
    closeEditor();
    ASSERT_TRUE(ends(thread));

    const auto& calls = window.dialogs.calls();
    for (const auto& call : calls) {
        EXPECT_EQ(call.text, kAsk);
        EXPECT_EQ(call.arg1, kName);
        EXPECT_EQ(call.dlgType, MsgDlgType::Confirmation);
    }
    EXPECT_EQ(sent(QStringLiteral("STOR ")), 1);
    EXPECT_EQ(sent(QStringLiteral("SITE rellock ")), 1);
    EXPECT_EQ(window.events.count(QStringLiteral("BringToFront")), 2);
    EXPECT_EQ(core.files.OpenFileCount, 0);
    EXPECT_TRUE(core.files.OpenFiles.isEmpty());
    EXPECT_TRUE(core.PendingSaves.empty());
    EXPECT_FALSE(core.FIsTransferring);
    EXPECT_TRUE(window.aliveTimer);
}

TEST_F(AppMonitorTest, ASaveMadeWhileTheUploadRunsIsAskedForAgain)
{
    ASSERT_NO_FATAL_FAILURE(start());
    window.dialogs.answer(foundation::mrYes);
    window.dialogs.answer(foundation::mrYes);
    window.duringUpload = [this] { save("saved during the upload"); };
    TAppMonitorThread& thread = watch(openEditor());
    ASSERT_NO_FATAL_FAILURE(passHandOver());

    save("first edit");
    ASSERT_TRUE(dialogsReach(2));
    ASSERT_TRUE(runUntil([&] { return readFile(served()) == "saved during the upload"; }));
    closeEditor();
    ASSERT_TRUE(ends(thread));
    EXPECT_EQ(window.dialogs.calls().size(), 2u);
}

TEST_F(AppMonitorTest, AProgramClosedWithoutChangesOnlyReleasesTheLock)
{
    ASSERT_NO_FATAL_FAILURE(start());
    TAppMonitorThread& thread = watch(openEditor());
    ASSERT_NO_FATAL_FAILURE(passHandOver());
    closeEditor();
    ASSERT_TRUE(ends(thread));

    EXPECT_TRUE(window.dialogs.calls().empty());
    EXPECT_EQ(sent(QStringLiteral("SITE rellock ")), 1);
    EXPECT_EQ(service->server().commandLines().filter(QStringLiteral("SITE rellock ")),
        QStringList { QStringLiteral("SITE rellock ") + remotePath() });
    EXPECT_EQ(sent(QStringLiteral("STOR")), 0);
}

struct FailedSaveCase : NamedCase
{
    // The server takes uploads again before the program is closed.
    bool recovers;
};

class FailedSave : public AppMonitorTest, public ::testing::WithParamInterface<FailedSaveCase>
{
};

TEST_P(FailedSave, IsRepeatedWithoutAQuestionWhenTheProgramHasEnded)
{
    ASSERT_NO_FATAL_FAILURE(start(kStorFails));
    window.dialogs.answer(foundation::mrYes); // save?
    window.dialogs.answer(foundation::mrNo); // the engine's retry question
    window.dialogs.answer(foundation::mrOk); // saved later
    TAppMonitorThread& thread = watch(openEditor());
    ASSERT_NO_FATAL_FAILURE(passHandOver());
    save("edited while the server refuses");
    ASSERT_TRUE(dialogsReach(3));
    EXPECT_EQ(window.dialogs.calls()[2].text, kLater);
    EXPECT_EQ(window.dialogs.calls()[2].arg1, kName);
    ASSERT_EQ(core.PendingSaves.size(), 1u);
    EXPECT_EQ(core.PendingSaves[0].Entry, localPath() + QLatin1Char('=') + remotePath());
    EXPECT_EQ(core.PendingSaves[0].Thread, &thread);
    runFor(1500); // nothing more while the program runs
    EXPECT_EQ(window.dialogs.calls().size(), 3u);

    if (GetParam().recovers) {
        ASSERT_TRUE(service->server().setConfig({}));
    } else {
        window.dialogs.answer(foundation::mrNo); // the engine's retry question
        window.dialogs.answer(foundation::mrOk); // could not be saved
    }
    closeEditor();
    ASSERT_TRUE(ends(thread));

    EXPECT_EQ(sent(QStringLiteral("SITE rellock ")), 1);
    EXPECT_EQ(sent(QStringLiteral("STOR ")), 2);
    if (GetParam().recovers) {
        EXPECT_EQ(window.dialogs.calls().size(), 3u);
        EXPECT_EQ(readFile(served()), "edited while the server refuses");
        EXPECT_TRUE(core.PendingSaves.empty());
        return;
    }
    ASSERT_EQ(window.dialogs.calls().size(), 5u);
    EXPECT_EQ(window.dialogs.calls()[4].text, kFailed);
    EXPECT_EQ(window.dialogs.calls()[4].arg1, kName);
    EXPECT_EQ(window.dialogs.calls()[4].arg2, localPath());
    EXPECT_EQ(core.PendingSaves.size(), 1u);
    EXPECT_EQ(window.events.count(QStringLiteral("AliveTick")), 1);
    core.files.CleanTempFolder();
    EXPECT_EQ(readFile(localPath()), "edited while the server refuses");
}

INSTANTIATE_TEST_SUITE_P(Server, FailedSave,
    ::testing::Values(FailedSaveCase { "Recovers", true }, FailedSaveCase { "StillRefuses", false }),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(AppMonitorTest, AProgramThatHandsTheFileOverIsFollowedUntilTheSessionEnds)
{
    ASSERT_NO_FATAL_FAILURE(start());
    window.dialogs.answer(foundation::mrYes);
    window.dialogs.answer(foundation::mrYes);
    const testsupport::TraceCapture traces;
    QProcess quick;
    quick.start(QStringLiteral("true"), {});
    ASSERT_TRUE(quick.waitForStarted());
    TAppMonitorThread& thread = watch(quick.processId());
    quick.waitForFinished();
    // Within the hand-over window on the clock, which has not moved.
    ASSERT_TRUE(processEventsUntil(
        [&] { return !traces.linesStartingWith(QStringLiteral("TAppMonitorThread: the program handed ")).isEmpty(); }));
    runFor(2500);
    EXPECT_FALSE(thread.isFinished());

    for (const QByteArray& content : { QByteArray("handed over, saved once"), QByteArray("and saved again!") }) {
        save(content);
        ASSERT_TRUE(runUntil([&] { return readFile(served()) == content; }));
    }
    EXPECT_EQ(sent(QStringLiteral("SITE rellock ")), 0);

    EndAppMonitorWatches(core);
    EXPECT_EQ(sent(QStringLiteral("SITE rellock ")), 1);
    EXPECT_EQ(core.files.OpenFileCount, 0);
    ASSERT_TRUE(ends(thread));
    save("after the session");
    runFor(1500);
    EXPECT_EQ(window.dialogs.calls().size(), 2u);
    EXPECT_EQ(sent(QStringLiteral("SITE rellock ")), 1);
}

TEST_F(AppMonitorTest, ACopyDeletedAndWrittenAgainIsAChangeAndOneThatStaysGoneEndsTheWatch)
{
    ASSERT_NO_FATAL_FAILURE(start());
    window.dialogs.answer(foundation::mrYes);
    TAppMonitorThread& thread = watch(openEditor());
    ASSERT_NO_FATAL_FAILURE(passHandOver());

    // Gone for most of a pass, so the watch almost surely finds it missing once, and back before it looks again.
    ASSERT_TRUE(QFile::remove(localPath()));
    runFor(900);
    save("written anew");
    ASSERT_TRUE(runUntil([&] { return readFile(served()) == "written anew"; }));
    EXPECT_FALSE(thread.isFinished());

    ASSERT_TRUE(QFile::remove(localPath()));
    ASSERT_TRUE(ends(thread));
    EXPECT_EQ(sent(QStringLiteral("SITE rellock ")), 1);
    EXPECT_EQ(window.dialogs.calls().size(), 1u);
}

TEST_F(AppMonitorTest, TerminatedWatchesReturnWithoutAskingAndJoinWhileTheirCallsWait)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const qint64 pid = openEditor();
    for (int i = 0; i < 3; ++i)
        watch(pid);
    EXPECT_EQ(AppMonitorThreadCount, 3);
    ASSERT_NO_FATAL_FAILURE(passHandOver());
    // The watches see the change and wait for the main thread, which does not serve them until it joins.
    testsupport::flushPostedEvents();
    {
        HeldCalls held;
        save("changed as the window closes");
        ASSERT_TRUE(runUntil([&] { return held.count >= 3; }));
        StopAppMonitorThreads(threads);
    }
    EXPECT_TRUE(threads.empty());
    EXPECT_EQ(AppMonitorThreadCount, 0);
    AppMonitorTerminated = false;
    testsupport::flushPostedEvents();
    EXPECT_TRUE(window.dialogs.calls().empty());
    EXPECT_EQ(sent(QStringLiteral("STOR")), 0);
    EXPECT_EQ(sent(QStringLiteral("SITE rellock ")), 0);
}

} // namespace
