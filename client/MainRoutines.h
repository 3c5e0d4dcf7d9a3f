#pragma once

#include "platform/shell/Launcher.h"
#include "session/LxAppFiles.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

class TFileFoundData;

// Small routines that the main window and its dialogs share. Plain functions; IsValidPassword (through the dialog
// service) and OpenLocalFile run on the main thread, the others on any thread.

namespace client {

struct FileListRow;

// The file list's row entry is a folder (".." among them).
bool IsFolderItem(const TFileFoundData& Entry);

// Every row's caption with whether its entry is a plain file, in row order.
std::vector<TLxAppFiles::ItemName> ListItemsToStrings(const std::vector<FileListRow>& Rows);

// Opens the local file FileName in its program: the desktop's default program for the file's type, or with
// ChooseProgram the one the user chooses among the programs the desktop has registered for the type, started with
// the file as its one argument, whose process id (in the result) the caller may watch. With ChooseProgram and no
// program registered for the type, the desktop opens the file (it may ask the user for a program): started, with no
// process id, when the desktop took it. NoDefaultProgram when the desktop has no program for the file's type, which
// the caller tells the user: the desktop is then not asked, since it would show nothing either. Nothing when the
// user chose no program. Failures are traced. Main thread (the installed platform::shell::Launcher and dialog
// service).
std::optional<platform::shell::Launch> OpenLocalFile(const QString& FileName, bool ChooseProgram);

// The file URL of RelativePath below the program's folder (ExeFolder).
QUrl LocalFileUrl(const QString& RelativePath);

// The system's folder for temporary files, ending in "/". The client keeps its own files only in its private
// DefaultTempFolder.
QString GetTempFolder();

// Creates Folder with every missing parent; false when it does not exist afterwards (traced). A caller stops
// what it was doing on false.
bool ForceLocalFolders(const QString& Folder);

// The password rule of shared folders: 5 to 12 letters, digits, "-", "." and "_"; an empty password passes only
// with AllowEmpty. A refused password is explained to the user in an error box.
bool IsValidPassword(const QString& Password, bool AllowEmpty);

// True: every system the programs run on draws the windows as designed, so the colour fixes once needed by
// older systems never apply.
constexpr bool IsWindowsNT()
{
    return true;
}

} // namespace client
