/*
 * Tests a fixed set of candidate folders on disk once, in the constructor, and afterwards answers
 * lookups by translated name from the ones found.
 */
#include "backup/LxBackupStandardFolders.h"

#include "foundation/LxSystemDirs.h"
#include "foundation/Translate.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The user's home with a trailing "/"; '' for a user without one, whose folders are not offered.
QString homeFolder()
{
    const QString home = qEnvironmentVariable("HOME");
    // An unset HOME reads as an empty string, which is not absolute, so it ends here as well.
    if (!QDir::isAbsolutePath(home) || QDir(home).isRoot())
        return QString();
    return home.endsWith(QLatin1Char('/')) ? home : home + QLatin1Char('/');
}

} // namespace

TLxStandardFoldersList::TLxStandardFoldersList()
{
    const QString home = homeFolder();
    const std::vector<TLxStandardFolder> candidates {
        { _("My Documents"), GetSpecialFolderPath(5) },
        { _("Thunderbird Profiles"), home.isEmpty() ? QString() : home + QStringLiteral(".thunderbird/") },
        { _("Firefox Settings"), home.isEmpty() ? QString() : home + QStringLiteral(".mozilla/firefox/") },
    };
    for (const TLxStandardFolder& folder : candidates) {
        // isDir() follows symbolic links, so a link to a folder is offered too.
        if (!folder.Path.isEmpty() && QFileInfo(folder.Path).isDir())
            FItems.push_back(folder);
    }
}

// The pointer leads into FItems, which no method changes after the constructor; it must not
// outlive the list.
const TLxStandardFolder* TLxStandardFoldersList::FindByDisplayName(const QString& DisplayName) const
{
    for (const TLxStandardFolder& folder : FItems) {
        if (folder.DisplayName == DisplayName)
            return &folder;
    }
    return nullptr;
}
