/*
 * Runs a TaskRunner over a real TaskStore folder in a temporary directory, with a clock that moves
 * only when a test sets it. A test writes tasks to the store, makes a runner at a chosen time,
 * then steps the clock and asks for due tasks, so days of schedule pass at once. Results are read
 * in two places: the starts and stops the fake starter recorded, and the run state the runner
 * wrote back to the store. Three tests use real processes instead, and wait for their ends by
 * running the event loop.
 */
#include "platform/tasks/TaskRunner.h"

#include "tests/support/EventWait.h"
#include "tests/support/TestClock.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <memory>
#include <sys/wait.h>
#include <vector>

using namespace platform::tasks;
using testsupport::processEventsUntil;

namespace {

// Records every start; the test ends the programs it wants ended.
class FakeStarter : public ProcessStarter
{
public:
    struct Start
    {
        // The test keeps the runner's callback here and calls it with an exit code to play the end
        // of the program; until then the run counts as still going.
        QString program;
        QStringList arguments;
        QString workingDirectory;
        Finished finished;
    };

    Started start(const QString& program, const QStringList& arguments, const QString& workingDirectory,
        Finished finished) override
    {
        starts.push_back({ program, arguments, workingDirectory, std::move(finished) });
        // The size is taken after the push, so the first start gets process id 1001, the second
        // 1002, and id - 1001 is the index into starts.
        return { qint64(1000 + starts.size()), QString() };
    }
    // Only notes the request and does not call finished, so a stopped run stays running until the
    // test ends it.
    void stop(qint64 processId) override { stops.push_back(processId); }

    std::vector<Start> starts;
    std::vector<qint64> stops;
};

TaskTrigger dailyAt(int hour, int minute)
{
    // The begin date lies before every day the tests use, so it never holds back a start. With
    // typeWord0 at 1 the tests expect a start on each day.
    TaskTrigger t;
    t.beginYear = 2027;
    t.beginMonth = 1;
    t.beginDay = 1;
    t.startHour = quint16(hour);
    t.startMinute = quint16(minute);
    t.triggerType = quint32(TriggerType::Daily);
    t.typeWord0 = 1;
    return t;
}

// Every 10 minutes from 12:00 for the duration.
TaskTrigger repeatingAtNoon(quint32 forMinutes, quint32 flags = 0)
{
    // With 60 minutes the starts fall at 12:00, 12:10 and so on to 12:50; 13:00 is the end of the
    // duration and no longer a start.
    TaskTrigger t = dailyAt(12, 0);
    t.minutesInterval = 10;
    t.minutesDuration = forMinutes;
    t.flags = flags;
    return t;
}

QDateTime on(int day, int hour, int minute, int second = 0)
{
    // Without a time zone argument this is local time, so it depends on the zone SetUp puts in
    // place.
    return QDateTime(QDate(2027, 1, day), QTime(hour, minute, second));
}

} // namespace

class TaskRunnerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Fixes the local zone, so that results do not change with the machine's own; tzset makes
        // the C library take up the new value. The tests' January dates stay clear of both clock
        // changes, which this rule puts on the last Sundays of March and October.
        qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
        tzset();
        ASSERT_TRUE(QDir().mkpath(folder()));
        // The mode mkpath gives depends on the umask; setting it to owner only makes the tests
        // independent of that.
        ASSERT_TRUE(
            QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }

    QString folder() const { return m_dir.filePath(QStringLiteral("tasks")); }

    WorkItem backupTask(const QString& name, const TaskTrigger& trigger) const
    {
        WorkItem item;
        item.name = name;
        item.application = QStringLiteral("/opt/orvan/OrvanBackupAgent");
        // The quotes keep the blank inside one argument: the program must get the two arguments My
        // Job and FULL.
        item.parameters = QStringLiteral("\"My Job\" FULL");
        item.workingDirectory = QStringLiteral("/opt/orvan");
        item.flags = TaskFlag::Interactive | TaskFlag::RunOnlyIfLoggedOn;
        item.triggers = { trigger };
        return item;
    }

    // A runner with the fake clock, started at the given time.
    std::unique_ptr<TaskRunner> startRunner(const QDateTime& at, std::unique_ptr<ProcessStarter> starter = {})
    {
        // The clock must be set before the runner exists, because a start whose minute began
        // before the runner did counts as missed.
        m_clock->setNow(at);
        if (!starter) {
            auto fake = std::make_unique<FakeStarter>();
            // The pointer is taken before ownership moves into the runner, so it is good only as
            // long as that runner lives. When a test passes its own starter, m_starter is left as
            // it was.
            m_starter = fake.get();
            starter = std::move(fake);
        }
        auto runner = std::make_unique<TaskRunner>(folder(), m_clock, std::move(starter));
        runner->start();
        return runner;
    }

    void runAt(TaskRunner& runner, const QDateTime& at)
    {
        // The time is set first, then the runner is asked directly, so no test waits for a timer.
        m_clock->setNow(at);
        runner.runDueTasks();
    }

    QTemporaryDir m_dir;
    // Must stay below m_dir: members are initialized in the order they are declared, and this path
    // is made from m_dir. It is the same path folder() gives, so the store and the runner share
    // their files.
    TaskStore m_store { m_dir.filePath(QStringLiteral("tasks")) };
    std::shared_ptr<testsupport::TestClock> m_clock = std::make_shared<testsupport::TestClock>();
    FakeStarter* m_starter = nullptr;
};

TEST_F(TaskRunnerTest, StartsADueTaskOncePerDueMinuteAndNeverTwiceAtOnce)
{
    const QString name = QStringLiteral("Orvan Backup - user1 - My Job.Full.job");
    ASSERT_TRUE(m_store.create(backupTask(name, dailyAt(12, 0))));
    auto runner = startRunner(on(4, 11, 59, 30));

    runAt(*runner, on(4, 11, 59, 59));
    EXPECT_TRUE(m_starter->starts.empty());
    runAt(*runner, on(4, 12, 0, 0));
    ASSERT_EQ(m_starter->starts.size(), 1u);
    EXPECT_EQ(m_starter->starts.at(0).program, QStringLiteral("/opt/orvan/OrvanBackupAgent"));
    EXPECT_EQ(m_starter->starts.at(0).arguments, QStringList({ QStringLiteral("My Job"), QStringLiteral("FULL") }));
    EXPECT_EQ(m_starter->starts.at(0).workingDirectory, QStringLiteral("/opt/orvan"));
    // The start is on file while the program still runs: process id set, no exit code yet. The end
    // turns that round, with exit code 3 and process id 0.
    TaskRunState state = m_store.load(name).item->runState;
    EXPECT_EQ(state.lastStart, on(4, 12, 0));
    EXPECT_EQ(state.processId, 1001);
    EXPECT_EQ(state.lastExitCode, std::nullopt);
    EXPECT_EQ(runner->runningTasks(), QStringList { name });

    // Later in the same minute, also after the program ended, nothing starts again.
    runAt(*runner, on(4, 12, 0, 30));
    m_starter->starts.at(0).finished(3);
    runAt(*runner, on(4, 12, 0, 59));
    EXPECT_EQ(m_starter->starts.size(), 1u);
    state = m_store.load(name).item->runState;
    EXPECT_EQ(state.lastStart, on(4, 12, 0));
    EXPECT_EQ(state.lastExitCode, 3);
    EXPECT_EQ(state.processId, 0);

    // The next day it starts again; the day after, that start still runs and no second one is made.
    runAt(*runner, on(5, 12, 0, 5));
    ASSERT_EQ(m_starter->starts.size(), 2u);
    runAt(*runner, on(6, 12, 0, 5));
    EXPECT_EQ(m_starter->starts.size(), 2u);
    // Without this end the start on the 7th would be skipped like the one on the 6th.
    m_starter->starts.at(1).finished(0);
    EXPECT_TRUE(runner->runningTasks().isEmpty());
    runAt(*runner, on(7, 12, 0, 5));
    EXPECT_EQ(m_starter->starts.size(), 3u);
}

TEST_F(TaskRunnerTest, RepeatsWithinTheDurationAndSkipsRepetitionsWhileTheLastStartRuns)
{
    TaskTrigger every10Minutes = dailyAt(12, 0);
    every10Minutes.minutesInterval = 10;
    every10Minutes.minutesDuration = 60;
    ASSERT_TRUE(m_store.create(backupTask(QStringLiteral("Task"), every10Minutes)));
    auto runner = startRunner(on(4, 11, 59));

    runAt(*runner, on(4, 12, 0));
    ASSERT_EQ(m_starter->starts.size(), 1u);
    m_starter->starts.at(0).finished(0);
    runAt(*runner, on(4, 12, 10));
    ASSERT_EQ(m_starter->starts.size(), 2u);

    // The program runs 15 minutes: the 12:20 repetition would overlap it, and is neither started nor kept.
    runAt(*runner, on(4, 12, 20));
    EXPECT_EQ(m_starter->starts.size(), 2u);
    m_starter->starts.at(1).finished(0);
    // 12:25 is not a start time; a runner that had put the 12:20 repetition aside would start it
    // here, now that the program has ended.
    runAt(*runner, on(4, 12, 25));
    EXPECT_EQ(m_starter->starts.size(), 2u);
    runAt(*runner, on(4, 12, 30));
    ASSERT_EQ(m_starter->starts.size(), 3u);
    m_starter->starts.at(2).finished(0);

    // 12:50 is the last repetition; 13:00 is past the duration.
    runAt(*runner, on(4, 12, 50));
    // The clock jumped from 12:30 to 12:50, and the 12:40 repetition in between is not made up
    // for: four starts, not five.
    ASSERT_EQ(m_starter->starts.size(), 4u);
    m_starter->starts.at(3).finished(0);
    runAt(*runner, on(4, 13, 0));
    EXPECT_EQ(m_starter->starts.size(), 4u);
    EXPECT_EQ(m_store.load(QStringLiteral("Task")).item->runState.lastStart, on(4, 12, 50));
}

TEST_F(TaskRunnerTest, StopsARunAtTheEndOfItsDurationWhenItsTriggerSaysSo)
{
    ASSERT_TRUE(
        m_store.create(backupTask(QStringLiteral("Stopped"), repeatingAtNoon(60, TriggerFlag::KillAtDurationEnd))));
    ASSERT_TRUE(m_store.create(backupTask(QStringLiteral("Kept"), repeatingAtNoon(60))));
    auto runner = startRunner(on(4, 11, 59));

    // Both tasks start in the same step and the test does not rely on their order, so it asks the
    // store which process belongs to this task. If it is 1002, its record is starts[1].
    const auto processOf = [&] { return m_store.load(QStringLiteral("Stopped")).item->runState.processId; };
    runAt(*runner, on(4, 12, 0));
    ASSERT_EQ(m_starter->starts.size(), 2u);
    // A run that ended is not stopped; the repetition after it is.
    m_starter->starts.at(size_t(processOf() - 1001)).finished(0);
    runAt(*runner, on(4, 12, 10));
    // Only the task whose run ended starts again; the other one's first run still goes on, so 2
    // starts become 3.
    ASSERT_EQ(m_starter->starts.size(), 3u);
    runAt(*runner, on(4, 12, 59, 59));
    EXPECT_TRUE(m_starter->stops.empty());
    runAt(*runner, on(4, 13, 0));
    // The id is read from the store again and is now that of the 12:10 repetition, 1003, not that
    // of the run that ended before. The 60 minutes count from 12:00, not from the repetition's own
    // start.
    EXPECT_EQ(m_starter->stops, std::vector<qint64> { processOf() });
    // Asked once; the run's end comes from the program.
    runAt(*runner, on(4, 13, 0, 30));
    EXPECT_EQ(m_starter->stops.size(), 1u);
}

TEST_F(TaskRunnerTest, MissedTimesAreNotCaughtUp)
{
    ASSERT_TRUE(m_store.create(backupTask(QStringLiteral("Task"), dailyAt(12, 0))));

    // Started after the minute of the start: it has passed.
    auto late = startRunner(on(4, 12, 0, 30));
    // Still inside the due minute, but the runner began at 12:00:30, after that minute had
    // started.
    runAt(*late, on(4, 12, 0, 40));
    EXPECT_TRUE(m_starter->starts.empty());
    // The fake starter goes with its runner, so m_starter must not be used until startRunner sets
    // it again.
    late.reset();

    // The machine slept over the start and woke a minute or more after it.
    auto runner = startRunner(on(5, 11, 0));
    // One full minute late is too late, while 12:00:02 further down is still within the minute and
    // does start.
    runAt(*runner, on(5, 12, 1, 0));
    EXPECT_TRUE(m_starter->starts.empty());
    // Slept for days: nothing either, and the next start is kept.
    runAt(*runner, on(9, 13, 0));
    EXPECT_TRUE(m_starter->starts.empty());
    runAt(*runner, on(10, 12, 0, 2));
    ASSERT_EQ(m_starter->starts.size(), 1u);
    // Ends the run, so that the next start cannot be skipped for overlapping it.
    m_starter->starts.at(0).finished(0);

    // A clock set back does not make the runner blind: the next start after the new time comes.
    runAt(*runner, on(3, 11, 0));
    // The last start on record, on the 10th, now lies in the future and must not hold this one
    // back.
    runAt(*runner, on(3, 12, 0));
    EXPECT_EQ(m_starter->starts.size(), 2u);
}

TEST_F(TaskRunnerTest, StoreChangesTakeEffectWithoutRestart)
{
    auto runner = startRunner(on(4, 8, 0));
    QSignalSpy reads(runner.get(), &TaskRunner::storeRead);
    EXPECT_EQ(runner->taskCount(), 0);

    // A new task.
    ASSERT_TRUE(m_store.create(backupTask(QStringLiteral("Task"), dailyAt(9, 0))));
    // The runner takes up changes to the store through the event loop, so events must run before
    // the clock moves on.
    ASSERT_TRUE(processEventsUntil([&] { return runner->taskCount() == 1; }));
    runAt(*runner, on(4, 9, 0));
    ASSERT_EQ(m_starter->starts.size(), 1u);
    m_starter->starts.at(0).finished(0);

    // A changed task: its new time counts, its old time no more.
    WorkItem changed = backupTask(QStringLiteral("Task"), dailyAt(11, 0));
    changed.parameters = QStringLiteral("\"My Job\" INCREMENTAL");
    // A changed task leaves taskCount at 1, so only a further storeRead shows that the change was
    // read. The count is taken before the save so that this signal cannot be missed.
    const int before = int(reads.count());
    ASSERT_TRUE(m_store.save(changed));
    ASSERT_TRUE(processEventsUntil([&] { return reads.count() > before; }));
    runAt(*runner, on(5, 9, 0));
    EXPECT_EQ(m_starter->starts.size(), 1u);
    runAt(*runner, on(5, 11, 0));
    ASSERT_EQ(m_starter->starts.size(), 2u);
    EXPECT_EQ(m_starter->starts.at(1).arguments.last(), QStringLiteral("INCREMENTAL"));
    m_starter->starts.at(1).finished(0);

    // A deleted task.
    ASSERT_TRUE(m_store.remove(QStringLiteral("Task")));
    ASSERT_TRUE(processEventsUntil([&] { return runner->taskCount() == 0; }));
    runAt(*runner, on(6, 11, 0));
    EXPECT_EQ(m_starter->starts.size(), 2u);
}

TEST_F(TaskRunnerTest, DisabledTasksAndFilesOthersCanWriteDoNotStart)
{
    WorkItem disabled = backupTask(QStringLiteral("Disabled"), dailyAt(12, 0));
    disabled.flags |= TaskFlag::Disabled;
    ASSERT_TRUE(m_store.create(disabled));
    ASSERT_TRUE(m_store.create(backupTask(QStringLiteral("Shared"), dailyAt(12, 0))));
    // Adds the one write bit to an otherwise ordinary task, and does so before the runner starts,
    // so the permission is all that can keep it from starting.
    ASSERT_TRUE(QFile::setPermissions(m_store.filePath(QStringLiteral("Shared")),
        QFile::permissions(m_store.filePath(QStringLiteral("Shared"))) | QFileDevice::WriteOther));
    auto runner = startRunner(on(4, 11, 0));
    runAt(*runner, on(4, 12, 0));
    EXPECT_TRUE(m_starter->starts.empty());
}

TEST_F(TaskRunnerTest, RunsRealProgramsAndRecordsFailedStarts)
{
    const QString work = m_dir.filePath(QStringLiteral("work folder"));
    ASSERT_TRUE(QDir().mkpath(work));
    WorkItem shell = backupTask(QStringLiteral("Shell"), dailyAt(12, 0));
    shell.application = QStringLiteral("/bin/sh");
    // The shell hands the words after the script to it as $0 and $1, so the file shows how the
    // parameters were split: "My Job|FULL|". The relative name out also proves the working
    // directory, whose own name has a blank in it.
    shell.parameters = QStringLiteral("-c \"printf '%s|' \\\"$0\\\" \\\"$1\\\" > out; exit 7\" \"My Job\" FULL");
    shell.workingDirectory = work;
    ASSERT_TRUE(m_store.create(shell));
    WorkItem missing = backupTask(QStringLiteral("Missing"), dailyAt(12, 0));
    missing.application = m_dir.filePath(QStringLiteral("no such program"));
    ASSERT_TRUE(m_store.create(missing));

    auto runner = startRunner(on(4, 11, 0), std::make_unique<PosixProcessStarter>());
    runAt(*runner, on(4, 12, 0));

    ASSERT_TRUE(
        processEventsUntil([&] { return m_store.load(QStringLiteral("Shell")).item->runState.lastExitCode == 7; },
            std::chrono::seconds(30)));
    EXPECT_EQ(m_store.load(QStringLiteral("Shell")).item->runState.processId, 0);
    QFile out(work + QStringLiteral("/out"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), QByteArray("My Job|FULL|"));

    // A failed start is recorded like a run that is already over: start time and FailedStart as
    // the exit code, but no process id.
    const TaskRunState failed = m_store.load(QStringLiteral("Missing")).item->runState;
    EXPECT_EQ(failed.lastStart, on(4, 12, 0));
    EXPECT_EQ(failed.lastExitCode, TaskRunState::FailedStart);
    EXPECT_EQ(failed.processId, 0);
    EXPECT_FALSE(runner->runningTasks().contains(QStringLiteral("Missing")));
    // Tried again at its next time.
    runAt(*runner, on(5, 12, 0));
    EXPECT_EQ(m_store.load(QStringLiteral("Missing")).item->runState.lastStart, on(5, 12, 0));
}

TEST_F(TaskRunnerTest, AStartOfAnEarlierRunnerThatStillRunsIsNotRepeated)
{
    WorkItem waiting = backupTask(QStringLiteral("Waiting"), dailyAt(12, 0));
    waiting.application = QStringLiteral("/bin/sleep");
    waiting.parameters = QStringLiteral("600");
    waiting.workingDirectory = m_dir.path();
    ASSERT_TRUE(m_store.create(waiting));

    auto first = startRunner(on(4, 11, 0), std::make_unique<PosixProcessStarter>());
    runAt(*first, on(4, 12, 0));
    const qint64 pid = m_store.load(waiting.name).item->runState.processId;
    // Must stop the test here: kill with process id 0 signals the whole process group, which would
    // hit the test itself below.
    ASSERT_GT(pid, 0);
    // Ending the runner leaves its program running.
    first.reset();
    // Signal 0 delivers nothing and only asks whether the process exists.
    ASSERT_EQ(::kill(pid_t(pid), 0), 0);

    // This runner has a new fake starter and knows of the earlier start only through the run state
    // in the store.
    auto second = startRunner(on(5, 11, 0));
    runAt(*second, on(5, 12, 0));
    EXPECT_TRUE(m_starter->starts.empty());

    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
    // A killed child stays in the process table until its parent collects it, and would still
    // answer signal 0. The first runner is gone, so the test does this itself.
    ASSERT_EQ(::waitpid(pid_t(pid), nullptr, 0), pid_t(pid));
    runAt(*second, on(6, 12, 0));
    EXPECT_EQ(m_starter->starts.size(), 1u);
}

// The programs outlive their duration: one ends on SIGTERM, one ignores it and is killed after the grace, and one
// whose trigger does not ask for it runs on.
TEST_F(TaskRunnerTest, StopsRealProgramsThatOutliveTheirDuration)
{
    const TaskTrigger stopped = repeatingAtNoon(30, TriggerFlag::KillAtDurationEnd);
    const TaskTrigger kept = repeatingAtNoon(30);
    const struct
    {
        const char* name;
        TaskTrigger trigger;
        // exec puts sleep in the shell's place under the same process id, so the signal reaches it
        // directly. An ignored signal stays ignored across exec, and the ready file is written
        // only once the trap is set.
        const char* parameters;
    } tasks[] = {
        { "Ends", stopped, "-c \"exec sleep 600\"" },
        { "Stubborn", stopped, "-c \"trap '' TERM; : > ready; exec sleep 600\"" },
        { "Kept", kept, "-c \"exec sleep 600\"" },
    };
    for (const auto& task : tasks) {
        WorkItem item = backupTask(QLatin1String(task.name), task.trigger);
        item.application = QStringLiteral("/bin/sh");
        item.parameters = QLatin1String(task.parameters);
        item.workingDirectory = m_dir.path();
        ASSERT_TRUE(m_store.create(item));
    }
    // The grace between SIGTERM and SIGKILL passes in real time, not on the test clock, so it is
    // kept short.
    auto runner = startRunner(on(4, 11, 59), std::make_unique<PosixProcessStarter>(std::chrono::milliseconds(200)));
    runAt(*runner, on(4, 12, 0));
    ASSERT_EQ(runner->runningTasks().size(), 3);
    const qint64 keptPid = m_store.load(QStringLiteral("Kept")).item->runState.processId;
    ASSERT_GT(keptPid, 0);

    // Not stopped before it ignores the signal.
    ASSERT_TRUE(processEventsUntil(
        [&] { return QFile::exists(m_dir.filePath(QStringLiteral("ready"))); }, std::chrono::seconds(30)));
    runAt(*runner, on(4, 12, 30));
    const auto exitCode
        = [&](const char* name) { return m_store.load(QLatin1String(name)).item->runState.lastExitCode; };
    ASSERT_TRUE(processEventsUntil([&] { return exitCode("Ends") && exitCode("Stubborn"); }, std::chrono::seconds(30)));
    // An end by signal is recorded as 128 plus the signal number: 128 + 15 = 143 here, 128 + 9 =
    // 137 for the stubborn one.
    EXPECT_EQ(exitCode("Ends"), 128 + SIGTERM);
    EXPECT_EQ(exitCode("Stubborn"), 128 + SIGKILL);
    EXPECT_EQ(runner->runningTasks(), QStringList { QStringLiteral("Kept") });

    ASSERT_EQ(::kill(pid_t(keptPid), SIGKILL), 0);
    // The runner is still alive and collects this child itself, so the test needs no waitpid.
    ASSERT_TRUE(processEventsUntil([&] { return runner->runningTasks().isEmpty(); }, std::chrono::seconds(30)));
}
