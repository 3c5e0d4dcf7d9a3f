/*
 * Turns one snapshot of a transfer into the texts and gauge value of the progress window, by
 * arithmetic and formatting alone, with no state kept between calls. transferDisplay drives the
 * rest: without an item it returns at once, caption, gauge and paths are filled for folders and
 * files alike, and progress, time and speed follow for files only. The average speed also feeds
 * the estimate of the time left, so a speed of 0 drops that estimate.
 */
#include "session/TransferDisplay.h"

#include "foundation/Format.h"
#include "foundation/LxStrUtils.h"
#include "foundation/Translate.h"

#include <QtGlobal>

#include <algorithm>

namespace session {

namespace {

// Bytes done out of Size in Scale steps, rounded; a server that sends more than it announced fills the scale.
int scaledShare(qint64 BytesDone, qint64 Size, int Scale)
{
    if (Size <= 0 || BytesDone <= 0)
        return 0;
    // Worked in doubles, so that a large byte count times Scale cannot overflow: 1536 of 2048
    // bytes on a scale of 1000 gives 750.
    return int(std::min<qint64>(Scale, qRound64(double(BytesDone) / double(Size) * Scale)));
}

QString captionOf(const TransferSnapshot& Snapshot)
{
    if (Snapshot.IsFolder)
        return _("Checking directory...");
    switch (Snapshot.Activity) {
    case taUploading:
        return _("Uploading...");
    case taDownloading:
        return _("Downloading...");
    case taOpening:
        return Format(_("Opening \"%s\"..."), { Snapshot.DestName });
    case taSavingChanges:
        return Format(_("Saving changes in \"%s\"..."), { Snapshot.SourceName });
    case taNone:
        break;
    }
    return QString();
}

QString progressTextOf(const TransferSnapshot& Snapshot)
{
    const bool upload = Snapshot.Direction == tdUpload;
    const QString done = FormatByteSize(std::max<qint64>(0, Snapshot.BytesDone));
    // Without a known size there is no total or percentage to show. A size of 0 is known and takes
    // the form below, with 0 %.
    if (Snapshot.FileSize < 0)
        return Format(upload ? _("%s uploaded") : _("%s downloaded"), { done });
    return Format(upload ? _("%s of %s uploaded (%d %%)") : _("%s of %s downloaded (%d %%)"),
        { done, FormatByteSize(Snapshot.FileSize), scaledShare(Snapshot.BytesDone, Snapshot.FileSize, 100) });
}

} // namespace

qint64 averageSpeed(qint64 BytesDone, qint64 ElapsedMs)
{
    if (ElapsedMs <= 0 || BytesDone <= 0)
        return 0;
    return qRound64(double(BytesDone) / (double(ElapsedMs) / 1000.0));
}

qint64 secondsLeft(qint64 FileSize, qint64 BytesDone, qint64 Speed)
{
    if (Speed <= 0 || FileSize < 0)
        return -1;
    return std::max<qint64>(0, FileSize - std::max<qint64>(0, BytesDone)) / Speed;
}

TransferDisplay transferDisplay(const TransferSnapshot& Snapshot)
{
    TransferDisplay display;
    if (!Snapshot.HasItem)
        return display;
    display.SetCaption = Snapshot.IsFolder || Snapshot.Activity != taNone;
    display.Caption = captionOf(Snapshot);
    display.Gauge = scaledShare(Snapshot.BytesDone, Snapshot.FileSize, 1000);
    display.From = _("From:") + QLatin1Char(' ') + Snapshot.SourceDisplayPath;
    display.To = _("To:") + QLatin1Char(' ') + Snapshot.DestDisplayPath;
    display.SkipVisible = !Snapshot.IsFolder && Snapshot.QueueCount > 1;
    if (Snapshot.IsFolder)
        return display;

    display.ProgressText = progressTextOf(Snapshot);
    const qint64 speed = averageSpeed(Snapshot.BytesDone, Snapshot.ElapsedMs);
    const qint64 speedKB = speed / 1024;
    // Whole megabits, cut off: 300 kB/s gives 2, while 100 kB/s gives 0 and so takes the form with
    // one decimal, 0.8.
    const qint64 megabits = speedKB * 8 / 1000;
    const qint64 left = secondsLeft(Snapshot.FileSize, Snapshot.BytesDone, speed);
    display.Elapsed = Format(_("Time elapsed: %d s"), { std::max<qint64>(0, Snapshot.ElapsedMs) / 1000 });
    // An estimate of -1 is left out; 125 seconds read as 2 m and 5 s.
    if (left >= 0)
        display.Elapsed += QLatin1Char(' ') + Format(_("(%d m and %d s left)"), { left / 60, left % 60 });
    if (speedKB < 1)
        display.Speed = _("Average speed:");
    else if (megabits < 1)
        display.Speed = Format(_("Average speed: %d kB/s (%.1f Mb/s)"), { speedKB, double(speedKB) * 8 / 1000 });
    else
        display.Speed = Format(_("Average speed: %d kB/s (%d Mb/s)"), { speedKB, megabits });
    return display;
}

} // namespace session
