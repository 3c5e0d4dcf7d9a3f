/*
 * Runs the runner program as a separate process and judges it from outside, by its exit code, lock
 * file, folder and autostart entry. Runners come from startDaemon, as children that TearDown kills
 * if they are left over, or from startOnDemand. The latter are reached only through the process id
 * in the lock file, so their tests send SIGTERM themselves. The lock's path does not depend on a
 * test's folder, so a runner has to be gone before the next test starts its own. The last test
 * starts no process and checks the quoting alone.
 */
#include "platform/tasks/TaskDaemon.h"
#include "platform/tasks/AutostartEntry.h"
#include "platform/tasks/TaskStore.h"

#include "tests/support/EventWait.h"
#include "tests/support/FakeLogind.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/ScopedVariable.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace platform::tasks;
using testsupport::processEventsUntil;
using testsupport::ScopedVariable;

namespace {

constexpr auto processDeadline = std::chrono::seconds(30);

// The process id of the runner that holds the lock, once one does.
qint64 lockingRunner()
{
    // Stays 0 when no runner takes the lock in time, so callers check for a value above 0 before
    // they pass it to kill(), where 0 would signal the test's own process group.
    qint64 pid = 0;
    processEventsUntil(
        [&] {
            QString host;
            QString application;
            // This QLockFile only reads the file. It never takes the lock, so destroying it leaves
            // the runner's lock in place.
            return QLockFile(TaskDaemon::lockFilePath()).getLockInfo(&pid, &host, &application) && pid > 0;
        },
        processDeadline);
    return pid;
}

WorkItem task(const QString& name)
{
    WorkItem item;
    item.name = name;
    item.application = QStringLiteral("/bin/true");
    TaskTrigger weekly;
    weekly.beginYear = 2027;
    weekly.beginMonth = 1;
    weekly.beginDay = 1;
    weekly.triggerType = quint32(TriggerType::Weekly);
    weekly.typeWord0 = 1;
    item.triggers = { weekly };
    return item;
}

} // namespace

class TaskDaemonTest : public ::testing::Test
{
protected:
    // Must stay the first member: m_systemBus below is initialised with a path in this directory,
    // and members are initialised in the order of their declaration.
    QTemporaryDir m_dir;

    // Only reaches runners that a failed test left running. They are killed here, before the
    // destruction of m_dir removes the folder they work in.
    void TearDown() override
    {
        for (auto& daemon : m_daemons) {
            if (daemon->state() != QProcess::NotRunning) {
                daemon->kill();
                daemon->waitForFinished(30000);
            }
        }
    }

    // The runners of these tests ask a logind of the test's own, or none, never the machine's.
    ScopedVariable m_systemBus { "DBUS_SYSTEM_BUS_ADDRESS", testsupport::PrivateSessionBus::deadAddress(m_dir) };

    // A blank in the folder's name shows that the autostart entry quotes it.
    QString folder() const { return m_dir.filePath(QStringLiteral("Orvan data/tasks")); }

    // The child copies the test's environment when it starts, so a bus address has to be set
    // before this call. The reference returned stays valid when more daemons are added, because
    // the vector moves only the pointers.
    QProcess& startDaemon()
    {
        auto daemon = std::make_unique<QProcess>();
        daemon->setProgram(QStringLiteral(ORVAN_TASKD));
        daemon->setArguments({ folder() });
        daemon->setProcessChannelMode(QProcess::ForwardedChannels);
        daemon->start();
        EXPECT_TRUE(daemon->waitForStarted(30000));
        m_daemons.push_back(std::move(daemon));
        return *m_daemons.back();
    }

    // Call this before Qt has noted the end of the process: waitForFinished returns false for one
    // that is already known to be finished.
    static bool ended(QProcess& process)
    {
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    }

    std::vector<std::unique_ptr<QProcess>> m_daemons;
};

TEST_F(TaskDaemonTest, OneInstancePerUserThatEndsOnSigterm)
{
    QProcess& first = startDaemon();
    ASSERT_TRUE(processEventsUntil([] { return QFileInfo::exists(TaskDaemon::lockFilePath()); }, processDeadline));
    // The runner makes its folder when it is missing.
    ASSERT_TRUE(processEventsUntil([this] { return QFileInfo(folder()).isDir(); }, processDeadline));

    // However old its lock, a runner that runs keeps it.
    {
        QFile lock(TaskDaemon::lockFilePath());
        ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
        // An hour is far beyond the 30 seconds after which QLockFile by default takes a lock for
        // stale, so age alone would let the second runner in.
        ASSERT_TRUE(lock.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    QProcess& second = startDaemon();
    EXPECT_TRUE(ended(second));
    EXPECT_EQ(first.state(), QProcess::Running);
    // Starting on demand sees the running one and starts nothing.
    EXPECT_TRUE(TaskDaemon::startOnDemand(QStringLiteral("/nonexistent/orvan-taskd"), folder()));

    // terminate() sends SIGTERM. A process that did not handle it would count as crashed, so the
    // normal exit with code 0 shows that the runner shut down by itself.
    first.terminate();
    EXPECT_TRUE(ended(first));
    EXPECT_FALSE(QFileInfo::exists(TaskDaemon::lockFilePath()));
}

TEST_F(TaskDaemonTest, StartsOnDemandWhenNoneRuns)
{
    ASSERT_TRUE(TaskDaemon::startOnDemand(QStringLiteral(ORVAN_TASKD), folder()));
    // Started in the background, it is known only by the process id in its lock.
    const qint64 pid = lockingRunner();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(processEventsUntil([this] { return QFileInfo(folder()).isDir(); }, processDeadline));
    ASSERT_EQ(::kill(pid_t(pid), SIGTERM), 0);
    // No QProcess stands for this runner, so its end shows only in the lock file going away.
    EXPECT_TRUE(processEventsUntil([] { return !QFileInfo::exists(TaskDaemon::lockFilePath()); }, processDeadline));
}

TEST_F(TaskDaemonTest, AutostartEntryComesWithTheFirstTaskAndGoesWithTheLast)
{
    const QString entry = AutostartEntry::filePath();
    QProcess& daemon = startDaemon();
    ASSERT_TRUE(processEventsUntil([this] { return QFileInfo(folder()).isDir(); }, processDeadline));
    EXPECT_FALSE(QFileInfo::exists(entry));

    // The test writes through a store of its own and tells the daemon nothing: the running daemon
    // has to notice the change in the folder.
    TaskStore store(folder());
    ASSERT_TRUE(store.create(task(QStringLiteral("First"))));
    ASSERT_TRUE(store.create(task(QStringLiteral("Second"))));
    ASSERT_TRUE(processEventsUntil([&] { return QFileInfo::exists(entry); }, processDeadline));

    QProcess validate;
    validate.start(QStringLiteral("desktop-file-validate"), { entry });
    ASSERT_TRUE(validate.waitForFinished(30000)) << "desktop-file-validate is part of the build dependencies";
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
    // The message above is built only on failure, so after a success the output is still unread
    // here. Hints that come with exit code 0 fail the test too.
    EXPECT_TRUE(validate.readAllStandardOutput().trimmed().isEmpty());
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The line break before Exec= ties the match to the start of a line, so a key such as TryExec=
    // cannot satisfy it.
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=") + AutostartEntry::execArgument(QStringLiteral(ORVAN_TASKD))
        + QStringLiteral(" \"") + folder() + QStringLiteral("\"\n")))
        << text.toStdString();

    ASSERT_TRUE(store.remove(QStringLiteral("First")));
    ASSERT_TRUE(store.remove(QStringLiteral("Second")));
    ASSERT_TRUE(processEventsUntil([&] { return !QFileInfo::exists(entry); }, processDeadline));

    daemon.terminate();
    EXPECT_TRUE(ended(daemon));
}

TEST_F(TaskDaemonTest, ARunnerStartedOnDemandLeavesTheStartersTerminalAndPipes)
{
    // The starter writes into a pipe whose reading end the test holds.
    int pipe[2];
    // Close-on-exec keeps the two original descriptors out of the starter. The copies made by
    // adddup2 do not inherit the flag, so its standard output and error stay open on the pipe.
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDERR_FILENO);
    QByteArray program = ORVAN_RUNNER_STARTER;
    QByteArray runner = ORVAN_TASKD;
    QByteArray store = QFile::encodeName(folder());
    // The program's name and two arguments make the three entries the starter insists on. The
    // array takes writable pointers, hence the byte arrays above.
    char* argv[] = { program.data(), runner.data(), store.data(), nullptr };
    pid_t starter = 0;
    const int spawned = ::posix_spawn(&starter, program.constData(), &actions, nullptr, argv, environ);
    // The test's own writing end must be closed as well, or read() below would never see the end
    // of file. The result of the spawn is checked only after this cleanup.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    ASSERT_EQ(spawned, 0);

    // End of file comes once the starter has ended: the runner holds no end of the pipe.
    bool endOfFile = false;
    const QDeadlineTimer deadline(processDeadline);
    while (!endOfFile && !deadline.hasExpired()) {
        pollfd readable { pipe[0], POLLIN, 0 };
        // A timeout or an interrupting signal, such as the one for the starter's end, leads back
        // to the loop's condition, which decides by the deadline.
        if (::poll(&readable, 1, int(deadline.remainingTime())) <= 0)
            continue;
        char buffer[256];
        // Output of the starter is read and dropped. Only a result of 0 is the end of file, not an
        // error's -1.
        endOfFile = ::read(pipe[0], buffer, sizeof buffer) == 0;
    }
    ::close(pipe[0]);
    int status = -1;
    ASSERT_EQ(::waitpid(starter, &status, 0), starter);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const qint64 pid = lockingRunner();
    ASSERT_GT(pid, 0);
    for (int fd = 0; fd <= 2; ++fd)
        EXPECT_EQ(QFile::symLinkTarget(QStringLiteral("/proc/%1/fd/%2").arg(pid).arg(fd)).toStdString(), "/dev/null")
            << fd;
    // A session of its own: the starter's terminal sends it no signal.
    EXPECT_EQ(::getsid(pid_t(pid)), pid_t(pid));
    // A failure here does not stop the test, so the runner still gets its SIGTERM below.
    EXPECT_TRUE(endOfFile);

    ASSERT_EQ(::kill(pid_t(pid), SIGTERM), 0);
    EXPECT_TRUE(processEventsUntil([] { return !QFileInfo::exists(TaskDaemon::lockFilePath()); }, processDeadline));
}

TEST_F(TaskDaemonTest, TheRunnerEndsWhenTheUsersLastSessionEnds)
{
    testsupport::PrivateSessionBus bus;
    ASSERT_TRUE(bus.start()) << bus.errorString().toStdString();
    testsupport::FakeLogind logind(bus.address());
    ASSERT_TRUE(logind.isValid());
    // The session has to belong to the user the daemon runs as, and to exist before the daemon
    // starts.
    logind.addSession(QStringLiteral("1"), ::getuid());
    // Replaces the dead address set by the fixture, so that the daemon started next finds the fake
    // logind.
    ScopedVariable systemBus("DBUS_SYSTEM_BUS_ADDRESS", bus.address());

    QProcess& daemon = startDaemon();
    // It has seen the session once it has recorded it.
    const QString record = folder() + QStringLiteral(".sessions");
    // Without this wait the session could be gone before the daemon looks, and starting with no
    // session does not count as the end of one.
    ASSERT_TRUE(processEventsUntil(
        [&] {
            QFile file(record);
            return file.open(QIODevice::ReadOnly) && file.readAll().contains("\"1\"");
        },
        processDeadline));
    EXPECT_EQ(daemon.state(), QProcess::Running);

    logind.removeSession(QStringLiteral("1"));
    EXPECT_TRUE(ended(daemon));
}

// Traced for one character: $ becomes \$ by quoting and \\$ by the string's escaping, while a
// backslash becomes two and then four.
TEST(AutostartExec, QuotesWhatTheDesktopEntryFormatReserves)
{
    EXPECT_EQ(AutostartEntry::execArgument(QStringLiteral("/usr/lib/orvan/orvan-taskd")),
        QStringLiteral("/usr/lib/orvan/orvan-taskd"));
    EXPECT_EQ(AutostartEntry::execArgument(QStringLiteral("/home/a b/tasks")), QStringLiteral("\"/home/a b/tasks\""));
    // Inside quotes '"', '`', '$' and '\' take a backslash, and the string's own escaping doubles each backslash.
    EXPECT_EQ(AutostartEntry::execArgument(QStringLiteral("/x/$HOME \"q\" \\b")),
        QStringLiteral("\"/x/\\\\$HOME \\\\\"q\\\\\" \\\\\\\\b\""));
    // A percent sign begins a field code in Exec, so it is doubled, but it needs no quotes.
    EXPECT_EQ(AutostartEntry::execArgument(QStringLiteral("/x/100%")), QStringLiteral("/x/100%%"));
}
