/*
 * Drives a child process through blocking waits, so neither function needs a running event loop.
 */
#include "tests/support/FixtureProcess.h"

#include <QProcess>

namespace testsupport {

quint16 readPortLine(
    QProcess& process, const QDeadlineTimer& deadline, const std::function<void(const QByteArray& line)>& seen)
{
    bool running = process.waitForStarted(int(deadline.remainingTime()));
    while (running) {
        // Buffered lines are used up before waiting again, since one read may bring several lines
        // or only part of one.
        if (!process.canReadLine()) {
            running = process.waitForReadyRead(int(deadline.remainingTime()));
            continue;
        }
        const QByteArray line = process.readLine().trimmed();
        if (seen)
            seen(line);
        if (line.startsWith("PORT "))
            return line.mid(5).toUShort();
    }
    return 0;
}

void stopFixtureProcess(QProcess& process, int deadlineMs)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(deadlineMs)) {
        process.kill();
        // Lets QProcess collect the killed child; the whole call can thus take about twice
        // deadlineMs.
        process.waitForFinished(deadlineMs);
    }
}

} // namespace testsupport
