/*
 * Keeps the data folder's path in one variable that InitDataFolder builds, DataFolder returns and
 * clearDataFolder empties.
 */
#include "foundation/LxPaths.h"

#include "foundation/LxDebugUtils.h"
#include "foundation/LxSystemDirs.h"
#include "foundation/LxVendor.h"

#include <QDir>

namespace {

// Written only at the program's start and end, while no other thread runs.
QString dataFolder;

} // namespace

QString DataFolder()
{
    return dataFolder;
}

bool InitDataFolder()
{
    const QString base = GetAppDataFolder();
    if (base.isEmpty()) {
        // Keeps a path from an earlier call from surviving this failure.
        dataFolder.clear();
        DebugTrace(QStringLiteral("InitDataFolder: the user has no application-data folder"));
        return false;
    }
    // Nothing is put between base and AppName, so base must already end in a separator.
    dataFolder = base + VendorInfo().AppName + QLatin1Char('/');
    if (!QDir().mkpath(dataFolder)) {
        DebugTrace(QStringLiteral("InitDataFolder: cannot create ") + dataFolder);
        return false;
    }
    return true;
}

namespace foundation {

void clearDataFolder()
{
    dataFolder.clear();
}

} // namespace foundation
