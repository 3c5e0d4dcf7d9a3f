/*
 * Helpers that turn file entries into name lists, open local files, build local paths and check a
 * new password. Opening a file reports its result to the caller and leaves failures to the debug
 * trace, while the password check shows its own error message. The functions keep no state here
 * and can be called in any order.
 */
#include "client/LxMainUtils.h"

#include "client/FileListModel.h"

#include "foundation/DialogService.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/LxSharedUtils.h"
#include "foundation/LxStrUtils.h"
#include "foundation/Translate.h"
#include "platform/shell/Launcher.h"
#include "session/FileFoundData.h"
#include "session/LxLocalFiles.h"

#include <QDir>

bool IsFolderItem(const TFileFoundData& Entry)
{
    return !Entry.IsPlainFile();
}

std::vector<TLxAppFiles::ItemName> ListItemsToStrings(const std::vector<client::FileListRow>& Rows)
{
    std::vector<TLxAppFiles::ItemName> names;
    names.reserve(Rows.size());
    for (const client::FileListRow& row : Rows)
        names.push_back({ row.Caption, row.Entry.IsPlainFile() });
    return names;
}

// Without ChooseProgram the launcher's own result goes back unchanged, so NoDefaultProgram reaches
// the caller and no second way of opening is tried.
platform::shell::Launch OpenLocalFile(const QString& FileName, bool ChooseProgram)
{
    using platform::shell::Launch;
    platform::shell::Launcher& launcher = platform::shell::Launcher::instance();
    if (!ChooseProgram) {
        const Launch launch = launcher.openWithDefaultProgram(FileName);
        switch (launch.outcome) {
        case Launch::Outcome::Started:
            DebugTrace(QStringLiteral("Process created, pid = ") + QString::number(launch.pid));
            break;
        case Launch::Outcome::Failed:
            DebugTrace(
                QStringLiteral("Couldn't create process ") + launch.program + QStringLiteral(": ") + launch.error);
            break;
        case Launch::Outcome::NoDefaultProgram:
            DebugTrace(QStringLiteral("No program for ") + FileName + QStringLiteral(": ") + launch.error);
            break;
        }
        return launch;
    }
    // openUrl is only tested for success here, so a Started result from this path carries pid 0,
    // which is not a process to wait for.
    if (launcher.openUrl(QUrl::fromLocalFile(FileName)))
        return { Launch::Outcome::Started, 0, {}, {} };
    DebugTrace(QStringLiteral("The desktop couldn't open ") + FileName);
    return { Launch::Outcome::Failed, 0, {}, QStringLiteral("the desktop refused the file") };
}

QUrl LocalFileUrl(const QString& RelativePath)
{
    // The parts are joined as they stand, so the separator must come from one of them.
    return QUrl::fromLocalFile(ExeFolder() + RelativePath);
}

QString GetTempFolder()
{
    QString folder = QDir::tempPath();
    // Callers can append a file name directly: "/tmp" becomes "/tmp/", and a path already ending
    // in a slash stays as it is.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

bool ForceLocalFolders(const QString& Folder)
{
    return ForceLocalDirectory(Folder);
}

bool IsValidPassword(const QString& Password, bool AllowEmpty)
{
    // This must precede the length test, which would refuse an empty password as shorter than 5.
    if (Password.isEmpty() && AllowEmpty)
        return true;
    // Lengths 5 and 12 both pass; QString counts UTF-16 units, so a character outside the basic
    // plane counts as two.
    if (Password.size() < 5 || Password.size() > 12) {
        foundation::showErrorMessage(_("The password must be between 5 and 12 characters long."));
        return false;
    }
    if (!IsValidName(Password)) {
        foundation::showErrorMessage(_("The password contains invalid characters!"));
        return false;
    }
    return true;
}
