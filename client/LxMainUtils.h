#pragma once

#include "session/LxAppFiles.h"

#include <QString>
#include <QUrl>

#include <vector>

class TFileFoundData;

namespace client {
struct FileListRow;
}

// Small routines that the main window and its dialogs share. Plain functions; IsValidPassword (through the dialog
// service) and OpenLocalFile run on the main thread, the others on any thread.

// The file list's row entry is a folder (".." among them).
bool IsFolderItem(const TFileFoundData& Entry);

// Every row's caption with whether its entry is a plain file, in row order.
std::vector<TLxAppFiles::ItemName> ListItemsToStrings(const std::vector<client::FileListRow>& Rows);

// Opens the local file FileName in its program and returns the program's process id, so that the caller can
// watch it: the desktop's default program for the file's type, or with ChooseProgram the one the user chooses among
// the programs the desktop has registered for the type, started with the file as its one
// argument. Without a default program, or with none registered when ChooseProgram is set, the desktop opens the file
// (it may ask the user for a program); the result is then 0, as it is when the user chose none, the program could
// not be started or the desktop started it without telling its process id. Main thread (the installed
// platform::shell::Launcher and dialog service).
qint64 OpenLocalFile(const QString& FileName, bool ChooseProgram);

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
