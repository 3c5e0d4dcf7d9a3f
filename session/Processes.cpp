#include "session/Processes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace session {

namespace {

// Through syscall(): Debian 12's C library declares the wrappers without C linkage.
int pidfdOpen(pid_t pid)
{
    return int(::syscall(SYS_pidfd_open, pid, 0));
}

bool pidfdSignal(int fd, int signal)
{
    return ::syscall(SYS_pidfd_send_signal, fd, signal, nullptr, 0) == 0;
}

constexpr std::chrono::milliseconds kTerminateGrace { 3000 };
constexpr std::chrono::milliseconds kKillWait { 2000 };

// The path of the process's executable; empty for a process that has ended (zombies included), a kernel
// thread, or one that is not ours to look at.
QString executableOf(pid_t pid)
{
    const QByteArray link = "/proc/" + QByteArray::number(pid) + "/exe";
    QByteArray target(4096, Qt::Uninitialized);
    const ssize_t length = ::readlink(link.constData(), target.data(), size_t(target.size()));
    if (length <= 0 || length >= target.size())
        return QString();
    target.truncate(length);
    // A program whose file was replaced or removed while it runs is still that program.
    const QByteArray deleted = " (deleted)";
    if (target.endsWith(deleted))
        target.chop(deleted.size());
    return QFile::decodeName(target);
}

bool isOwnProcess(pid_t pid)
{
    struct stat status
    {
    };
    const QByteArray folder = "/proc/" + QByteArray::number(pid);
    return ::stat(folder.constData(), &status) == 0 && status.st_uid == ::geteuid();
}

bool matches(const QString& executable, const QString& FileName)
{
    return !executable.isEmpty()
        && (QFileInfo(executable).fileName().compare(FileName, Qt::CaseInsensitive) == 0
            || executable.compare(FileName, Qt::CaseInsensitive) == 0);
}

std::vector<pid_t> processesOf(const QString& FileName)
{
    std::vector<pid_t> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const pid_t pid = pid_t(entry.toInt(&numeric));
        if (numeric && pid > 0 && isOwnProcess(pid) && matches(executableOf(pid), FileName))
            found.push_back(pid);
    }
    return found;
}

// Waits until every process behind the descriptors has ended or the time is up; the descriptors of the
// ended ones are closed and removed.
void waitForEnd(std::vector<int>& pidfds, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!pidfds.empty()) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return;
        std::vector<pollfd> polled;
        for (const int fd : pidfds)
            polled.push_back({ fd, POLLIN, 0 });
        if (::poll(polled.data(), nfds_t(polled.size()), int(left.count())) < 0 && errno != EINTR)
            return;
        std::vector<int> running;
        for (const pollfd& entry : polled) {
            if (entry.revents & (POLLIN | POLLHUP | POLLERR))
                ::close(entry.fd);
            else
                running.push_back(entry.fd);
        }
        pidfds.swap(running);
    }
}

} // namespace

bool IsFirstInstance()
{
    const QString own = QFileInfo(executableOf(::getpid())).fileName();
    const QString legacy = QStringLiteral("LxClient");
    const int count
        = own == legacy ? CountProcesses(legacy) + CountProcesses(QStringLiteral("Orvan")) : CountProcesses(own);
    return count < 2;
}

int CountProcesses(const QString& FileName)
{
    return int(processesOf(FileName).size());
}

bool KillProcesses(const QString& FileName)
{
    std::vector<int> pidfds;
    bool allSignalled = true;
    for (const pid_t pid : processesOf(FileName)) {
        if (pid == ::getpid())
            continue;
        // Held from here on, the descriptor names this process even if its number is reused meanwhile;
        // checking the executable again after opening it makes sure it is still the one we found.
        const int fd = pidfdOpen(pid);
        if (fd < 0)
            continue;
        if (!matches(executableOf(pid), FileName)) {
            ::close(fd);
            continue;
        }
        if (pidfdSignal(fd, SIGTERM)) {
            pidfds.push_back(fd);
        } else {
            allSignalled = false;
            ::close(fd);
        }
    }
    if (pidfds.empty())
        return false;
    waitForEnd(pidfds, kTerminateGrace);
    for (const int fd : pidfds)
        pidfdSignal(fd, SIGKILL);
    waitForEnd(pidfds, kKillWait);
    const bool allEnded = pidfds.empty();
    for (const int fd : pidfds)
        ::close(fd);
    return allSignalled && allEnded;
}

} // namespace session
