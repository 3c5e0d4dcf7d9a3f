/*
 * Asks logind over D-Bus for the login sessions of one user and works out since when that user has
 * been idle. The constructor only subscribes to logind's signals; nothing is read until refresh()
 * is called, which sets m_sessions and m_source together. readFromLogind() makes the blocking
 * calls, one for the list and one more for each session of the user, and when it fails refresh()
 * falls back to the starting session. The signals lead only to sessionsChanged(), so the owner
 * must call refresh() for sessions() and idleSince() to change.
 */
#include "platform/logind/LoginSessions.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QLoggingCategory>

#include <algorithm>

namespace platform::logind {

Q_LOGGING_CATEGORY(lcLogind, "orvan.platform.logind")

namespace {

const QString service = QStringLiteral("org.freedesktop.login1");
const QString managerPath = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");

void registerTypes()
{
    static const bool registered = [] {
        qDBusRegisterMetaType<SessionListEntry>();
        qDBusRegisterMetaType<QList<SessionListEntry>>();
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace

// The fields go out in the order of the D-Bus signature, and operator>> must read them in the same
// order, or values would land in the wrong fields.
QDBusArgument& operator<<(QDBusArgument& argument, const SessionListEntry& entry)
{
    argument.beginStructure();
    argument << entry.id << entry.uid << entry.userName << entry.seat << entry.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SessionListEntry& entry)
{
    argument.beginStructure();
    argument >> entry.id >> entry.uid >> entry.userName >> entry.seat >> entry.path;
    argument.endStructure();
    return argument;
}

LoginSessions::LoginSessions(const QDBusConnection& bus, uint uid, const QString& startingSession, QObject* parent)
    : QObject(parent)
    , m_bus(bus)
    , m_uid(uid)
    , m_startingSession(startingSession)
{
    registerTypes();
    for (const char* signal : { "SessionNew", "SessionRemoved" }) {
        // The message alone: a slot with the signal's own arguments needs their types known to the bus layer
        // before the first message of the process.
        if (!m_bus.connect(service, managerPath, managerInterface, QString::fromLatin1(signal), this,
                SLOT(onSessionNewOrRemoved(QDBusMessage))))
            qCWarning(lcLogind) << "cannot follow logind's" << signal << "signal:" << m_bus.lastError().message();
    }
}

// Connected by its text in SLOT(), so a changed name or parameter type still compiles and fails
// only at run time, in connect().
void LoginSessions::onSessionNewOrRemoved(const QDBusMessage&)
{
    emit sessionsChanged();
}

void LoginSessions::refresh()
{
    QList<UserSession> sessions;
    QString error;
    // True with an empty list means that the user has no open session; false means that logind
    // gave no usable answer, and only then does the starting session stand in.
    if (readFromLogind(sessions, error)) {
        if (m_source == Source::StartingSession)
            qCInfo(lcLogind) << "logind answers again";
        m_source = Source::Logind;
        m_sessions = sessions;
        return;
    }
    // Also when logind answered before: a logind that restarts must not look like a user who logged out.
    if (m_source != Source::StartingSession)
        qCWarning(lcLogind).noquote() << QStringLiteral(
            "running without logind (%1), as if logged on in the session \"%2\"")
                                             .arg(error, m_startingSession);
    m_source = Source::StartingSession;
    m_sessions = { UserSession { m_startingSession, false, {} } };
}

bool LoginSessions::readFromLogind(QList<UserSession>& sessions, QString& error) const
{
    if (!m_bus.isConnected()) {
        error = QStringLiteral("no bus: ") + m_bus.lastError().message();
        return false;
    }
    const QDBusMessage list = m_bus.call(
        QDBusMessage::createMethodCall(service, managerPath, managerInterface, QStringLiteral("ListSessions")),
        QDBus::Block, callTimeoutMs);
    if (list.type() != QDBusMessage::ReplyMessage || list.arguments().isEmpty()) {
        error = list.errorMessage().isEmpty() ? QStringLiteral("no session list") : list.errorMessage();
        return false;
    }
    const auto entries = qdbus_cast<QList<SessionListEntry>>(list.arguments().constFirst());
    for (const SessionListEntry& entry : entries) {
        if (entry.uid != m_uid)
            continue;
        QDBusMessage get = QDBusMessage::createMethodCall(
            service, entry.path.path(), QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
        get << sessionInterface;
        const QDBusMessage reply = m_bus.call(get, QDBus::Block, callTimeoutMs);
        // A session that ended between the list and this call is gone.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            qCInfo(lcLogind) << "session" << entry.id << "not read:" << reply.errorMessage();
            continue;
        }
        const auto properties = qdbus_cast<QVariantMap>(reply.arguments().constFirst());
        // A missing property reads as an empty string: without Class the session is left out,
        // without State it counts as open.
        if (properties.value(QStringLiteral("Class")).toString() != QLatin1String("user")
            || properties.value(QStringLiteral("State")).toString() == QLatin1String("closing"))
            continue;
        UserSession session { entry.id, properties.value(QStringLiteral("IdleHint")).toBool(), {} };
        // The hint is in microseconds: 1700000000500000 becomes 1700000000500 milliseconds. An
        // idle session without a time keeps an invalid idleSince, which makes the answer for the
        // whole user invalid too.
        const qulonglong idleSinceUs = properties.value(QStringLiteral("IdleSinceHint")).toULongLong();
        if (session.idle && idleSinceUs > 0)
            session.idleSince = QDateTime::fromMSecsSinceEpoch(qint64(idleSinceUs / 1000));
        sessions.append(session);
    }
    return true;
}

// The latest start counts: with one session idle since 10:00 and another since 10:20, the user was
// active until 10:20. One session in use or without a known time makes the whole answer invalid,
// and an empty list leaves it so.
QDateTime LoginSessions::idleSince() const
{
    QDateTime since;
    for (const UserSession& session : m_sessions) {
        if (!session.idle || !session.idleSince.isValid())
            return {};
        since = since.isValid() ? std::max(since, session.idleSince) : session.idleSince;
    }
    return since;
}

} // namespace platform::logind
