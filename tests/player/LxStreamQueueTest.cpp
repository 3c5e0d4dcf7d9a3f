/*
 * Drives a TLxStreamQueue through the life of its requests: Add hands out a number, SetState and
 * StopAll mark what is queued, and an entry leaves through Remove or, once started, through
 * TakeFinished. Numbers are reused, so a lookup by number has to mean the newest entry that bears
 * it. Within a test the steps build on each other, and the later expectations rest on the entries
 * that earlier calls left behind.
 */
#include "player/LxStreamQueue.h"
#include "tests/support/TraceCapture.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

// The queue of stream requests: numbering, requests overtaken while opening, and use from several threads.

namespace {

TEST(StreamQueue, NumbersWrapAfterMaxId)
{
    TLxStreamQueue queue;
    EXPECT_EQ(queue.Add(QStringLiteral("u"), QStringLiteral("p")), 0);
    // Nothing is removed here, so all numbers up to MaxId stay occupied and the next Add has to
    // share number 0 with the first request.
    for (int i = 1; i <= TLxStreamQueue::MaxId; ++i)
        ASSERT_EQ(queue.Add(QStringLiteral("u"), QStringLiteral("p%1").arg(i)), i);
    // The 1002nd request is number 0 again; the newest one with a number is the one meant.
    EXPECT_EQ(queue.Add(QStringLiteral("u"), QStringLiteral("again")), 0);
    EXPECT_EQ(queue.Find(0)->Path, QStringLiteral("again"));
    queue.SetState(0, TLxStreamData::StateStarted);
    queue.Remove(0);
    // The older entry 0 shows through again, still StateNew: the mark and the removal both went to
    // the newer one.
    EXPECT_EQ(queue.Find(0)->Path, QStringLiteral("p"));
    EXPECT_EQ(queue.Find(0)->State, TLxStreamData::StateNew);
}

TEST(StreamQueue, AbsentIdsChangeNothing)
{
    TLxStreamQueue queue;
    const int id = queue.Add(QStringLiteral("http://127.0.0.1:1/t"), QStringLiteral("/users/alice/a.mp3"));
    queue.StopAll();
    // -1 lies below the numbers, id + 1 is not handed out yet and 5000 lies above MaxId. StopAll
    // ran before, so confusing one of them with the existing entry would return true.
    for (const int absent : { -1, id + 1, 5000 }) {
        EXPECT_FALSE(queue.IsStopped(absent));
        EXPECT_FALSE(queue.Find(absent));
        queue.SetState(absent, TLxStreamData::StateStarted);
        queue.Remove(absent);
    }
    EXPECT_EQ(queue.Count(), 1);
    EXPECT_EQ(queue.Find(id)->State, TLxStreamData::StateNew);
    EXPECT_TRUE(queue.IsStopped(id));
    EXPECT_TRUE(queue.TakeFinished().isEmpty());
}

TEST(StreamQueue, OvertakenRequestsAndTheTable)
{
    testsupport::TraceCapture traces;
    TLxStreamQueue queue;
    queue.PrintTable();
    EXPECT_EQ(traces.lines(), QStringList { QStringLiteral("Empty") });

    // The player's road: stop the earlier requests, add the new one; each thread marks its own.
    const int first = queue.Add(QStringLiteral("http://h:1/a"), QStringLiteral("/a.mp3"));
    queue.SetState(first, TLxStreamData::StateConnecting);
    queue.StopAll();
    const int second = queue.Add(QStringLiteral("http://h:1/b"), QStringLiteral("/b.mp3"));
    queue.SetState(second, TLxStreamData::StateConnecting);
    const int third = queue.Add(QStringLiteral("http://h:1/c"), QStringLiteral("/c d.mp3"));
    queue.SetState(third, TLxStreamData::StateStarted);
    EXPECT_TRUE(queue.IsStopped(first));
    EXPECT_FALSE(queue.IsStopped(second));

    const auto before = traces.lines().size();
    queue.PrintTable();
    // The columns are number, state, stop mark, address and path. "0 1 1" is the first request,
    // connecting and stopped; the third has state 2, started. An empty line closes the table.
    EXPECT_EQ(traces.lines().mid(before),
        (QStringList { QStringLiteral("0 1 1 http://h:1/a /a.mp3"), QStringLiteral("1 1 0 http://h:1/b /b.mp3"),
            QStringLiteral("2 2 0 http://h:1/c /c d.mp3"), QString() }));

    queue.Remove(first); // its thread saw the mark when the open returned
    // The started third request is handed out once and leaves the queue; the second is still
    // connecting and stays.
    EXPECT_EQ(queue.TakeFinished(), QStringList { QStringLiteral("/c d.mp3") });
    EXPECT_TRUE(queue.TakeFinished().isEmpty());
    EXPECT_EQ(queue.Count(), 1);
    EXPECT_EQ(queue.Find(second)->Path, QStringLiteral("/b.mp3"));
}

// The main thread adds and stops requests while stream threads mark and remove theirs.
TEST(StreamQueue, ManyThreadsAtOnce)
{
    TLxStreamQueue queue;
    constexpr int kThreads = 4;
    constexpr int kOperations = 10000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop changes t while the threads run.
        threads.emplace_back([&queue, t] {
            for (int i = 0; i < kOperations; ++i) {
                const int id = queue.Add(QStringLiteral("http://h/%1").arg(t), QStringLiteral("/%1/%2").arg(t).arg(i));
                queue.SetState(id, TLxStreamData::StateConnecting);
                // This thread's own request is already queued, so it is stopped too and goes
                // through the Remove branch below.
                if (i % 3 == 0)
                    queue.StopAll();
                if (queue.IsStopped(id))
                    queue.Remove(id);
                else
                    queue.SetState(id, TLxStreamData::StateStarted);
                if (i % 50 == 0)
                    queue.TakeFinished();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    queue.TakeFinished();
    // With the threads joined and the started requests taken, an entry still in StateStarted would
    // mean a lost or torn update.
    for (int id = 0; id <= TLxStreamQueue::MaxId; ++id) {
        if (const auto left = queue.Find(id)) {
            EXPECT_NE(left->State, TLxStreamData::StateStarted);
        }
    }
}

} // namespace
