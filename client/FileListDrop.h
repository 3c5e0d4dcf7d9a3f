#pragma once

#include "client/FileListDragState.h"
#include "session/ListedFiles.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <chrono>

#include <memory>
#include <optional>

class QMimeData;

namespace client {

class FileListing;
class MainSession;
class ServerClipboard;

// What a drag over the file list may do where the pointer is.
enum class DropEffect : quint8 { None, Copy, Move };

struct DragOverInput
{
    // The folder on show may be written.
    bool CanWrite = false;
    // The view on show takes uploads (the web files view takes none).
    bool UploadAllowed = true;
    // The drag comes out of this very list.
    bool Dragging = false;
    // The row under the pointer; none beside the rows.
    std::optional<TFileFoundData> Row;
    // The names of the entries dragged out of this list (of the folder on show), and whether every one of them may be
    // moved (no special, shared, group or web-linked entry).
    QStringList Dragged;
    bool DraggedMovable = true;
};

// Row is a folder row or "..": a row that entries can be moved into, and that shows the drop mark.
bool IsFolderTarget(const std::optional<TFileFoundData>& Row);

// The drag-over decision: nothing into a folder that cannot be written; a drag out of this list moves onto a folder
// row or ".." (never onto a file, beside the rows, onto one of the dragged folders, or when an entry may not move);
// anything from outside is copied in, where the view takes uploads.
DropEffect DragOverEffect(const DragOverInput& Input);

// The server folder a drop onto Row (none: beside the rows) goes into: the row's folder, the parent folder for "..",
// else the folder on show.
QString DropTargetFolder(const QString& ShownFolder, const std::optional<TFileFoundData>& Row);

// The files of a drag out of the list, fetched when a drop target asks for them: Entries (of the folder on show) are
// downloaded into DestFolder (empty: a new temporary folder) under their server names, and their local paths come
// back. Nothing comes back, and nothing this download made is left behind, when Esc stops the download, or when it
// runs past TimeLimit (none: no limit), which tells the user to download them with "Download to..." instead (after
// the request returned); nothing is downloaded from a folder that forbids copying, which says so (once, after the
// request returned). Names that cannot be local names are left out.
QStringList DownloadFiles(MainSession& Main, const session::TFileFoundList& Entries, const QString& DestFolder = {},
    std::optional<std::chrono::milliseconds> TimeLimit = std::nullopt);

// How long a drop target that takes files waits for them: a Qt program waits 5 s for the data of a drop, and the
// files must be whole before it stops waiting.
constexpr std::chrono::milliseconds kDropFetchLimit { 4000 };

// A direct save of a drag out of the list (the drop target named the file Target to save): Entries (of the server
// folder Folder) are queued for download into Target's folder on the transfer connection, with its progress window,
// once the target has its answer. "S" when they were queued; "E", after which the user is told why, when the folder
// forbids copying, Target is not a file in an existing local folder, or there is no transfer connection (no login).
QByteArray DirectSaveFiles(
    MainSession& Main, const session::TFileFoundList& Entries, const QString& Folder, const QUrl& Target);

// Drops on the file list and moves of entries dragged within it. A drop takes what it needs out of the drop event
// (a copy of its payload, the row under the pointer, whether it was a move inside the list) and is handled by
// tmDropUpload after the event returned, so that no question or transfer keeps the drag's source waiting:
// - a move inside the list (this list is the drag's source) moves the dragged entries into the row's folder;
// - another window's copied entries are pasted (ServerClipboard::TryPasteFromOtherInstance);
// - local files are uploaded into the folder of the drop, one transfer per local folder.
// Main thread.
class FileListDrop : public QObject
{
public:
    FileListDrop(MainSession& Main, FileListing& Listing, ServerClipboard& Clipboard, FileListDragState& State);
    ~FileListDrop() override;

    // A drop of Payload onto Row. Dragged holds the entries of a move inside the list (Move), else nothing.
    void Drop(const QMimeData& Payload, const std::optional<TFileFoundData>& Row, bool Move = false,
        const session::TFileFoundList& Dragged = {});
    // The drop taken by Drop is handled now.
    void tmDropUploadTimer();
    // The files of Payload are uploaded into the folder of Row, unless the account is full or another window's
    // copied entries were pasted instead.
    void FilesDropFilenames(const QMimeData& Payload, const std::optional<TFileFoundData>& Row);
    // Moves Entries (of the folder on show) into the folder Target (a folder row or ".."): a name that exists there
    // is asked about, entries that may not move are left, refused renames are named in one box; the folder on show
    // is listed again. False, and nothing done, without a folder target.
    bool MoveEntries(const session::TFileFoundList& Entries, const std::optional<TFileFoundData>& Target);

    // Fires once, 250 ms after a drop.
    QTimer tmDropUpload;

private:
    MainSession& FMain;
    FileListing& FListing;
    ServerClipboard& FClipboard;
    FileListDragState& FState;
    // The drop waiting for tmDropUpload.
    std::unique_ptr<QMimeData> FPayload;
    std::optional<TFileFoundData> FRow;
    bool FMove = false;
    session::TFileFoundList FDragged;
};

} // namespace client
