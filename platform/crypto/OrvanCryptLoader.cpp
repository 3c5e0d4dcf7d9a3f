/*
 * Binds the proxy library at run time through dlopen, so the program has no link-time dependency
 * on it.
 */
#include "platform/crypto/OrvanCryptLoader.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include <dlfcn.h>

namespace platform::crypto {

Q_LOGGING_CATEGORY(lcCrypto, "orvan.platform.crypto")

int startOrvanCrypt(const QString& folder, const QByteArray& host, int port, int flag)
{
    const QString path = QDir(folder).absoluteFilePath(QStringLiteral("liborvancrypt.so"));
    // RTLD_NOW makes unresolved functions fail here, where it is handled, instead of at a later
    // call; RTLD_LOCAL keeps the library's symbols out of later lookups by others.
    void* library = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        qCWarning(lcCrypto) << "cannot load" << path << QString::fromLocal8Bit(::dlerror());
        return -1;
    }
    using StartFunction = int (*)(const char*, int, int);
    // Nothing checks this cast: StartFunction must match the library's exported signature exactly.
    const auto start = reinterpret_cast<StartFunction>(::dlsym(library, "startorvancrypt"));
    if (!start) {
        qCWarning(lcCrypto) << path << "has no startorvancrypt:" << QString::fromLocal8Bit(::dlerror());
        ::dlclose(library);
        return -1;
    }
    const int result = start(host.constData(), port, flag);
    qCDebug(lcCrypto) << "startorvancrypt" << host << port << flag << "gave" << result;
    return result;
}

} // namespace platform::crypto
