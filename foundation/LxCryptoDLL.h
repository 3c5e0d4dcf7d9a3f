#pragma once

#include <QString>

// The start of the local encrypting proxy, through which all of a program's traffic to the service passes: the
// proxy library liborvancrypt.so in the program's folder (ExeFolder) runs it inside this process.

// Starts the proxy for Server with the library's three arguments: Server as 8-bit text, Port, and 0 for Flag True
// or 1 for Flag False. Returns the port on 127.0.0.1 where the proxy takes this process's connections, and keeps it
// in CryptoLocalPort. Any result that is no port (a missing library or entry, a failed start, a Server that
// Windows-1252 cannot hold) is -1 or the library's own negative number, so a caller tests for a positive result.
// Reports nothing itself. Main thread.
int StartCryptoClient(const QString& Server, int Port, bool Flag);

// The result of the last StartCryptoClient since the program's ProgramObjects was made; 0 before it. Safe from any
// thread.
int CryptoLocalPort();

namespace foundation {

// Forgets the last start's port, as at a program's beginning; ProgramObjects calls it when it is made.
void clearCryptoLocalPort();

} // namespace foundation
