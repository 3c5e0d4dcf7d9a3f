#pragma once

#include <QString>

// The user's own running programs, found by /proc: a process matches a file name when the base name of
// its executable, or the executable's whole path, equals the name in any case (the kernel's 15-character
// process name is not used). Processes of other users are never counted or touched. Any thread.

namespace session {

// No other process of this program runs. A program named "LxClient" counts "Orvan" processes as its own.
bool IsFirstInstance();
// The running processes of FileName, this one included.
int CountProcesses(const QString& FileName);
// Ends every other process of FileName: SIGTERM, then SIGKILL for those still running after a grace
// period. True when at least one matched and all that matched have ended.
bool KillProcesses(const QString& FileName);

} // namespace session
