#pragma once

#include "client/FileListModel.h"
#include "session/ListedFiles.h"

#include <QString>
#include <QStringList>

#include <vector>

class QItemSelectionModel;

namespace session {
class Session;
}

namespace client {

class FileListView;
class FileListing;

// The rows a command of the file list acts on, in row order: the rows whose indexes SelectionList holds when the
// popup menu's command filled it (indexes beyond the list's end skipped), else the rows selected now. A row whose
// entry name is empty, ".", ".." or holds "/" is never among them.
std::vector<int> RowsToActOn(
    const QStringList& SelectionList, const FileListModel& Model, const QItemSelectionModel& Selection);
// The entries of RowsToActOn, as values (a listing replaces the rows).
session::TFileFoundList EntriesToActOn(
    const QStringList& SelectionList, const FileListModel& Model, const QItemSelectionModel& Selection);

// The file list's operations on the server that need no transfer engine: delete, rename, new folder, the size of a
// folder and select all. They work on the session's main connection, each command under CommandLock, as a user's
// action (session::Session::UserAction), and reach the window through the session's SessionWindow and the file
// list's view. A change ends with the Refresh action's listing, thumbnails included. Main thread.
class FileOperations
{
public:
    FileOperations(session::Session& Core, FileListModel& Model, QItemSelectionModel& Selection, FileListView& View,
        FileListing& Listing);

    // Deletes the entries to act on after asking (one question for several), folders with all they hold.
    void miDeleteClick();
    // Renames the one selected entry to the name the user gives.
    void miRenameClick();
    // Makes a folder of the name the user gives in the folder on show.
    void miNewDirectoryClick();
    // Shows the size of the one selected folder.
    void acCalcFolderSizeExecute();
    // Selects every row but "..".
    void miSelectAllClick();

private:
    session::TFileFoundList Entries() const;

    session::Session& FCore;
    FileListModel& FModel;
    QItemSelectionModel& FSelection;
    FileListView& FView;
    FileListing& FListing;
};

} // namespace client
