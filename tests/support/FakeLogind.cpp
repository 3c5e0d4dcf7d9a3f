/*
 * Plays the login manager on a test bus: one virtual object answers the calls for the manager and
 * its sessions from a map that the test changes through FakeLogind's methods. Calls arrive on the
 * fake's own thread while changes come from the test, so m_mutex guards the map on both sides. New
 * and removed sessions are also announced by a signal, sent once the map has changed.
 */
#include "tests/support/FakeLogind.h"

#include "platform/logind/LoginSessions.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QThread>
#include <QUuid>

namespace testsupport {

namespace {

const QString service = QStringLiteral("org.freedesktop.login1");
const QString managerPath = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");

} // namespace

// The manager and every session below it; its calls run on the fake's thread.
class LogindObject : public QDBusVirtualObject
{
public:
    explicit LogindObject(FakeLogind* owner)
        : m_owner(owner)
    {
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Held until the reply is sent, so an answer shows the sessions as they stood at one
        // moment, with no change half made.
        std::lock_guard lock(m_owner->m_mutex);
        if (message.path() == managerPath && message.member() == QLatin1String("ListSessions")) {
            QList<platform::logind::SessionListEntry> entries;
            for (const auto& [id, session] : m_owner->m_sessions)
                entries.append({ id, session.uid, QStringLiteral("user%1").arg(session.uid), QStringLiteral("seat0"),
                    QDBusObjectPath(FakeLogind::sessionPath(id)) });
            return connection.send(message.createReply(QVariant::fromValue(entries)));
        }
        if (message.member() == QLatin1String("GetAll")) {
            for (const auto& [id, session] : m_owner->m_sessions) {
                // The path alone chooses the session, built by the same sessionPath() that
                // ListSessions hands out. When none matches, the loop ends and the call gets the
                // error reply below.
                if (FakeLogind::sessionPath(id) != message.path())
                    continue;
                // IdleSinceHint goes out in microseconds: a time 1,500 ms after the epoch is sent
                // as 1500000, and a session without a valid time sends 0.
                const QVariantMap properties {
                    { QStringLiteral("Id"), id },
                    { QStringLiteral("Class"), session.sessionClass },
                    { QStringLiteral("State"), session.state },
                    { QStringLiteral("IdleHint"), session.idle },
                    { QStringLiteral("IdleSinceHint"),
                        QVariant::fromValue(qulonglong(
                            session.idleSince.isValid() ? session.idleSince.toMSecsSinceEpoch() * 1000 : 0)) },
                };
                return connection.send(message.createReply(QVariant::fromValue(properties)));
            }
        }
        return connection.send(message.createErrorReply(
            QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"), QStringLiteral("no such object or method")));
    }

private:
    FakeLogind* m_owner;
};

FakeLogind::FakeLogind(const QString& busAddress)
    : m_connectionName(QStringLiteral("fake-logind-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    , m_thread(std::make_unique<QThread>())
    , m_object(std::make_unique<LogindObject>(this))
{
    // Qt can put the session list into a reply only when both the entry and its list are
    // registered, so this comes before the first call can arrive.
    qDBusRegisterMetaType<platform::logind::SessionListEntry>();
    qDBusRegisterMetaType<QList<platform::logind::SessionListEntry>>();
    m_thread->start();
    m_object->moveToThread(m_thread.get());
    // Registered on its own thread, where the bus then delivers its calls, also while the test's thread blocks.
    QMetaObject::invokeMethod(
        m_object.get(),
        [&] {
            // The blocking call makes the captured references and m_valid good to use: the
            // constructor goes on only when this has run. SubPath brings calls for paths below the
            // manager to the same object, so sessions need no registration of their own. The name
            // is taken last, when the object can already answer.
            QDBusConnection bus = QDBusConnection::connectToBus(busAddress, m_connectionName);
            m_valid = bus.isConnected()
                && bus.registerVirtualObject(managerPath, m_object.get(), QDBusConnection::SubPath)
                && bus.registerService(service);
        },
        Qt::BlockingQueuedConnection);
}

FakeLogind::~FakeLogind()
{
    {
        // The inner scope drops this copy of the connection before disconnectFromBus(), as the bus
        // connection stays open while a copy lives.
        QDBusConnection bus(m_connectionName);
        bus.unregisterService(service);
        bus.unregisterObject(managerPath);
    }
    QDBusConnection::disconnectFromBus(m_connectionName);
    // The thread must have ended before the members go, as a running call uses the owner's mutex
    // and map.
    m_thread->quit();
    m_thread->wait();
}

QString FakeLogind::sessionPath(const QString& id)
{
    return managerPath + QStringLiteral("/session/_") + id;
}

void FakeLogind::announce(const char* signal, const QString& id)
{
    QDBusMessage message = QDBusMessage::createSignal(managerPath, managerInterface, QString::fromLatin1(signal));
    message << id << QVariant::fromValue(QDBusObjectPath(sessionPath(id)));
    QDBusConnection(m_connectionName).send(message);
}

void FakeLogind::addSession(const QString& id, uint uid, const QString& sessionClass)
{
    {
        std::lock_guard lock(m_mutex);
        // An id already known is overwritten and announced again.
        m_sessions[id] = { uid, sessionClass, QStringLiteral("online"), false, {} };
    }
    // Sent after the change and outside the lock, so a listener that asks back at once finds the
    // session.
    announce("SessionNew", id);
}

void FakeLogind::setState(const QString& id, const QString& state)
{
    std::lock_guard lock(m_mutex);
    m_sessions[id].state = state;
}

void FakeLogind::setIdle(const QString& id, bool idle, const QDateTime& since)
{
    std::lock_guard lock(m_mutex);
    m_sessions[id].idle = idle;
    m_sessions[id].idleSince = since;
}

void FakeLogind::removeSession(const QString& id)
{
    {
        std::lock_guard lock(m_mutex);
        m_sessions.erase(id);
    }
    announce("SessionRemoved", id);
}

} // namespace testsupport
