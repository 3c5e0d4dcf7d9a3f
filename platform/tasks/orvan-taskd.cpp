// orvan-taskd: the user's task runner. Started by the autostart entry at login and by the programs when they save a
// task, with the task folder as its one argument; a second instance for the same user ends at once. It keeps the
// autostart entry while the folder holds tasks, and ends on SIGTERM or SIGINT, and when the user's last session
// ends (the programs it started keep running). It asks systemd-logind on the system bus (DBUS_SYSTEM_BUS_ADDRESS
// names another) for the user's sessions, and remembers what it saw in "<task folder>.sessions".

#include "platform/tasks/AutostartEntry.h"
#include "platform/tasks/TaskDaemon.h"
#include "platform/tasks/TaskRunner.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

using namespace platform::tasks;

Q_LOGGING_CATEGORY(lcOrvanTaskd, "orvan.platform.tasks.taskd")

namespace {

int signalPipe[2] = { -1, -1 };

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

int main(int argc, char** argv)
{
    // Out of the process group and session of whatever started it, so that a terminal's signals and its end do
    // not reach the runner; first, so that a runner that holds the lock is in its own session. Fails harmlessly
    // for a runner that leads a group already.
    ::setsid();

    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() != 1 || arguments.first().isEmpty()) {
        fprintf(stderr, "Usage: %s <task folder>\n", TaskDaemon::programName);
        return 2;
    }
    const QString storeFolder = QDir(arguments.first()).absolutePath();

    // Set up before anything else, so that a SIGTERM at any time ends the program through its event loop, which
    // releases the lock.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) {
        qCCritical(lcOrvanTaskd) << "cannot set up signal handling";
        return 1;
    }
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    QLockFile lock(TaskDaemon::lockFilePath());
    // Only a lock whose process is gone is stale, never one that is merely old.
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) {
        if (lock.error() == QLockFile::LockFailedError) {
            qCInfo(lcOrvanTaskd) << "another runner holds" << TaskDaemon::lockFilePath();
            return 0;
        }
        qCCritical(lcOrvanTaskd) << "cannot lock" << TaskDaemon::lockFilePath();
        return 1;
    }

    if (!QFileInfo(storeFolder).isDir()
        && (!QDir().mkpath(storeFolder)
            || !QFile::setPermissions(
                storeFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))) {
        qCCritical(lcOrvanTaskd) << "cannot create the task folder" << storeFolder;
        return 1;
    }

    const QString program = QCoreApplication::applicationFilePath();
    auto sessions = std::make_unique<platform::logind::LoginSessions>(
        QDBusConnection::systemBus(), uint(::getuid()), qEnvironmentVariable("XDG_SESSION_ID"));
    auto sessionEvents
        = std::make_unique<SessionEvents>(std::move(sessions), storeFolder + QStringLiteral(".sessions"));
    TaskRunner runner(
        storeFolder, platform::Clock::system(), std::make_unique<PosixProcessStarter>(), std::move(sessionEvents));
    // The autostart entry starts it again at the next login.
    QObject::connect(&runner, &TaskRunner::lastSessionEnded, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    QObject::connect(&runner, &TaskRunner::storeRead, [&](int taskCount) {
        if (taskCount > 0 || runner.store().hasTasks())
            AutostartEntry::write(program, storeFolder);
        else
            AutostartEntry::remove();
    });
    runner.start();
    const int result = app.exec();
    qCInfo(lcOrvanTaskd) << "ended";
    return result;
}
