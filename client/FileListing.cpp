/*
 * Moves around the server's folders and fills the file list from them. OpenItem is the centre: a
 * file goes to the view to be played or opened, while a folder goes through ProtectedCD and then
 * RefreshList, even if the change of folder failed. RefreshList sends the listing through
 * ListFolder, whose lines ftpDisplayFile parses and AddListItem collects in FPending, and
 * FinishListing hands them to the model in one step. ListDone, Refreshing and FOpening keep these
 * steps from overlapping, because event processing along the way can deliver new clicks. The
 * connection lock is taken per step and released before a function that takes it again.
 */
#include "client/FileListing.h"

#include "client/AccountUsage.h"
#include "client/MainRoutines.h"
#include "foundation/Format.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/Translate.h"
#include "session/LxFtpClient.h"
#include "session/LxFtpUtils.h"
#include "session/Session.h"
#include "session/ftp_parse.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QScopeGuard>

namespace client {

namespace {

const QString kUp = QStringLiteral("..");
const QString kWebFolder = QStringLiteral("._mywebfiles_");

// The status line of a long listing changes at most this often: a label set for every line of a large folder
// costs more than the listing itself.
constexpr qint64 kStatusIntervalMs = 200;

// Path starts with the home folder as a whole segment.
bool inHome(const QString& Path, const QString& Home)
{
    // The added slash keeps siblings apart: with home "/home/u1", the path "/home/u1/a" matches
    // and "/home/u10" does not. An unknown, empty home matches nothing.
    return !Home.isEmpty() && (Path == Home || Path.startsWith(Home + QLatin1Char('/')));
}

} // namespace

// Asks the server for a size, with -1 for no usable answer: not connected, connection busy, call
// refused or command failed. The path stays set as the client's host file name, which ProtectedCD
// clears before its own command.
qint64 RemoteSize(session::Session& Core, const QString& Path)
{
    if (!IsFtpConnected(Core))
        return -1;
    const auto lock = Core.LockCommand();
    if (!lock.owns_lock())
        return -1;
    TLxFtpClient& ftp = Core.ftp();
    ftp.SetHostFileName(Path);
    const bool sized = ftp.Size();
    if (ftp.CallRefused())
        return -1;
    // Servers commonly answer 550 when asked for the size of a folder. Returning 1 lets such a
    // path pass ProtectedCD's test for a positive size, and the CWD that follows decides whether
    // it can be entered.
    if (ftp.StatusCode() == 550)
        return 1;
    return sized ? ftp.SizeResult() : -1;
}

// Takes the current folder from the server's PWD reply. When PWD fails, RemoteDir keeps its old
// value, yet the permissions are still read; when the lock is not obtained, neither is touched.
bool UpdateRemoteDir(session::Session& Core)
{
    ProtectedConnect(Core);
    bool answered = false;
    {
        const auto lock = Core.LockCommand();
        if (!lock.owns_lock())
            return false;
        TLxFtpClient& ftp = Core.ftp();
        DebugTrace(QStringLiteral("PWD"));
        answered = ftp.Pwd() && ftp.StatusCode() == 257;
        if (!answered)
            DebugTrace(QStringLiteral("PWD failed: ") + ftp.LastResponse());
    }
    if (answered) {
        const QString folder = Core.ftp().DirResult();
        // A path shorter than home cannot lie inside it: with home "/home/u1" (8 characters), a
        // reply of "/" (1) sends the session home. ProtectedCD calls this function again, and its
        // early return for a folder that is already current is what ends the cycle. The inner call
        // also sets RemoteDir.
        if (folder.size() < Core.session.HomeDir.size()) {
            DebugTrace(
                QStringLiteral("ftpd bug! New remote dir is shorten than home dir! Changing dir to home dir..."));
            ProtectedCD(Core, Core.session.HomeDir);
            return true;
        }
        Core.session.RemoteDir = folder;
    }
    GetFolderPermissions(Core, Core.session.CanWrite, Core.session.CopyDenied);
    return answered;
}

// Reads absolute paths outside home as relative to it. With home "/home/u1", "/docs" becomes
// "/home/u1/docs", "/" becomes "/home/u1", and "/home/u1/docs", "docs" and ".." stay as they are.
QString protectedCDPath(const session::Session& Core, const QString& Path)
{
    const QString& home = Core.session.HomeDir;
    // "/" alone is the home folder itself, not a folder below it.
    if (!inHome(Path, home) && Path.startsWith(QLatin1Char('/')))
        return Path.size() == 1 ? home : home + QLatin1Char('/') + Path.mid(1);
    return Path;
}

// Returns true when the server accepted the CWD. False is not always an error, since it also
// covers a folder that is already current.
bool ProtectedCD(session::Session& Core, const QString& Path)
{
    DebugTrace(Format(QStringLiteral("ProtectedCD('%s')"), { Path }));
    const QString path = protectedCDPath(Core, Path);
    if (path == Core.ftp().HostDirName()) {
        DebugTrace(QStringLiteral("No CWD needed."));
        return false;
    }
    if (path.isEmpty())
        return false;
    ProtectedConnect(Core);
    // "." skips the size query, so a refresh costs no extra command and does not depend on the
    // answer.
    if (path != QLatin1String(".") && RemoteSize(Core, path) <= 0)
        return false;
    bool changed = false;
    {
        // Declared before the lock, so it runs after the lock is released; UpdateRemoteDir takes
        // the lock itself. It also runs when the CWD failed, so that RemoteDir and the caption
        // follow what the server reports.
        const auto afterwards = qScopeGuard([&] {
            UpdateRemoteDir(Core);
            ShowCurrentDir(Core);
        });
        const auto lock = Core.LockCommand();
        if (lock.owns_lock()) {
            TLxFtpClient& ftp = Core.ftp();
            ftp.SetLocalFileName(QString());
            ftp.SetHostFileName(QString());
            ftp.SetHostDirName(path);
            changed = ftp.Cwd();
        }
    }
    return changed;
}

QString CurrentDirCaption(session::Session& Core)
{
    QString text;
    CurrentRemoteDir(Core, text);
    return text.isEmpty() ? _("Home directory") : text;
}

void ShowCurrentDir(session::Session& Core)
{
    Core.Progress().SetDirectoryCaption(CurrentDirCaption(Core));
}

QString ThumbnailFile(const QString& TempFolder, const QString& ServerName)
{
    // Keeps just the last segment of the server's name, so "a/b/x.jpg" gives "/Thumbnailx.jpg"
    // under TempFolder and folders in the name have no effect. A name ending in a slash, "." or
    // ".." gives an empty result, which the caller treats as a refusal.
    const QString name = ServerName.section(QLatin1Char('/'), -1);
    if (name.isEmpty() || name == QLatin1String(".") || name == kUp)
        return QString();
    return TempFolder + QStringLiteral("/Thumbnail") + name;
}

FileListing::FileListing(
    session::Session& Core, FileListModel& Model, FileListView& View, std::shared_ptr<platform::Clock> Clock)
    : FCore(Core)
    , FModel(Model)
    , FView(View)
    , FClock(std::move(Clock))
{
}

QString FileListing::WebFilesFolder() const
{
    return FCore.session.HomeDir + QLatin1Char('/') + kWebFolder;
}

void FileListing::RefreshList()
{
    TLxAppFiles& files = FCore.files;
    // Events processed in FinishListing can ask for another refresh. It is dropped, as two
    // listings would share FPending and the client's handlers.
    if (files.Refreshing)
        return;
    files.Refreshing = true;
    files.ActionsLocked = true;
    session::SessionWindow& window = FCore.Window();
    if (!FCore.IsFtpConnected()) {
        files.Refreshing = false;
        return;
    }
    // The guard below reads this by reference when the function ends. Starting as false, it leaves
    // the actions locked if something is thrown before ListFolder has returned.
    bool listed = false;
    // The end of a listing whatever happened in it: the keep-alive and the next listing must not stay blocked. The
    // actions are unlocked before the window's actions are updated at the finish, or they stay disabled.
    const auto ended = qScopeGuard([&] {
        if (listed)
            files.ActionsLocked = false;
        // Refreshing is cleared after this call, not before, because FinishListing lets events run
        // while the model is being filled.
        FinishListing();
        files.Refreshing = false;
        ShowCurrentDir(FCore);
        window.ShowDefaultCursor();
    });
    FCore.Alive().SetAliveTimerEnabled(false);
    window.SetStatusText(_("Retrieving file list..."));
    window.ShowBusyCursor();
    files.ListDone = false;
    FModel.Clear();
    // Restarted together with ListedFiles, so that an entry's image index equals its position
    // there. LoadThumbnails relies on that match.
    files.ThumbnailCount = 0;
    session::ClearList(FCore.ListedFiles);
    FPending.clear();

    TLxFtpClient& ftp = FCore.ftp();
    const QString folder = FCore.session.RemoteDir;
    ftp.SetHostFileName(QString());
    // A change of folder may have left a relative name such as ".." here. The full path is needed
    // by the comparisons with home, below and in the navigation actions.
    ftp.SetHostDirName(folder);
    files.ListCount = 0;
    files.InHomeFolder = folder == FCore.session.HomeDir;
    // These three are fetched before the listing because MakeListRow consults them for each row's
    // icon, "Web" mark and "Group Folder" text.
    FCore.SharedFolders = GetSharedFolders(FCore, ftp);
    FCore.GroupFolders = GetEncryptedFolders(FCore, ftp);
    FCore.session.WebLinks = GetWebLinks(FCore, ftp);
    const quint8 view = FView.ShownView();
    FContext = RowContext { view == 6, view == 4 };
    // One date for the whole listing, so that lines parsed before and after midnight are judged
    // alike.
    FToday = QDate::currentDate();
    listed = ListFolder();

    // Adds ".." where the user can go up and the server did not list it itself. This does not
    // depend on the listing's success, so an unreadable subfolder still offers a way out. It
    // happens before the guard runs, while FPending can still take a row; sorting then brings it
    // to the top.
    const bool parentWanted = view == 2 || (view == 6 && folder != WebFilesFolder());
    if (parentWanted && !files.QuietListing) {
        const QString at = ftp.HostDirName();
        if (at != QLatin1String("/") && at != FCore.session.HomeDir && !session::FindListedFile(FCore.ListedFiles, kUp))
            AddListItem(TFileFoundData(kUp, true, 0, 0));
    }
}

bool FileListing::ListFolder()
{
    TLxFtpClient& ftp = FCore.ftp();
    const auto lock = FCore.LockCommand();
    if (!lock.owns_lock()) {
        DebugTrace(QStringLiteral("RefreshList: the main connection is busy, nothing listed"));
        return false;
    }
    const auto progress = ftp.OnProgress64;
    const auto lines = ftp.OnDisplayFile;
    // Declared after the lock, so the handlers and the binary type are restored while the
    // connection is still held. The early return below passes through here as well.
    const auto restore = qScopeGuard([&] {
        ftp.SetDisplayFileFlag(false);
        ftp.OnDisplayFile = lines;
        ftp.SetBinary(true);
        ftp.TypeSet();
        ftp.OnProgress64 = progress;
    });
    // Listings are sent as text. File transfers need the binary type back, which the guard sets.
    ftp.SetBinary(false);
    if (!ftp.TypeSet())
        return false;
    ftp.OnProgress64 = nullptr;
    ftp.OnDisplayFile = [this](platform::ftp::FtpClient&, const QString& Line) { ftpDisplayFile(Line); };
    ftp.SetDisplayFileFlag(true);
    return ftp.Dir();
}

void FileListing::ftpDisplayFile(const QString& Line)
{
    TFtpParse parsed;
    if (!ParseFtpListLine(parsed, Line, FToday))
        return;
    // Skipped before the count, so the number in the status line leaves out these hidden folders.
    if (parsed.Name == QLatin1String("._myblog_") || parsed.Name == kWebFolder)
        return;
    TLxAppFiles& files = FCore.files;
    ++files.ListCount;
    const qint64 now = FClock->monotonicMs();
    // With the last update at 1000 ms, a line at 1150 is counted silently and one at 1200 is
    // shown. The monotonic clock keeps this steady when the system time is changed.
    const bool showStatus = now - FLastStatusMs >= kStatusIntervalMs;
    if (showStatus)
        FLastStatusMs = now;
    // A quiet listing counts entries but makes no rows, so the list ends up empty.
    if (files.QuietListing) {
        if (showStatus)
            FCore.Window().SetStatusText(Format(_("Building list, %d items found"), { files.ListCount }));
        return;
    }
    AddListItem(TFileFoundData(parsed.Name, parsed.IsDir, parsed.Size, parsed.Time));
    if (showStatus)
        FCore.Window().SetStatusText(Format(_("Listing, %d names retrieved"), { files.ListCount }));
}

// Adds to FPending and ListedFiles together, which keeps image index and list position equal.
// Sorting later reorders the model's rows but not ListedFiles, so the match survives.
void FileListing::AddListItem(const TFileFoundData& Entry)
{
    FileListRow row = MakeListRow(FCore, Entry, FContext);
    row.ImageIndex = FCore.files.ThumbnailCount++;
    FPending.push_back(std::move(row));
    FCore.ListedFiles.push_back(Entry);
}

void FileListing::FinishListing()
{
    TLxAppFiles& files = FCore.files;
    session::SessionWindow& window = FCore.Window();
    FCore.Alive().SetAliveTimerEnabled(true);
    // OpenItem refuses to act until this is set, so clicks made during a listing have no effect.
    files.ListDone = true;
    FModel.SetRows(std::move(FPending));
    FPending.clear();
    // Taken before SortRows, from rows still in the order of the listing.
    files.ItemNames = ListItemsToStrings(FModel.Rows());
    SortRows();
    QCoreApplication::processEvents();
    FView.SetListEnabled(true);
    window.UpdateUI();
    FView.FocusList();
    QCoreApplication::processEvents();
    CheckQuota(FCore);
}

void FileListing::SortRows()
{
    FModel.Sort(FCore.files.SortColumn, FCore.files.SortAscending);
}

void FileListing::lvFilesColumnClick(int Column)
{
    TLxAppFiles& files = FCore.files;
    // A second click on the same column reverses it, while a new column keeps the current
    // direction: from name descending, a click on size gives size descending.
    if (Column == files.SortColumn)
        files.SortAscending = !files.SortAscending;
    else
        files.SortColumn = Column;
    SortRows();
}

// Path takes precedence over Entry, and giving a Path means a change of folder. With neither, the
// name is empty, ProtectedCD does nothing and the current folder is listed again.
void FileListing::OpenItem(const TFileFoundData* Entry, const QString& Path)
{
    if (!FCore.files.ListDone || FOpening)
        return;
    // Held until the function ends, thumbnails included, since the event processing below could
    // otherwise start a second opening inside this one.
    FOpening = true;
    session::SessionWindow& window = FCore.Window();
    const auto done = qScopeGuard([&] {
        FOpening = false;
        window.ShowDefaultCursor();
    });
    window.ShowBusyCursor();
    const QString name = !Path.isEmpty() ? Path : (Entry ? Entry->Name() : QString());
    const bool file = Path.isEmpty() && Entry && !Entry->IsDirectory() && name != QLatin1String(".") && name != kUp
        && name != QLatin1String("/");
    if (file) {
        // The quota check applies to files alone; folders can still be opened when it is exceeded.
        if (CheckQuotaExceeded(FCore))
            return;
        // A copy: playing or opening lets events run, and a listing meanwhile replaces the rows.
        const TFileFoundData entry = *Entry;
        if (session::IsMp3(name))
            FView.PlayFiles({ name }, FCore.session.RemoteDir);
        else
            FView.OpenFile(entry);
        QCoreApplication::processEvents();
        return;
    }
    FView.SetListEnabled(false);
    {
        // Runs after ProtectedCD, whatever its result: the entries were cleared beforehand, so
        // even a refused change needs a new listing.
        const auto listed = qScopeGuard([&] {
            RefreshList();
            FView.SetListEnabled(true);
            QCoreApplication::processEvents();
            if (FCore.session.LargeIcons) {
                window.ShowDefaultCursor();
                // Works on a copy, so a change to ListedFiles during the downloads cannot disturb
                // the loop.
                LoadThumbnails(session::TFileFoundList(FCore.ListedFiles));
                RefreshStatus(FCore);
            }
            FView.FocusList();
        });
        // From here on just the copied name is used, as Entry may not outlive the clearing.
        session::ClearList(FCore.ListedFiles);
        ProtectedCD(FCore, name);
    }
}

// The position in Entries serves as the image index, so callers must pass the listed files
// complete and in listing order; a filtered list would put pictures on the wrong rows. The result
// names the thumbnails the server reported, including those whose download failed.
QStringList FileListing::LoadThumbnails(const session::TFileFoundList& Entries)
{
    session::SessionWindow& window = FCore.Window();
    const QString status = FCore.files.StatusText;
    FCore.FIsTransferring = true;
    window.ShowBusyCursor();
    const auto unmark = qScopeGuard([&] {
        FCore.FIsTransferring = false;
        window.ShowDefaultCursor();
    });
    window.SetStatusText(_("Downloading thumbnails...(Press Esc to cancel)"));
    QStringList thumbnails;
    for (size_t i = 0; i < Entries.size(); ++i) {
        // The request is used up here, so it does not cancel the next operation too. Thumbnails
        // already loaded stay in the model.
        if (FCore.IsAborting) {
            FCore.IsAborting = false;
            return thumbnails;
        }
        const TFileFoundData& entry = Entries[i];
        if (!entry.IsPlainFile())
            continue;
        QString reply;
        const int code = SendSiteCommand(FCore, FCore.ftp(), QStringLiteral("CREATETHUMB"), entry.Name(), reply);
        if (code == 201) {
            DebugTrace(QStringLiteral("Server failed to create thumbnail"));
            continue;
        }
        if (code != 200)
            continue;
        // Takes everything after the first space, so a name that contains spaces stays whole: "200
        // t/a b.jpg" gives "t/a b.jpg".
        const QString thumbnail = reply.section(QLatin1Char(' '), 1);
        thumbnails.append(thumbnail);
        const QString local = ThumbnailFile(FCore.files.TempFolder, thumbnail);
        // The lock is taken for each download separately and released before the picture is
        // decoded, which leaves the connection free in between.
        bool fetched = false;
        if (local.isEmpty()) {
            DebugTrace(QStringLiteral("Thumbnail name refused: ") + thumbnail);
        } else if (const auto lock = FCore.LockCommand(); lock.owns_lock() && !FCore.IsAborting) {
            TLxFtpClient& ftp = FCore.ftp();
            ftp.SetHostFileName(thumbnail);
            ftp.SetLocalFileName(local);
            fetched = ftp.Get();
            ftp.SetLocalFileName(QString());
        }
        if (fetched)
            LoadThumbnail(local, int(i));
        else
            DebugTrace(QStringLiteral("Error downloading thumbnail ") + local);
    }
    window.SetStatusText(status);
    return thumbnails;
}

bool FileListing::LoadThumbnail(const QString& File, int Index)
{
    DebugTrace(QStringLiteral("Loading thumbnail ") + File);
    QImage picture;
    if (!picture.load(File)) {
        // The row keeps its icon rather than an empty frame.
        DebugTrace(QStringLiteral("LoadJpegToBitmap failed, filename = ") + File);
        return false;
    }
    // Drawn unscaled from the top left corner: a smaller picture leaves white to its right and
    // below, and a larger one is cut off at 96 pixels.
    FModel.SetThumbnail(Index, FramedThumbnail(picture, QPoint(0, 0)));
    return true;
}

void FileListing::AcRefreshDirExecute()
{
    if (FCore.ftp().State() == platform::ftp::ftpNotConnected)
        return;
    // The listing unlocks them once it succeeds.
    FCore.files.ActionsLocked = true;
    // "." passes through the same steps as opening a folder, so the server's current folder is
    // read again before it is listed.
    OpenItem(nullptr, QStringLiteral("."));
}

void FileListing::AcParentDirExecute()
{
    if (FCore.ftp().HostDirName() != FCore.session.HomeDir)
        OpenItem(nullptr, kUp);
}

void FileListing::AcHomeDirExecute()
{
    switch (FView.ShownView()) {
    case 2:
        if (FCore.ftp().HostDirName() != FCore.session.HomeDir)
            OpenItem(nullptr, FCore.session.HomeDir);
        break;
    case 6:
        // OpenItem is not given this folder directly; the refresh that follows lists whichever
        // folder the session is in after the attempt.
        ProtectedCD(FCore, WebFilesFolder());
        AcRefreshDirExecute();
        break;
    default:
        break;
    }
}

FileListing::ActionStates FileListing::NavigationStates() const
{
    const quint8 view = FView.ShownView();
    const QString at = FCore.session.RemoteDir;
    ActionStates states;
    states.Refresh = view == 2 || view == 6;
    // Each view has its own top: the home folder in view 2, the web files folder in view 6. At the
    // top both Parent and Home are off, and in other views they stay off.
    states.Parent = (view == 2 && at != FCore.session.HomeDir) || (view == 6 && at != WebFilesFolder());
    states.Home = states.Parent;
    return states;
}

} // namespace client
