#include "foundation/Boss.h"
#include "tests/support/InsideEvent.h"
#include "tests/support/TestPrinters.h"
#include "tests/support/TraceCapture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using testsupport::InsideEvent;
using testsupport::Watchdog;

namespace {

constexpr int deadlineMs = 10000;

// A condition a worker blocks on, standing in for blocking I/O that its owner aborts.
class Gate
{
public:
    void open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }
    void pass()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_open; });
    }
    // For the test thread, which must not block forever on a worker that went wrong.
    bool waitOpen()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 10s, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

// What the jobs did, in order, from any thread.
class EventLog
{
public:
    void add(const std::string& event)
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back(event);
    }
    std::vector<std::string> events()
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_events;
};

std::string where()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread() ? "main" : "worker";
}

// Waits without processing events, so the main thread's part of a job cannot run meanwhile.
bool waitWithoutEvents(const std::function<bool()>& condition)
{
    const QDeadlineTimer deadline(deadlineMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        std::this_thread::yield();
    }
    return true;
}

class BossTest : public ::testing::Test
{
protected:
    TWorker* startBlocked(const std::string& name)
    {
        return boss.Start(
            0, QThread::NormalPriority,
            [this, name](TWorker* worker) {
                entered.open();
                io.pass();
                log.add(name + " released, killed " + std::to_string(worker->IsKilled()));
                worker->SyncCall([this, name](TWorker*) { log.add(name + " sync"); });
            },
            [this, name](TWorker*) { log.add(name + " done"); });
    }

    // Gives the main thread's part of a killed job every chance to run wrongly: its thread object is freed
    // only after its thread has returned, and that notice is queued behind anything the job queued before.
    void waitUntilFreed(const QPointer<TWorker>& worker)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return worker.isNull(); }, deadlineMs));
    }

    TBoss boss;
    EventLog log;
    Gate entered;
    Gate io;
};

TEST_F(BossTest, JobRunsWorkThenSyncCallsThenOnDoneOnTheMainThread)
{
    boss.Start(
        7, QThread::NormalPriority,
        [this](TWorker* worker) {
            log.add("work on " + where() + " tag " + std::to_string(worker->Tag()));
            worker->SyncCall([this](TWorker*) { log.add("sync on " + where()); });
            log.add("after sync");
        },
        [this](TWorker* worker) {
            // Already on the main thread, so the call runs inline instead of waiting for the main thread.
            worker->SyncCall([this](TWorker*) { log.add("inline sync on " + where()); });
            log.add("done on " + where());
        });
    boss.Start(
        0, QThread::NormalPriority, [this](TWorker*) { log.add("work without OnDone"); }, TWorkerEvent());

    boss.WaitAll(nullptr);

    EXPECT_EQ(boss.Count(), 0);
    std::vector<std::string> events = log.events();
    std::erase(events, "work without OnDone");
    EXPECT_EQ(events,
        (std::vector<std::string> {
            "work on worker tag 7", "sync on main", "after sync", "inline sync on main", "done on main" }));
    EXPECT_EQ(log.events().size(), 6u);
    boss.WaitAll(nullptr); // an empty list returns at once
}

TEST_F(BossTest, ThrowingWorkIsTracedAndLeavesWithoutOnDone)
{
    testsupport::TraceCapture capture;
    QPointer<TWorker> worker = boss.Start(
        0, QThread::NormalPriority, [](TWorker*) { throw std::runtime_error("disk on fire"); },
        [this](TWorker*) { log.add("done"); });

    boss.WaitAll(nullptr);
    waitUntilFreed(worker);
    const QStringList traces = capture.lines();

    EXPECT_EQ(boss.Count(), 0);
    EXPECT_TRUE(log.events().empty());
    EXPECT_TRUE(traces.filter(QStringLiteral("disk on fire")).size() == 1) << traces.join(u'\n').toStdString();
}

struct KillCase
{
    std::string name;
    std::function<void(TBoss&)> kill;
};

class BossKillTest : public BossTest, public ::testing::WithParamInterface<KillCase>
{
};

TEST_P(BossKillTest, KilledWorkerLeavesAtOnceAndNeverCallsBack)
{
    QPointer<TWorker> worker = startBlocked("job");
    ASSERT_TRUE(entered.waitOpen());

    GetParam().kill(boss);
    EXPECT_EQ(boss.Count(), 0);

    io.open(); // the owner aborts the I/O the job sits in
    waitUntilFreed(worker);
    EXPECT_EQ(log.events(), (std::vector<std::string> { "job released, killed 1" }));
}

INSTANTIATE_TEST_SUITE_P(Kinds, BossKillTest,
    ::testing::Values(
        // the plain kill of a form's or engine's jobs
        KillCase { "KillAll", [](TBoss& boss) { boss.KillAll(nullptr); } },
        // suspending alone must already take the worker out: nothing resumes it later
        KillCase { "SuspendAll", [](TBoss& boss) { boss.SuspendAll(); } },
        KillCase { "SuspendAndKillAll", [](TBoss& boss) { boss.SuspendAndKillAll(nullptr); } },
        // what owners call before they free their boss
        KillCase { "StopAllSync", [](TBoss& boss) { boss.StopAll(true); } },
        KillCase { "SuspendAndStopAllSync", [](TBoss& boss) { boss.SuspendAndStopAll(true); } }),
    [](const ::testing::TestParamInfo<KillCase>& instance) { return instance.param.name; });

// Kills the boss's workers as soon as the main thread takes up a call that one of them waits for.
class KillOnCall : public QObject
{
public:
    explicit KillOnCall(TBoss& boss)
        : m_boss(boss)
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MetaCall && !m_fired) {
            m_fired = true;
            m_boss.KillAll(nullptr);
        }
        return false;
    }

private:
    TBoss& m_boss;
    bool m_fired = false;
};

TEST_F(BossTest, KillReleasesWorkerWaitingInSyncCall)
{
    KillOnCall killer(boss);
    boss.installEventFilter(&killer);
    QPointer<TWorker> worker = boss.Start(
        0, QThread::NormalPriority,
        [this](TWorker* self) {
            self->SyncCall([this](TWorker*) { log.add("sync"); });
            log.add("returned, killed " + std::to_string(self->IsKilled()));
        },
        [this](TWorker*) { log.add("done"); });

    waitUntilFreed(worker);

    EXPECT_EQ(boss.Count(), 0);
    EXPECT_EQ(log.events(), (std::vector<std::string> { "returned, killed 1" }));
}

TEST_F(BossTest, FinishedWorkerLeavesTheListWithoutTheMainThread)
{
    QPointer<TWorker> worker = boss.Start(
        0, QThread::NormalPriority, [](TWorker*) {}, TWorkerEvent());
    // The main thread processes no event meanwhile, so the notice that the thread has ended is still queued.
    ASSERT_TRUE(waitWithoutEvents([&] { return worker->Finished(); }));
    ASSERT_EQ(boss.Count(), 0);

    boss.KillAll(nullptr);

    EXPECT_FALSE(worker->IsKilled());
    waitUntilFreed(worker);
}

// Each worker leaves under the list's lock in the same step in which it becomes finished, so a kill racing with
// many jobs that end at once sees each of them either listed and unfinished or gone.
TEST(BossRaceTest, KillAllWhileJobsAreEndingEmptiesTheList)
{
    for (int round = 0; round < 25; ++round) {
        Gate go; // outlives the boss, which joins the killed jobs that may still pass it
        TBoss boss;
        for (int job = 0; job < 32; ++job)
            boss.Start(
                0, QThread::NormalPriority, [&go](TWorker*) { go.pass(); }, TWorkerEvent());
        go.open();

        Watchdog watchdog;
        boss.KillAll(nullptr);

        ASSERT_FALSE(watchdog.fired()) << "round " << round;
        ASSERT_EQ(boss.Count(), 0);
    }
}

TEST_F(BossTest, StopAllWithoutSyncStopsTheWorkersInTheBackground)
{
    QPointer<TWorker> finished = boss.Start(
        0, QThread::NormalPriority, [](TWorker*) {}, TWorkerEvent());
    ASSERT_TRUE(waitWithoutEvents([&] { return finished->Finished(); }));
    QPointer<TWorker> blocked = startBlocked("job");
    ASSERT_TRUE(entered.waitOpen());

    boss.StopAll(false);

    // The side worker kills and waits on its own, while the main thread processes no event.
    EXPECT_TRUE(waitWithoutEvents([&] { return boss.Count() == 0 && blocked->IsKilled(); }));
    EXPECT_FALSE(finished->IsKilled());
    io.open();
    waitUntilFreed(blocked);
    EXPECT_EQ(log.events(), (std::vector<std::string> { "job released, killed 1" }));
}

struct NestedStopCase : NamedCase
{
    std::function<void(TBoss&)> stop;
};

class BossNestedStopTest : public BossTest, public ::testing::WithParamInterface<NestedStopCase>
{
};

// An owner stops its jobs from inside an event of its own (a completion it posted, a button) while one job has
// just ended: the notice that its thread has ended is already queued behind that event.
TEST_P(BossNestedStopTest, ReturnsInsideAnEventWhileAFinishedWorkersNoticeIsQueuedBehindIt)
{
    InsideEvent stop([this] { GetParam().stop(boss); });
    QPointer<TWorker> worker = boss.Start(
        0, QThread::NormalPriority, [](TWorker*) {}, TWorkerEvent());
    ASSERT_TRUE(worker->wait(QDeadlineTimer(deadlineMs)));

    EXPECT_TRUE(stop.run());

    EXPECT_EQ(boss.Count(), 0);
    waitUntilFreed(worker);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BossNestedStopTest,
    ::testing::Values(NestedStopCase { "StopAllSync", [](TBoss& boss) { boss.StopAll(true); } },
        NestedStopCase { "SuspendAndStopAllSync", [](TBoss& boss) { boss.SuspendAndStopAll(true); } },
        NestedStopCase { "KillAll", [](TBoss& boss) { boss.KillAll(nullptr); } },
        NestedStopCase { "WaitAll", [](TBoss& boss) { boss.WaitAll(nullptr); } }),
    [](const ::testing::TestParamInfo<NestedStopCase>& instance) { return instance.param.name; });

// The job needs an answer that the main thread had queued before it began, inside an event, to wait for the job.
TEST_F(BossTest, WaitAllInsideAnEventDeliversWhatWasQueuedBeforeIt)
{
    InsideEvent wait([this] { boss.WaitAll(nullptr); });
    startBlocked("job");
    ASSERT_TRUE(entered.waitOpen());
    QObject owner;
    QMetaObject::invokeMethod(
        &owner, [this] { io.open(); }, Qt::QueuedConnection);

    EXPECT_TRUE(wait.run());

    EXPECT_EQ(boss.Count(), 0);
    EXPECT_EQ(log.events(), (std::vector<std::string> { "job released, killed 0", "job sync", "job done" }));
}

TEST(BossLifetimeTest, DestroyingBossWithRunningWorkersJoinsThemWithoutCallbacks)
{
    EventLog log;
    Gate entered;
    Gate io;
    std::atomic<bool> calling { false };
    auto boss = std::make_unique<TBoss>();
    boss->Start(
        0, QThread::NormalPriority,
        [&](TWorker*) {
            entered.open();
            io.pass();
        },
        [&](TWorker*) { log.add("done after I/O"); });
    boss->Start(
        0, QThread::NormalPriority,
        [&](TWorker* worker) {
            calling = true;
            worker->SyncCall([&](TWorker*) { log.add("sync"); });
        },
        [&](TWorker*) { log.add("done after sync"); });
    ASSERT_TRUE(entered.waitOpen());
    ASSERT_TRUE(waitWithoutEvents([&] { return calling.load(); }));

    io.open();
    boss.reset();
    QCoreApplication::processEvents();

    EXPECT_TRUE(log.events().empty());
}

} // namespace
