#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

namespace platform::logind {

// One row of logind's session list (ListSessions, "a(susso)").
struct SessionListEntry
{
    QString id;
    uint uid = 0;
    QString userName;
    QString seat;
    QDBusObjectPath path;
};

QDBusArgument& operator<<(QDBusArgument& argument, const SessionListEntry& entry);
const QDBusArgument& operator>>(const QDBusArgument& argument, SessionListEntry& entry);

// One open login session of the user.
struct UserSession
{
    QString id;
    bool idle = false;
    QDateTime idleSince; // when it became idle; invalid while in use or when nothing tells
};

// The login sessions of one user, as systemd-logind (org.freedesktop.login1) tells them on the bus it is given
// (the system bus; a private one in tests).
//
// A session counts while it is a user's session (class "user") and open: one that is closing, because the user
// logged out and only left-over processes (such as the task runner) keep it, no longer counts. Where logind cannot
// be reached (a container, a desktop without it), the user counts as logged on in the one session the program was
// started in, `startingSession` (its XDG_SESSION_ID, empty when it has none), which is then never idle.
//
// Lives on the thread that made it; refresh() blocks for at most a few seconds on logind.
class LoginSessions : public QObject
{
    Q_OBJECT

public:
    enum class Source {
        Unread, // refresh() was not called yet
        Logind,
        StartingSession, // logind could not be reached
    };

    // How long a call to logind may take before it counts as unreachable.
    static constexpr int callTimeoutMs = 5000;

    LoginSessions(const QDBusConnection& bus, uint uid, const QString& startingSession, QObject* parent = nullptr);

    // Reads the user's sessions and their idle state again.
    void refresh();

    Source source() const { return m_source; }
    // In logind's order.
    const QList<UserSession>& sessions() const { return m_sessions; }
    // Since when every session of the user is idle; invalid while one is in use or there is none.
    QDateTime idleSince() const;

signals:
    // logind announced a new or a removed session of any user; the caller refreshes.
    void sessionsChanged();

private slots:
    void onSessionNewOrRemoved(const QDBusMessage& message);

private:
    bool readFromLogind(QList<UserSession>& sessions, QString& error) const;

    QDBusConnection m_bus;
    uint m_uid;
    QString m_startingSession;
    Source m_source = Source::Unread;
    QList<UserSession> m_sessions;
};

} // namespace platform::logind

Q_DECLARE_METATYPE(platform::logind::SessionListEntry)
