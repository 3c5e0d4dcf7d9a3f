#pragma once

#include <QByteArray>
#include <QDeadlineTimer>

#include <functional>

class QProcess;

namespace testsupport {

// What the helpers that run a fixture program (an emulator, a sink, a daemon) do alike with its process.

// Waits until the started process has written a line "PORT <n>" and gives n; 0 when the process could not
// start, ended or wrote nothing more before the deadline. Every line read before it, trimmed, goes to seen
// (the port line included), so that a helper can take other announcements or keep the output for its error.
quint16 readPortLine(
    QProcess& process, const QDeadlineTimer& deadline, const std::function<void(const QByteArray& line)>& seen = {});

// Asks the process to end (SIGTERM, so that it can end its own children), and kills it when it has not ended
// within deadlineMs. Nothing happens when it is not running.
void stopFixtureProcess(QProcess& process, int deadlineMs);

} // namespace testsupport
