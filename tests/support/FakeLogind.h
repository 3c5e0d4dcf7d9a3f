#pragma once

#include <QDateTime>
#include <QString>

#include <map>
#include <memory>
#include <mutex>

class QThread;

namespace testsupport {

class LogindObject;

// systemd-logind (org.freedesktop.login1) as the task runner sees it: the session list, each session's class,
// state and idle hint, and the signals of a new and a removed session. It answers on a thread of its own, so that
// it answers also while the test's main thread waits in a blocking call.
//
// Contract: construct on the main thread with the address of a running bus (PrivateSessionBus::address());
// isValid() says whether it owns logind's name. The changes below may come from any thread; each takes effect at
// once. The destructor leaves the bus.
class FakeLogind
{
public:
    explicit FakeLogind(const QString& busAddress);
    ~FakeLogind();
    FakeLogind(const FakeLogind&) = delete;
    FakeLogind& operator=(const FakeLogind&) = delete;

    bool isValid() const { return m_valid; }

    // A new open session ("online") of the user, announced with SessionNew.
    void addSession(const QString& id, uint uid, const QString& sessionClass = QStringLiteral("user"));
    // "closing": the user logged out, left-over processes keep the session. Announces nothing, as logind does.
    void setState(const QString& id, const QString& state);
    void setIdle(const QString& id, bool idle, const QDateTime& since);
    // The session is gone, announced with SessionRemoved.
    void removeSession(const QString& id);

private:
    friend class LogindObject;

    struct Session
    {
        uint uid = 0;
        QString sessionClass;
        QString state;
        bool idle = false;
        QDateTime idleSince;
    };

    static QString sessionPath(const QString& id);
    void announce(const char* signal, const QString& id);

    QString m_connectionName;
    std::unique_ptr<QThread> m_thread;
    std::unique_ptr<LogindObject> m_object;
    bool m_valid = false;

    mutable std::mutex m_mutex;
    std::map<QString, Session> m_sessions; // by id
};

} // namespace testsupport
