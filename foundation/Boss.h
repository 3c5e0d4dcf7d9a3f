#pragma once

#include <QObject>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TBoss;
class TWorker;

// A job's work routine, completion handler or synchronised call; it receives the worker it runs for.
using TWorkerEvent = std::function<void(TWorker*)>;

// One job of a TBoss on a thread of its own.
//
// Work runs on the worker's thread. OnDone and the methods given to SyncCall run on the main thread, one at a
// time, while the worker waits for them. A worker is never ended by force: when its boss kills it, it leaves the
// boss's list at once, and from then on neither its OnDone nor any SyncCall runs. Its Work keeps running until it
// returns by itself, so:
// - Work must check IsKilled() after every blocking call (SyncCall included) before it touches its owner again,
//   and return when it is set;
// - the owner must abort the blocking I/O a killed worker may sit in (close its socket), because the boss waits
//   for the thread to return before it frees it, at the latest in its destructor.
//
// Never call SyncCall while holding a lock that the main thread may wait for without pumping events: the call
// waits for the main thread, and the main thread would wait for the lock.
class TWorker : public QThread
{
    // Lets only TBoss make workers, while std::make_unique can still reach the constructor.
    class Key
    {
        friend class TBoss;
        Key() = default;
    };

public:
    TWorker(Key, TBoss* Boss, int Tag, TWorkerEvent Work, TWorkerEvent OnDone);

    // Runs Method with this worker on the main thread and returns when it has run; on the main thread itself it
    // runs at once. Does not run Method, or stops waiting for it, once the worker is killed. An exception that
    // Method raises is raised again here, on the worker's thread.
    void SyncCall(const TWorkerEvent& Method);

    bool IsKilled() const { return m_killed.load(); }
    // Set when the worker's Execute has ended, in the same step in which it leaves its boss's list.
    bool Finished() const { return m_finished.load(); }
    TBoss* Boss() const { return m_boss; }
    int Tag() const { return m_tag; }

protected:
    void run() override;

private:
    struct MainThreadCall;

    void Execute();
    void Kill();
    void runOnMainThread(const TWorkerEvent& method);

    TBoss* const m_boss;
    const int m_tag;
    const TWorkerEvent m_work;
    const TWorkerEvent m_onDone;
    std::atomic<bool> m_killed { false };
    std::atomic<bool> m_finished { false };

    std::mutex m_mutex; // guards m_pending against Kill from another thread
    std::shared_ptr<MainThreadCall> m_pending;

    friend class TBoss;
    friend class TWorkerList;
};

// The running workers of one boss. Every access takes the list's lock, so any thread may read and change it.
class TWorkerList
{
public:
    void Add(TWorker* Worker);
    int Count();
    // Marks the worker finished and takes it off the list (a killed worker is already off it), in one step, so that
    // a listed worker is never finished.
    void WorkerFinished(TWorker* Worker);
    // Takes every worker off the list, from the last to the first, and returns them in that order.
    std::vector<TWorker*> TakeAll();
    void Clear();
    // Blocks the calling thread until the list is empty.
    void WaitUntilEmpty();

private:
    std::mutex m_mutex;
    std::condition_variable m_emptied;
    std::vector<TWorker*> m_workers;
};

// Runs blocking jobs on threads of their own, one TWorker per job, while the main thread stays responsive.
//
// Lives on the main thread: Start, StopAll, SuspendAndStopAll, WaitAll without a waiter and the destructor are
// called there; Count, KillAll, SuspendAll and WaitAll with a waiter may be called from any thread. The boss owns
// its workers' thread objects and frees each one after its thread has returned.
//
// Destroying a boss kills every worker it still has and then waits for their threads to return, so an owner
// aborts the blocking I/O of its jobs before it destroys its boss.
class TBoss : public QObject
{
    Q_OBJECT

public:
    explicit TBoss(QObject* Owner = nullptr);
    ~TBoss() override;

    // Starts Work on a new thread; OnDone (may be empty) runs on the main thread after Work has returned. The
    // returned worker may be kept only while it runs.
    TWorker* Start(int Tag, QThread::Priority Priority, TWorkerEvent Work, TWorkerEvent OnDone);

    int Count();

    // Kills every listed worker, then waits until the list is empty (WaitAll). A worker that has finished has
    // already left the list by itself.
    void KillAll(TWorker* Waiter);
    // Kills every listed worker, without waiting.
    void SuspendAll();
    void SuspendAndKillAll(TWorker* Waiter);
    // Sync: KillAll on the calling thread. Otherwise a side worker outside the list does the KillAll and its
    // waiting, and the call returns at once.
    void StopAll(bool Sync);
    void SuspendAndStopAll(bool Sync);

    // Returns when the list is empty. Without a Waiter it runs on the main thread and processes events while it
    // waits, those already queued included, which is what lets the workers' completions run; with one it runs on
    // that worker's thread and blocks.
    void WaitAll(TWorker* Waiter);

private:
    friend class TWorker;

    // A worker the boss owns, not yet started and not listed.
    TWorker* makeWorker(int tag, TWorkerEvent work, TWorkerEvent onDone);
    // Runs on the main thread when a worker's thread has returned, and frees its thread object.
    void workerThreadEnded(TWorker* worker);
    // Runs on the worker's own thread as the last step of its Execute: the notice that its thread has ended may sit
    // behind the very event in which the main thread waits for the list to empty.
    void WorkerTerminated(TWorker* Worker);
    void killWorkers(const std::vector<TWorker*>& workers);
    void wakeMainThread();

    TWorkerList m_list;
    // Every thread object not yet freed: listed workers, killed workers whose thread still runs, side workers of
    // StopAll. Touched on the main thread only.
    std::vector<std::unique_ptr<TWorker>> m_threads;
};
