/*
 * Runs blocking work on a TBoss worker and brings its results back to the main thread.
 * IdentityWork hands its work to an OwnWorker. The completion is a call the worker waits for,
 * while status texts and byte counts are posted to the receiver's event queue and hold up no
 * transfer.
 */
#include "mail/IdentityWork.h"

#include "mail/LxIMAPIdentity.h"

#include "foundation/Boss.h"

#include <QThread>

namespace mail {

OwnWorker::OwnWorker(QThread::Priority Priority)
    : m_priority(Priority)
    , m_boss(std::make_unique<TBoss>())
{
}

OwnWorker::~OwnWorker() = default;

void OwnWorker::start(std::function<void()> Work, std::function<void()> Done)
{
    m_boss->Start(
        0, m_priority,
        [Work = std::move(Work), Done = std::move(Done)](TWorker* Worker) {
            Work();
            // A worker that was let go skips Done. Capturing Done by reference is enough, because
            // the worker waits inside SyncCall until it has run.
            if (!Worker->IsKilled())
                Worker->SyncCall([&Done](TWorker*) { Done(); });
        },
        nullptr);
}

void OwnWorker::wait()
{
    if (m_boss->Count() > 0)
        m_boss->WaitAll(nullptr);
}

void OwnWorker::letGo()
{
    m_boss->SuspendAll();
}

void PostReceivedBytes(TLxIMAPIdentity& Identity, QObject* Receiver, std::function<void(qint64)> OnReceived)
{
    Identity.SetProgressHandler([Receiver, OnReceived = std::move(OnReceived)](qint64 Received, qint64) {
        if (Received > 0)
            QMetaObject::invokeMethod(
                Receiver, [OnReceived, Received] { OnReceived(Received); }, Qt::QueuedConnection);
    });
}

IdentityWork::IdentityWork(TLxIMAPIdentity& Identity, QObject* Parent)
    : QObject(Parent)
    , m_identity(Identity)
    , m_worker(QThread::HighPriority)
{
}

IdentityWork::~IdentityWork()
{
    waitForWork();
}

void IdentityWork::startWork(std::function<void()> Work, std::function<void()> Done)
{
    m_worker.start(std::move(Work), std::move(Done));
}

void IdentityWork::tellStatus(const QString& Text)
{
    if (QThread::currentThread() == thread()) {
        emit statusChanged(Text);
        return;
    }
    // The lambda holds its own copy of Text, since the caller's may be gone when the event is
    // handled.
    QMetaObject::invokeMethod(
        this, [this, Text] { emit statusChanged(Text); }, Qt::QueuedConnection);
}

void IdentityWork::waitForWork()
{
    m_worker.wait();
}

} // namespace mail
