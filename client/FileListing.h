#pragma once

#include "client/FileListModel.h"
#include "platform/clock/Clock.h"
#include "session/ListedFiles.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>

namespace session {
class Session;
}

namespace client {

// The main connection's folder: where it is, how it changes, and the folder line that shows it. Free functions on
// the session; main thread. Commands run under CommandLock, taken for each one alone (a busy lock sends nothing).

// SIZE of Path: -1 while not connected or when nothing was sent; the size; 1 for a 550 refusal (a folder that the
// server will not size may still be entered).
qint64 RemoteSize(session::Session& Core, const QString& Path);
// PWD into the session record's RemoteDir, then the folder's rights (GETPERMS). A folder shorter than the home
// folder (a server fault) changes to the home folder instead. True when PWD answered 257.
bool UpdateRemoteDir(session::Session& Core);
// The folder that ProtectedCD goes to for Path: one starting with the home folder (as a whole segment) as it is, any
// other one starting with "/" below the home folder ("/" the home folder itself), a relative one as it is
// (relative to the folder on show).
QString protectedCDPath(const session::Session& Core, const QString& Path);
// Changes the main connection's folder to protectedCDPath(Path). A folder that
// SIZE finds missing or empty ("213 0", "213 -1") is not entered. True when CWD succeeded; afterwards the record
// and the folder line follow the server.
bool ProtectedCD(session::Session& Core, const QString& Path);
// The folder line's text: the folder on show relative to the home folder with display names, or "Home directory".
QString CurrentDirCaption(session::Session& Core);
// Puts CurrentDirCaption into the window's folder line.
void ShowCurrentDir(session::Session& Core);

// The server's thumbnail name from a CREATETHUMB reply becomes the local file "<TempFolder>/Thumbnail<last segment>";
// empty when that segment is empty, "." or "..", so that no reply can reach outside the temporary folder.
QString ThumbnailFile(const QString& TempFolder, const QString& ServerName);

// What the file list's routines ask of the window besides the session's window. Main thread.
class FileListView
{
public:
    virtual ~FileListView() = default;

    // 1 welcome, 2 file list, 3 mail, 4 search, 5 blog, 6 web files.
    virtual quint8 ShownView() const = 0;
    virtual void SetListEnabled(bool Enabled) = 0;
    // When the window and the list are visible: the list takes the focus, and its first row when none has it.
    virtual void FocusList() = 0;
    // Plays the named ".mp3" files of Folder.
    virtual void PlayFiles(const QStringList& Names, const QString& Folder) = 0;
    // Opens the file entry of the folder on show in its program.
    virtual void OpenFile(const TFileFoundData& Entry) = 0;
};

// The file list's routines without the widgets: the listing of the folder on show into the model and the
// session's ListedFiles, opening a row (a folder changes folder, a file opens or plays), the thumbnail pass, the
// order of the rows and the navigation actions. The window owns it and forwards its handlers here. Main thread.
//
// The routines let events run (every FTP call does); a second open while one runs, and a second listing while one
// runs, return at once.
class FileListing
{
public:
    // Clock: the program's, which paces the status text of a long listing; the program hands its own in.
    FileListing(session::Session& Core, FileListModel& Model, FileListView& View,
        std::shared_ptr<platform::Clock> Clock = platform::Clock::system());

    // Lists the folder on show: rows for every entry but the blog's and the web files' hidden folders, ".." outside
    // the home folder, sorted; then the quota check. Not connected: nothing is listed, and the actions stay locked
    // until a listing succeeds. Whatever happens, the listing ends (ListDone, the keep-alive timer, the cursor).
    void RefreshList();
    // Opens a row: Path when given (".", "..", a folder path), else Entry: a folder (and "..") is entered and
    // listed, a file played (".mp3") or opened.
    void OpenItem(const TFileFoundData* Entry, const QString& Path = QString());
    // The thumbnail pass over Entries (image i belongs to entry i): "SITE CREATETHUMB" per plain file by its server
    // name, the thumbnail fetched into the temporary folder and shown. Esc (IsAborting) stops it between files.
    // Returns the server's thumbnail names.
    QStringList LoadThumbnails(const session::TFileFoundList& Entries);
    // The picture File, framed, as image Index; false (and nothing shown) when it cannot be read.
    bool LoadThumbnail(const QString& File, int Index);

    // One listing line of the main connection.
    void ftpDisplayFile(const QString& Line);
    // A click on a column's header: the sorted column again flips the order, another one sorts by it.
    void lvFilesColumnClick(int Column);
    void SortRows();

    void AcRefreshDirExecute();
    void AcParentDirExecute();
    void AcHomeDirExecute();
    // The web files folder of the session's home.
    QString WebFilesFolder() const;

    // Which of the navigation actions are on, in the view on show.
    struct ActionStates
    {
        bool Refresh = false;
        bool Parent = false;
        bool Home = false;
    };
    ActionStates NavigationStates() const;

private:
    bool ListFolder();
    void AddListItem(const TFileFoundData& Entry);
    void FinishListing();

    session::Session& FCore;
    FileListModel& FModel;
    FileListView& FView;
    std::shared_ptr<platform::Clock> FClock;
    // The rows of the running listing, shown at its end.
    std::vector<FileListRow> FPending;
    RowContext FContext;
    // One day for every line of a listing: lines without a year take theirs from it.
    QDate FToday;
    bool FOpening = false;
    qint64 FLastStatusMs = 0;
};

} // namespace client
