#pragma once

#include <QString>

namespace platform::tasks::TaskDaemon {

// The runner's program file, beside the other programs.
inline constexpr char programName[] = "orvan-taskd";

// The lock that keeps one runner per user: orvan-taskd.lock in the user's runtime folder.
QString lockFilePath();

// Starts the runner for the store in the background unless one runs already, detached from this program: its
// standard input, output and error are /dev/null. False when it could not be started.
bool startOnDemand(const QString& program, const QString& storeFolder);

} // namespace platform::tasks::TaskDaemon
