/*
 * Collects helpers for opening local files, building local paths, describing list rows and
 * checking passwords. OpenLocalFile has the longest path: it starts the default program, or the
 * one picked through chooseProgramFor, and hands the file to the desktop as a URL when no program
 * start was tried. The other functions stand alone.
 */
#include "client/MainRoutines.h"

#include "client/FileListModel.h"

#include "foundation/DialogService.h"
#include "foundation/Format.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/LxSharedUtils.h"
#include "foundation/LxStrUtils.h"
#include "foundation/Translate.h"
#include "platform/shell/Launcher.h"
#include "session/FileFoundData.h"
#include "session/LocalFiles.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace client {

namespace {

// Asks the user which of Programs (the default first) is to open FileName; the chosen one's index, none when the
// user cancelled.
std::optional<int> chooseProgramFor(const QString& FileName, const QList<platform::shell::Program>& Programs)
{
    foundation::DialogService* dialogs = foundation::DialogService::instance();
    // Having nobody to ask or nothing to offer counts as no choice, just like cancelling.
    if (!dialogs || Programs.isEmpty())
        return std::nullopt;
    // The items keep the order of Programs, so the index the dialog gives back fits Programs as
    // well.
    QList<foundation::ChoiceItem> items;
    for (const platform::shell::Program& program : Programs)
        items.append({ program.name, program.icon });
    int chosen = 0;
    const QString prompt = Format(_("Choose the program to open \"%s\" with:"), { QFileInfo(FileName).fileName() });
    if (!dialogs->chooseItem(nullptr, _("Open with"), prompt, items, chosen))
        return std::nullopt;
    return chosen;
}

} // namespace

bool IsFolderItem(const TFileFoundData& Entry)
{
    return !Entry.IsPlainFile();
}

std::vector<TLxAppFiles::ItemName> ListItemsToStrings(const std::vector<FileListRow>& Rows)
{
    std::vector<TLxAppFiles::ItemName> names;
    names.reserve(Rows.size());
    for (const FileListRow& row : Rows)
        names.push_back({ row.Caption, row.Entry.IsPlainFile() });
    return names;
}

std::optional<platform::shell::Launch> OpenLocalFile(const QString& FileName, bool ChooseProgram)
{
    using platform::shell::Launch;
    platform::shell::Launcher& launcher = platform::shell::Launcher::instance();
    std::optional<Launch> launch;
    if (!ChooseProgram) {
        launch = launcher.openWithDefaultProgram(FileName);
    } else {
        const QList<platform::shell::Program> programs = launcher.programsFor(FileName);
        if (!programs.isEmpty()) {
            const std::optional<int> chosen = chooseProgramFor(FileName, programs);
            // The only case with an empty result: no choice was made. A program that could not be
            // started comes back as a Launch with its outcome instead.
            if (!chosen) {
                DebugTrace(QStringLiteral("No program chosen for ") + FileName);
                return std::nullopt;
            }
            launch = launcher.openWithProgram(FileName, programs.at(*chosen).id);
        }
    }
    // launch is set once a program start was tried, whatever came of it; the switch only traces
    // and the caller gets the outcome. It stays empty when ChooseProgram found no registered
    // program, and openUrl then takes over.
    if (launch) {
        switch (launch->outcome) {
        case Launch::Outcome::Started:
            DebugTrace(QStringLiteral("Process created, pid = ") + QString::number(launch->pid));
            break;
        case Launch::Outcome::Failed:
            DebugTrace(
                QStringLiteral("Couldn't create process ") + launch->program + QStringLiteral(": ") + launch->error);
            break;
        case Launch::Outcome::NoDefaultProgram:
            DebugTrace(QStringLiteral("No program for ") + FileName + QStringLiteral(": ") + launch->error);
            break;
        }
        return launch;
    }
    // openUrl tells only whether the desktop took the file, so the process id is 0 and there is no
    // process for the caller to watch.
    if (launcher.openUrl(QUrl::fromLocalFile(FileName)))
        return Launch { Launch::Outcome::Started, 0, {}, {} };
    DebugTrace(QStringLiteral("The desktop couldn't open ") + FileName);
    return Launch { Launch::Outcome::Failed, 0, {}, QStringLiteral("the desktop refused the file") };
}

QUrl LocalFileUrl(const QString& RelativePath)
{
    // No separator is added between the two parts. fromLocalFile takes the text as a plain path,
    // so a "#" in a file name does not start a fragment.
    return QUrl::fromLocalFile(ExeFolder() + RelativePath);
}

QString GetTempFolder()
{
    QString folder = QDir::tempPath();
    // "/tmp" becomes "/tmp/", while a temporary folder that is the root keeps its single slash.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

bool ForceLocalFolders(const QString& Folder)
{
    return session::ForceLocalDirectory(Folder);
}

bool IsValidPassword(const QString& Password, bool AllowEmpty)
{
    // Tested before the length, which an empty password would fail; without AllowEmpty it gets the
    // length message.
    if (Password.isEmpty() && AllowEmpty)
        return true;
    // Lengths 5 and 12 pass, 4 and 13 do not. Returning here keeps a password that breaks both
    // rules to one error box.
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

} // namespace client
