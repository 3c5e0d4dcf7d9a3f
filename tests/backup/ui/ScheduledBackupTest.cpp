#include "backup/ui/LxBackupEditForm.h"
#include "backup/ui/LxBackupMain.h"
#include "foundation/FormatSettings.h"
#include "platform/tasks/ProcessStarter.h"
#include "platform/tasks/TaskRunner.h"
#include "platform/tasks/TriggerEngine.h"
#include "tests/backup/BackupRunFixture.h"
#include "tests/backup/ui/BackupWindowHelpers.h"
#include "tests/platform/zip/ZipReadBack.h"
#include "tests/support/EventWait.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/ScriptedDialogService.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace {

using testsupport::ScopedVariable;

const QString builtAgent = QStringLiteral(ORVAN_TEST_PROGRAM_FOLDER "OrvanBackupAgent");

// The whole way of a scheduled backup: the backup program (offscreen, on the real clock) saves a job with its
// tasks; the task runner, its clock moved to the full task's start, starts the task's program, the built agent,
// in a program folder that holds it beside the stand-in proxy and an "Orvan.ini" naming the emulator, as an
// installed one does; the agent backs up to the emulator; the window's poll then finds the agent's save.
class ScheduledBackup : public testsupport::BackupRunFixture
{
protected:
    void SetUp() override
    {
        BackupRunFixture::SetUp();
        FormatSettings::setCurrent(FormatSettings::invariant());
        ASSERT_TRUE(QFile::link(builtAgent, m_program.filePath("OrvanBackupAgent")));
    }
    void TearDown() override
    {
        FormatSettings::setCurrent(m_formats);
        BackupRunFixture::TearDown();
    }

    testsupport::ScriptedDialogService m_dialogs;
    FormatSettings m_formats = FormatSettings::current();
};

} // namespace

TEST_F(ScheduledBackup, AJobSavedInTheWindowIsBackedUpByItsTaskAndShowsItsLastRun)
{
    startServer();
    const QString job = QStringLiteral("My Docs");
    // The agent, a process of its own, runs on the real clock: so does the window.
    TFormLxBackup window(nullptr, nullptr, testsupport::noRunner(), platform::Clock::system());
    window.show();
    // The settings poll is driven by hand below, once the agent has saved.
    window.Jobs->Timer.stop();

    testsupport::whenModal<TfrmEditBackup>([&](TfrmEditBackup& editor) {
        editor.edBackupName->setText(job);
        editor.AddFolder(sourcePath("Docs"));
        editor.edLxUsername->setText(testsupport::FtpFixtureServer::defaultAccount().user);
        editor.edLxPassword->setText(testsupport::FtpFixtureServer::defaultAccount().password);
        m_dialogs.answer(foundation::mrOk); // store the password
        editor.cbStorePassword->click();
        editor.rbDefault->setChecked(true);
        editor.btnSave->click();
    });
    window.acNew->trigger();
    ASSERT_EQ(window.lvJobs->topLevelItemCount(), 1);
    EXPECT_EQ(window.lvJobs->topLevelItem(0)->text(2), QStringLiteral("Never"));

    const QString fullTask = FullTaskName(job);
    const auto full = testsupport::storedTask(fullTask);
    ASSERT_TRUE(full);
    EXPECT_EQ(QFileInfo(full->application).canonicalFilePath(), QFileInfo(builtAgent).canonicalFilePath());

    auto clock = std::make_shared<testsupport::TestClock>(QDateTime::currentDateTime());
    platform::tasks::TaskRunner runner(
        TaskStoreFolder(), clock, std::make_unique<platform::tasks::PosixProcessStarter>());
    runner.start();
    ASSERT_EQ(runner.taskCount(), 2);
    const auto due = platform::tasks::nextRunTime(*full, clock->now());
    ASSERT_TRUE(due);

    // The runner starts where the session has no display.
    const QDateTime ranFrom = QDateTime::currentDateTime();
    {
        const ScopedVariable noX("DISPLAY", std::nullopt);
        const ScopedVariable noWayland("WAYLAND_DISPLAY", std::nullopt);
        const ScopedVariable noPlatform("QT_QPA_PLATFORM", std::nullopt);
        clock->setNow(*due);
        runner.runDueTasks();
    }
    ASSERT_EQ(runner.runningTasks(), QStringList { fullTask }) << "the full task alone is due";
    // A run against the local emulator takes a second or two; a minute means it hangs.
    if (!testsupport::processEventsUntil([&] { return runner.runningTasks().isEmpty(); }, std::chrono::minutes(1))) {
        ::kill(pid_t(runner.store().load(fullTask).item->runState.processId), SIGKILL);
        FAIL() << "the agent did not end";
    }
    const QDateTime ranTo = QDateTime::currentDateTime();

    const platform::tasks::TaskRunState state = runner.store().load(fullTask).item->runState;
    EXPECT_EQ(state.lastStart, *due);
    EXPECT_EQ(state.lastExitCode, std::optional(0));
    const QStringList archives = remoteFiles(job);
    ASSERT_EQ(archives.size(), 1);
    const ziptest::ReadBack read = ziptest::readWithZipfile(remoteFolder(job) + QLatin1Char('/') + archives.first());
    ASSERT_TRUE(read.ok) << read.problem.toStdString();
    EXPECT_EQ(read.entries.value(storedName("Docs/a.txt")).content, QByteArray("alpha"));
    EXPECT_EQ(read.entries.value(storedName("Docs/sub/b.txt")).content, QByteArray("beta"));

    // The window's poll, by hand: the agent's save is offered for reload, and the row shows the run.
    m_dialogs.answer(foundation::mrYes);
    window.Jobs->TimerCheckFile();
    ASSERT_EQ(m_dialogs.calls().size(), 2u);
    EXPECT_EQ(m_dialogs.calls().back().text,
        QStringLiteral("Backup settings were changed by an external application. Reload settings?"));
    const QString lastRun = window.lvJobs->topLevelItem(0)->text(2);
    const QString prefix = QStringLiteral("Today at ");
    ASSERT_TRUE(lastRun.startsWith(prefix)) << lastRun.toStdString();
    const QTime shown = QTime::fromString(lastRun.mid(prefix.size()), QStringLiteral("hh:mm:ss"));
    EXPECT_GE(shown, ranFrom.time().addMSecs(-ranFrom.time().msec())) << lastRun.toStdString();
    EXPECT_LE(shown, ranTo.time()) << lastRun.toStdString();
}
