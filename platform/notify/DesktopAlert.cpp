#include "platform/notify/DesktopAlert.h"

#include "platform/notify/AlertPopup.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <QUuid>

namespace platform::notify {

namespace {

Q_LOGGING_CATEGORY(lcNotify, "orvan.platform.notify")

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");

// However the alert was shown, a waiting caller gets control back this long after the alert's duration and fade.
constexpr int waitMarginMs = 10000;

QDBusMessage serviceCall(const QString& method)
{
    return QDBusMessage::createMethodCall(service, path, interface, method);
}

} // namespace

// One alert on its way: sent to the service, or shown in our own window when the service does not take it. Emits
// gone() once the alert has gone, then deletes itself.
class AlertShowing : public QObject
{
    Q_OBJECT

public:
    AlertShowing(DesktopAlert* owner, const QString& header, const QString& text, int durationMs)
        : QObject(owner)
        , m_owner(owner)
        , m_header(header)
        , m_text(text)
        , m_durationMs(std::max(durationMs, 0))
    {
    }

    ~AlertShowing() override { delete m_popup; }

    void start()
    {
        const QDBusConnection bus(m_owner->m_connectionName);
        if (!bus.isConnected())
            showPopup(bus.lastError().message());
        else if (m_owner->m_markup == DesktopAlert::Markup::Unknown)
            askCapabilities(bus);
        else
            notify(bus);
    }

signals:
    void gone();

private:
    void askCapabilities(const QDBusConnection& bus)
    {
        whenAnswered(bus.asyncCall(serviceCall(QStringLiteral("GetCapabilities")), DesktopAlert::serviceTimeoutMs),
            [this](const QDBusMessage& reply) {
                if (reply.type() == QDBusMessage::ErrorMessage) {
                    showPopup(reply.errorMessage());
                    return;
                }
                const QStringList capabilities = reply.arguments().value(0).toStringList();
                m_owner->m_markup = capabilities.contains(QLatin1String("body-markup")) ? DesktopAlert::Markup::Accepted
                                                                                        : DesktopAlert::Markup::Plain;
                notify(QDBusConnection(m_owner->m_connectionName));
            });
    }

    void notify(const QDBusConnection& bus)
    {
        // A service that reads markup would take "<" and "&" in a file or job name for markup.
        const QString body = m_owner->m_markup == DesktopAlert::Markup::Accepted ? m_text.toHtmlEscaped() : m_text;
        QDBusMessage call = serviceCall(QStringLiteral("Notify"));
        call << QCoreApplication::applicationName() << uint(0) << QString() << m_header << body << QStringList()
             << QVariantMap() << qint32(m_durationMs);
        whenAnswered(bus.asyncCall(call, DesktopAlert::serviceTimeoutMs), [this](const QDBusMessage& reply) {
            if (reply.type() == QDBusMessage::ErrorMessage || reply.arguments().isEmpty()) {
                showPopup(reply.errorMessage());
                return;
            }
            const uint id = reply.arguments().constFirst().toUInt();
            // Some services keep a notification past its time; it goes when ours would have faded.
            QTimer::singleShot(m_durationMs + DesktopAlert::fadeMs, this, [this, id] {
                QDBusMessage close = serviceCall(QStringLiteral("CloseNotification"));
                close << id;
                QDBusConnection(m_owner->m_connectionName).call(close, QDBus::NoBlock);
                finish();
            });
        });
    }

    template <typename Handler> void whenAnswered(const QDBusPendingCall& call, Handler handler)
    {
        auto* watcher = new QDBusPendingCallWatcher(call, this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, handler] {
            watcher->deleteLater();
            handler(watcher->reply());
        });
    }

    void showPopup(const QString& why)
    {
        qCInfo(lcNotify) << "no notification service took the alert, so it shows in our own window:" << why;
        m_popup = new AlertPopup(m_header, m_text, m_owner->m_colours);
        connect(m_popup, &AlertPopup::gone, this, &AlertShowing::finish);
        m_popup->showFor(m_durationMs);
    }

    void finish()
    {
        emit gone();
        deleteLater();
    }

    DesktopAlert* m_owner;
    QString m_header;
    QString m_text;
    int m_durationMs;
    QPointer<AlertPopup> m_popup;
};

DesktopAlert::DesktopAlert(const AlertColours& colours, QObject* parent)
    : QObject(parent)
    , m_colours(colours)
    , m_connectionName(QStringLiteral("orvan-alerts-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    // By the address as it is now: libdbus reads the variable once per process for its own session bus.
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty())
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName);
    else
        QDBusConnection::connectToBus(address, m_connectionName);
}

DesktopAlert::~DesktopAlert()
{
    // The alerts still on their way go first: they use the connection.
    qDeleteAll(findChildren<AlertShowing*>(Qt::FindDirectChildrenOnly));
    QDBusConnection::disconnectFromBus(m_connectionName);
}

AlertShowing* DesktopAlert::start(const QString& header, const QString& text, int durationMs)
{
    auto* showing = new AlertShowing(this, header, text, durationMs);
    showing->start();
    return showing;
}

void DesktopAlert::show(const QString& header, const QString& text, int durationMs)
{
    start(header, text, durationMs);
}

void DesktopAlert::showAndWait(const QString& header, const QString& text, int durationMs)
{
    QEventLoop loop;
    QPointer<AlertShowing> showing = start(header, text, durationMs);
    connect(showing, &AlertShowing::gone, &loop, &QEventLoop::quit);
    QTimer::singleShot(std::max(durationMs, 0) + fadeMs + waitMarginMs, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace platform::notify

#include "DesktopAlert.moc"
