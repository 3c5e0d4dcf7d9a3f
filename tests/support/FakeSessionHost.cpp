/*
 * Keeps the session state a routine sets and logs what it asks of the window, so a test can
 * compare the order of events.
 */
#include "tests/support/FakeSessionHost.h"

#include <stdexcept>

namespace testsupport {

FakeSessionHost::FakeSessionHost()
{
    // The folder names and captions the main window loads at start.
    SpecialFolders = QStringList { QStringLiteral("_mybackups_"), QStringLiteral("_mymusic_"),
        QStringLiteral("_myphotoalbum_"), QStringLiteral("_myvideos_"), QStringLiteral("_myworkfiles_"),
        QStringLiteral("_mydropbox_"), QStringLiteral("._myblog_") };
    SpecialFolderCaptions = QStringList { QStringLiteral("My Backups"), QStringLiteral("My Music"),
        QStringLiteral("My Photo Album"), QStringLiteral("My Videos"), QStringLiteral("My Work Files"),
        QStringLiteral("My Blog"), QStringLiteral("My Postslot") };
}

void FakeSessionHost::SetSessionState(quint8 State)
{
    session.SessionState = State;
    events.append(QStringLiteral("SetSessionState ") + QString::number(State));
}

bool FakeSessionHost::IsFtpConnected()
{
    // Waits while another thread holds CommandLock, so the connection is not asked in the middle
    // of that thread's work.
    const std::lock_guard lock(CommandLock);
    return m_ftp.Connected();
}

void FakeSessionHost::SetAliveTimerEnabled(bool Enabled)
{
    events.append(Enabled ? QStringLiteral("AliveTimer on") : QStringLiteral("AliveTimer off"));
    // The throw comes after the log entry but before the change: the test sees "AliveTimer off"
    // while aliveTimer keeps its value.
    if (!Enabled && throwOnAliveTimerOff)
        throw std::runtime_error("the host failed");
    aliveTimer = Enabled;
}

bool FakeSessionHost::UploadChangedFile(const QString& Name, const QString&, const QString&, bool& Cancelled)
{
    events.append(QStringLiteral("UploadChangedFile ") + Name);
    // Nothing is transferred; clearing Cancelled lets the caller tell this false from a cancelled
    // upload.
    Cancelled = false;
    return false;
}

} // namespace testsupport
