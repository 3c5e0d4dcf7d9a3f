#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <vector>

namespace session {
class Session;
}

// The session's companion for files on the client side: the private temporary folder with the numbered
// sub-folders that downloaded files are opened from, and the state of the remote file list that the window,
// its clipboard and the save-back share. The session (session::Session::files) owns exactly one for its life;
// the pointer state of drag and drop stays with the window.
//
// Threads: main thread, except AbortState, which the progress handler of the main connection reads from the
// transfer's worker thread.
class TLxAppFiles
{
public:
    // No abort of the main connection's transfer was asked for.
    static constexpr quint8 asReady = 0;

    // A caption of the file list and whether its row is a plain file (the thumbnail pass looks only at those).
    struct ItemName
    {
        QString Caption;
        bool IsPlainFile = false;
    };

    // FirstInstance tells whether no other client process runs; CleanTempFolder deletes only then.
    explicit TLxAppFiles(session::Session& AOwner, std::function<bool()> FirstInstance = {});

    TLxAppFiles(const TLxAppFiles&) = delete;
    TLxAppFiles& operator=(const TLxAppFiles&) = delete;

    // A new sub-folder "<TempFolder>/<pid>_<n>" (mode 0700), n being the main client's Tag after it was raised
    // by 1, so every opened or downloaded file gets a folder of its own and two client processes never share
    // one. The name is returned even when the sub-folder could not be made (the caller's download then fails);
    // empty when the temporary folder itself is refused (see CreateTempFolder).
    QString NewTempFolder();
    // NewTempFolder + "/" + FileName; empty when NewTempFolder is.
    QString TempFileName(const QString& FileName);
    static QString JoinLocal(const QString& A, const QString& B);
    static QString JoinRemote(const QString& A, const QString& B);
    // When no other client process runs: deletes every file below TempFolder, leaving the folders and every
    // sub-folder that holds a file of OpenFiles or of the session's PendingSaves (deleting those would lose the
    // user's edits). Files that cannot be deleted stay; symbolic links are removed, never followed. Nothing is
    // deleted in a folder that CreateTempFolder would refuse, and nothing is made: a missing folder stays missing.
    // Whether it cleaned.
    bool CleanTempFolder();
    // At the end of the session: CleanTempFolder, and when it cleaned, every folder below TempFolder that is then
    // empty and TempFolder itself, so that a client leaves nothing behind but the edits it keeps.
    void RemoveTempFolder();
    // Makes sure TempFolder exists as a private folder: created with mode 0700 (its missing parents too), an
    // own folder with wider rights narrowed to 0700. Refused, with TempFolderError set and traced, when it is
    // a symbolic link, no folder, or another user's. TempFolderError is emptied on success.
    bool CreateTempFolder();

    // The session; the Tag of its main client `ftp` numbers the temporary sub-folders.
    session::Session& Owner;
    // Entries received by the running listing (for the listing's status texts).
    int ListCount = 0;
    // A delete or clipboard operation lists folders: lines are counted, they do not become rows.
    bool QuietListing = false;
    // The lines of a clipboard copy (names and a "basedir=" line) before they go to the clipboard file.
    QStringList CopyList;
    // Indexes of the rows that a copy or cut took.
    QStringList SelectionList;
    // Names of the entries cut for a later paste.
    QStringList CutList;
    // The user answered the running upload's overwrite question with "to all".
    bool OverwriteAll = false;
    // No listing runs; commands and keep-alive wait for it.
    bool ListDone = true;
    // A refresh of the file list runs; a second one is refused meanwhile.
    bool Refreshing = false;
    // The main window's actions are disabled while the list is refreshed.
    bool ActionsLocked = false;
    // The remote folder to return to after a reconnect or a change of view.
    QString ReturnFolder;
    // The folder on show is the account's home folder.
    bool InHomeFolder = false;
    // Thumbnails added for the current listing (the next picture index).
    int ThumbnailCount = 0;
    // The rows' captions after a listing, for the thumbnail pass.
    std::vector<ItemName> ItemNames;
    // The client's private temporary folder (DefaultTempFolder), set by the main window at start-up.
    QString TempFolder;
    // The status-bar text of the file list.
    QString StatusText;
    // asReady, or 1: an abort of the running transfer on the main connection was asked for.
    std::atomic<quint8> AbortState { asReady };
    // Files open in other programs (one per running save-back watch); logout warns while above 0.
    int OpenFileCount = 0;
    // The local copies those watches keep; CleanTempFolder leaves their sub-folders alone.
    QStringList OpenFiles;
    // The column the list is sorted by, and its order.
    int SortColumn = 0;
    bool SortAscending = true;
    // Why the last CreateTempFolder refused TempFolder, for the user; empty when it did not.
    QString TempFolderError;

private:
    std::function<bool()> FFirstInstance;
};

// The client's private temporary folder: "$XDG_RUNTIME_DIR/Orvan", or "~/.cache/Orvan/tmp" when the session
// has no runtime folder. Any thread.
QString DefaultTempFolder();

// The names of the selected rows that the file list hands over, without "." and "..".
QStringList SelectedFileNames(const QStringList& SelectedNames);
