/*
 * Checks how a backup job's full and incremental tasks are named, created, changed, deleted and
 * compared with the job, and when the job runs next. The schedule works on a snapshot of the store
 * folder taken by Refresh, while the fixture writes and reads the same folder through a separate
 * TaskStore, playing another program and showing what was really saved. A test that stores a task
 * directly therefore has to call Refresh before the schedule can be expected to know it, except
 * where the called method rereads the store itself. The clock is set to a chosen Wednesday and the
 * runner start is only recorded, so results do not depend on the day or on a running process.
 */
#include "backup/LxTasks.h"

#include "backup/LxTaskTriggers.h"
#include "foundation/LxPaths.h"
#include "foundation/LxSharedUtils.h"
#include "foundation/ProgramObjects.h"
#include "platform/tasks/CommandLine.h"
#include "tests/support/TestClock.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace TaskFlag = platform::tasks::TaskFlag;
using platform::tasks::TaskStore;
using platform::tasks::TaskTrigger;
using platform::tasks::TriggerType;
using platform::tasks::WorkItem;

namespace {

// A Wednesday; the job's full task runs on Sundays, its incremental task Monday to Saturday, both at 12:00.
const QDateTime wednesday(QDate(2026, 12, 9), QTime(10, 0));
// The first Sunday noon after the Wednesday above, four days later.
const QDateTime sundayNoon(QDate(2026, 12, 13), QTime(12, 0));
// Two hours after the asked time, so the incremental task comes before the full one.
const QDateTime wednesdayNoon(QDate(2026, 12, 9), QTime(12, 0));

// The user the tests' schedule saves tasks for, never the login name.
const QString user1 = QStringLiteral("user1");
const QString docsFull = QStringLiteral("Orvan Backup - user1 - Docs.Full.job");
const QString docsIncremental = QStringLiteral("Orvan Backup - user1 - Docs.Incremental.job");

// Days is a mask with bit 0 for Sunday: 0x01 is Sunday alone, and 0x7e has bits 1 to 6, Monday to
// Saturday. The begin date stays zero, which lets a test see SetupTask fill it in.
TaskTrigger weekly(quint16 days)
{
    TaskTrigger trigger;
    trigger.triggerType = 2;
    trigger.startHour = 12;
    trigger.typeWord0 = 1;
    trigger.typeWord1 = days;
    return trigger;
}

class LxTasksTest : public ::testing::Test
{
protected:
    LxTasksTest()
    {
        // Tasks left by an earlier test would change the counts and indexes checked here. The
        // members are already built when this runs, so a test that needs a current snapshot calls
        // Refresh itself.
        QDir(TaskStoreFolder()).removeRecursively();
        job.BackupName = QStringLiteral("Docs");
        job.BackupAutomation = baDefault;
        job.FullTrigger->SetTaskTrigger(weekly(0x01));
        job.IncTrigger->SetTaskTrigger(weekly(0x7e));
    }

    // A task written by someone else: another process, or the user's own editing.
    void storeTask(const QString& name, QList<TaskTrigger> triggers = {}, quint32 flags = 0)
    {
        WorkItem item;
        item.name = name;
        item.application = QStringLiteral("/usr/bin/true");
        item.flags = flags;
        item.triggers = triggers;
        // In a helper, a failed ASSERT leaves only the helper; the calling test is marked as
        // failed but goes on.
        ASSERT_TRUE(store.save(item));
    }

    // Reads from disk and not from the schedule's snapshot. A missing task gives an empty
    // WorkItem, so a check on its fields fails instead of crashing.
    WorkItem stored(const QString& name) const { return store.load(name).item.value_or(WorkItem()); }

    // Declared first, so it is built before the schedule, the store and the job and destroyed
    // after them. Keep it at the top.
    foundation::ProgramObjects objects { foundation::Program::BackupProgram };
    QStringList runnerStarts; // the store folder of every start asked for
    // The callback writes to runnerStarts, which must therefore stay declared before the schedule.
    // No process is started.
    TLxTaskSchedule schedule { [this](const QString&, const QString& folder) {
                                  runnerStarts.append(folder);
                                  return true;
                              },
        user1 };
    TaskStore store { TaskStoreFolder() };
    TLxBackup job;
    // Works on the job above, not on a copy: tests change the job's name and mode between calls,
    // and SetupTask writes the begin date into the job's trigger.
    backup::JobTasks tasks { schedule, job, std::make_shared<testsupport::TestClock>(wednesday) };
};

} // namespace

TEST_F(LxTasksTest, TaskNamesCarryProductUserAndJob)
{
    EXPECT_EQ(TaskBaseName(QStringLiteral("Docs"), user1), QStringLiteral("Orvan Backup - user1 - Docs"));
    EXPECT_EQ(FullTaskName(QStringLiteral("Docs"), user1), docsFull);
    EXPECT_EQ(IncrementalTaskName(QStringLiteral("Docs"), user1), docsIncremental);
    EXPECT_EQ(job.GetTaskName(btFull, user1), docsFull);

    EXPECT_FALSE(WindowsUserName().isEmpty());
    // With a login name of user1, the tests could not tell whether a task took the name it was
    // given or the name of whoever runs them.
    EXPECT_NE(WindowsUserName(), QStringLiteral("user1"));
}

TEST_F(LxTasksTest, FindWorkItemWithAndWithoutTheEnding)
{
    // The store may hold a task under its name with or without ".job"; both spellings find it, letter case counts.
    struct Case
    {
        QString stored;
        QString asked;
        bool found;
    };
    const std::vector<Case> cases = {
        { docsFull, docsFull, true },
        { QStringLiteral("Orvan Backup - user1 - Docs.Full"), docsFull, true },
        { docsFull, QStringLiteral("Orvan Backup - user1 - Docs.Full"), true },
        { QStringLiteral("orvan backup - user1 - docs.full.job"), docsFull, false },
    };
    for (const Case& c : cases) {
        storeTask(c.stored);
        // A file that is no task is skipped, and the others are still read.
        QFile junk(store.filePath(QStringLiteral("junk")));
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("not a task\n");
        junk.close();
        // The snapshot is taken only after the files are written, since FindWorkItem looks in the
        // snapshot.
        schedule.Refresh();
        EXPECT_EQ(schedule.FindWorkItem(c.asked) != nullptr, c.found) << c.stored.toStdString();
        // Each case starts without the task of the one before; otherwise the last case could find
        // a task left by an earlier one.
        ASSERT_TRUE(store.remove(c.stored));
    }
}

TEST_F(LxTasksTest, DeleteByNameRereadsAndIgnoresCase)
{
    schedule.Refresh();
    // Added after the snapshot, in other letters.
    storeTask(QStringLiteral("ORVAN BACKUP - USER1 - DOCS.FULL.JOB"));
    // This name sorts before the other one, so it has index 0 and the task to be deleted has index
    // 1.
    storeTask(QStringLiteral("Another task"));
    // Its former index, in the store's name order.
    EXPECT_EQ(schedule.DeleteByName(docsFull), 1);
    EXPECT_FALSE(store.exists(QStringLiteral("ORVAN BACKUP - USER1 - DOCS.FULL.JOB")));
    EXPECT_TRUE(store.exists(QStringLiteral("Another task")));
    EXPECT_EQ(schedule.DeleteByName(docsFull), -1);

    // Both are tried; true only when both were there.
    storeTask(docsIncremental);
    // The full task is already gone, which makes the result false, yet the incremental one must
    // still be deleted. Stopping at the first miss would leave it behind.
    EXPECT_FALSE(schedule.DeleteJobTasks(QStringLiteral("Docs")));
    EXPECT_FALSE(store.exists(docsIncremental));
    storeTask(docsFull);
    storeTask(docsIncremental);
    EXPECT_TRUE(schedule.DeleteJobTasks(QStringLiteral("Docs")));
    // Only "Another task" is left. It was stored behind the schedule's back, so the count also
    // shows that deleting brought the snapshot up to date.
    EXPECT_EQ(schedule.Count(), 1);
}

TEST_F(LxTasksTest, StoreFailuresRaise)
{
    // Taken while the store is empty, so the name clash below exists only on disk and not in the
    // snapshot.
    schedule.Refresh();
    storeTask(docsFull);
    EXPECT_THROW(schedule.NewWorkItem(docsFull), ETaskSchedulerError);
    // A slash cannot be part of a file name, so there is no file this task could be saved as.
    EXPECT_THROW(schedule.NewWorkItem(QStringLiteral("a/b")), ETaskSchedulerError);
    // A failed creation must not leave a half-made item in the list.
    EXPECT_EQ(schedule.Count(), 0);
}

TEST_F(LxTasksTest, SetupTaskCreatesAndConfiguresTheAgentsTask)
{
    schedule.Refresh();
    WorkItem* full = tasks.SetupTask(btFull);
    ASSERT_NE(full, nullptr);
    ASSERT_NE(tasks.SetupTask(btIncremental), nullptr);

    // Read back through the separate store, which proves that SetupTask saved the task and did not
    // just fill the item in memory.
    const WorkItem saved = stored(docsFull);
    EXPECT_EQ(saved.application, ExeFolder() + QStringLiteral("OrvanBackupAgent"));
    EXPECT_EQ(saved.workingDirectory, ExeFolder());
    EXPECT_EQ(saved.parameters, QStringLiteral("\"Docs\" FULL"));
    EXPECT_EQ(saved.creator, QStringLiteral("user1"));
    EXPECT_EQ(saved.account, QStringLiteral("user1"));
    EXPECT_EQ(saved.flags, 0x2001u);
    // The job's trigger, begun today; the job's own trigger took the date too.
    TaskTrigger expected = weekly(0x01);
    expected.beginYear = 2026;
    expected.beginMonth = 12;
    expected.beginDay = 9;
    EXPECT_EQ(saved.triggers, QList<TaskTrigger> { expected });
    EXPECT_EQ(job.FullTrigger->GetTaskTrigger(), expected);
    EXPECT_EQ(stored(docsIncremental).parameters, QStringLiteral("\"Docs\" INCREMENTAL"));

    // Two tasks were created, but the job is listed once.
    EXPECT_EQ(tasks.CreatedTasksFor(), QStringList { QStringLiteral("Docs") });
    ASSERT_FALSE(runnerStarts.isEmpty());
    EXPECT_EQ(runnerStarts.last(), TaskStoreFolder());

    // Starts with a value other than the expected one, so the call has to set it. The match holds
    // because the job's trigger took the same begin date as the saved task.
    TLxBackupAutomation shown = baDisabled;
    EXPECT_TRUE(tasks.TasksMatchJob(shown));
    EXPECT_EQ(shown, baDefault);
}

TEST_F(LxTasksTest, JobNamesReachTheAgentUnchanged)
{
    schedule.Refresh();
    // These names hold quotes, a backslash at the end and a backslash before a quote. Put in
    // quotes without care, the second would turn the closing quote into a literal one and swallow
    // the word INCREMENTAL.
    for (const QString& name :
        { QStringLiteral("My \"best\" files"), QStringLiteral("C:\\Data\\"), QStringLiteral("a\\\"b c") }) {
        job.BackupName = name;
        const WorkItem* item = tasks.SetupTask(btIncremental);
        // Splitting the line again checks what the agent receives, whichever way of escaping is
        // used.
        EXPECT_EQ(
            platform::tasks::splitCommandLine(item->parameters), (QStringList { name, QStringLiteral("INCREMENTAL") }))
            << item->parameters.toStdString();
    }
}

TEST_F(LxTasksTest, SetupTaskOnExistingTasks)
{
    // Monday and Tuesday, while the job's own trigger is Sunday, so it is clear whose triggers an
    // item holds.
    const QList<TaskTrigger> userTriggers = { weekly(0x02), weekly(0x04) };
    for (const TLxBackupAutomation mode : { baDefault, baAdvanced }) {
        // Writes the user's triggers afresh in each round, and Refresh then drops the item the
        // round before changed in memory.
        storeTask(docsFull, userTriggers);
        schedule.Refresh();
        job.BackupAutomation = mode;
        WorkItem* item = tasks.SetupTask(btFull);
        ASSERT_NE(item, nullptr);
        // Not reconfigured, and not saved here.
        EXPECT_EQ(item->application, QStringLiteral("/usr/bin/true"));
        // Holds in both modes: even where the item's triggers were replaced in memory, the file
        // keeps the user's until someone saves the item.
        EXPECT_EQ(stored(docsFull).triggers, userTriggers);
        if (mode == baAdvanced) {
            // In advanced mode the user's own triggers are left alone; in default mode both give
            // way to the job's single trigger.
            EXPECT_EQ(item->triggers, userTriggers);
        } else {
            EXPECT_EQ(item->triggers, QList<TaskTrigger> { job.FullTrigger->GetTaskTrigger() });
        }
    }
    // Finding an existing task does not count as creating one, and with nothing saved there is no
    // reason to start the runner.
    EXPECT_TRUE(tasks.CreatedTasksFor().isEmpty());
    EXPECT_TRUE(runnerStarts.isEmpty());
}

TEST_F(LxTasksTest, TasksMatchJob)
{
    const TaskTrigger full = job.FullTrigger->GetTaskTrigger();
    const TaskTrigger incremental = job.IncTrigger->GetTaskTrigger();
    TaskTrigger changed = full;
    changed.startHour = 13;
    struct Case
    {
        const char* why;
        // No value means that the task does not exist, which is different from an empty list, a
        // task that has no trigger. The first shows as baDisabled, the second as baAdvanced.
        std::optional<QList<TaskTrigger>> fullTask; // none: no task
        QList<TaskTrigger> incrementalTask;
        bool match;
        TLxBackupAutomation shown;
    };
    const std::vector<Case> cases = {
        { "the job's triggers", QList { full }, { incremental }, true, baDefault },
        { "the full task is missing", std::nullopt, { incremental }, false, baDisabled },
        { "the user changed a trigger", QList { changed }, { incremental }, false, baAdvanced },
        { "the user added a trigger", QList { full, changed }, { incremental }, false, baAdvanced },
        { "a task without a trigger", QList { full }, {}, false, baAdvanced },
    };
    for (const Case& c : cases) {
        // Removed each round, so the case without a full task does not see the one stored before
        // it. The incremental task is simply overwritten.
        store.remove(docsFull);
        if (c.fullTask)
            storeTask(docsFull, *c.fullTask);
        storeTask(docsIncremental, c.incrementalTask);
        TLxBackupAutomation shown = baDefault;
        // There is no Refresh before this call, so TasksMatchJob has to look at the store as it is
        // now, not at an old snapshot.
        EXPECT_EQ(tasks.TasksMatchJob(shown), c.match) << c.why;
        EXPECT_EQ(shown, c.shown) << c.why;
    }
}

TEST_F(LxTasksTest, SetJobTasksFlagActsOnTheTaskThatExists)
{
    storeTask(docsIncremental, {}, TaskFlag::Interactive);
    schedule.Refresh();
    schedule.SetJobTasksFlag(QStringLiteral("Docs"), TaskFlag::Disabled, true);
    // Only the asked bit is switched; the Interactive flag the task already had stays.
    EXPECT_EQ(stored(docsIncremental).flags, TaskFlag::Interactive | TaskFlag::Disabled);
    EXPECT_FALSE(store.exists(docsFull));
    // One task was changed, so the runner is asked to start once, not once for each of the job's
    // two possible tasks.
    EXPECT_EQ(runnerStarts.size(), 1);

    schedule.SetJobTasksFlag(QStringLiteral("Docs"), TaskFlag::Disabled, false);
    EXPECT_EQ(stored(docsIncremental).flags, TaskFlag::Interactive);
}

TEST_F(LxTasksTest, NextRunTimeOfAJob)
{
    const TaskTrigger fullTrigger = [] {
        TaskTrigger t = weekly(0x01);
        // The begin date lies before the asked Wednesday, so the trigger is already in force and
        // the weekday decides the next run.
        t.beginYear = 2026, t.beginMonth = 12, t.beginDay = 1;
        return t;
    }();
    TaskTrigger incTrigger = fullTrigger;
    incTrigger.typeWord1 = 0x7e;
    TaskTrigger onceAt11 = fullTrigger;
    onceAt11.triggerType = quint32(TriggerType::Once);
    onceAt11.beginDay = 9;
    onceAt11.startHour = 11;
    TaskTrigger logon = fullTrigger;
    logon.triggerType = quint32(TriggerType::AtLogon);
    // From the Sunday before, every hour for four days: Wednesday 10:00 is one of them.
    TaskTrigger hourly = fullTrigger;
    hourly.minutesInterval = 60;
    // That is 5760 minutes, from Sunday the 6th at 12:00 to Thursday the 10th at 12:00. Wednesday
    // 10:00 falls 70 hours in, and a run at exactly the asked time counts as the next one.
    hourly.minutesDuration = 4 * 24 * 60;
    const QDateTime onceAt11Start(QDate(2026, 12, 9), QTime(11, 0));
    struct Case
    {
        const char* why;
        quint32 fullFlags;
        quint32 incFlags;
        QList<TaskTrigger> incTriggers;
        bool incExists;
        // An invalid QDateTime stands for no next run. The last case expects it although the full
        // task alone would run on Sunday: both tasks have to exist.
        QDateTime next;
    };
    const std::vector<Case> cases = {
        { "the earlier of the two", 0, 0, { incTrigger }, true, wednesdayNoon },
        { "the incremental task disabled", 0, TaskFlag::Disabled, { incTrigger }, true, sundayNoon },
        { "the incremental task without a trigger", 0, 0, {}, true, sundayNoon },
        { "a second trigger that comes first", 0, 0, { incTrigger, onceAt11 }, true, onceAt11Start },
        { "a repetition that comes first", 0, 0, { hourly }, true, wednesday },
        { "a trigger on an event has no time", 0, 0, { logon }, true, sundayNoon },
        { "both disabled", TaskFlag::Disabled, TaskFlag::Disabled, { incTrigger }, true, QDateTime() },
        { "only one task", 0, 0, { incTrigger }, false, QDateTime() },
    };
    for (const Case& c : cases) {
        store.remove(docsIncremental);
        storeTask(docsFull, { fullTrigger }, c.fullFlags);
        if (c.incExists)
            storeTask(docsIncremental, c.incTriggers, c.incFlags);
        // JobNextRunTime is given the schedule, so the snapshot has to show this case's tasks and
        // flags first.
        schedule.Refresh();
        EXPECT_EQ(JobNextRunTime(schedule, QStringLiteral("Docs"), wednesday), c.next) << c.why;
    }
}
