/*
 * Checks how a transfer queue is filled, read and worked off, and how a single item is reset and
 * copied, with no server involved. Names go in through Add together with a folder and a listing;
 * the resulting items are read back through GetItem or GetFirst and compared with what was
 * expected. Uploads are checked against a temporary folder on disk and downloads against a listing
 * built in the test, because the two directions take size and kind from different places. Where
 * log lines matter, a TraceCapture is created just before the calls that should write them, so
 * earlier steps leave nothing in it.
 */
#include "session/LxTransferList.h"

#include "foundation/LxDebugUtils.h"
#include "tests/support/TraceCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using testsupport::TraceCapture;

// One expected queue entry, with both paths written out in full, so that the joining of folder and
// name is checked and not just the parts.
struct Expected
{
    QString sourcePath;
    QString destPath;
    qint64 size;
    bool isFolder;
};

// The count is asserted first, so the loop never indexes past the end of expected. That fatal
// failure only leaves this helper: the calling test carries on. The index streamed after each
// check tells which item was wrong.
void expectItems(const TLxTransferList& list, const std::vector<Expected>& expected)
{
    ASSERT_EQ(list.Count(), int(expected.size()));
    for (int i = 0; i < list.Count(); ++i) {
        const TLxTransferItem* item = list.GetItem(i);
        EXPECT_EQ(item->SourcePath(), expected[size_t(i)].sourcePath) << i;
        EXPECT_EQ(item->DestPath(), expected[size_t(i)].destPath) << i;
        EXPECT_EQ(item->FileSize, expected[size_t(i)].size) << i;
        EXPECT_EQ(item->IsFolder, expected[size_t(i)].isFolder) << i;
    }
}

TEST(TransferList, UploadsTakeSizeAndKindFromTheLocalDisk)
{
    QTemporaryDir folder;
    const QString local = folder.path();
    QFile file(local + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("1234567");
    // Closing flushes the seven bytes to disk. Add reads the size from there, so with the file
    // still buffered it could see 0 instead of 7.
    file.close();
    ASSERT_TRUE(QDir().mkpath(local + QStringLiteral("/photos")));
    ASSERT_TRUE(QFile::link(local + QStringLiteral("/photos"), local + QStringLiteral("/photolink")));
    TraceCapture trace;

    TLxTransferList list;
    // The trailing separators go, so the source paths get exactly one "/" before the name.
    list.Add(tdUpload,
        { QStringLiteral("notes.txt"), QStringLiteral("photos"), QStringLiteral("photolink"),
            QStringLiteral("gone.txt") },
        local + QStringLiteral("//"), QStringLiteral("/home"), {}, session::transferToStream | 1);

    // A link to a folder is not walked into: the engine treats it as one entry.
    expectItems(list,
        { { local + QStringLiteral("/notes.txt"), QStringLiteral("/home/notes.txt"), 7, false },
            { local + QStringLiteral("/photos"), QStringLiteral("/home/photos"), 0, true },
            { local + QStringLiteral("/photolink"), QStringLiteral("/home/photolink"), 0, false },
            { local + QStringLiteral("/gone.txt"), QStringLiteral("/home/gone.txt"), 0, false } });
    const TLxTransferItem* first = list.GetItem(0);
    EXPECT_EQ(first->SourceFolder, local);
    EXPECT_EQ(first->Direction, tdUpload);
    EXPECT_EQ(first->Activity, taUploading);
    EXPECT_TRUE(first->ToStream);
    // The options were transferToStream with bit 1 set as well; that extra bit must not turn on
    // silent overwriting.
    EXPECT_FALSE(first->OverwriteSilently);
    EXPECT_EQ(trace.lines().first(), QStringLiteral("Adding transfer list item notes.txt"));
}

TEST(TransferList, DownloadsTakeSizeAndKindFromTheListing)
{
    // 5,000,000,000 does not fit in 32 bits: cut down it would become 705,032,704, and the size
    // check below would show it. The entry "odd" is listed with size -1, which means unknown, not
    // absent.
    const session::TFileFoundList listing { TFileFoundData(QStringLiteral("disk.iso"), false, 5'000'000'000, 0),
        TFileFoundData(QStringLiteral("docs"), true, 0, 0), TFileFoundData(QStringLiteral("odd"), false, -1, 0) };
    TraceCapture trace;

    TLxTransferList list;
    list.Add(tdDownload, { QStringLiteral("disk.iso"), QStringLiteral("docs"), QStringLiteral("missing") },
        QStringLiteral("/"), QString(), listing, session::transferOverwriteSilently);
    // A second Add appends behind the first three items even though its direction differs, so this
    // one is found at index 3. "/shared/" loses its trailing separator before the name is joined,
    // which gives "/shared/odd" and not "/shared//odd".
    list.Add(tdOpen, { QStringLiteral("odd") }, QStringLiteral("/shared/"), QStringLiteral("/tmp/x"), listing, 0);

    // The root folder keeps its "/"; an empty destination folder leaves the name alone.
    expectItems(list,
        { { QStringLiteral("/disk.iso"), QStringLiteral("disk.iso"), 5'000'000'000, false },
            { QStringLiteral("/docs"), QStringLiteral("docs"), 0, true },
            { QStringLiteral("/missing"), QStringLiteral("missing"), -1, false },
            { QStringLiteral("/shared/odd"), QStringLiteral("/tmp/x/odd"), -1, false } });
    EXPECT_EQ(list.GetItem(0)->Activity, taDownloading);
    EXPECT_TRUE(list.GetItem(0)->OverwriteSilently);
    EXPECT_FALSE(list.GetItem(0)->ToStream);
    EXPECT_TRUE(list.GetItem(3)->IsDownload());
    // Only a name the listing lacks is not found; an unknown size is no more than that.
    EXPECT_FALSE(list.GetItem(0)->Unlisted);
    EXPECT_FALSE(list.GetItem(1)->Unlisted);
    EXPECT_TRUE(list.GetItem(2)->Unlisted);
    EXPECT_FALSE(list.GetItem(3)->Unlisted);
    // Exactly one line, for "missing". A second one would mean that the unknown size of "odd" was
    // taken for a failed lookup.
    EXPECT_EQ(trace.lines().count(QStringLiteral("GetIsDirectory: file not found in ffd")), 1);
}

TEST(TransferList, QueueIsWorkedOffFromTheFront)
{
    TraceCapture trace;
    TLxTransferList list;
    // An empty name list adds no item and writes no log line; the comparison of the whole trace
    // further down depends on both.
    list.Add(tdDownload, {}, QStringLiteral("/a"), QStringLiteral("/b"), {}, 0);
    EXPECT_EQ(list.Count(), 0);
    TLxTransferItem* item = nullptr;
    EXPECT_FALSE(list.GetFirst(item));
    EXPECT_EQ(item, nullptr);
    // On an empty queue this only logs the count 0 and changes nothing.
    list.RemoveCurrentItem();
    EXPECT_EQ(trace.lines(), QStringList { QStringLiteral("TLxTransferList.RemoveCurrentItem count=0") });

    list.Add(tdDownload, { QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three") }, QString(),
        QString(), {}, 0);
    // Valid indexes are 0 to 2 here. One past either end gives a null pointer, so callers have to
    // test the result.
    EXPECT_EQ(list.GetItem(3), nullptr);
    EXPECT_EQ(list.GetItem(-1), nullptr);
    list.RemoveCurrentItem();
    ASSERT_TRUE(list.GetFirst(item));
    EXPECT_EQ(item->SourceName, QStringLiteral("two"));
    EXPECT_EQ(list.GetItem(1)->SourceName, QStringLiteral("three"));
    // The count logged is the one before the removal: three items were queued and two are left.
    EXPECT_EQ(trace.lines().last(), QStringLiteral("TLxTransferList.RemoveCurrentItem count=3"));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(TransferItem, ClearMarksEverythingUnknown)
{
    TLxTransferItem item;
    // A new item is not a cleared one: it starts as an upload of size 0, while Clear sets the
    // direction to tdNone and the size to -1.
    EXPECT_EQ(item.Direction, tdUpload);
    EXPECT_EQ(item.FileSize, 0);
    item.SourceName = QStringLiteral("a");
    item.DestFolder = QStringLiteral("/b");
    item.Cancelled = true;
    item.SingleFile = true;
    item.BytesDone = 10;
    TraceCapture trace;
    item.Clear();
    EXPECT_EQ(trace.lines(), QStringList { QStringLiteral("TLxTransferItem.Clear") });
    EXPECT_EQ(item.Direction, tdNone);
    EXPECT_EQ(item.Activity, taNone);
    EXPECT_TRUE(item.SourceName.isEmpty() && item.DestFolder.isEmpty());
    // Unknown is -1 because 0 is a real size, that of an empty file.
    EXPECT_EQ(item.FileSize, -1);
    EXPECT_EQ(item.BytesDone, -1);
    EXPECT_EQ(item.ProgressDelta, -1);
    EXPECT_FALSE(item.Cancelled || item.SingleFile || item.Succeeded || item.ToStream);
    EXPECT_FALSE(item.IsUpload() || item.IsDownload());

    TLxTransferItem open;
    open.Direction = tdOpen;
    open.SourceName = QStringLiteral("r.txt");
    open.SourceFolder = QStringLiteral("/remote");
    open.DestName = QStringLiteral("l.txt");
    open.DestFolder = QStringLiteral("/tmp/1_1");
    open.BytesDone = 99;
    TLxBaseTransferItem base;
    // Copies the part shared with the base type: both names, both folders and the direction. Every
    // field has a different value, so a mix-up of source and destination would show.
    AssignBaseItem(base, open);
    EXPECT_EQ(base.SourceName, open.SourceName);
    EXPECT_EQ(base.SourceFolder, open.SourceFolder);
    EXPECT_EQ(base.DestName, open.DestName);
    EXPECT_EQ(base.DestFolder, open.DestFolder);
    EXPECT_EQ(base.Direction, tdOpen);
}

} // namespace
