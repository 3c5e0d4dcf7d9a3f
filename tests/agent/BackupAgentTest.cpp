/*
 * Runs the agent in-process through the fixture's runAgent and checks what one start leaves
 * behind: exit code, dialogs, recorded view calls, log lines, stored job, tasks and uploads. The
 * tests are mostly tables of cases whose server, log and data folder outlive a single case, so a
 * case either compares with a snapshot taken just before its run or clears the agent's files
 * first. Dialog answers are scripted before the run, because the questions come up inside
 * runAgent. A null views pointer stands for a start without a display. The fixture's fixed clock
 * makes archive names, save times and trigger dates predictable.
 */
#include "agent/BackupAgent.h"
#include "backup/LxBackupDataClasses.h"
#include "backup/LxTasks.h"
#include "foundation/LxVendor.h"
#include "platform/tasks/TaskStore.h"
#include "tests/agent/AgentFixture.h"
#include "tests/agent/RecordingAgentViews.h"
#include "tests/support/RecordingLauncher.h"
#include "tests/support/ScriptedDialogService.h"

#include <QJsonObject>
#include <QLockFile>

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace {

using foundation::MsgDlgBtn;
using foundation::MsgDlgType;
using testsupport::FtpFixtureServer;
using testsupport::RecordingAgentViews;
using testsupport::RecordingLauncher;
using testsupport::ScriptedDialogService;

// The text as the dialog gets it, with one newline at the end; the console output that
// AgentProcessTest expects for the same start ends with two.
const QString usageText = QStringLiteral("Usage: OrvanBackupAgent <Name> <Type>\n"
                                         "<Name> - Name of backup job to run\n"
                                         "<Type> - Type of backup. Specify 'Full' or 'Incremental'\n"
                                         "\n"
                                         "Example: OrvanBackupAgent MyBackup Incremental\n"
                                         "will create an incremental backup of your backup job 'MyBackup'.\n");
// Also goes into the expected task names and, in quotes, into the parameters of the tasks, so a
// changed name shows up in several checks.
const QString defaultJob = QStringLiteral("Default Orvan Backup Job");

class BackupAgentTest : public testsupport::AgentFixture
{
protected:
    // Uploads are counted by the STOR commands in the server's log. The count runs on over the
    // cases of a test, so compare it before and after a run. Needs startServer first, since
    // server() dereferences the pointer that it sets.
    int storeCount() const { return int(server().commandLines().filter(QStringLiteral("STOR ")).size()); }

    static QString taskName(bool full, const QString& job = defaultJob)
    {
        // The name functions are called with the program's objects in place, which exist here only
        // for the length of withObjects.
        return withObjects([&] { return full ? FullTaskName(job) : IncrementalTaskName(job); });
    }
    static std::optional<platform::tasks::WorkItem> task(bool full)
    {
        // Empty if the store yields no such task, so test the result before dereferencing it.
        return platform::tasks::TaskStore(taskFolder()).load(taskName(full)).item;
    }
    // Every file of the settings and of the task store, by name.
    static std::map<QString, QByteArray> agentFiles()
    {
        // A snapshot to compare as a whole: a file added, removed or changed by a single byte
        // makes two maps unequal. Tasks are keyed by their file name in the store, which the
        // default job test also looks up by the task's name.
        std::map<QString, QByteArray> files;
        // The marker keeps a missing settings file distinct from one that exists but is empty.
        files[QStringLiteral("settings")] = testsupport::readFile(settingsFile()).value_or(QByteArray("(none)"));
        const QDir folder(taskFolder());
        for (const QString& name : folder.entryList(QDir::Files))
            files[name] = testsupport::readFile(folder.filePath(name)).value_or(QByteArray());
        return files;
    }
};

// One job and one server serve the whole table. That works because the single case that does run
// comes with no exact expectations on files or log, while the others must leave both as they found
// them, apart from the log lines they list.
TEST_F(BackupAgentTest, TheArgumentsChooseWhatHappens)
{
    struct Case : NamedCase
    {
        std::vector<const char*> arguments;
        int exitCode;
        // The message or question shown: its text, kind and buttons, and the button the user presses.
        std::optional<QString> message;
        // Type, buttons and answer count only in a case with a message; without one, the run must
        // show no dialog.
        MsgDlgType type = MsgDlgType::Information;
        foundation::MsgDlgButtons buttons {};
        int answer = foundation::mrOk;
        // True if an upload is expected. The exact log lines and view calls below are then not
        // compared, only that the log grew.
        bool runs = false;
        std::vector<const char*> newLogLines {};
        std::vector<const char*> views {};
    };
    // The question quotes the run's last log line between two blank lines. An unknown type logs
    // nothing, so the quote is empty and the two pairs of newlines meet as four.
    const QString notRun
        = QStringLiteral("Backup job \"My Job\" did not complete successfully.\n\n\n\nDo you want to view the backup "
                         "log for details?");
    const std::vector<Case> cases {
        { { "no arguments" }, {}, 1, usageText, MsgDlgType::Information, { MsgDlgBtn::OK } },
        { { "three arguments" }, { "My Job", "FULL", "now" }, 1, usageText, MsgDlgType::Information,
            { MsgDlgBtn::OK } },
        { { "a job name alone does nothing" }, { "My Job" }, 1, std::nullopt },
        { { "the default job in lower case: offered, declined" }, { "createdefaultjob" }, 0, std::nullopt,
            MsgDlgType::Information, {}, foundation::mrOk, false, {}, { "Offer" } },
        { { "the name exactly, the type in any case" }, { "My Job", "fuLL" }, 0, std::nullopt, MsgDlgType::Information,
            {}, foundation::mrOk, true },
        { { "a name differing in letter case is not found" }, { "my job", "FULL" }, 1,
            QStringLiteral("Backup name \"my job\" not found - no backup to start!"), MsgDlgType::Error,
            { MsgDlgBtn::OK }, foundation::mrOk, false, { "Backup name \"my job\" not found - no backup to start!" },
            { "Icon|shown", "Hint|Orvan Backup Agent", "Icon|hidden" } },
        // A dotless i is "I" in upper case in some languages; the word stays unknown.
        { { "an unknown type runs nothing and asks" }, { "My Job", "\xC4\xB1ncremental" }, 1, notRun, MsgDlgType::Error,
            { MsgDlgBtn::Yes, MsgDlgBtn::No }, foundation::mrNo, false, {},
            { "Icon|shown", "Hint|Orvan Backup Agent",
                "Alert|Orvan Backup Agent %version|Running backup job My Job|6000", "Icon|hidden" } },
    };
    startServer();
    addJob();
    const QString version = withObjects([] { return GetVersionText(); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingAgentViews views;
        // Declines the offer of the default job. The case that gets that far must therefore end
        // with exit code 0, the recorded "Offer" and unchanged files.
        views.confirm = false;
        const int storesBefore = storeCount();
        const QStringList logBefore = logLines();
        const auto filesBefore = agentFiles();
        // Declared outside the block so that it can be checked after the scripted dialogs are
        // gone.
        int exitCode = -1;
        {
            ScriptedDialogService dialogs;
            if (c.message)
                dialogs.answer(c.answer);

            exitCode = runAgent(testsupport::textList(c.arguments), &views);

            // An ASSERT, because front() on an empty list is undefined.
            ASSERT_EQ(dialogs.calls().size(), c.message ? 1u : 0u);
            if (c.message) {
                const ScriptedDialogService::Call& shown = dialogs.calls().front();
                // The message arrives as the argument of a bare "%s", not as the format itself.
                // Joining both with a bar checks them in one comparison.
                EXPECT_EQ(shown.text + QLatin1Char('|') + shown.arg1, QStringLiteral("%s|") + *c.message);
                EXPECT_EQ(shown.dlgType, c.type);
                EXPECT_EQ(shown.buttons, c.buttons);
            }
        }
        EXPECT_EQ(exitCode, c.exitCode);
        EXPECT_EQ(storeCount() > storesBefore, c.runs);
        // The log must grow exactly if the case runs a backup or lists new lines; the unknown
        // type, for one, must add nothing.
        EXPECT_EQ(logLines().mid(logBefore.size()).size() > 0, c.runs || !c.newLogLines.empty());
        if (!c.runs) {
            EXPECT_EQ(logLines().mid(logBefore.size()), testsupport::textList(c.newLogLines));
            EXPECT_EQ(
                views.run.calls, testsupport::textList(c.views).replaceInStrings(QStringLiteral("%version"), version));
            EXPECT_EQ(agentFiles(), filesBefore);
        }
    }
}

// Both types run on the same job and the same fixed day, and must end as two separate archives on
// the server.
TEST_F(BackupAgentTest, AScheduledRunShowsItsAlertsAndSavesTheJob)
{
    startServer();
    addJob();
    const QString version = withObjects([] { return GetVersionText(); });

    for (const char* type : { "FULL", "INCREMENTAL" }) {
        SCOPED_TRACE(type);
        RecordingAgentViews views;
        ScriptedDialogService dialogs;

        EXPECT_EQ(runAgent({ QStringLiteral("My Job"), QString::fromUtf8(type) }, &views), 0);

        const QStringList& calls = views.run.calls;
        // Guards the slices below: three calls at the start and two at the end are compared, and
        // whatever the run reports in between is left open.
        ASSERT_GE(calls.size(), 4);
        EXPECT_EQ(calls.mid(0, 3),
            QStringList({ QStringLiteral("Icon|shown"), QStringLiteral("Hint|Orvan Backup Agent"),
                QStringLiteral("Alert|Orvan Backup Agent %1|Running backup job My Job|6000").arg(version) }));
        EXPECT_EQ(calls.mid(calls.size() - 2),
            QStringList(
                { QStringLiteral("AlertAndWait|Orvan Backup Agent|Backup job \"My Job\" completed successfully|6000"),
                    QStringLiteral("Icon|hidden") }));
        // The job has its password stored, so the run has no reason to ask for an account.
        EXPECT_EQ(views.run.callsOf(QStringLiteral("Credentials")), QStringList());
    }
    // Sorted by name, not by upload: the incremental archive ran second but "Changes" sorts before
    // "Full". The weekday comes from the fixture's clock, which stands at a Tuesday.
    EXPECT_EQ(remoteFiles(),
        QStringList({ QStringLiteral("Weekday-Tuesday, Changes Only.zip"),
            QStringLiteral("Weekday-Tuesday, Full Backup.zip") }));
    const StoredJob job = storedJob();
    // The time of the agent's clock, not the machine's, so the comparison can be exact to the
    // second.
    EXPECT_EQ(DateTimeToQDateTime(job.lastScheduled), QDateTime(QDate(2026, 12, 15), QTime(10, 20, 30)));
}

// Two ways to fail, a refused logon and a missing account, with and without somebody to ask.
// Either way the exit code is 1, a last log line gives the reason and the job stays unsaved.
TEST_F(BackupAgentTest, AFailedRunAsksOnTheDesktopAndOnlyLogsWithout)
{
    struct Case : NamedCase
    {
        bool display;
        bool withAccount;
        int answer; // to the question, with a display
        // Left empty, the wording is open, but the run must still have logged something.
        QString lastLogLine;
    };
    const QString refused = QStringLiteral("Error - Could not connect and logon!");
    const QString noAccount = QStringLiteral("Aborting: User did not provide username and password.");
    const std::vector<Case> cases {
        { { "refused, the user looks at the log" }, true, true, foundation::mrYes, {} },
        { { "refused, the user does not" }, true, true, foundation::mrNo, {} },
        { { "refused without a display" }, false, true, foundation::mrNone, {} },
        { { "no account stored, and no display to ask for it" }, false, false, foundation::mrNone, noAccount },
    };
    // 530 is the FTP reply for "not logged in"; the server gives it to every logon in this test,
    // so no case can reach an upload.
    startServer(QJsonObject { { QStringLiteral("refuse_login"), QJsonObject { { QStringLiteral("code"), 530 } } } });
    addJob(QStringLiteral("My Job"), true);
    addJob(QStringLiteral("No Account"), false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString job = c.withAccount ? QStringLiteral("My Job") : QStringLiteral("No Account");
        RecordingAgentViews views;
        // Records the request to open the log, so the test can check the address and that only the
        // answer Yes leads to it.
        RecordingLauncher launcher;
        ScriptedDialogService dialogs;
        if (c.display)
            dialogs.answer(c.answer);
        const qsizetype logBefore = logLines().size();

        EXPECT_EQ(runAgent({ job, QStringLiteral("FULL") }, c.display ? &views : nullptr), 1);

        const QStringList logged = logLines().mid(logBefore);
        // value() yields an empty string for an index out of range, so a run that logged nothing
        // fails the check below instead of crashing.
        const QString lastLine = logged.value(logged.size() - 1);
        if (!c.lastLogLine.isEmpty()) {
            EXPECT_EQ(lastLine, c.lastLogLine);
        }
        EXPECT_FALSE(lastLine.isEmpty());
        ASSERT_EQ(dialogs.calls().size(), c.display ? 1u : 0u);
        if (c.display) {
            EXPECT_EQ(dialogs.calls()[0].arg1,
                QStringLiteral("Backup job \"%1\" did not complete successfully.\n\n%2\n\nDo you want to view the "
                               "backup log for details?")
                    .arg(job, lastLine));
            EXPECT_EQ(dialogs.calls()[0].dlgType, MsgDlgType::Error);
            EXPECT_EQ(launcher.calls().size(), c.answer == foundation::mrYes ? 1u : 0u);
            if (!launcher.calls().empty()) {
                EXPECT_EQ(launcher.calls()[0].url, QUrl::fromLocalFile(dataFile(QStringLiteral("OrvanBackup.log"))));
            }
        }
        // The refusal is logged exactly in the cases with an account; without one the run aborts
        // before it tries to log on.
        EXPECT_EQ(logged.filter(refused).isEmpty(), !c.withAccount);
        EXPECT_EQ(storedJob(job).lastScheduled, 0) << "a failed run leaves the job as it was";
    }
    EXPECT_EQ(server().commandLines().filter(QStringLiteral("STOR ")), QStringList());
}

// Tasks left in the store under the default job's names must survive untouched, while the missing
// ones are made. With a full task left, for example, only the incremental one is new, and the
// runner is still started.
TEST_F(BackupAgentTest, TheDefaultJobComesWithItsTasksOnce)
{
    struct Case : NamedCase
    {
        bool fullTaskExists;
        bool incrementalTaskExists;
    };
    const std::vector<Case> cases {
        { { "no tasks yet" }, false, false },
        { { "a full task left from an earlier job" }, true, false },
        { { "both tasks left" }, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        removeAgentFiles();
        platform::tasks::TaskStore store(taskFolder());
        for (const bool full : { true, false }) {
            if (full ? c.fullTaskExists : c.incrementalTaskExists) {
                platform::tasks::WorkItem left;
                left.name = taskName(full);
                // Differs from the agent's own path, so an overwritten task would be noticed.
                left.application = QStringLiteral("/usr/bin/true");
                ASSERT_TRUE(store.create(left));
            }
        }
        // Taken after the leftovers are created, as the reference for "left as it was".
        const auto tasksBefore = agentFiles();
        RecordingAgentViews views;

        EXPECT_EQ(runAgent({ QStringLiteral("CREATEDEFAULTJOB") }, &views), 0);

        EXPECT_EQ(views.run.calls, QStringList { QStringLiteral("Offer") });
        const StoredJob job = storedJob(defaultJob);
        ASSERT_TRUE(job.found);
        EXPECT_EQ(job.automation, baDefault);
        EXPECT_EQ(job.fileList, QStringList { defaultFolder() });
        EXPECT_TRUE(QFileInfo(defaultFolder()).isDir());
        struct Trigger
        {
            const char* which;
            platform::tasks::TaskTrigger trigger;
            // Expected in the trigger's second word. As a bit mask, 127 has the seven lowest bits
            // set and 126 the same without the lowest.
            quint16 days;
        };
        const std::optional<platform::tasks::WorkItem> full = task(true);
        const std::optional<platform::tasks::WorkItem> incremental = task(false);
        ASSERT_TRUE(full && incremental);
        // Starts with the job's own two triggers; the loop below adds those of the tasks made in
        // this case, so leftovers are not held to the schedule.
        std::vector<Trigger> triggers { { "job full", job.fullTrigger, 127 },
            { "job incremental", job.incTrigger, 126 } };
        for (const auto& [made, item, arguments, days] :
            { std::tuple { !c.fullTaskExists, *full, "\"Default Orvan Backup Job\" FULL", quint16(127) },
                std::tuple { !c.incrementalTaskExists, *incremental, "\"Default Orvan Backup Job\" INCREMENTAL",
                    quint16(0) } }) {
            if (!made) {
                EXPECT_EQ(item.application, QStringLiteral("/usr/bin/true")) << "left as it was";
                EXPECT_EQ(agentFiles()[item.name], tasksBefore.at(item.name));
                continue;
            }
            EXPECT_EQ(item.application, m_program.path() + QStringLiteral("OrvanBackupAgent"));
            EXPECT_EQ(item.workingDirectory, m_program.path());
            EXPECT_EQ(item.parameters, QString::fromUtf8(arguments));
            // One trigger exactly, which also makes front() below valid.
            ASSERT_EQ(item.triggers.size(), 1);
            triggers.push_back({ arguments, item.triggers.front(), days });
        }
        for (const Trigger& t : triggers) {
            SCOPED_TRACE(t.which);
            EXPECT_EQ(t.trigger.triggerType, quint32(platform::tasks::TriggerType::Weekly));
            EXPECT_EQ(std::tuple(t.trigger.typeWord0, t.trigger.typeWord1, t.trigger.typeWord2),
                std::tuple(quint16(1), t.days, quint16(0)));
            EXPECT_EQ(std::tuple(t.trigger.startHour, t.trigger.startMinute), std::tuple(quint16(12), quint16(0)));
            // The begin date is the day on the agent's clock.
            EXPECT_EQ(std::tuple(t.trigger.beginYear, t.trigger.beginMonth, t.trigger.beginDay),
                std::tuple(quint16(2026), quint16(12), quint16(15)));
        }
        // One new task is enough to need the runner; with both left from before, nothing is
        // started.
        EXPECT_EQ(runnerStarts.isEmpty(), c.fullTaskExists && c.incrementalTaskExists);

        // Once there, the default job is not offered again and nothing changes.
        const auto filesAfter = agentFiles();
        // Fresh views, so that an empty list of calls proves the second start made no offer. The
        // word is in mixed case this time.
        RecordingAgentViews again;
        EXPECT_EQ(runAgent({ QStringLiteral("CreateDefaultJob") }, &again), 0);
        EXPECT_EQ(again.run.calls, QStringList());
        EXPECT_EQ(agentFiles(), filesAfter);
        EXPECT_EQ(jobCount(), 1);
    }
}

// Whatever stands in the way, the result must be the same: no job, no tasks and no start of the
// runner, with no half-made job left when a later step fails.
TEST_F(BackupAgentTest, TheDefaultJobIsNotMadeWhenDeclinedOrImpossible)
{
    enum class Obstacle { None, NoDesktop, UnreadableSettings, UnwritableTasks };
    struct Case : NamedCase
    {
        Obstacle obstacle;
        bool display;
        bool confirm;
        int exitCode;
        bool offered;
        std::optional<QString> message; // a part of it
        std::string error; // on the standard error, without a display
    };
    const std::vector<Case> cases {
        { { "declined" }, Obstacle::None, true, false, 0, true, std::nullopt, "" },
        { { "no desktop folder to make it in" }, Obstacle::NoDesktop, true, true, 1, true,
            QStringLiteral("Could not create default backup folder on desktop!"), "" },
        { { "no display to offer it on" }, Obstacle::None, false, true, 1, false, std::nullopt,
            "There is no display to offer the default backup job on; it was not created.\n" },
        // The settings that cannot be read may hold the default job already.
        { { "settings that cannot be read" }, Obstacle::UnreadableSettings, true, true, 1, false, std::nullopt, "" },
        { { "a task store that cannot be written" }, Obstacle::UnwritableTasks, true, true, 1, true,
            QStringLiteral("cannot create the task folder"), "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Also clears the obstacle of the case before, since it removes a folder or a file at
        // either path.
        removeAgentFiles();
        switch (c.obstacle) {
        case Obstacle::None:
            break;
        case Obstacle::NoDesktop:
            ASSERT_TRUE(QDir(desktopFolder()).removeRecursively());
            break;
        case Obstacle::UnreadableSettings:
            // A folder in the place of the settings file cannot be read as a file.
            ASSERT_TRUE(QDir().mkpath(settingsFile()));
            break;
        case Obstacle::UnwritableTasks:
            // A file in the place of the task folder keeps the folder from being created.
            testsupport::writeFile(taskFolder(), "not a folder");
            break;
        }
        RecordingAgentViews views;
        views.confirm = c.confirm;
        ScriptedDialogService dialogs;
        if (c.message)
            dialogs.answer(foundation::mrOk);
        // Only one capture can be active at a time, so nothing between here and GetCapturedStderr
        // may leave the loop.
        testing::internal::CaptureStderr();

        EXPECT_EQ(runAgent({ QStringLiteral("CREATEDEFAULTJOB") }, c.display ? &views : nullptr), c.exitCode);

        const std::string errors = testing::internal::GetCapturedStderr();
        // The standard error also carries the trace.
        EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
        ASSERT_EQ(dialogs.calls().size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_TRUE(dialogs.calls()[0].arg1.contains(*c.message)) << dialogs.calls()[0].arg1.toStdString();
            EXPECT_EQ(dialogs.calls()[0].dlgType, MsgDlgType::Error);
        }
        EXPECT_EQ(views.run.calls, c.offered ? QStringList { QStringLiteral("Offer") } : QStringList());
        EXPECT_FALSE(storedJob(defaultJob).found);
        EXPECT_TRUE(tasks().items.isEmpty());
        EXPECT_TRUE(runnerStarts.isEmpty());
        // Puts back what the NoDesktop case removed, as the next cases need the folder.
        ASSERT_TRUE(QDir().mkpath(desktopFolder()));
    }
}

// The archive reaches the server before the job is saved, so a failed save must show in the exit
// code although the backup exists.
TEST_F(BackupAgentTest, ABackupWhoseJobCannotBeSavedIsAFailure)
{
    startServer();
    addJob();
    // Stands for another process in the middle of a save: while this lock is held, the agent
    // cannot write the settings.
    QLockFile otherSave(settingsFile() + QStringLiteral(".lock"));
    ASSERT_TRUE(otherSave.tryLock(0));
    RecordingAgentViews views;

    EXPECT_EQ(runAgent({ QStringLiteral("My Job"), QStringLiteral("FULL") }, &views), 1);

    EXPECT_EQ(remoteFiles().size(), 1) << "the backup itself was made";
    otherSave.unlock();
    EXPECT_EQ(storedJob().lastScheduled, 0);
}

} // namespace
