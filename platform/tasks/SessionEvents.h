#pragma once

#include "platform/logind/LoginSessions.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

namespace platform::tasks {

// The events of the user's sessions that start tasks: a system start (the first look after a boot), a logon (a
// session not seen before in this boot) and the end of the user's last session.
//
// What it saw survives the runner in a small file of its own (`recordPath`): the boot id it last saw and the
// sessions of that boot, so that a runner started again in the same session, or in the same boot, reports neither
// event again. A boot id that cannot be read makes no system start; a record that cannot be written is traced, and
// a later runner may then report the same events once more.
//
// Lives on the thread that made it, with the sessions it owns.
class SessionEvents : public QObject
{
    Q_OBJECT

public:
    static constexpr char systemBootIdPath[] = "/proc/sys/kernel/random/boot_id";

    struct Events
    {
        bool systemStart = false;
        QStringList newSessions; // ids of the sessions seen for the first time in this boot
        bool lastSessionEnded = false; // the user had a session at the last look and has none now
    };

    SessionEvents(std::unique_ptr<logind::LoginSessions> sessions, const QString& recordPath,
        const QString& bootIdPath = QString::fromLatin1(systemBootIdPath), QObject* parent = nullptr);

    // Reads the sessions again and tells what happened since the last look.
    Events look();

    bool loggedOn() const { return !m_sessions->sessions().isEmpty(); }
    // Since when every session of the user is idle; invalid while one is in use, or without logind.
    QDateTime idleSince() const { return m_sessions->idleSince(); }

signals:
    // Sessions came or went; the runner looks again.
    void changed();

private:
    void readRecord();
    void writeRecord() const;

    std::unique_ptr<logind::LoginSessions> m_sessions;
    QString m_recordPath;
    QString m_bootIdPath;
    QString m_bootId; // as last seen
    QSet<QString> m_seen; // sessions of that boot
    bool m_hadSession = false;
};

} // namespace platform::tasks
