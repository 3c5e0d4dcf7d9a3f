#include "platform/tasks/ProcessStarter.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform::tasks {

struct PosixProcessStarter::Watch
{
    pid_t pid = 0;
    int pidFd = -1;
    std::unique_ptr<QSocketNotifier> notifier; // on the process file descriptor
    std::unique_ptr<QTimer> poll; // where the kernel has no process file descriptors
    std::unique_ptr<QTimer> killTimer; // from a stop to the end of its grace
    Finished finished;

    ~Watch()
    {
        notifier.reset();
        if (pidFd >= 0)
            ::close(pidFd);
    }
};

namespace {

int exitCodeOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

PosixProcessStarter::PosixProcessStarter(std::chrono::milliseconds stopGrace)
    : m_stopGrace(stopGrace)
{
}

PosixProcessStarter::~PosixProcessStarter() = default;

ProcessStarter::Started PosixProcessStarter::start(
    const QString& program, const QStringList& arguments, const QString& workingDirectory, Finished finished)
{
    const QByteArray file = QFile::encodeName(program);
    const QByteArray folder = QFile::encodeName(workingDirectory);
    std::vector<QByteArray> argumentBytes { file };
    for (const QString& argument : arguments)
        argumentBytes.push_back(argument.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& argument : argumentBytes)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!folder.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    // The program gets default signal handling and no blocked signals, whatever this process set for itself.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signalSet;
    sigfillset(&signalSet);
    posix_spawnattr_setsigdefault(&attributes, &signalSet);
    sigemptyset(&signalSet);
    posix_spawnattr_setsigmask(&attributes, &signalSet);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    // glibc reports a failed chdir or exec here, not through an exit of the child.
    const int error = posix_spawnp(&pid, file.constData(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        return { 0, QString::fromLocal8Bit(std::strerror(error)) };

    auto watch = std::make_unique<Watch>();
    watch->pid = pid;
    watch->finished = std::move(finished);
    Watch* raw = watch.get();
    const auto reap = [this, raw] {
        int status = 0;
        if (::waitpid(raw->pid, &status, WNOHANG) != raw->pid)
            return;
        const Finished report = std::move(raw->finished);
        // The notifier or timer is the sender of this call: it goes once the call is over.
        if (raw->notifier) {
            raw->notifier->setEnabled(false);
            raw->notifier.release()->deleteLater();
        }
        if (raw->poll)
            raw->poll.release()->deleteLater();
        std::erase_if(m_watches, [raw](const std::unique_ptr<Watch>& w) { return w.get() == raw; });
        report(exitCodeOf(status));
    };
    watch->pidFd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (watch->pidFd >= 0) {
        watch->notifier = std::make_unique<QSocketNotifier>(watch->pidFd, QSocketNotifier::Read);
        QObject::connect(watch->notifier.get(), &QSocketNotifier::activated, reap);
    } else {
        watch->poll = std::make_unique<QTimer>();
        QObject::connect(watch->poll.get(), &QTimer::timeout, reap);
        watch->poll->start(1000);
    }
    m_watches.push_back(std::move(watch));
    return { qint64(pid), QString() };
}

// The process is this starter's unreaped child while its watch exists, so its id cannot name another process.
void PosixProcessStarter::stop(qint64 processId)
{
    const auto found = std::find_if(m_watches.begin(), m_watches.end(),
        [processId](const std::unique_ptr<Watch>& w) { return w->pid == processId; });
    if (found == m_watches.end() || (*found)->killTimer)
        return;
    Watch* watch = found->get();
    ::kill(watch->pid, SIGTERM);
    watch->killTimer = std::make_unique<QTimer>();
    watch->killTimer->setSingleShot(true);
    QObject::connect(watch->killTimer.get(), &QTimer::timeout, [watch] { ::kill(watch->pid, SIGKILL); });
    watch->killTimer->start(m_stopGrace);
}

} // namespace platform::tasks
