#pragma once

#include "platform/shell/Launcher.h"

namespace platform::shell {

// Looks up the default program of the file's content type in the desktop's registry (GIO) and starts it with the
// file, reporting the started process's id. Keeps GIO's headers out of everything else.
Launch startDefaultProgram(const QString& filePath);

} // namespace platform::shell
