#include "foundation/LxCryptoDLL.h"

#include "foundation/LxSharedUtils.h"
#include "platform/crypto/OrvanCryptLoader.h"
#include "text/Windows1252.h"

#include <atomic>

namespace {

std::atomic<int> localPort { 0 };

} // namespace

int StartCryptoClient(const QString& Server, int Port, bool Flag)
{
    const text::Windows1252Text host = text::encodeWindows1252(Server);
    int port = -1;
    if (host.ok())
        port = platform::crypto::startOrvanCrypt(ExeFolder(), host.bytes, Port, Flag ? 0 : 1);
    // Port 0 is no port a client could connect to: count it as the failed start it is.
    if (port == 0)
        port = -1;
    localPort = port;
    return port;
}

int CryptoLocalPort()
{
    return localPort.load();
}

namespace foundation {

void clearCryptoLocalPort()
{
    localPort = 0;
}

} // namespace foundation
