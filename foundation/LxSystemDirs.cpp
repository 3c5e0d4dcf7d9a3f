/*
 * Turns a folder number into a path with a closing "/". locationOf maps the number to a Qt
 * location, hasHomeFolder makes sure the user has a home, and Qt's answer is checked once more
 * before it is returned. A failure at any of these steps gives ''.
 */
#include "foundation/LxSystemDirs.h"

#include <QDir>
#include <QStandardPaths>

#include <optional>

namespace {

std::optional<QStandardPaths::StandardLocation> locationOf(int csidl)
{
    switch (csidl) {
    case 0:
        return QStandardPaths::DesktopLocation;
    case 5:
        return QStandardPaths::DocumentsLocation;
    case 26:
    case 28:
        return QStandardPaths::GenericDataLocation;
    default:
        return std::nullopt;
    }
}

// Qt puts the folders of a user without a home below the file-system root.
bool hasHomeFolder()
{
    const QString home = qEnvironmentVariable("HOME");
    return QDir::isAbsolutePath(home) && !QDir(home).isRoot();
}

} // namespace

QString GetSpecialFolderPath(int Csidl)
{
    const auto location = locationOf(Csidl);
    if (!location || !hasHomeFolder())
        return QString();
    const QString path = QStandardPaths::writableLocation(*location);
    // The user's XDG settings can name a folder outside HOME, so the home test above does not
    // cover this path.
    if (!QDir::isAbsolutePath(path) || QDir(path).isRoot())
        return QString();
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

QString GetAppDataFolder()
{
    return GetSpecialFolderPath(26);
}
