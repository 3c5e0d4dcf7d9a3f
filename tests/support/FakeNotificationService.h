#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <mutex>
#include <vector>

class QThread;

namespace testsupport {

class NotificationServiceObject;

// The desktop's notification service (org.freedesktop.Notifications) as a test needs it: it takes every
// notification, records what arrived, and answers on a thread of its own, so that it answers also while the test's
// main thread waits in a blocking call.
//
// Contract: construct on the main thread with the address of a running bus (PrivateSessionBus::address()) and the
// capabilities it tells; isValid() says whether it owns the service's name. The destructor leaves the bus.
class FakeNotificationService
{
public:
    struct Notification
    {
        uint id = 0;
        QString appName;
        uint replacesId = 0;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
    };

    explicit FakeNotificationService(
        const QString& busAddress, const QStringList& capabilities = { QStringLiteral("body") });
    ~FakeNotificationService();
    FakeNotificationService(const FakeNotificationService&) = delete;
    FakeNotificationService& operator=(const FakeNotificationService&) = delete;

    bool isValid() const { return m_valid; }

    // What arrived so far, oldest first; may be called while the service's thread adds to them.
    std::vector<Notification> notifications() const;
    std::vector<uint> closed() const;

private:
    friend class NotificationServiceObject;

    uint record(Notification notification);
    void recordClose(uint id);

    const QStringList m_capabilities;
    QString m_connectionName;
    std::unique_ptr<QThread> m_thread;
    std::unique_ptr<NotificationServiceObject> m_object;
    bool m_valid = false;

    mutable std::mutex m_mutex;
    std::vector<Notification> m_notifications;
    std::vector<uint> m_closed;
};

} // namespace testsupport
