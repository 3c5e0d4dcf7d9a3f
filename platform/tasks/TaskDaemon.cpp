#include "platform/tasks/TaskDaemon.h"

#include <QLockFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>

namespace platform::tasks::TaskDaemon {

Q_LOGGING_CATEGORY(lcTaskDaemon, "orvan.platform.tasks.daemon")

QString lockFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/orvan-taskd.lock");
}

bool startOnDemand(const QString& program, const QString& storeFolder)
{
    {
        // A runner holds the lock for its whole life; a lock taken here means none runs. A runner starting in
        // between ends on its own when it finds the lock taken by the one started below, or the other way round.
        QLockFile probe(lockFilePath());
        // Only a lock whose process is gone is stale, never one that is merely old.
        probe.setStaleLockTime(0);
        if (!probe.tryLock(0) && probe.error() == QLockFile::LockFailedError)
            return true;
    }
    if (!QProcess::startDetached(program, { storeFolder })) {
        qCWarning(lcTaskDaemon) << "cannot start" << program;
        return false;
    }
    return true;
}

} // namespace platform::tasks::TaskDaemon
