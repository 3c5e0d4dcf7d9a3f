#pragma once

#include <QString>

// Logs in from a desktop shortcut file and opens its file. Not built yet: it traces the file and returns False, so
// a start with "/open" ends without opening anything. Main thread.
bool LoginFromShortcut(const QString& FileName);
