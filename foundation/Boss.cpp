#include "foundation/Boss.h"

#include "foundation/LxDebugUtils.h"
#include "platform/net/EventPump.h"

#include <QCoreApplication>

#include <algorithm>
#include <exception>

namespace {

bool isMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

// One call of a worker waiting for the main thread. It is shared with the queued call, so that a call still
// queued when its worker is killed and freed finds the cancellation here instead of a freed worker.
struct TWorker::MainThreadCall
{
    std::mutex mutex;
    std::condition_variable changed;
    bool cancelled = false;
    bool done = false;
    std::exception_ptr error;
};

TWorker::TWorker(Key, TBoss* Boss, int Tag, TWorkerEvent Work, TWorkerEvent OnDone)
    : m_boss(Boss)
    , m_tag(Tag)
    , m_work(std::move(Work))
    , m_onDone(std::move(OnDone))
{
}

void TWorker::run()
{
    Execute();
}

void TWorker::Execute()
{
    // An exception must not escape the thread (that would end the program); the job then simply ends without
    // its completion, like a job that failed.
    try {
        m_work(this);
        if (m_onDone)
            runOnMainThread(m_onDone);
    } catch (const std::exception& e) {
        DebugTrace(QStringLiteral("TWorker.Execute: ") + QString::fromLocal8Bit(e.what()), false);
    } catch (...) {
        DebugTrace(QStringLiteral("TWorker.Execute: unknown exception"), false);
    }
    m_boss->WorkerTerminated(this);
}

void TWorker::SyncCall(const TWorkerEvent& Method)
{
    if (isMainThread()) {
        if (!IsKilled())
            Method(this);
        return;
    }
    runOnMainThread(Method);
}

void TWorker::runOnMainThread(const TWorkerEvent& method)
{
    auto call = std::make_shared<MainThreadCall>();
    {
        std::lock_guard lock(m_mutex);
        if (m_killed)
            return;
        m_pending = call;
    }
    // Queued on the boss, so that a call still queued when the boss is destroyed is dropped with it.
    QMetaObject::invokeMethod(
        m_boss,
        [this, call, method] {
            {
                std::lock_guard lock(call->mutex);
                if (call->cancelled)
                    return;
            }
            std::exception_ptr error;
            try {
                method(this);
            } catch (...) {
                error = std::current_exception();
            }
            {
                std::lock_guard lock(call->mutex);
                call->done = true;
                call->error = error;
            }
            call->changed.notify_all();
        },
        Qt::QueuedConnection);

    std::exception_ptr error;
    {
        std::unique_lock lock(call->mutex);
        call->changed.wait(lock, [&] { return call->done || call->cancelled; });
        if (call->done)
            error = call->error;
    }
    {
        std::lock_guard lock(m_mutex);
        m_pending.reset();
    }
    if (error)
        std::rethrow_exception(error);
}

void TWorker::Kill()
{
    std::shared_ptr<MainThreadCall> pending;
    {
        std::lock_guard lock(m_mutex);
        m_killed = true;
        pending = m_pending;
    }
    if (!pending)
        return;
    {
        std::lock_guard lock(pending->mutex);
        pending->cancelled = true;
    }
    pending->changed.notify_all();
}

void TWorkerList::Add(TWorker* Worker)
{
    std::lock_guard lock(m_mutex);
    m_workers.push_back(Worker);
}

int TWorkerList::Count()
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_workers.size());
}

void TWorkerList::WorkerFinished(TWorker* Worker)
{
    std::lock_guard lock(m_mutex);
    Worker->m_finished = true;
    m_workers.erase(std::remove(m_workers.begin(), m_workers.end(), Worker), m_workers.end());
    if (m_workers.empty())
        m_emptied.notify_all();
}

std::vector<TWorker*> TWorkerList::TakeAll()
{
    std::lock_guard lock(m_mutex);
    std::vector<TWorker*> taken(m_workers.rbegin(), m_workers.rend());
    m_workers.clear();
    m_emptied.notify_all();
    return taken;
}

void TWorkerList::Clear()
{
    std::lock_guard lock(m_mutex);
    m_workers.clear();
    m_emptied.notify_all();
}

void TWorkerList::WaitUntilEmpty()
{
    std::unique_lock lock(m_mutex);
    m_emptied.wait(lock, [this] { return m_workers.empty(); });
}

TBoss::TBoss(QObject* Owner)
    : QObject(Owner)
{
}

TBoss::~TBoss()
{
    // Killing first releases every worker that waits for the main thread, which is busy here and would never
    // answer; clearing the list releases the side workers of StopAll. Only then can the threads be joined.
    for (const auto& thread : m_threads)
        thread->Kill();
    m_list.Clear();
    for (const auto& thread : m_threads)
        thread->wait();
}

TWorker* TBoss::Start(int Tag, QThread::Priority Priority, TWorkerEvent Work, TWorkerEvent OnDone)
{
    TWorker* worker = makeWorker(Tag, std::move(Work), std::move(OnDone));
    m_list.Add(worker);
    worker->start(Priority);
    return worker;
}

TWorker* TBoss::makeWorker(int tag, TWorkerEvent work, TWorkerEvent onDone)
{
    auto owned = std::make_unique<TWorker>(TWorker::Key(), this, tag, std::move(work), std::move(onDone));
    TWorker* worker = owned.get();
    connect(
        worker, &QThread::finished, this, [this, worker] { workerThreadEnded(worker); }, Qt::QueuedConnection);
    m_threads.push_back(std::move(owned));
    return worker;
}

int TBoss::Count()
{
    return m_list.Count();
}

void TBoss::workerThreadEnded(TWorker* worker)
{
    worker->wait();
    std::erase_if(m_threads, [worker](const std::unique_ptr<TWorker>& thread) { return thread.get() == worker; });
}

void TBoss::WorkerTerminated(TWorker* Worker)
{
    m_list.WorkerFinished(Worker);
}

void TBoss::killWorkers(const std::vector<TWorker*>& workers)
{
    for (TWorker* worker : workers)
        worker->Kill();
    if (!workers.empty())
        wakeMainThread();
}

void TBoss::wakeMainThread()
{
    // The main thread may sit in WaitAll waiting for events; an emptied list is not one unless we post it.
    if (!isMainThread())
        QMetaObject::invokeMethod(
            this, [] {}, Qt::QueuedConnection);
}

void TBoss::KillAll(TWorker* Waiter)
{
    killWorkers(m_list.TakeAll());
    WaitAll(Waiter);
}

void TBoss::SuspendAll()
{
    killWorkers(m_list.TakeAll());
}

void TBoss::SuspendAndKillAll(TWorker* Waiter)
{
    SuspendAll();
    KillAll(Waiter);
}

void TBoss::StopAll(bool Sync)
{
    if (Sync) {
        KillAll(nullptr);
        return;
    }
    const TWorkerEvent work = [this](TWorker* self) { KillAll(self); };
    makeWorker(0, work, TWorkerEvent())->start();
}

void TBoss::SuspendAndStopAll(bool Sync)
{
    if (Sync) {
        SuspendAndKillAll(nullptr);
        return;
    }
    const TWorkerEvent work = [this](TWorker* self) { SuspendAndKillAll(self); };
    makeWorker(0, work, TWorkerEvent())->start();
}

void TBoss::WaitAll(TWorker* Waiter)
{
    if (Waiter) {
        m_list.WaitUntilEmpty();
        return;
    }
    // Called inside an event, while a job may be waiting for the main thread to run a call queued before it. A
    // worker leaving the list, or being killed elsewhere, posts an event afterwards (the notice that its thread
    // has ended, the wake of killWorkers), which ends the wait.
    platform::net::processEventsUntil([this] { return m_list.Count() == 0; }, QDeadlineTimer::Forever);
}
