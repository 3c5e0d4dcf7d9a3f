#pragma once

#include "session/ListedFiles.h"
#include "session/LxBaseTransferItem.h"

#include <QString>
#include <QStringList>

#include <optional>

class QObject;

namespace session {
class Session;
}

namespace client {

class MainSession;

// The main window's uploads, downloads and file opens, without the window: the routines take the list entries they
// work on as values (the window hands its selection over), ask through the session's dialogs and reach the window
// through the session's SessionWindow. Queued transfers go to the transfer connection's engine, an opened file
// comes through the main connection's engine into a temporary folder of its own. Main thread.

// How ExecuteFile opens a file.
enum ExecuteMode : quint8 {
    // In the desktop's default program for its type.
    emOpen = 0,
    // Letting the user choose the program.
    emChooseProgram = 1,
};

// Queues Names on the transfer connection's engine: uploads of local files and folders from SourceFolder, or
// downloads of the entries among Entries (a value list, looked up by name) from the server folder SourceFolder, into
// DestFolder.
void StartTransfer(MainSession& Main, const QStringList& Names, const QString& SourceFolder, int Options,
    TLxTransferDirection Direction, const QString& DestFolder, const session::TFileFoundList& Entries = {});
// Uploads the local files and folders (all of one folder) into the folder on show.
void UploadFiles(MainSession& Main, const QStringList& LocalPaths);
// Uploads the local files and folders LocalPaths, which may lie in several folders, into the server folder
// TargetFolder: one transfer per local folder, in the order the folders first appear.
void UploadFilesByFolder(MainSession& Main, const QStringList& LocalPaths, const QString& TargetFolder);
// The upload menu: the files the user chooses go up, in name order.
void miUploadClick(MainSession& Main, QObject* Parent);
// Upload a folder: the folder the user chooses goes up with everything in it.
void acUploadFolderExecute(MainSession& Main, QObject* Parent);
// The download menu: unless the account is over its quota, the Selected entries (without "." and "..") go into
// the local folder the user chooses.
void miDownloadClick(MainSession& Main, const session::TFileFoundList& Selected, QObject* Parent);
// Where a drop on the list goes: into the folder entry it was dropped on, else into the folder on show.
QString GetFilesTargetDir(const session::Session& Core, const std::optional<TFileFoundData>& Target);

// Opens the file Entry of the folder on show: an MP3 file is played unless a program is to be chosen; any other file,
// unless the account is over its quota, is locked on the server when nobody else has it open, downloaded into a new
// temporary folder and opened in its program (emChooseProgram: the one the user chooses). A locked file that its own
// program (a process the desktop named) has open gets a save-back watch; on every other path the lock is released
// again.
void ExecuteFile(MainSession& Main, const TFileFoundData& Entry, ExecuteMode Mode);
// Downloads Name of the folder on show into DestFolder in the main connection's engine (its modal progress window);
// true when the user cancelled it.
bool FilesOpen(MainSession& Main, const QString& Name, const QString& DestFolder);

} // namespace client
