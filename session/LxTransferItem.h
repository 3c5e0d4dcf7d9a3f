#pragma once

#include "session/LxBaseTransferItem.h"

#include <QString>

// What the progress window says about a transfer.
enum TLxTransferActivity : quint8 {
    taUploading = 0,
    taDownloading = 1,
    taOpening = 2,
    taSavingChanges = 3,
    taNone = 4
};

// One transfer of the engine's queue, or the main window's own single transfer, with its progress. A plain
// value, used on the main thread.
class TLxTransferItem : public TLxBaseTransferItem
{
public:
    // Traces "TLxTransferItem.Clear"; direction tdNone, activity taNone, names empty, sizes and the progress
    // delta -1, every flag false.
    void Clear();

    bool IsUpload() const { return Direction == tdUpload; }
    // Downloads and opens.
    bool IsDownload() const { return Direction == tdDownload || Direction == tdOpen; }
    // Paths use "/" on both sides; tdNone has no source separator.
    QString SourceSeparator() const;
    QString DestSeparator() const;
    // SourceFolder + the separator + SourceName, without doubling a separator that ends the folder;
    // SourceName alone when SourceFolder is empty.
    QString SourcePath() const;
    // The same of DestFolder and DestName.
    QString DestPath() const;

    // The server's reply after the transfer was 226.
    bool Succeeded = false;
    // The user asked to retry after a failure; the engine retries when the item is done.
    bool RetryRequested = false;
    TLxTransferActivity Activity = taUploading;
    // The entry is a folder, to be expanded into its entries.
    bool IsFolder = false;
    // Bytes to transfer; -1 unknown or not found.
    qint64 FileSize = 0;
    qint64 BytesDone = 0;
    // The main window shows no status text for this transfer.
    bool Quiet = false;
    // Cancelled or skipped; the progress handler then aborts the data transfer.
    bool Cancelled = false;
    // Bytes since the previous progress message.
    qint64 ProgressDelta = 0;
    // The caller set the client's local stream as the local side; the file name is not used.
    bool ToStream = false;
    // An existing destination is replaced without asking.
    bool OverwriteSilently = false;
    // A single modal transfer (open a file, save one back).
    bool SingleFile = false;
    // A download whose name the folder's listing lacks: the file couldn't be found. Kept on the item, so that
    // it stays with the item however the queue moves while items are added.
    bool Unlisted = false;
};

// Copies the four names and the direction of Item into Base.
void AssignBaseItem(TLxBaseTransferItem& Base, const TLxTransferItem& Item);
