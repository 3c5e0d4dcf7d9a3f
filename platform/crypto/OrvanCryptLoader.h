#pragma once

#include <QByteArray>
#include <QString>

namespace platform::crypto {

// Loads the proxy library liborvancrypt.so from folder (the program's folder) and calls its
// startorvancrypt(host, port, flag) once, passing the arguments through unchanged. Returns what the library returns:
// the local port of the proxy, or a negative number when it did not start. A library that is missing or lacks the
// entry gives -1, so the caller's failure path runs instead of the program failing to start. A loaded library
// stays loaded for the life of the process, since the proxy runs inside it. Called on the main thread.
int startOrvanCrypt(const QString& folder, const QByteArray& host, int port, int flag);

} // namespace platform::crypto
