#pragma once

#include <QObject>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>

class TBoss;
class TLxIMAPIdentity;

namespace mail {

// A worker of an object's own, for blocking IMAP work while the main thread stays responsive: the work runs on the
// worker, and its completion on the main thread while the worker waits, so that the work's results are handed over
// before the worker's thread ends. A worker let go hands nothing over.
//
// Main thread: made, started, waited for and destroyed there. Its end lets a running worker go and joins its thread;
// the owner aborts the blocking I/O of the work first.
class OwnWorker
{
public:
    explicit OwnWorker(QThread::Priority Priority);
    ~OwnWorker();
    OwnWorker(const OwnWorker&) = delete;
    OwnWorker& operator=(const OwnWorker&) = delete;

    // Runs Work on a new worker; Done runs on the main thread after it.
    void start(std::function<void()> Work, std::function<void()> Done);
    // Returns once no work runs, every completion included (events are processed meanwhile).
    void wait();
    // Lets the running work go without waiting: its completion does not run.
    void letGo();

private:
    QThread::Priority m_priority;
    std::unique_ptr<TBoss> m_boss;
};

// Sets Identity's progress handler to tell the bytes received since the last chunk to OnReceived on Receiver's
// thread. Told on the worker that transfers; a count posted after Receiver went is dropped with its events.
void PostReceivedBytes(TLxIMAPIdentity& Identity, QObject* Receiver, std::function<void(qint64)> OnReceived);

// The base of the mail operations that run an IMAP identity's commands on a worker of their own, so that the
// window showing them stays responsive without pumping events between messages.
//
// Main thread: the object is made, started, waited for and destroyed there. The work runs on the worker; its
// completion runs on the main thread while the worker waits, and never after the worker was let go. Status texts
// told from the worker arrive as statusChanged on the main thread, in the order told and before the completion.
//
// A subclass waits for its work (waitForWork) in its own destructor, before its members go: the worker may still
// read them. The identity is not owned and outlives this object.
class IdentityWork : public QObject
{
    Q_OBJECT

public:
    explicit IdentityWork(TLxIMAPIdentity& Identity, QObject* Parent = nullptr);
    ~IdentityWork() override;

    TLxIMAPIdentity& identity() const { return m_identity; }

signals:
    void statusChanged(const QString& Text);

protected:
    // Runs Work on a new worker; Done runs on the main thread after it.
    void startWork(std::function<void()> Work, std::function<void()> Done);
    // Any thread: statusChanged, posted to the main thread from a worker.
    void tellStatus(const QString& Text);
    // Main thread: returns once no work runs, every completion included (events are processed meanwhile).
    void waitForWork();

private:
    TLxIMAPIdentity& m_identity;
    OwnWorker m_worker;
};

} // namespace mail
