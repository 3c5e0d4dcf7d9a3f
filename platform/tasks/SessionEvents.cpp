/*
 * Finds out what happened since the last look: a new boot, sessions not seen before, and the end
 * of the last session. The boot id and the session ids already reported are kept in a record file,
 * read once by the constructor, so a restart of the program does not report them again. look
 * refreshes the session list, compares it with the record and writes the record back when it
 * changed.
 */
#include "platform/tasks/SessionEvents.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSaveFile>

#include <algorithm>

namespace platform::tasks {

Q_LOGGING_CATEGORY(lcSessionEvents, "orvan.platform.tasks.sessions")

namespace {

const QString bootKey = QStringLiteral("bootId");
const QString sessionsKey = QStringLiteral("sessions");

QString readBootId(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcSessionEvents) << "cannot read the boot id from" << path << file.errorString();
        return {};
    }
    return QString::fromLatin1(file.readAll().trimmed());
}

} // namespace

SessionEvents::SessionEvents(std::unique_ptr<logind::LoginSessions> sessions, const QString& recordPath,
    const QString& bootIdPath, QObject* parent)
    : QObject(parent)
    , m_sessions(std::move(sessions))
    , m_recordPath(recordPath)
    , m_bootIdPath(bootIdPath)
{
    connect(m_sessions.get(), &logind::LoginSessions::sessionsChanged, this, &SessionEvents::changed);
    readRecord();
}

void SessionEvents::readRecord()
{
    QFile file(m_recordPath);
    // Without a record the boot id and the seen ids stay as they are, and a damaged one reads as
    // an empty object.
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonObject record = QJsonDocument::fromJson(file.readAll()).object();
    m_bootId = record.value(bootKey).toString();
    for (const QJsonValue& id : record.value(sessionsKey).toArray())
        m_seen.insert(id.toString());
}

void SessionEvents::writeRecord() const
{
    QStringList seen(m_seen.cbegin(), m_seen.cend());
    // Sorted so that the same ids give the same bytes, whatever order m_seen yields them in.
    std::sort(seen.begin(), seen.end());
    const QJsonObject record { { bootKey, m_bootId }, { sessionsKey, QJsonArray::fromStringList(seen) } };
    const QByteArray bytes = QJsonDocument(record).toJson(QJsonDocument::Compact);
    QDir().mkpath(QFileInfo(m_recordPath).absolutePath());
    QSaveFile file(m_recordPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        qCWarning(lcSessionEvents) << "cannot write" << m_recordPath << file.errorString();
}

SessionEvents::Events SessionEvents::look()
{
    m_sessions->refresh();
    Events events;
    bool recordChanged = false;
    const QString bootId = readBootId(m_bootIdPath);
    // An unreadable boot id comes back empty and is not taken for a new boot.
    if (!bootId.isEmpty() && bootId != m_bootId) {
        events.systemStart = true;
        m_bootId = bootId;
        // This has to come before the loop below: a session whose id was also used in the previous
        // boot must count as new.
        m_seen.clear();
        recordChanged = true;
    }
    for (const logind::UserSession& session : m_sessions->sessions()) {
        if (m_seen.contains(session.id))
            continue;
        m_seen.insert(session.id);
        events.newSessions.append(session.id);
        recordChanged = true;
    }
    const bool hasSession = loggedOn();
    // True just for the look at which loggedOn() turns from true to false; the next one finds
    // m_hadSession false.
    events.lastSessionEnded = m_hadSession && !hasSession;
    m_hadSession = hasSession;
    // A session's end alone changes nothing in the record, as its id stays in m_seen.
    if (recordChanged)
        writeRecord();
    return events;
}

} // namespace platform::tasks
