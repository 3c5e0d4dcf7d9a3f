/*
 * Watches real child processes by their ids, with cat and sleep started through QProcess. Each
 * test checks whether a wait runs out while the child lives and reports the end once it is gone.
 * The last one covers ids that belong to no process.
 */
#include "platform/shell/ProcessWatch.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

using platform::shell::ProcessWatch;

namespace {

// A failed start is recorded without stopping the caller, and the id returned is then 0.
qint64 startSleeper(QProcess& process, const char* seconds)
{
    process.start(QStringLiteral("sleep"), { QString::fromLatin1(seconds) });
    EXPECT_TRUE(process.waitForStarted());
    return process.processId();
}

TEST(ProcessWatchTest, AChildThatExitsEndsTheWaitAndStaysEnded)
{
    // cat runs until its input closes: the child exits by itself once the test lets it.
    QProcess process;
    process.start(QStringLiteral("cat"), {});
    ASSERT_TRUE(process.waitForStarted());
    ProcessWatch watch(process.processId());
    EXPECT_EQ(watch.wait(0), ProcessWatch::Result::TimedOut);
    process.closeWriteChannel();
    EXPECT_EQ(watch.wait(10000), ProcessWatch::Result::Ended);
    EXPECT_EQ(watch.wait(0), ProcessWatch::Result::Ended);
}

TEST(ProcessWatchTest, AKilledChildEndsTheWait)
{
    QProcess process;
    ProcessWatch watch(startSleeper(process, "30"));
    EXPECT_EQ(watch.wait(100), ProcessWatch::Result::TimedOut);
    ASSERT_EQ(::kill(pid_t(watch.pid()), SIGKILL), 0);
    EXPECT_EQ(watch.wait(10000), ProcessWatch::Result::Ended);
    // QProcess has to take note of the end itself, or its destructor would still take the child
    // for running.
    process.waitForFinished();
}

TEST(ProcessWatchTest, AnIdWithoutAProcessCountsAsEnded)
{
    // Ids stay below the kernel's limit, so the limit itself never names a process.
    QFile limit(QStringLiteral("/proc/sys/kernel/pid_max"));
    ASSERT_TRUE(limit.open(QIODevice::ReadOnly));
    const qint64 unused = limit.readAll().trimmed().toLongLong();
    ASSERT_GT(unused, 0);
    // To kill(), 0 means the caller's process group and -1 all processes it may signal, so neither
    // names a single process.
    for (const qint64 pid : { unused, qint64(0), qint64(-1) }) {
        ProcessWatch watch(pid);
        EXPECT_EQ(watch.wait(5000), ProcessWatch::Result::Ended) << pid;
    }
}

} // namespace
