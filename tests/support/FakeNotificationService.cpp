/*
 * Plays the desktop's notification service on a test bus: the exported object takes the calls on a
 * thread of its own and hands them to its owner, which keeps them in order for the test to read.
 * The two record lists are shared between the threads and guarded by m_mutex.
 */
#include "tests/support/FakeNotificationService.h"

#include <QDBusConnection>
#include <QThread>
#include <QUuid>

namespace testsupport {

// The object on the bus; its calls run on the service's thread.
class NotificationServiceObject : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    explicit NotificationServiceObject(FakeNotificationService* owner)
        : m_owner(owner)
    {
    }

public slots:
    // Read without the lock, as the list is const and set before the object exists.
    Q_SCRIPTABLE QStringList GetCapabilities() { return m_owner->m_capabilities; }

    Q_SCRIPTABLE uint Notify(const QString& appName, uint replacesId, const QString& icon, const QString& summary,
        const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout)
    {
        return m_owner->record({ 0, appName, replacesId, icon, summary, body, actions, hints, expireTimeout });
    }

    Q_SCRIPTABLE void CloseNotification(uint id) { m_owner->recordClose(id); }

    Q_SCRIPTABLE QString GetServerInformation(QString& vendor, QString& version, QString& specVersion)
    {
        // Over D-Bus the returned name is the first value of the reply; the three references
        // follow it in this order.
        vendor = QStringLiteral("Orvan tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("fake-notifications");
    }

private:
    FakeNotificationService* m_owner;
};

FakeNotificationService::FakeNotificationService(const QString& busAddress, const QStringList& capabilities)
    : m_capabilities(capabilities)
    , m_connectionName(QStringLiteral("fake-notifications-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    , m_thread(std::make_unique<QThread>())
    , m_object(std::make_unique<NotificationServiceObject>(this))
{
    m_thread->start();
    // Moved before it is registered, since Qt delivers a call on the thread the object lives in.
    m_object->moveToThread(m_thread.get());
    QDBusConnection bus = QDBusConnection::connectToBus(busAddress, m_connectionName);
    // Each step runs only when the one before succeeded, and the name comes last, so a client that
    // sees it finds the object there.
    m_valid = bus.isConnected()
        && bus.registerObject(
            QStringLiteral("/org/freedesktop/Notifications"), m_object.get(), QDBusConnection::ExportScriptableSlots)
        && bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

FakeNotificationService::~FakeNotificationService()
{
    {
        QDBusConnection bus(m_connectionName);
        bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    }
    QDBusConnection::disconnectFromBus(m_connectionName);
    // Waits for a running call to end, as it still uses the owner's lists and mutex.
    m_thread->quit();
    m_thread->wait();
}

std::vector<FakeNotificationService::Notification> FakeNotificationService::notifications() const
{
    std::lock_guard lock(m_mutex);
    return m_notifications;
}

std::vector<uint> FakeNotificationService::closed() const
{
    std::lock_guard lock(m_mutex);
    return m_closed;
}

uint FakeNotificationService::record(Notification notification)
{
    std::lock_guard lock(m_mutex);
    // Ids count up from 1, so the third notification gets 3 and sits at index 2.
    notification.id = uint(m_notifications.size()) + 1;
    m_notifications.push_back(notification);
    return notification.id;
}

void FakeNotificationService::recordClose(uint id)
{
    std::lock_guard lock(m_mutex);
    m_closed.push_back(id);
}

} // namespace testsupport

#include "FakeNotificationService.moc"
