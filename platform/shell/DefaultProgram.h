#pragma once

#include "platform/shell/Launcher.h"

namespace platform::shell {

// The desktop's registry of programs (GIO), kept behind these calls so that GIO's headers stay out of everything
// else.

// Looks up the default program of the file's content type and starts it with the file, reporting the started
// process's id.
Launch startDefaultProgram(const QString& filePath);

// The programs registered for the file's content type that can be started with their process id reported, the
// default one first; none when the file cannot be read.
QList<Program> programsForFile(const QString& filePath);

// Starts the registered program programId (a desktop entry's id) with the file, reporting its process id.
Launch startProgramForFile(const QString& filePath, const QString& programId);

} // namespace platform::shell
