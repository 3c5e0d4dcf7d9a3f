/*
 * Records what session code asks of its window as lines in one shared log that a test can compare
 * in order. The methods here append their line before acting, so the entry stands even when the
 * action throws or calls back. Optional hooks set by the test decide what happens beyond the log.
 */
#include "tests/support/FakeSessionWindow.h"

#include <stdexcept>

namespace testsupport {

void FakeSessionWindow::SessionStateChanged(quint8 State)
{
    events.append(QStringLiteral("SetSessionState ") + QString::number(State));
}

void FakeSessionWindow::SetAliveTimerEnabled(bool Enabled)
{
    events.append(Enabled ? QStringLiteral("AliveTimer on") : QStringLiteral("AliveTimer off"));
    // Thrown before the flag is assigned, so a failed switch-off is logged while
    // AliveTimerEnabled() keeps its earlier value.
    if (!Enabled && throwOnAliveTimerOff)
        throw std::runtime_error("the window failed");
    aliveTimer = Enabled;
}

void FakeSessionWindow::ConnectionLost()
{
    events.append(QStringLiteral("ConnectionLost"));
    if (onConnectionLost)
        onConnectionLost();
}

void FakeSessionWindow::ReleaseFileLock(const QString& Name)
{
    events.append(QStringLiteral("ReleaseFileLock ") + Name);
    QString reply;
    if (lockSession)
        lockSession->SiteCommand(QStringLiteral("rellock"), Name, reply);
}

bool FakeSessionWindow::UploadChangedFile(
    const QString& Name, const QString& LocalFolder, const QString& RemoteFolder, bool& Cancelled)
{
    events.append(QStringLiteral("UploadChangedFile ") + Name);
    // Cleared first, so that without an engine the caller sees a plain failure, not a
    // cancellation.
    Cancelled = false;
    return uploadEngine && uploadEngine->UploadFile(Name, LocalFolder, RemoteFolder, Cancelled);
}

void LoadStartState(session::Session& Core, const QString& Home)
{
    // Null, the default, leaves the session record untouched; an empty but non-null string still
    // overwrites both folders.
    if (!Home.isNull()) {
        Core.session.HomeDir = Home;
        Core.session.RemoteDir = Home;
    }
    Core.SpecialFolders = QStringList { QStringLiteral("_mybackups_"), QStringLiteral("_mymusic_"),
        QStringLiteral("_myphotoalbum_"), QStringLiteral("_myvideos_"), QStringLiteral("_myworkfiles_"),
        QStringLiteral("_mydropbox_"), QStringLiteral("._myblog_") };
    Core.SpecialFolderCaptions = QStringList { QStringLiteral("My Backups"), QStringLiteral("My Music"),
        QStringLiteral("My Photo Album"), QStringLiteral("My Videos"), QStringLiteral("My Work Files"),
        QStringLiteral("My Blog"), QStringLiteral("My Postslot") };
    Core.files.InHomeFolder = true;
}

} // namespace testsupport
