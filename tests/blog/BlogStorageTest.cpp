/*
 * Each test puts files straight onto the emulator's disk, starts the session, calls one model
 * operation and compares what comes back. The results are read through three channels of the
 * fixture: commands() for what was sent, notified() for the announcements, and blogFile() for the
 * bytes on disk. The first two hand over what has gathered since their last call, so a bare
 * commands() call empties the record before the step under test. setConfig() changes the server's
 * replies in the middle of a test, which lets one loaded model meet a fault and then a healthy
 * server again.
 */
#include "blog/LxBlogComment.h"
#include "blog/LxBlogCommentList.h"
#include "blog/LxBlogEntry.h"
#include "blog/LxBlogEntryList.h"
#include "blog/LxBlogPicture.h"
#include "blog/LxBlogSettings.h"
#include "tests/blog/BlogTestSupport.h"
#include "tests/support/SessionTestHelpers.h"
#include "tests/support/TestPrinters.h"
#include "tests/support/TraceCapture.h"

#include <QBuffer>
#include <QJsonArray>

#include <map>
#include <vector>

// The blog's files below "._myblog_" on the service emulator, through the proxy relay: the exact commands of each
// operation, what lands on the server, the notifications, and the faults that must lose nothing.

namespace {

using blog::fromUnixSeconds;
using blogtest::BlogServerTest;
using blogtest::diskName;

// The length comes from the literal itself and not from a search for a zero byte, so the bytes
// arrive exactly as written.
QByteArray operator""_b(const char* Text, size_t Size)
{
    return QByteArray(Text, qsizetype(Size));
}

const QByteArray kUmlaut = "\xc3\x84"_b; // the UTF-8 bytes of "Ä"

// Folder names are bytes in the model, but commands() reports text. This gives a name in the form
// it has inside a command, for expectations such as "MKD ._myblog_/" plus the name.
QString wire(const QByteArray& Name)
{
    return blog::wireName(Name);
}

// Builds the configuration that adds raw LIST lines to the listing of one folder. It can show the
// client names that could not be created on disk, such as "a/b".
QJsonObject extraListing(const QString& Folder, const QStringList& Lines)
{
    return QJsonObject { { QStringLiteral("listing_extra"),
        QJsonObject { { Folder, QJsonArray::fromStringList(Lines) } } } };
}

// A single opaque colour in a lossless format, so a test can compare a pixel of the loaded
// thumbnail exactly. The source is only 8 by 4, while the tests look at pixel (48, 48): the
// client's thumbnail image is larger than the file it was read from.
QByteArray picturePng()
{
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// A load joins three sources: the folder listing decides which entries exist, the index gives
// their dates and published flag, and one SITE command gives the comment counts.
TEST_F(BlogServerTest, ListLoad)
{
    // An index line is created|modified|published|folder. The four lines cover a folder listed
    // twice (Zebra), a name outside ASCII, and a folder that is not on the server (Gone).
    writeBlogFile(
        QStringLiteral(".blogIndex"), "100|200|0|Zebra\r\n300|400|1|\xc3\x84\r\n1|2|0|Gone\r\n5|6|1|Zebra\r\n"_b);
    writeBlogFile(QStringLiteral("Zebra/comments.txt"), "1|a|b|one\r\n2|c|d|two\r\n"_b);
    writeBlogFile(diskName(kUmlaut) + QStringLiteral("/bodyText.txt"), "x\r\n"_b);
    writeBlogFile(QStringLiteral("Loose/bodyText.txt"), "y\r\n"_b);
    // The byte E9 alone is not valid UTF-8. The entry must keep that byte in FolderName, since
    // commands need the server's own name, and only the title is decoded.
    writeBlogFile(diskName("Caf\xe9"_b) + QStringLiteral("/bodyText.txt"), "z\r\n"_b);
    // A plain file beside the folders. It must not turn into an entry, so the count below stays at
    // four.
    writeBlogFile(QStringLiteral(".blogSettings"), "Name\r\n"_b);
    // Folders no file system holds: they must never become entries.
    ASSERT_NO_FATAL_FAILURE(start(extraListing(QStringLiteral("._myblog_"),
        { QStringLiteral("drwxr-xr-x   2 alice    users        4096 Jan  1 12:00 .."),
            QStringLiteral("drwxr-xr-x   2 alice    users        4096 Jan  1 12:00 ."),
            QStringLiteral("drwxr-xr-x   2 alice    users        4096 Jan  1 12:00 a/b") })));

    TLxBlogEntryList& entries = lxBlog->Entries();
    int changes = 0;
    entries.OnChange = [&] { ++changes; };
    ASSERT_TRUE(entries.Load());
    // One SITE BLOGCOMCNT serves every folder; no comments file is fetched for its count. The
    // index is read after the listing.
    EXPECT_EQ(commands(),
        (QStringList { QStringLiteral("CWD ~"), QStringLiteral("SIZE ._myblog_"), QStringLiteral("CWD ._myblog_"),
            QStringLiteral("LIST ._myblog_"), QStringLiteral("RETR .blogIndex"), QStringLiteral("SITE BLOGCOMCNT") }));
    // OnChange runs during the load and more than once, so a handler has to cope with a list that
    // is still being filled.
    EXPECT_EQ(changes, 4);
    // The raw lines are all kept, also the second Zebra line and the one for Gone, although
    // neither of them shapes an entry.
    EXPECT_EQ(entries.IndexLines.size(), 4);

    // Looked up by folder name, so that the checks do not depend on the order of the list. The
    // pointers reach into the list itself and are used only while it is not loaded again.
    std::map<QByteArray, const TLxBlogEntry*> byFolder;
    for (int i = 0; i < entries.Count(); ++i)
        byFolder[entries.Items(i).FolderName] = &entries.Items(i);
    // Both checks must stop the test: operator[] on a missing key would insert a null pointer, and
    // the lines below would dereference it.
    ASSERT_EQ(byFolder.size(), size_t(4));
    ASSERT_TRUE(byFolder.count("Zebra"_b) && byFolder.count(kUmlaut) && byFolder.count("Loose"_b)
        && byFolder.count("Caf\xe9"_b));
    // A name that is not UTF-8 shows in Windows-1252.
    EXPECT_EQ(byFolder["Caf\xe9"_b]->Title, QStringLiteral(u"Café"));

    // The first index line of a folder counts.
    const TLxBlogEntry& zebra = *byFolder["Zebra"_b];
    EXPECT_EQ(zebra.Title, QStringLiteral("Zebra"));
    // From "100|200|0|Zebra". Had the later line "5|6|1|Zebra" won, Created would be 5 and the
    // entry would be published.
    EXPECT_EQ(zebra.Created, fromUnixSeconds(100));
    EXPECT_EQ(zebra.Modified, fromUnixSeconds(200));
    EXPECT_FALSE(zebra.Published);
    EXPECT_EQ(zebra.CommentCount, 2);
    EXPECT_EQ(zebra.Owner, &entries);

    const TLxBlogEntry& umlaut = *byFolder[kUmlaut];
    EXPECT_EQ(umlaut.Title, QStringLiteral(u"Ä"));
    EXPECT_TRUE(umlaut.Published);
    EXPECT_EQ(umlaut.Created, fromUnixSeconds(300));
    // Its folder holds no comments.txt, which counts as 0 and not as an error.
    EXPECT_EQ(umlaut.CommentCount, 0);

    // A folder without an index line: dates from the listing, published.
    const TLxBlogEntry& loose = *byFolder["Loose"_b];
    EXPECT_TRUE(loose.Published);
    EXPECT_GT(loose.Modified, fromUnixSeconds(0));
    // The listing offers a single time, so both dates get it. The exact value depends on when the
    // file was written, hence only the comparison with 0 above.
    EXPECT_EQ(loose.Created, loose.Modified);
    EXPECT_EQ(notified(), QStringList());
    // Each event shows the transferring flag and then the actions lock. All six commands lie
    // within one span: both go on once and off once.
    EXPECT_EQ(busyEvents, (QStringList { QStringLiteral("1 1"), QStringLiteral("0 0") }));
}

// Separates an index that is absent, which is normal, from one that exists but cannot be fetched.
// If the second passed as a load, every entry would look published, and saving the index would
// overwrite the real flags.
TEST_F(BlogServerTest, ListLoadFaults)
{
    struct Case : NamedCase
    {
        QJsonObject config;
        bool withBlog;
        bool withIndex;
        bool loaded;
        // Only the tail of what was sent. It shows where the load stopped: after a refused RETR no
        // SITE BLOGCOMCNT follows.
        QStringList lastCommands;
        int entries;
    };
    // Both failed loads expect 0 entries, so a failure does not leave a half-filled list behind.
    // In the first case the folder listing had already succeeded.
    const std::vector<Case> cases {
        { { "an index the server cannot send fails the load" },
            testsupport::replyRules({ testsupport::replyRule(
                QStringLiteral("RETR"), QStringLiteral("450 Try later"), QStringLiteral(".blogIndex")) }),
            true, true, false, { QStringLiteral("RETR .blogIndex") }, 0 },
        { { "a missing index does not" }, {}, true, false, true,
            { QStringLiteral("RETR .blogIndex"), QStringLiteral("SITE BLOGCOMCNT") }, 1 },
        { { "no blog folder" }, {}, false, false, false, { QStringLiteral("CWD ~"), QStringLiteral("SIZE ._myblog_") },
            0 },
    };
    ASSERT_NO_FATAL_FAILURE(start());
    for (const Case& c : cases) {
        SCOPED_TRACE(c);
        // Each case builds its blog from nothing. The last one writes no file at all, so the blog
        // folder itself is then missing.
        QDir(blogPath()).removeRecursively();
        if (c.withBlog)
            writeBlogFile(QStringLiteral("Entry/bodyText.txt"), "x\r\n"_b);
        if (c.withIndex)
            writeBlogFile(QStringLiteral(".blogIndex"), "1|2|0|Entry\r\n"_b);
        ASSERT_NO_FATAL_FAILURE(setConfig(c.config));
        commands();
        TLxBlogEntryList& entries = lxBlog->Entries();
        EXPECT_EQ(entries.Load(), c.loaded);
        EXPECT_EQ(entries.Count(), c.entries);
        const QStringList sent = commands();
        EXPECT_EQ(sent.mid(sent.size() - c.lastCommands.size()), c.lastCommands);
        // Only the case without an index gets here. Its entry has no line to take a flag from and
        // so counts as published.
        if (c.entries) {
            EXPECT_TRUE(entries.Items(0).Published);
        }
    }
}

// The counts are an extra: whatever the server answers to SITE BLOGCOMCNT, the load itself must
// succeed, and only CommentCount differs.
TEST_F(BlogServerTest, CommentCountReplies)
{
    writeBlogFile(QStringLiteral("Zebra/comments.txt"), "1|a|b|one\r\n"_b);
    struct Case : NamedCase
    {
        // Null leaves the emulator to answer by itself, an array is a reply of several lines, and
        // a string is a reply of one line.
        QJsonValue reply;
        int count;
    };
    // A count line is the folder, a tab and the number. In the second case Zebra is given 1 and
    // then 5, so 5 stays. In the third the 5 is read too, but the closing line is "200 Done" and
    // not "200 OK", so the whole reply is dropped and the count is 0.
    const std::vector<Case> cases {
        { { "the emulator's own count" }, QJsonValue(), 1 },
        { { "two lines for one folder: the later wins" },
            QJsonArray { QStringLiteral("200-Zebra\t1"), QStringLiteral("200-Zebra\t5"), QStringLiteral("200 OK") },
            5 },
        { { "a bad last line gives 0" }, QJsonArray { QStringLiteral("200-Zebra\t5"), QStringLiteral("200 Done") }, 0 },
        { { "a failed command gives 0" }, QStringLiteral("500 Unknown command"), 0 },
    };
    ASSERT_NO_FATAL_FAILURE(start());
    for (const Case& c : cases) {
        SCOPED_TRACE(c);
        QJsonObject config;
        if (!c.reply.isNull()) {
            config.insert(QStringLiteral("replies"),
                QJsonArray { QJsonObject { { QStringLiteral("command"), QStringLiteral("SITE BLOGCOMCNT") },
                    { QStringLiteral("reply"), c.reply } } });
        }
        ASSERT_NO_FATAL_FAILURE(setConfig(config));
        ASSERT_TRUE(lxBlog->Entries().Load());
        ASSERT_EQ(lxBlog->Entries().Count(), 1);
        EXPECT_EQ(lxBlog->Entries().Items(0).CommentCount, c.count);
    }
}

// Follows one entry object through its life. FolderName is what links the steps: empty means the
// folder must be made, a name that differs from the title means it must be renamed.
TEST_F(BlogServerTest, NewEntryRenameAndDelete)
{
    // Writing an empty index is enough to make the blog folder exist, which MKD of a folder below
    // it needs.
    writeBlogFile(QStringLiteral(".blogIndex"), QByteArray());
    ASSERT_NO_FATAL_FAILURE(start());
    auto entry = std::make_unique<TLxBlogEntry>(lxBlog->Blog(), &lxBlog->Entries());
    entry->Title = QStringLiteral(u"Äpfel & Birnen");
    entry->Body = QStringLiteral("a\nb");
    const QByteArray folder = entry->Title.toUtf8();
    const qint64 now = blog::unixSeconds(blogtest::kNow);

    ASSERT_TRUE(entry->Save());
    // The folder is made from "~" with its full path, and only then entered, because the uploads
    // use bare file names. The body goes last, after the metadata has been stored and published.
    EXPECT_EQ(commands(),
        (QStringList { QStringLiteral("CWD ~"), QStringLiteral("MKD ._myblog_/") + wire(folder),
            QStringLiteral("CWD ._myblog_/") + wire(folder), QStringLiteral("STOR .timestamp"),
            QStringLiteral("STOR .metaData"), QStringLiteral("SITE WEBPUBLISH .metaData"),
            QStringLiteral("STOR bodyText.txt") }));
    EXPECT_EQ(notified(), QStringList { QStringLiteral("saveEntry") });
    EXPECT_EQ(entry->FolderName, folder);
    EXPECT_EQ(entry->Modified, blogtest::kNow);
    const QString onDisk = diskName(folder);
    // Just the digits, with no line end, unlike the first line of ".metaData".
    EXPECT_EQ(blogFile(onDisk + QStringLiteral("/.timestamp")), QByteArray::number(now));
    // The time, the value 0, then two empty lists with "----" between them. The separator is
    // written even when there is nothing to separate.
    const QByteArray metaData = QByteArray::number(now) + "\r\n0\r\n----\r\n";
    EXPECT_EQ(blogFile(onDisk + QStringLiteral("/.metaData")), metaData);
    // The line feed in the body becomes CR LF, and the last line gets an end as well.
    EXPECT_EQ(blogFile(onDisk + QStringLiteral("/bodyText.txt")), "a\r\nb\r\n"_b);
    // The body is "a", CR LF, "b", CR LF, which makes 6 bytes. With a time of ten digits the
    // metadata is 10 + 2 + 1 + 2 + 4 + 2 = 21, so Size is 27. The ".timestamp" file is not
    // counted.
    EXPECT_EQ(entry->Size, 6 + metaData.size());

    // A new title renames the folder; an empty body saves an empty file.
    entry->Title = QStringLiteral("Renamed");
    entry->Body.clear();
    ASSERT_TRUE(entry->Save());
    // The rename comes before the folder is entered, since its paths start at "~". No MKD and no
    // ".timestamp" this time: those belong to the first save only.
    EXPECT_EQ(commands(),
        (QStringList { QStringLiteral("CWD ~"), QStringLiteral("RNFR ._myblog_/") + wire(folder),
            QStringLiteral("RNTO ._myblog_/Renamed"), QStringLiteral("CWD ._myblog_/Renamed"),
            QStringLiteral("STOR .metaData"), QStringLiteral("SITE WEBPUBLISH .metaData"),
            QStringLiteral("STOR bodyText.txt") }));
    EXPECT_EQ(entry->FolderName, "Renamed"_b);
    // Empty, and not a lone CR LF. The comparison also proves that the file exists, because a
    // missing file gives an empty optional, which is not equal to an empty byte array.
    EXPECT_EQ(blogFile(QStringLiteral("Renamed/bodyText.txt")), QByteArray());
    // The time of the first save moved along with the folder.
    EXPECT_EQ(blogFile(QStringLiteral("Renamed/.timestamp")), QByteArray::number(now));
    EXPECT_FALSE(QDir(blogPath(onDisk)).exists());
    EXPECT_EQ(notified(), QStringList { QStringLiteral("saveEntry") });

    ASSERT_TRUE(entry->Delete());
    // The single RMD takes the folder with the files still in it; the client does not delete them
    // one by one first.
    EXPECT_EQ(commands(), (QStringList { QStringLiteral("CWD ~"), QStringLiteral("RMD ._myblog_/Renamed") }));
    EXPECT_FALSE(QDir(blogPath(QStringLiteral("Renamed"))).exists());
    EXPECT_TRUE(QDir(blogPath()).exists());
    EXPECT_EQ(notified(), QStringList { QStringLiteral("deleteEntry") });

    // An entry never saved has nothing to delete.
    TLxBlogEntry fresh(lxBlog->Blog(), nullptr);
    // True and not false: with no FolderName the aim is already reached. Sending an RMD with an
    // empty name would point at the blog folder itself.
    EXPECT_TRUE(fresh.Delete());
    EXPECT_EQ(commands(), QStringList());
}

// For each failure this checks how far the save got, what it left in FolderName, and that nobody
// was told of a save that did not happen.
TEST_F(BlogServerTest, FailingSavesAndDeletes)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // Made on disk, behind the model's back, so the client has no way to know of it before its MKD
    // is refused.
    QDir().mkpath(blogPath(QStringLiteral("Taken")));
    struct Case : NamedCase
    {
        QJsonObject config;
        QString title;
        bool saved;
        QStringList sent;
        // Set as soon as MKD has succeeded, even if the save fails later. In the case "Full" the
        // folder exists on the server, and an entry that forgot it would send MKD again on the
        // next try and be refused, as "Taken" is.
        QByteArray folderAfter;
    };
    const QString mkd = QStringLiteral("MKD ._myblog_/Taken");
    // The last two titles must be stopped before anything is sent: ".." would name the folder
    // above the blog, and "a/b" would reach into another folder.
    const std::vector<Case> cases {
        { { "the folder exists" }, {}, QStringLiteral("Taken"), false, { QStringLiteral("CWD ~"), mkd }, {} },
        { { "the body upload fails" },
            testsupport::replyRules({ testsupport::replyRule(
                QStringLiteral("STOR"), QStringLiteral("552 Quota exceeded"), QStringLiteral("bodyText.txt")) }),
            QStringLiteral("Full"), false,
            { QStringLiteral("CWD ~"), QStringLiteral("MKD ._myblog_/Full"), QStringLiteral("CWD ._myblog_/Full"),
                QStringLiteral("STOR .timestamp"), QStringLiteral("STOR .metaData"),
                QStringLiteral("SITE WEBPUBLISH .metaData"), QStringLiteral("STOR bodyText.txt") },
            "Full"_b },
        { { "a failed publish only traces" },
            testsupport::replyRules(
                { testsupport::replyRule(QStringLiteral("SITE WEBPUBLISH"), QStringLiteral("550 No such file")) }),
            QStringLiteral("Quiet"), true,
            { QStringLiteral("CWD ~"), QStringLiteral("MKD ._myblog_/Quiet"), QStringLiteral("CWD ._myblog_/Quiet"),
                QStringLiteral("STOR .timestamp"), QStringLiteral("STOR .metaData"),
                QStringLiteral("SITE WEBPUBLISH .metaData"), QStringLiteral("STOR bodyText.txt") },
            "Quiet"_b },
        { { "a title that names no folder is never sent" }, {}, QStringLiteral(".."), false, {}, {} },
        { { "nor one with a slash" }, {}, QStringLiteral("a/b"), false, {}, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c);
        ASSERT_NO_FATAL_FAILURE(setConfig(c.config));
        commands();
        // A new object for each case, because a FolderName left over from the case before would
        // turn the next save into a rename.
        TLxBlogEntry entry(lxBlog->Blog(), nullptr);
        entry.Title = c.title;
        testsupport::TraceCapture traces;
        EXPECT_EQ(entry.Save(), c.saved);
        EXPECT_EQ(commands(), c.sent);
        EXPECT_EQ(entry.FolderName, c.folderAfter);
        EXPECT_EQ(notified(), c.saved ? QStringList { QStringLiteral("saveEntry") } : QStringList());
        if (c.title == QLatin1String("Quiet")) {
            EXPECT_EQ(traces.linesStartingWith(QStringLiteral("Could not")),
                QStringList { QStringLiteral("Could not SITE WEBPUBLISH metadata") });
        }
    }

    // A refused RMD deletes nothing and tells nobody.
    ASSERT_NO_FATAL_FAILURE(setConfig(testsupport::replyRules(
        { testsupport::replyRule(QStringLiteral("RMD"), QStringLiteral("550 Permission denied")) })));
    commands();
    // An entry that already has its FolderName, so Delete does contact the server.
    auto taken = entryIn("Taken"_b);
    EXPECT_FALSE(taken->Delete());
    EXPECT_EQ(commands(), (QStringList { QStringLiteral("CWD ~"), QStringLiteral("RMD ._myblog_/Taken") }));
    EXPECT_TRUE(QDir(blogPath(QStringLiteral("Taken"))).exists());
    EXPECT_EQ(notified(), QStringList());
}

// A body may lie on the server in several text files. Loading joins them into one bodyText.txt, so
// this load also writes to the server.
TEST_F(BlogServerTest, EntryLoadMergesBodyParts)
{
    writeBlogFile(QStringLiteral("E/bodyText.txt"), "one\r\n"_b);
    // The extension in capitals must still count as a text part. The content has a bare line feed
    // and no end on its last line, and both are put right in the merged body.
    writeBlogFile(QStringLiteral("E/part2.TXT"), "two\nthree"_b);
    // A text file too, but not a part of the body: its line must not show up in the merged text.
    writeBlogFile(QStringLiteral("E/comments.txt"), "1|a|b|a comment\r\n"_b);
    writeBlogFile(QStringLiteral("E/.metaData"), "100\r\n5\r\nA\r\n----\r\nB\r\n"_b);
    writeBlogFile(QStringLiteral("E/pic.jpg"), "12345"_b);
    writeBlogFile(QStringLiteral("E/.pic.jpg"), "123"_b);
    // A name with a slash would lead out of the entry's folder. It ends in ".txt", so without a
    // check it would be fetched as a body part.
    ASSERT_NO_FATAL_FAILURE(start(extraListing(QStringLiteral("._myblog_/E"),
        { QStringLiteral("-rw-r--r--   1 alice    users           5 Jan  1 12:00 x/evil.txt") })));

    auto entry = entryIn("E"_b);
    ASSERT_TRUE(entry->Load());
    // The order protects the text. The joined copy is uploaded under a temporary name before the
    // first DELE, and takes the final name only after the parts are gone, so at each moment either
    // the parts or the copy are complete.
    EXPECT_EQ(commands(),
        (QStringList { QStringLiteral("CWD ~"), QStringLiteral("CWD ._myblog_/E"), QStringLiteral("LIST"),
            QStringLiteral("RETR bodyText.txt"), QStringLiteral("RETR part2.TXT"), QStringLiteral("STOR bodyText.tmp"),
            QStringLiteral("DELE bodyText.txt"), QStringLiteral("DELE part2.TXT"), QStringLiteral("RNFR bodyText.tmp"),
            QStringLiteral("RNTO bodyText.txt"), QStringLiteral("RETR .metaData") }));
    EXPECT_EQ(entry->Body, QStringLiteral("one\r\ntwo\r\nthree\r\n"));
    EXPECT_EQ(blogFile(QStringLiteral("E/bodyText.txt")), "one\r\ntwo\r\nthree\r\n"_b);
    EXPECT_FALSE(blogFile(QStringLiteral("E/part2.TXT")));
    EXPECT_FALSE(blogFile(QStringLiteral("E/bodyText.tmp")));
    // The size comes from the listing: "1|a|b|a comment" is 15 bytes, and CR LF makes 17. The
    // comments themselves are not fetched here, hence the count of 0.
    EXPECT_EQ(entry->Comments.FileSize, 17);
    EXPECT_EQ(entry->Comments.Count(), 0);
    // ".pic.jpg" is the thumbnail of "pic.jpg" and not a picture of its own. The size of 5 below
    // is that of the picture, not the 3 bytes of the thumbnail.
    ASSERT_EQ(entry->Pictures.Count(), 1);
    EXPECT_EQ(entry->Pictures.Items(0).FileName, "pic.jpg"_b);
    EXPECT_EQ(entry->Pictures.Items(0).Size, 5);
    EXPECT_EQ(entry->MetaData.Value, 5);
    EXPECT_EQ(entry->MetaData.ListA, QStringList { QStringLiteral("A") });
    EXPECT_EQ(entry->MetaData.ListB, QStringList { QStringLiteral("B") });
    EXPECT_EQ(notified(), QStringList());

    // One part: nothing to merge.
    ASSERT_TRUE(entry->Load());
    EXPECT_EQ(commands(),
        (QStringList { QStringLiteral("CWD ~"), QStringLiteral("CWD ._myblog_/E"), QStringLiteral("LIST"),
            QStringLiteral("RETR bodyText.txt"), QStringLiteral("RETR .metaData") }));
    EXPECT_EQ(entry->Body, QStringLiteral("one\r\ntwo\r\nthree\r\n"));
}

// A merge can break off in two places, and each leaves a bodyText.tmp behind. One must be used and
// the other thrown away.
TEST_F(BlogServerTest, InterruptedMergesLoseNoBody)
{
    ASSERT_NO_FATAL_FAILURE(start());
    auto entry = entryIn("E"_b);

    // Cut after its first DELE: the copy is whole, and the next load finishes the merge with it.
    writeBlogFile(QStringLiteral("E/bodyText.txt"), "one\r\n"_b);
    writeBlogFile(QStringLiteral("E/part2.txt"), "two\r\n"_b);
    writeBlogFile(QStringLiteral("E/part3.txt"), "three\r\n"_b);
    // The merge deletes bodyText.txt first and then meets this refusal. From then on the line
    // "one" exists only in bodyText.tmp.
    ASSERT_NO_FATAL_FAILURE(setConfig(testsupport::replyRules({ testsupport::replyRule(
        QStringLiteral("DELE"), QStringLiteral("550 Connection lost"), QStringLiteral("part2.txt")) })));
    EXPECT_FALSE(entry->Load());
    EXPECT_FALSE(blogFile(QStringLiteral("E/bodyText.txt")));
    EXPECT_TRUE(blogFile(QStringLiteral("E/bodyText.tmp")));
    ASSERT_NO_FATAL_FAILURE(setConfig({}));
    commands();
    ASSERT_TRUE(entry->Load());
    EXPECT_EQ(entry->Body, QStringLiteral("one\r\ntwo\r\nthree\r\n"));
    // The parts and the copy are all read, but nothing is uploaded again: the copy from the first
    // attempt is complete, so only the deletes and the rename remain.
    EXPECT_EQ(commands(),
        (QStringList { QStringLiteral("CWD ~"), QStringLiteral("CWD ._myblog_/E"), QStringLiteral("LIST"),
            QStringLiteral("RETR part2.txt"), QStringLiteral("RETR part3.txt"), QStringLiteral("RETR bodyText.tmp"),
            QStringLiteral("DELE part2.txt"), QStringLiteral("DELE part3.txt"), QStringLiteral("RNFR bodyText.tmp"),
            QStringLiteral("RNTO bodyText.txt"), QStringLiteral("RETR .metaData") }));
    // Hidden files are included so that a leftover with a leading dot would show. There is no
    // ".metaData" either, which did not stop the load: only one that exists and cannot be read
    // does.
    EXPECT_EQ(QDir(blogPath(QStringLiteral("E"))).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("bodyText.txt") });
    EXPECT_EQ(blogFile(QStringLiteral("E/bodyText.txt")), "one\r\ntwo\r\nthree\r\n"_b);

    // Cut while its copy was written: the parts still hold the body, and the short copy goes.
    writeBlogFile(QStringLiteral("E/part2.txt"), "four\r\n"_b);
    // The copy ends after 7 bytes, in the middle of "two". Taking it as the body would lose the
    // rest of that line, "three" and "four".
    writeBlogFile(QStringLiteral("E/bodyText.tmp"), "one\r\ntw"_b);
    ASSERT_TRUE(entry->Load());
    EXPECT_EQ(entry->Body, QStringLiteral("one\r\ntwo\r\nthree\r\nfour\r\n"));
    EXPECT_EQ(QDir(blogPath(QStringLiteral("E"))).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("bodyText.txt") });
    EXPECT_EQ(blogFile(QStringLiteral("E/bodyText.txt")), "one\r\ntwo\r\nthree\r\nfour\r\n"_b);

    // A ".metaData" that is there but cannot be read fails the load: saved over, its lists would be gone.
    writeBlogFile(QStringLiteral("E/.metaData"), "1\r\n2\r\nkeep\r\n"_b);
    ASSERT_NO_FATAL_FAILURE(setConfig(testsupport::replyRules(
        { testsupport::replyRule(QStringLiteral("RETR"), QStringLiteral("450 Busy"), QStringLiteral(".metaData")) })));
    EXPECT_FALSE(entry->Load());
}

// Visitors append to comments.txt on the server while the user edits a list loaded earlier. A save
// therefore fetches the file again and carries over the lines that were not there at the load.
TEST_F(BlogServerTest, CommentsSaveMergesVisitorsLines)
{
    writeBlogFile(QStringLiteral("E/comments.txt"), "1|A|a@x|first\r\n2|B|b@x|second\r\n"_b);
    ASSERT_NO_FATAL_FAILURE(start());
    auto entry = entryIn("E"_b);
    TLxBlogCommentList& comments = entry->Comments;
    ASSERT_TRUE(comments.Load());
    EXPECT_EQ(commands(),
        (QStringList {
            QStringLiteral("CWD ~"), QStringLiteral("CWD ._myblog_/E"), QStringLiteral("RETR comments.txt") }));
    ASSERT_EQ(comments.Count(), 2);
    // The mark the save relies on: the first two lines of the file are known to the list, and
    // anything after them is new.
    EXPECT_EQ(comments.LoadedLines, 2);
    EXPECT_EQ(comments.Items(1).Name, QStringLiteral("B"));

    // A visitor writes while the user moderates.
    writeBlogFile(QStringLiteral("E/comments.txt"), "1|A|a@x|first\r\n2|B|b@x|second\r\n3|V|v@x|visitor\r\n"_b);
    // Only the list changes here. The line of A is still in the file, and the save must not take
    // it for a visitor's new comment.
    comments.Delete(0);
    auto reply = std::make_unique<TLxBlogComment>();
    reply->Time = fromUnixSeconds(4);
    reply->Name = QStringLiteral("Me");
    reply->EMail = QStringLiteral("me@x");
    // The text has a line break, but a comment is one line in the file, so the break is stored as
    // "[br]".
    reply->SetText(QStringLiteral("thanks\nbye"));
    comments.Add(std::move(reply));
    ASSERT_TRUE(comments.Save());
    EXPECT_EQ(commands(),
        (QStringList { QStringLiteral("CWD ~"), QStringLiteral("CWD ._myblog_/E"), QStringLiteral("RETR comments.txt"),
            QStringLiteral("STOR comments.txt"), QStringLiteral("SITE WEBPUBLISH comments.txt") }));
    EXPECT_EQ(blogFile(QStringLiteral("E/comments.txt")),
        "2|B|b@x|second\r\n4|Me|me@x|thanks[br]bye\r\n3|V|v@x|visitor\r\n"_b);
    // Two lines from the list and one from the visitor.
    EXPECT_EQ(comments.LoadedLines, 3);
    EXPECT_EQ(entry->CommentCount, 2);
    EXPECT_EQ(notified(), QStringList { QStringLiteral("saveComments") });

    // A failed publish: saved, traced, nobody told.
    ASSERT_NO_FATAL_FAILURE(setConfig(testsupport::replyRules(
        { testsupport::replyRule(QStringLiteral("SITE WEBPUBLISH"), QStringLiteral("550 No such file")) })));
    testsupport::TraceCapture traces;
    EXPECT_TRUE(comments.Save());
    EXPECT_EQ(traces.linesStartingWith(QStringLiteral("Could not")),
        QStringList { QStringLiteral("Could not SITE WEBPUBLISH comments") });
    EXPECT_EQ(notified(), QStringList());

    // No comments file yet: the load fails, the save makes one.
    ASSERT_NO_FATAL_FAILURE(setConfig({}));
    QDir().mkpath(blogPath(QStringLiteral("F")));
    auto fresh = entryIn("F"_b);
    EXPECT_FALSE(fresh->Comments.Load());
    // A missing file is not an unreadable one. The load fails in both cases, but here there is
    // nothing to lose, so the save below is allowed.
    EXPECT_FALSE(fresh->Comments.Unreadable());
    fresh->Comments.Add(std::make_unique<TLxBlogComment>(TLxBlogComment::FromLine(QStringLiteral("9|N|e|hi"))));
    ASSERT_TRUE(fresh->Comments.Save());
    EXPECT_EQ(blogFile(QStringLiteral("F/comments.txt")), "9|N|e|hi\r\n"_b);
}

// A cut transfer looks like a shorter file. Taken as whole, it would make the next save wipe out
// the comments behind the cut.
TEST_F(BlogServerTest, DroppedCommentTransfersLeaveTheFileIntact)
{
    QByteArray file;
    // The lines add up to 10290 bytes, about ten times the cut at 1000, which falls inside the
    // twentieth line.
    for (int i = 0; i < 200; ++i)
        file += QByteArray::number(i) + "|Visitor|v@example.org|a comment of some length\r\n";
    writeBlogFile(QStringLiteral("E/comments.txt"), file);
    ASSERT_NO_FATAL_FAILURE(start());
    const QJsonObject drop { { QStringLiteral("drop_data_after_bytes"), 1000 } };

    // Cut in the load: the list is unreadable, and its save writes nothing.
    auto entry = entryIn("E"_b);
    ASSERT_NO_FATAL_FAILURE(setConfig(drop));
    EXPECT_FALSE(entry->Comments.Load());
    EXPECT_TRUE(entry->Comments.Unreadable());
    ASSERT_NO_FATAL_FAILURE(setConfig({}));
    commands();
    // The server is healthy again, but the list still comes from the broken load. The refusal is
    // the list's own, so no command goes out at all.
    EXPECT_FALSE(entry->Comments.Save());
    EXPECT_EQ(commands(), QStringList());
    EXPECT_EQ(blogFile(QStringLiteral("E/comments.txt")), file);

    // Cut in the save's own fetch: nothing is written either.
    ASSERT_TRUE(entry->Comments.Load());
    ASSERT_NO_FATAL_FAILURE(setConfig(drop));
    commands();
    EXPECT_FALSE(entry->Comments.Save());
    // The fetch has to be sent to be cut, so commands are expected here; what must be absent is
    // the upload.
    EXPECT_FALSE(commands().contains(QStringLiteral("STOR comments.txt")));
    EXPECT_EQ(blogFile(QStringLiteral("E/comments.txt")), file);

    // The connection lost on the upload: the server's file is as it was.
    ASSERT_NO_FATAL_FAILURE(setConfig(QJsonObject { { QStringLiteral("drop_on"),
        QJsonArray { QJsonObject { { QStringLiteral("command"), QStringLiteral("STOR") } } } } }));
    EXPECT_FALSE(entry->Comments.Save());
    EXPECT_EQ(blogFile(QStringLiteral("E/comments.txt")), file);
    // notified() has not been read before in this test, so this covers all three failed saves.
    EXPECT_EQ(notified(), QStringList());
}

// Pictures go by file name and pair up with a thumbnail of the same name behind a dot. The tests
// tell a real thumbnail from the blank one by its pixel at (48, 48), which is white while there is
// none.
TEST_F(BlogServerTest, Pictures)
{
    const QByteArray png = picturePng();
    // Not image data at all: the load only lists the pictures and does not open them.
    writeBlogFile(QStringLiteral("P/a.jpg"), "picture a"_b);
    writeBlogFile(QStringLiteral("P/.a.jpg"), png);
    writeBlogFile(QStringLiteral("P/B.PNG"), "picture B"_b);
    writeBlogFile(QStringLiteral("P/notes.doc"), "not a picture"_b);
    ASSERT_NO_FATAL_FAILURE(start());
    auto entry = entryIn("P"_b);
    ASSERT_TRUE(entry->Load());
    TLxBlogPictureList& pictures = entry->Pictures;
    ASSERT_EQ(pictures.Count(), 2);
    EXPECT_EQ(pictures.Items(0).FileName, "a.jpg"_b);
    EXPECT_EQ(pictures.Items(1).FileName, "B.PNG"_b);
    commands();

    // From the last picture to the first; one without a thumbnail gets one made.
    ASSERT_TRUE(pictures.LoadThumbnails());
    // SIZE asks whether a thumbnail exists. For B.PNG it does not, so CREATETHUMB has the server
    // make one before the RETR; for a.jpg the RETR follows directly.
    EXPECT_EQ(commands(),
        (QStringList { QStringLiteral("CWD ~"), QStringLiteral("CWD ._myblog_/P"), QStringLiteral("SIZE .B.PNG"),
            QStringLiteral("SITE CREATETHUMB B.PNG"), QStringLiteral("RETR .B.PNG"), QStringLiteral("SIZE .a.jpg"),
            QStringLiteral("RETR .a.jpg") }));
    EXPECT_EQ(pictures.Items(0).Thumbnail.pixelColor(48, 48), QColor(Qt::blue));
    EXPECT_NE(pictures.Items(1).Thumbnail.pixelColor(48, 48), QColor(Qt::white));
    const QList<QImage> images = pictures.Images();
    ASSERT_EQ(images.size(), 2);
    // The images come in loading order, which is the reverse of the list: the last image belongs
    // to the first picture.
    EXPECT_EQ(images[1], pictures.Items(0).Thumbnail);

    // Faults: a thumbnail that is no picture, a reply naming no file of the entry, a refusal.
    struct Case : NamedCase
    {
        QByteArray thumbnail;
        QString createReply;
    };
    // A path in the reply must not be followed out of the entry's folder. The last case answers
    // 201, a success code by its first digit, and still has to count as a refusal.
    const std::vector<Case> cases {
        { { "garbage thumbnail" }, "garbage"_b, {} },
        { { "CREATETHUMB names another folder" }, QByteArray(), QStringLiteral("200 ../.B.PNG") },
        { { "CREATETHUMB without a name" }, QByteArray(), QStringLiteral("200") },
        { { "CREATETHUMB refused" }, QByteArray(), QStringLiteral("201 Could not create thumbnail") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c);
        writeBlogFile(QStringLiteral("P/.B.PNG"), c.thumbnail);
        ASSERT_NO_FATAL_FAILURE(setConfig(c.createReply.isEmpty()
                ? QJsonObject()
                : testsupport::replyRules(
                    { testsupport::replyRule(QStringLiteral("SITE CREATETHUMB"), c.createReply) })));
        EXPECT_FALSE(pictures.LoadThumbnails());
        // B.PNG had a thumbnail from the successful run above. White here means that a failure
        // clears the old image and does not leave it standing.
        EXPECT_EQ(pictures.Items(1).Thumbnail.pixelColor(48, 48), QColor(Qt::white));
    }
    // The CREATETHUMB rule of the last case would otherwise stay in force for the rest of the
    // test.
    ASSERT_NO_FATAL_FAILURE(setConfig({}));

    // Upload and delete.
    auto added = std::make_unique<TLxBlogPicture>(*entry, 6, "c\xc3\xa9.gif"_b);
    QByteArray data("GIF89a");
    QBuffer stream(&data);
    stream.open(QIODevice::ReadOnly);
    // The stream stands in the middle of its 6 bytes. The upload has to start at the beginning, or
    // only "89a" would reach the server.
    stream.seek(3);
    commands();
    ASSERT_TRUE(added->Upload(stream));
    EXPECT_EQ(commands(),
        (QStringList { QStringLiteral("CWD ~"), QStringLiteral("CWD ._myblog_/P"),
            QStringLiteral("STOR ") + wire("c\xc3\xa9.gif"_b) }));
    EXPECT_EQ(blogFile(QStringLiteral("P/") + diskName("c\xc3\xa9.gif"_b)), data);
    EXPECT_EQ(notified(), QStringList { QStringLiteral("uploadPicture") });

    ASSERT_TRUE(pictures.Items(0).Delete());
    // The picture goes first and then its thumbnail, so no hidden file stays behind.
    EXPECT_EQ(commands(),
        (QStringList { QStringLiteral("CWD ~"), QStringLiteral("CWD ._myblog_/P"), QStringLiteral("DELE a.jpg"),
            QStringLiteral("DELE .a.jpg") }));
    EXPECT_FALSE(blogFile(QStringLiteral("P/a.jpg")));
    EXPECT_FALSE(blogFile(QStringLiteral("P/.a.jpg")));
    EXPECT_EQ(notified(), QStringList { QStringLiteral("deletePicture") });
    // The deletion did not take the picture out of the list: item 0 is still a.jpg, whose file is
    // gone, so the second attempt fails. Removing the item is up to the caller.
    EXPECT_FALSE(pictures.Items(0).Delete());
    EXPECT_EQ(notified(), QStringList());
}

// The settings are lines in a fixed order: name, subtitle, template and the search engine flag.
// Load returns nothing, so Unreadable() is the way to learn that it failed.
TEST_F(BlogServerTest, Settings)
{
    writeBlogFile(QStringLiteral(".blogSettings"), "My blog\r\nAbout \xc3\xa4\r\nClassic\r\n"_b);
    // The names the server gives in answer to SITE LISTCSS. They fill DesignTemplates and are
    // separate from the one chosen template in the file.
    ASSERT_NO_FATAL_FAILURE(start(QJsonObject { { QStringLiteral("design_templates"),
        QJsonArray { QStringLiteral("Classic"), QStringLiteral("Dark night") } } }));
    TLxBlogSettings& settings = lxBlog->Settings();
    settings.Load();
    EXPECT_EQ(commands(),
        (QStringList { QStringLiteral("CWD ~"), QStringLiteral("CWD ._myblog_"), QStringLiteral("RETR .blogSettings"),
            QStringLiteral("SITE LISTCSS") }));
    EXPECT_EQ(settings.BlogName, QStringLiteral("My blog"));
    EXPECT_EQ(settings.Subtitle, QStringLiteral(u"About ä"));
    EXPECT_EQ(settings.DesignTemplate, QStringLiteral("Classic"));
    // The file has three lines, so the flag is missing and reads as off. With no file at all it is
    // on, as the last part of this test shows.
    EXPECT_FALSE(settings.NotifySearchEngines);
    EXPECT_EQ(settings.DesignTemplates, (QStringList { QStringLiteral("Classic"), QStringLiteral("Dark night") }));

    settings.NotifySearchEngines = true;
    ASSERT_TRUE(settings.Save());
    EXPECT_EQ(commands(),
        (QStringList {
            QStringLiteral("CWD ~"), QStringLiteral("CWD ._myblog_"), QStringLiteral("STOR .blogSettings") }));
    // The flag that was missing is now written as a fourth line, and the other three come back
    // byte for byte.
    EXPECT_EQ(blogFile(QStringLiteral(".blogSettings")), "My blog\r\nAbout \xc3\xa4\r\nClassic\r\n1\r\n"_b);
    EXPECT_EQ(notified(), QStringList { QStringLiteral("saveSettings") });

    // A file that is there but cannot be read: nothing may be saved over it.
    ASSERT_NO_FATAL_FAILURE(setConfig(testsupport::replyRules({ testsupport::replyRule(
        QStringLiteral("RETR"), QStringLiteral("450 Busy"), QStringLiteral(".blogSettings")) })));
    settings.Load();
    EXPECT_TRUE(settings.Unreadable());
    commands();
    // Saving would replace the good file with whatever the failed load left in the fields, so it
    // is refused before a command is sent.
    EXPECT_FALSE(settings.Save());
    EXPECT_EQ(commands(), QStringList());
    EXPECT_EQ(blogFile(QStringLiteral(".blogSettings")), "My blog\r\nAbout \xc3\xa4\r\nClassic\r\n1\r\n"_b);

    // A missing file reads as the defaults and saves normally.
    ASSERT_NO_FATAL_FAILURE(setConfig({}));
    QFile::remove(blogPath(QStringLiteral(".blogSettings")));
    settings.Load();
    EXPECT_FALSE(settings.Unreadable());
    EXPECT_TRUE(settings.NotifySearchEngines);
    EXPECT_EQ(settings.BlogName, QString());
    EXPECT_TRUE(settings.Save());
    // Three empty lines for name, subtitle and template still hold their places, so the flag stays
    // on the fourth line.
    EXPECT_EQ(blogFile(QStringLiteral(".blogSettings")), "\r\n\r\n\r\n1\r\n"_b);
}

// The index is written whole from the entries in the list, in list order, without fetching the old
// one first.
TEST_F(BlogServerTest, IndexSave)
{
    writeBlogFile(QStringLiteral(".blogIndex"), "100|200|1|One\r\n"_b);
    writeBlogFile(QStringLiteral("One/bodyText.txt"), QByteArray());
    // This folder has no index line. It comes after "One" in the list and gets its first line from
    // the save.
    writeBlogFile(diskName(kUmlaut) + QStringLiteral("/bodyText.txt"), QByteArray());
    ASSERT_NO_FATAL_FAILURE(start());
    TLxBlogEntryList& entries = lxBlog->Entries();
    ASSERT_TRUE(entries.Load());
    ASSERT_EQ(entries.Count(), 2);
    EXPECT_EQ(entries.Items(0).FolderName, "One"_b);
    entries.Items(0).Published = false;
    entries.Items(1).Created = fromUnixSeconds(7);
    entries.Items(1).Modified = fromUnixSeconds(8);
    commands();

    ASSERT_TRUE(entries.SaveBlogIndex());
    EXPECT_EQ(commands(),
        (QStringList { QStringLiteral("CWD ~"), QStringLiteral("CWD ._myblog_"), QStringLiteral("STOR .blogIndex") }));
    // Only the changed flag differs in the first line. The second has the dates set above and the
    // 1 that an entry without an index line starts with.
    EXPECT_EQ(blogFile(QStringLiteral(".blogIndex")), "100|200|0|One\r\n7|8|1|\xc3\x84\r\n"_b);
    // The kept lines follow what was saved, without the line ends.
    EXPECT_EQ(entries.IndexLines, (QList<QByteArray> { "100|200|0|One"_b, "7|8|1|\xc3\x84"_b }));
    EXPECT_EQ(notified(), QStringList { QStringLiteral("saveBlogIndex") });

    ASSERT_NO_FATAL_FAILURE(setConfig(testsupport::replyRules(
        { testsupport::replyRule(QStringLiteral("STOR"), QStringLiteral("552 Quota exceeded")) })));
    EXPECT_FALSE(entries.SaveBlogIndex());
    EXPECT_EQ(notified(), QStringList());
}

// The demo account's sample blog loads whole through the model, and saving it unchanged rewrites the same bytes: the
// samples are in the layout the client itself writes.
TEST_F(BlogServerTest, DemoBlogLoadsAndSavesUnchanged)
{
    // Before start(), so that the demo account's files are there when the session begins.
    service->server().enableDemo();
    ASSERT_NO_FATAL_FAILURE(start());
    TLxBlogEntryList& entries = lxBlog->Entries();
    ASSERT_TRUE(entries.Load());
    ASSERT_EQ(entries.Count(), 2);
    TLxBlogEntry& garden = entries.Items(0);
    TLxBlogEntry& beach = entries.Items(1);
    EXPECT_EQ(garden.Title, QStringLiteral("Ideas for the garden"));
    EXPECT_FALSE(garden.Published);
    EXPECT_EQ(garden.Created, fromUnixSeconds(1718445600));
    EXPECT_EQ(garden.CommentCount, 0);
    EXPECT_EQ(beach.Title, QStringLiteral("Summer at the beach"));
    EXPECT_TRUE(beach.Published);
    EXPECT_EQ(beach.Modified, fromUnixSeconds(1717243200));
    EXPECT_EQ(beach.CommentCount, 1);

    // The picture with its thumbnail (no thumbnail needs making), the comment and the body.
    ASSERT_TRUE(beach.Load());
    ASSERT_EQ(beach.Pictures.Count(), 1);
    EXPECT_EQ(beach.Pictures.Items(0).FileName, "Beach.jpg"_b);
    commands();
    ASSERT_TRUE(beach.Pictures.LoadThumbnails());
    EXPECT_FALSE(commands().join(u'\n').contains(QStringLiteral("CREATETHUMB")));
    EXPECT_EQ(beach.Pictures.Images().size(), 1);
    EXPECT_TRUE(beach.Body.startsWith(QStringLiteral("A whole day by the sea.\r\n")));
    ASSERT_TRUE(beach.Comments.Load());
    ASSERT_EQ(beach.Comments.Count(), 1);
    EXPECT_EQ(beach.Comments.Items(0).Name, QStringLiteral("Anna"));
    EXPECT_EQ(beach.Comments.Items(0).EMail, QStringLiteral("anna@example.com"));
    // The break between the two lines is given back as CR LF, also where SetText was handed a bare
    // line feed.
    EXPECT_EQ(beach.Comments.Items(0).GetText(), QStringLiteral("Lovely day!\r\nWish I was there."));

    TLxBlogSettings& settings = lxBlog->Settings();
    settings.Load();
    EXPECT_FALSE(settings.Unreadable());
    EXPECT_EQ(settings.BlogName, QStringLiteral("Demo's blog"));
    EXPECT_EQ(settings.Subtitle, QStringLiteral("Notes from the demo account"));
    EXPECT_EQ(settings.DesignTemplate, QStringLiteral("Ocean"));
    EXPECT_TRUE(settings.NotifySearchEngines);
    EXPECT_EQ(settings.DesignTemplates,
        (QStringList { QStringLiteral("Classic"), QStringLiteral("Ocean"), QStringLiteral("Paper") }));

    // Read before the first save. Taken later, they would compare the saved files with themselves.
    const std::optional<QByteArray> index = blogFile(QStringLiteral(".blogIndex"));
    const std::optional<QByteArray> settingsFile = blogFile(QStringLiteral(".blogSettings"));
    const std::optional<QByteArray> body = blogFile(QStringLiteral("Ideas for the garden/bodyText.txt"));
    const std::optional<QByteArray> comments = blogFile(QStringLiteral("Summer at the beach/comments.txt"));
    // The index goes before the entry: saving an entry sets its Modified to the current time, and
    // an index written after that would have a new date for the garden.
    ASSERT_TRUE(entries.SaveBlogIndex());
    ASSERT_TRUE(settings.Save());
    ASSERT_TRUE(beach.Comments.Save());
    // The body has to be loaded first, because a save uploads whatever Body holds, and an empty
    // one would empty the file. The title is unchanged, so the folder keeps its name.
    ASSERT_TRUE(garden.Load());
    ASSERT_TRUE(garden.Save());
    EXPECT_EQ(blogFile(QStringLiteral(".blogIndex")), index);
    EXPECT_EQ(blogFile(QStringLiteral(".blogSettings")), settingsFile);
    EXPECT_EQ(blogFile(QStringLiteral("Summer at the beach/comments.txt")), comments);
    EXPECT_EQ(blogFile(QStringLiteral("Ideas for the garden/bodyText.txt")), body);
}

} // namespace
