#pragma once

#include <QColor>
#include <QObject>
#include <QString>

namespace platform::notify {

class AlertShowing;

// The colours of our own alert window. The desktop's notification service draws its own look and uses none of
// them.
struct AlertColours
{
    QColor frame;
    // The window's background, a gradient from top to bottom.
    QColor windowFrom;
    QColor windowTo;
    QColor headerFont;
    QColor messageFont;
    // The caption strip along the top, a gradient from left to right.
    QColor captionFrom;
    QColor captionTo;
};

// Desktop alerts: a header and a message that show near the notification area for a while and then go by
// themselves. An alert goes to the desktop's notification service (org.freedesktop.Notifications on the session
// bus); where no service answers, or no session bus is reachable, it shows in a frameless window of our own in the
// given colours, which fades away after the duration. The pointer does not hold an alert.
//
// Main thread only; needs a QApplication for the window of our own. Each object keeps its own connection to the
// session bus named by DBUS_SESSION_BUS_ADDRESS when it is made. Alerts still showing when the object goes are taken
// down with it (the service's expire by themselves).
class DesktopAlert : public QObject
{
    Q_OBJECT

public:
    // How long an alert takes to fade away once its duration is over.
    static constexpr int fadeMs = 500;
    // How long the service may take to answer before the window of our own shows instead.
    static constexpr int serviceTimeoutMs = 2000;

    explicit DesktopAlert(const AlertColours& colours, QObject* parent = nullptr);
    ~DesktopAlert() override;

    // Shows the alert for durationMs and returns at once.
    void show(const QString& header, const QString& text, int durationMs);
    // Shows the alert and returns once it has gone: after durationMs and the fade, and at most 10 s after that
    // (a service that does not answer in time costs its time-out). Events are processed meanwhile.
    void showAndWait(const QString& header, const QString& text, int durationMs);

private:
    friend class AlertShowing;

    AlertShowing* start(const QString& header, const QString& text, int durationMs);

    AlertColours m_colours;
    QString m_connectionName;
    // Whether the service takes markup in the message; asked once, on the first alert.
    enum class Markup { Unknown, Plain, Accepted };
    Markup m_markup = Markup::Unknown;
};

} // namespace platform::notify
