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
    // Nothing of the starting program's terminal or pipes goes with it: a runner that kept them would write into
    // the terminal and keep a pipe's reader waiting for its end long after the program ended.
    QProcess runner;
    runner.setProgram(program);
    runner.setArguments({ storeFolder });
    runner.setStandardInputFile(QProcess::nullDevice());
    runner.setStandardOutputFile(QProcess::nullDevice());
    runner.setStandardErrorFile(QProcess::nullDevice());
    if (!runner.startDetached()) {
        qCWarning(lcTaskDaemon) << "cannot start" << program << runner.errorString();
        return false;
    }
    return true;
}

} // namespace platform::tasks::TaskDaemon
