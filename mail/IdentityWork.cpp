#include "mail/IdentityWork.h"

#include "foundation/Boss.h"

#include <QThread>

namespace mail {

IdentityWork::IdentityWork(TLxIMAPIdentity& Identity, QObject* Parent)
    : QObject(Parent)
    , m_identity(Identity)
    , m_boss(std::make_unique<TBoss>())
{
}

IdentityWork::~IdentityWork()
{
    waitForWork();
}

void IdentityWork::startWork(std::function<void()> Work, std::function<void()> Done)
{
    m_boss->Start(
        0, QThread::HighPriority,
        [Work = std::move(Work), Done = std::move(Done)](TWorker* Worker) {
            Work();
            // The completion runs while the worker waits, so that the work's results are handed over before the
            // worker's thread ends; a worker let go meanwhile hands nothing over.
            if (!Worker->IsKilled())
                Worker->SyncCall([&Done](TWorker*) { Done(); });
        },
        nullptr);
}

void IdentityWork::tellStatus(const QString& Text)
{
    if (QThread::currentThread() == thread()) {
        emit statusChanged(Text);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, Text] { emit statusChanged(Text); }, Qt::QueuedConnection);
}

void IdentityWork::waitForWork()
{
    if (m_boss->Count() > 0)
        m_boss->WaitAll(nullptr);
}

} // namespace mail
