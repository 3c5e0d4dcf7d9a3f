#pragma once

#include "session/LxTransferItem.h"

#include <QString>

namespace session {

// What the progress window shows, taken from the transfer engine and its current item at one moment. A plain
// value: the engine fills it on the main thread and the window turns it into texts.
struct TransferSnapshot
{
    // False while the engine has no item (before its first run): the window then keeps its caption.
    bool HasItem = false;
    bool IsFolder = false;
    TLxTransferDirection Direction = tdNone;
    TLxTransferActivity Activity = taNone;
    QString SourceName;
    QString DestName;
    // The paths as the user reads them: server paths in their display form.
    QString SourceDisplayPath;
    QString DestDisplayPath;
    // -1 when the size is unknown.
    qint64 FileSize = 0;
    qint64 BytesDone = 0;
    // Milliseconds of the current item.
    qint64 ElapsedMs = 0;
    // Items waiting in the queue, the current one included; 0 for a single transfer.
    int QueueCount = 0;
};

// The texts and values of the progress window, all translated.
struct TransferDisplay
{
    // False leaves the window's caption as it is.
    bool SetCaption = false;
    QString Caption;
    // 0 to 1000.
    int Gauge = 0;
    QString ProgressText;
    // "From: ..." and "To: ..."; the window shortens the path after the caption to the label.
    QString From;
    QString To;
    QString Elapsed;
    QString Speed;
    // Skip file is shown and enabled.
    bool SkipVisible = false;
};

// Bytes per second over the elapsed time, rounded; 0 before the first millisecond or byte.
qint64 averageSpeed(qint64 BytesDone, qint64 ElapsedMs);
// Whole seconds until FileSize is reached at Speed; -1 when the speed or the size is unknown. Bytes beyond the
// size leave nothing to wait for.
qint64 secondsLeft(qint64 FileSize, qint64 BytesDone, qint64 Speed);

// The window's display of a snapshot. Numbers use the current FormatSettings' decimal separator.
TransferDisplay transferDisplay(const TransferSnapshot& Snapshot);

} // namespace session
