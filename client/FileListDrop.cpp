/*
 * Handles drags over, onto and out of the file list. A drop onto the list is taken in two steps:
 * Drop copies what it needs into members and starts a timer, and the timer's handler moves those
 * members out and either renames entries on the server, pastes another window's entries or uploads
 * local files. Drags out of the list go through DownloadFiles, which fetches while the target
 * waits, or DirectSaveFiles, which answers first and queues the transfer afterwards. Message boxes
 * and queued transfers are put off with zero-delay timers so that the waiting program gets its
 * answer first.
 */
#include "client/FileListDrop.h"

#include "client/AccountUsage.h"
#include "client/ClipboardText.h"
#include "client/FileListing.h"
#include "client/FileTransfers.h"
#include "client/MainSession.h"
#include "client/ServerClipboard.h"
#include "foundation/DialogService.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/LxStrUtils.h"
#include "foundation/Translate.h"
#include "platform/clipboard/ClipboardData.h"
#include "session/LocalFiles.h"
#include "session/LxFtpUtils.h"
#include "session/ServerNames.h"
#include "session/Session.h"
#include "session/SingleTransfers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QScopeGuard>
#include <QSysInfo>
#include <QUrl>

namespace client {

namespace {

// How long after a drop it is handled: the drop event has returned by then.
constexpr int kDropDelayMs = 250;

const QString kUp = QStringLiteral("..");

bool isUp(const std::optional<TFileFoundData>& Row)
{
    return Row && Row->Name() == kUp;
}

// A copy of what the drop needs from Payload: the drag's own data goes when the drag ends. Another client window's
// copied entries are pasted from their copy text: asking for their files would download them.
std::unique_ptr<QMimeData> copyPayload(const QMimeData& Payload)
{
    namespace clip = platform::clipboard;
    const QString copyType = clip::formatMimeType(clip::copyFormat());
    // Needs both an owner id and the copy format; an owner id alone is handled like a drop from
    // any other program.
    const bool entries = !clip::ownerId(Payload).isEmpty() && Payload.hasFormat(copyType);
    const QStringList entryTypes { copyType, clip::ownerMimeType() };
    auto copy = std::make_unique<QMimeData>();
    // Only formats that pass the filter are asked for with data(), because asking is what makes
    // the source produce them.
    for (const QString& type : clip::offeredFormats(Payload))
        if (entries ? entryTypes.contains(type) : clip::isDropFormat(type))
            copy->setData(type, Payload.data(type));
    return copy;
}

} // namespace

bool IsFolderTarget(const std::optional<TFileFoundData>& Row)
{
    // The parent row is recognised by its name, so it is a target whether or not it is flagged as
    // a directory. No row at all is no target.
    return Row && (Row->IsDirectory() || Row->Name() == kUp);
}

DropEffect DragOverEffect(const DragOverInput& Input)
{
    // The order matters: write permission rules out everything first, then a drag from outside is
    // settled without looking at the row, and only a drag from this list goes on to the row
    // checks.
    if (!Input.CanWrite)
        return DropEffect::None;
    if (!Input.Dragging)
        return Input.UploadAllowed ? DropEffect::Copy : DropEffect::None;
    if (!IsFolderTarget(Input.Row))
        return DropEffect::None;
    // The row is known to exist here, because IsFolderTarget has refused an empty one. The name
    // check keeps a folder from being moved into itself.
    if (!Input.DraggedMovable || Input.Dragged.contains(Input.Row->Name()))
        return DropEffect::None;
    return DropEffect::Move;
}

QString DropTargetFolder(const QString& ShownFolder, const std::optional<TFileFoundData>& Row)
{
    if (isUp(Row)) {
        // The trailing slash goes first, or the last slash found would be the one at the end.
        // "/home/u/docs/" becomes "/home/u/docs" and gives "/home/u"; "/docs" has its last slash
        // at 0 and gives "/", as does a path without a slash.
        const QString shown = StripTrailingSlashes(ShownFolder);
        const qsizetype slash = shown.lastIndexOf(QLatin1Char('/'));
        return slash <= 0 ? QStringLiteral("/") : shown.left(slash);
    }
    if (Row && Row->IsDirectory())
        return EntryPath(ShownFolder, Row->Name());
    // A file row and a drop beside the rows both end here.
    return ShownFolder;
}

namespace {

// A message box after the drop target had its answer, which it is still waiting for.
void tellAfterTheDrop(session::Session& Core, const QString& Text, const QString& Arg = {})
{
    // Text and Arg are captured by value, since the caller has returned by the time the box opens.
    // The context object drops the call if it is destroyed first.
    QTimer::singleShot(0, &Core.Single(), [&Core, Text, Arg] {
        Core.Window().Dialogs().messageDialog(
            nullptr, Text, foundation::MsgDlgType::Error, { foundation::MsgDlgBtn::OK }, Arg, QString());
    });
}

void tellCopyDenied(session::Session& Core)
{
    tellAfterTheDrop(Core, _("You don't have permission to copy files from this folder."));
}

// The local folder of the file a direct save names; empty when it is no file on this computer in an existing folder.
QString directSaveFolder(const QUrl& Target)
{
    if (!Target.isValid() || Target.scheme() != QLatin1String("file"))
        return {};
    // A drop target may name this computer in the address.
    const QString host = Target.host();
    // An empty host, "localhost" and this machine's own name in any case all mean a local file;
    // any other host is refused, because its path would be looked up on the wrong computer.
    if (!host.isEmpty() && host != QLatin1String("localhost")
        && host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) != 0)
        return {};
    const QString path = Target.path();
    if (!QFileInfo(path).isAbsolute())
        return {};
    // Only the folder has to exist; the file name in the address is not used, as the entries keep
    // their own names.
    const QFileInfo folder(QFileInfo(path).absolutePath());
    return folder.isDir() ? folder.absoluteFilePath() : QString();
}

} // namespace

QStringList DownloadFiles(MainSession& Main, const session::TFileFoundList& Entries, const QString& DestFolder,
    std::optional<std::chrono::milliseconds> TimeLimit)
{
    session::Session& core = Main.Core();
    if (core.session.CopyDenied) {
        tellCopyDenied(core);
        return {};
    }
    DebugTrace(QStringLiteral("5.2.1"));
    // Whether DestFolder was empty also decides the cleanup after an abort: a folder made here is
    // removed whole, a caller's folder only loses what was added.
    const QString dest = DestFolder.isEmpty() ? core.files.NewTempFolder() : DestFolder;
    if (dest.isEmpty())
        return {};
    DebugTrace(QStringLiteral("DownloadFiles: DestPath = ") + dest);
    // Remembered because a download can leave the session in another server folder.
    const QString shown = core.session.RemoteDir;
    core.FIsTransferring = true;
    // Runs on every return from here on, so neither an abort nor a normal end can leave the
    // transferring flag set. The early returns above come before the flag is set and need no
    // reset.
    const auto done = qScopeGuard([&core] {
        core.FIsTransferring = false;
        CheckQuota(core);
    });
    // Past the time limit the download stops as Esc stops it.
    bool timedOut = false;
    // Declared after timedOut, which its handler holds by reference, so the timer is destroyed
    // first. One limit covers all entries together, and it can fire only while events run during a
    // download.
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &limit, [&core, &timedOut] {
        timedOut = true;
        // Sets the same flag the loop below tests, so a timeout and Esc share one cleanup;
        // timedOut only adds the message.
        core.IsAborting = true;
        AbortTransfer(core, core.ftp());
    });
    if (TimeLimit)
        limit.start(*TimeLimit);
    QStringList paths;
    // What this download put into dest, which Esc takes away again; a caller's folder keeps what it held before.
    QStringList made;
    for (const TFileFoundData& entry : Entries) {
        if (session::IsUnsafeListedName(entry.Name()))
            continue;
        const QString path = session::JoinLocalPath(entry.Name(), dest);
        // Asked before the download: afterwards a file that was already in the folder could not be
        // told from a new one, and an abort would delete it.
        if (!QFileInfo::exists(path))
            made.append(path);
        core.Single().DownloadItem(entry, dest, session::LocalNames::ServerNames);
        // Goes back before the next entry, which is listed relative to the folder on show.
        if (core.session.RemoteDir != shown)
            ProtectedCD(core, shown);
        if (core.IsAborting) {
            // Reset here, since this loop has consumed the abort; left set, it would make the next
            // download stop after its first entry.
            core.IsAborting = false;
            core.Alive().SetAliveTimerEnabled(true);
            // Half a drag is no drag: the target gets nothing.
            if (DestFolder.isEmpty())
                QDir(dest).removeRecursively();
            // After a temporary folder was removed above, these paths no longer exist and the
            // removals do nothing. In a caller's folder this is the whole cleanup, and it includes
            // entries that had already arrived complete.
            for (const QString& partial : std::as_const(made)) {
                if (QFileInfo(partial).isDir())
                    QDir(partial).removeRecursively();
                else
                    QFile::remove(partial);
            }
            if (timedOut) {
                DebugTrace(QStringLiteral("DownloadFiles: the drop target stopped waiting"));
                tellAfterTheDrop(core,
                    _("The files could not be downloaded before the program they were dropped on stopped waiting "
                      "for them. Drop them onto a folder of a file manager, or use \"Download to...\"."));
            }
            return {};
        }
        // Only what is really on disk is handed to the target, so an entry whose download failed
        // is left out without ending the loop.
        if (QFileInfo::exists(path))
            paths.append(path);
    }
    return paths;
}

QByteArray DirectSaveFiles(
    MainSession& Main, const session::TFileFoundList& Entries, const QString& Folder, const QUrl& Target)
{
    session::Session& core = Main.Core();
    DebugTrace(QStringLiteral("DirectSaveFiles: ") + Target.toString());
    if (core.session.CopyDenied) {
        tellCopyDenied(core);
        return "E";
    }
    const QString dest = directSaveFolder(Target);
    if (dest.isEmpty() || !Main.BulkTransfer) {
        tellAfterTheDrop(core, _("The files cannot be saved into \"%s\"."),
            Target.isLocalFile() ? Target.toLocalFile() : Target.toString());
        return "E";
    }
    // The parent row and names unfit for a local file are not queued.
    QStringList names;
    for (const TFileFoundData& entry : Entries) {
        if (entry.Name() != QLatin1String("..") && !session::IsUnsafeListedName(entry.Name()))
            names.append(entry.Name());
    }
    // The queue may ask about files that exist there: not while the target waits for the answer.
    QTimer::singleShot(0, &core.Single(),
        [&Main, names, Folder, dest, Entries] { StartTransfer(Main, names, Folder, 1, tdDownload, dest, Entries); });
    // Returned before the transfer has started: "S" says that the files were queued, not that they
    // have arrived.
    return "S";
}

FileListDrop::FileListDrop(
    MainSession& Main, FileListing& Listing, ServerClipboard& Clipboard, FileListDragState& State)
    : FMain(Main)
    , FListing(Listing)
    , FClipboard(Clipboard)
    , FState(State)
{
    tmDropUpload.setSingleShot(true);
    tmDropUpload.setInterval(kDropDelayMs);
    connect(&tmDropUpload, &QTimer::timeout, this, [this] { tmDropUploadTimer(); });
}

FileListDrop::~FileListDrop() = default;

void FileListDrop::Drop(const QMimeData& Payload, const std::optional<TFileFoundData>& Row, bool Move,
    const session::TFileFoundList& Dragged)
{
    // A drop of this list's own drag: only a move does something.
    if (FState.Dragging && !Move)
        return;
    // Dragging marks this list as the source, so a move coming from another program is not taken
    // for an internal one and is handled by its payload.
    FMove = FState.Dragging && Move;
    // A move needs nothing of the payload, whose files would be downloaded when asked for.
    FPayload = FMove ? std::make_unique<QMimeData>() : copyPayload(Payload);
    FRow = Row;
    FDragged = FMove ? Dragged : session::TFileFoundList {};
    FState.DropPending = true;
    // Starting a running timer begins the delay again. A second drop within 250 ms has by then
    // replaced the members, so only the later one is handled.
    tmDropUpload.start();
}

void FileListDrop::tmDropUploadTimer()
{
    // Matters when the handler is called directly: the timer would otherwise still fire for a drop
    // already taken.
    tmDropUpload.stop();
    if (!FState.DropPending || !FPayload)
        return;
    FState.DropPending = false;
    // The drop is moved into locals before any work begins, so the members are free for a new drop
    // that arrives while a question or transfer of this one is still open.
    const std::unique_ptr<QMimeData> payload = std::move(FPayload);
    const std::optional<TFileFoundData> row = std::exchange(FRow, std::nullopt);
    const session::TFileFoundList dragged = std::exchange(FDragged, {});
    if (std::exchange(FMove, false))
        MoveEntries(dragged, row);
    else
        FilesDropFilenames(*payload, row);
}

void FileListDrop::FilesDropFilenames(const QMimeData& Payload, const std::optional<TFileFoundData>& Row)
{
    // Tried before the files, because a payload with copied entries is pasted on the server and
    // must not be uploaded as well.
    if (FClipboard.TryPasteFromOtherInstance(Payload, Row))
        return;
    const QStringList files = platform::clipboard::droppedFiles(Payload);
    // Addresses that are not local files are only traced; they do not stop the upload of the local
    // ones beside them.
    for (const QUrl& url : Payload.urls())
        if (!url.isLocalFile())
            DebugTrace(QStringLiteral("FilesDropFilenames: not a local file: ") + url.toString());
    if (files.isEmpty())
        return;
    session::Session& core = FMain.Core();
    if (CheckQuotaExceeded(core) || !CheckQuota(core))
        return;
    UploadFilesByFolder(FMain, files, DropTargetFolder(core.session.RemoteDir, Row));
}

bool FileListDrop::MoveEntries(const session::TFileFoundList& Entries, const std::optional<TFileFoundData>& Target)
{
    if (!IsFolderTarget(Target))
        return false;
    session::Session& core = FMain.Core();
    // Worked out once, before the loop, from the folder on show: with "/a/b" on show, the parent
    // row gives "/a" and a row "c" gives "/a/b/c".
    const QString folder = DropTargetFolder(core.session.RemoteDir, Target);
    core.Window().ShowBusyCursor();
    core.Window().SetStatusText(_("Moving files..."));
    QStringList notMoved;
    for (const TFileFoundData& entry : Entries) {
        const QString name = entry.Name();
        // Repeats the drag-over checks for each entry, so one that may not move is skipped while
        // the others still go. The comparison with the target's name keeps a folder from being
        // renamed into itself.
        if (session::IsUnsafeListedName(name) || name == Target->Name() || !session::IsOrdinaryEntry(core, name)) {
            DebugTrace(QStringLiteral("MoveEntries: not moved: ") + name);
            continue;
        }
        // The entry keeps its name: "x.txt" moved into "/a/b/c" becomes "/a/b/c/x.txt".
        const QString targetPath = EntryPath(folder, name);
        // A rename replaces an existing file without a word.
        if (RemoteSize(core, targetPath) > 0 && FClipboard.AskOverwrite(targetPath, false) != foundation::mrYes)
            continue;
        if (!RenameRemoteFile(core, EntryPath(core.session.RemoteDir, name), targetPath))
            notMoved.append(name);
    }
    core.Window().ShowDefaultCursor();
    // The list is refreshed before the refused names are reported, so it already shows the result
    // when that message appears.
    FListing.AcRefreshDirExecute();
    CheckQuota(core);
    FClipboard.ReportNotPasted(notMoved);
    // Means that there was a folder target, not that every entry was moved.
    return true;
}

} // namespace client
