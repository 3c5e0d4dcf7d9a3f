/*
 * Checks transferDisplay(), which turns one snapshot of the transfer engine into the texts, gauge
 * and button state of the progress window. No engine or window takes part: file() builds the input
 * and shown() the expected result, both around the same document, and with() changes single fields
 * for the odd rows. A parameterized test compares field by field under fixed format settings. Two
 * plain tests cover the missing item and the limit for Skip file.
 */
#include "session/TransferDisplay.h"

#include "foundation/FormatSettings.h"
#include "tests/support/TestPrinters.h"

#include <gtest/gtest.h>

#include <ostream>

#include <functional>

// What the progress window shows for a snapshot of the engine: a table of moments of a transfer.

using session::TransferDisplay;
using session::TransferSnapshot;

namespace {

struct DisplayCase : NamedCase
{
    TransferSnapshot snapshot;
    TransferDisplay expected;
};

// A size of -1 stands for an unknown size, and elapsedMs 0 for the time before the first tick.
// Every direction but tdUpload gets taDownloading, tdOpen too, so rows about other activities set
// that field themselves through with().
TransferSnapshot file(TLxTransferDirection direction, qint64 size, qint64 done, qint64 elapsedMs, int queued = 1)
{
    TransferSnapshot s;
    s.HasItem = true;
    s.Direction = direction;
    s.Activity = direction == tdUpload ? taUploading : taDownloading;
    s.SourceName = QStringLiteral("doc.txt");
    s.DestName = QStringLiteral("doc.txt");
    // shown() repeats both display paths after "From: " and "To: ", so the two helpers have to
    // change together.
    s.SourceDisplayPath = QStringLiteral("Work\\doc.txt");
    s.DestDisplayPath = QStringLiteral("/home/alice/doc.txt");
    s.FileSize = size;
    s.BytesDone = done;
    s.ElapsedMs = elapsedMs;
    s.QueueCount = queued;
    return s;
}

// Works on its own copy, so the caller's value stays as it was. T has to be named at the call,
// since it cannot be deduced from a lambda passed as std::function.
template <class T> T with(T value, const std::function<void(T&)>& change)
{
    change(value);
    return value;
}

TransferDisplay shown(const QString& caption, int gauge, const QString& progress, const QString& elapsed,
    const QString& speed, bool skip = false)
{
    TransferDisplay d;
    d.SetCaption = true;
    d.Caption = caption;
    d.Gauge = gauge;
    d.ProgressText = progress;
    d.From = QStringLiteral("From: Work\\doc.txt");
    d.To = QStringLiteral("To: /home/alice/doc.txt");
    d.Elapsed = elapsed;
    d.Speed = speed;
    d.SkipVisible = skip;
    return d;
}

// These two constants stand above kCases because globals of one file are initialized from top to
// bottom and the table uses them.
const QString kDownloading = QStringLiteral("Downloading...");
const QString kNoSpeed = QStringLiteral("Average speed:");

// Gauge counts thousandths, rounded: 2048000 of 30720000 bytes is 66.7, so 67, and 7 %. kB and MB
// are steps of 1024, so 1024000 bytes still read 1000.00 kB. In that upload 2048000 bytes in 10 s
// make 204800 a second, or 200 kB/s; the remaining 28672000 bytes then take 140 s, shown as 2 m
// and 20 s. Eight bits to the byte give about 1.6 megabits, cut to 1.
const DisplayCase kCases[] = {
    // An empty file: nothing to divide by.
    { "SizeZero", file(tdDownload, 0, 0, 3000),
        shown(kDownloading, 0, QStringLiteral("0 bytes of 0 bytes downloaded (0 %)"),
            QStringLiteral("Time elapsed: 3 s"), kNoSpeed) },
    // Before the first tick no speed and no time left are known.
    { "BeforeTheFirstTick", file(tdDownload, 1000000, 6000, 0),
        shown(kDownloading, 6, QStringLiteral("5.86 kB of 976.56 kB downloaded (1 %)"),
            QStringLiteral("Time elapsed: 0 s"), kNoSpeed) },
    // 100 kB/s is under one megabit: one decimal.
    { "HundredKilobytes", file(tdDownload, 2048000, 1024000, 10000),
        shown(kDownloading, 500, QStringLiteral("1000.00 kB of 1.95 MB downloaded (50 %)"),
            QStringLiteral("Time elapsed: 10 s (0 m and 10 s left)"),
            QStringLiteral("Average speed: 100 kB/s (0.8 Mb/s)")) },
    // 200 kB/s: whole megabits, rounded down; minutes and seconds left.
    { "TwoHundredKilobytesUp", file(tdUpload, 30720000, 2048000, 10000, 3),
        shown(QStringLiteral("Uploading..."), 67, QStringLiteral("1.95 MB of 29.30 MB uploaded (7 %)"),
            QStringLiteral("Time elapsed: 10 s (2 m and 20 s left)"),
            QStringLiteral("Average speed: 200 kB/s (1 Mb/s)"), true) },
    // More bytes than the size said: full gauge, 100 %, nothing left.
    { "ClampedGauge", file(tdDownload, 1000, 1500, 1000),
        shown(kDownloading, 1000, QStringLiteral("1.46 kB of 1000 bytes downloaded (100 %)"),
            QStringLiteral("Time elapsed: 1 s (0 m and 0 s left)"),
            QStringLiteral("Average speed: 1 kB/s (0.0 Mb/s)")) },
    // A size the listing could not give: the bytes so far, no total, no time left.
    { "UnknownSize", file(tdDownload, -1, 2048, 2000, 2),
        shown(kDownloading, 0, QStringLiteral("2.00 kB downloaded"), QStringLiteral("Time elapsed: 2 s"),
            QStringLiteral("Average speed: 1 kB/s (0.0 Mb/s)"), true) },
    { "Opening", with<TransferSnapshot>(file(tdOpen, 10, 0, 0, 0), [](TransferSnapshot& s) { s.Activity = taOpening; }),
        shown(QStringLiteral("Opening \"doc.txt\"..."), 0, QStringLiteral("0 bytes of 10 bytes downloaded (0 %)"),
            QStringLiteral("Time elapsed: 0 s"), kNoSpeed) },
    { "SavingChanges",
        with<TransferSnapshot>(file(tdUpload, 10, 10, 0, 0), [](TransferSnapshot& s) { s.Activity = taSavingChanges; }),
        shown(QStringLiteral("Saving changes in \"doc.txt\"..."), 1000,
            QStringLiteral("10 bytes of 10 bytes uploaded (100 %)"), QStringLiteral("Time elapsed: 0 s"), kNoSpeed) },
    // A folder being expanded shows only where it goes, and never Skip file.
    { "Folder", with<TransferSnapshot>(file(tdDownload, 4096, 0, 0, 5), [](TransferSnapshot& s) { s.IsFolder = true; }),
        shown(QStringLiteral("Checking directory..."), 0, QString(), QString(), QString()) },
    // An item of unknown activity leaves the caption as it is.
    { "NoActivity", with<TransferSnapshot>(file(tdDownload, 0, 0, 0), [](TransferSnapshot& s) { s.Activity = taNone; }),
        with<TransferDisplay>(shown(QString(), 0, QStringLiteral("0 bytes of 0 bytes downloaded (0 %)"),
                                  QStringLiteral("Time elapsed: 0 s"), kNoSpeed),
            [](TransferDisplay& d) { d.SetCaption = false; }) },
};

// The current format settings are shared by the whole program, and the expected texts need a
// decimal point ("5.86 kB"), so each case runs with the invariant settings and puts the old ones
// back for the tests after it.
class TransferDisplayTable : public ::testing::TestWithParam<DisplayCase>
{
protected:
    void SetUp() override
    {
        saved = FormatSettings::current();
        FormatSettings::setCurrent(FormatSettings::invariant());
    }
    void TearDown() override { FormatSettings::setCurrent(saved); }

    FormatSettings saved;
};

TEST_P(TransferDisplayTable, ShowsTheSnapshot)
{
    const DisplayCase& c = GetParam();
    const TransferDisplay d = session::transferDisplay(c.snapshot);
    EXPECT_EQ(d.SetCaption, c.expected.SetCaption);
    // With SetCaption off the caption carries no meaning, so it is compared only where the row
    // sets one.
    if (c.expected.SetCaption) {
        EXPECT_EQ(d.Caption.toStdString(), c.expected.Caption.toStdString());
    }
    EXPECT_EQ(d.Gauge, c.expected.Gauge);
    EXPECT_EQ(d.ProgressText.toStdString(), c.expected.ProgressText.toStdString());
    EXPECT_EQ(d.From.toStdString(), c.expected.From.toStdString());
    EXPECT_EQ(d.To.toStdString(), c.expected.To.toStdString());
    EXPECT_EQ(d.Elapsed.toStdString(), c.expected.Elapsed.toStdString());
    EXPECT_EQ(d.Speed.toStdString(), c.expected.Speed.toStdString());
    EXPECT_EQ(d.SkipVisible, c.expected.SkipVisible);
}

// The row name becomes part of the test name, so it must be unique in the table and consist of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Moments, TransferDisplayTable, ::testing::ValuesIn(kCases),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST(TransferDisplayTest, WithoutAnItemNothingIsShown)
{
    const TransferDisplay d = session::transferDisplay(TransferSnapshot());
    // With SetCaption off, a window showing this keeps the title it has.
    EXPECT_FALSE(d.SetCaption);
    EXPECT_TRUE(d.From.isEmpty());
    EXPECT_TRUE(d.ProgressText.isEmpty());
    EXPECT_FALSE(d.SkipVisible);
}

TEST(TransferDisplayTest, SkipFileOnlyWithMoreThanOneQueuedFile)
{
    // The limit lies between one and two: a lone file leaves nothing to skip to. Format settings
    // do not matter here, as only SkipVisible is read.
    EXPECT_FALSE(session::transferDisplay(file(tdDownload, 10, 0, 0, 1)).SkipVisible);
    EXPECT_TRUE(session::transferDisplay(file(tdDownload, 10, 0, 0, 2)).SkipVisible);
    EXPECT_FALSE(session::transferDisplay(file(tdOpen, 10, 0, 0, 0)).SkipVisible);
}

} // namespace
