/*
 * Feeds bytes, strings and small entry lists to the blog's parsers, writers and sorting code and
 * compares the results exactly. The format tests run a table of cases through a reader, with a new
 * result object per case, and several then check the writer, so a changed format shows in both
 * directions. The entry tests share a fixture whose list owns real entries; there the steps build
 * on one another, since sorting, copying and removing change the state that later checks read.
 */
#include "blog/BlogIndex.h"
#include "blog/BlogText.h"
#include "blog/LxBlogComment.h"
#include "blog/LxBlogCommentCountList.h"
#include "blog/LxBlogEntry.h"
#include "blog/LxBlogEntryList.h"
#include "blog/LxBlogEntryMetaData.h"
#include "blog/LxBlogPicture.h"
#include "blog/LxBlogSettings.h"
#include "blog/LxBlogTime.h"
#include "tests/blog/BlogTestSupport.h"
#include "tests/support/TestPrinters.h"

#include <QBuffer>

#include <vector>

// The blog's files and replies read and written without a server: text lines, comments, ".metaData",
// ".blogSettings", ".blogIndex", the title rule, the sort order, and the SYSTIM and BLOGCOMCNT replies.

namespace {

using blog::fromUnixSeconds;

// The compiler passes the length, so no terminator is searched for. A hex escape swallows the hex
// digits that follow it: "\xc4pfel" works because p is none, while a letter from a to f in that
// place would need a split literal.
QByteArray operator""_b(const char* Text, size_t Size)
{
    return QByteArray(Text, qsizetype(Size));
}

TEST(BlogTextTest, FilesReadAsUtf8ElseWindows1252AndWriteCrLfAfterEveryLine)
{
    // NamedCase is a base of this aggregate, so the inner braces at the start of a row fill the
    // base with the case's name, and the fields follow in declared order.
    struct Case : NamedCase
    {
        QByteArray file;
        QStringList lines;
    };
    // In the last row 0xc4 opens a two-byte UTF-8 sequence that p cannot continue, so the file is
    // not UTF-8; read as Windows-1252 the same byte is Ä and 0x80 is the euro sign.
    const std::vector<Case> cases {
        { { "CR LF after the last line opens no line" }, "a\r\nb\r\n"_b, { QStringLiteral("a"), QStringLiteral("b") } },
        { { "lone LF and lone CR break too" }, "a\nb\rc"_b,
            { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") } },
        { { "an empty line before the end stays" }, "a\r\n\r\n"_b, { QStringLiteral("a"), QString() } },
        { { "empty file" }, QByteArray(), {} },
        { { "UTF-8" }, "\xc3\x84pfel\r\n"_b, { QStringLiteral(u"Äpfel") } },
        { { "invalid UTF-8 shows as Windows-1252" }, "\xc4pfel \x80"_b, { QStringLiteral(u"Äpfel €") } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c);
        EXPECT_EQ(blog::fileLines(c.file), c.lines);
    }

    QBuffer stream;
    stream.open(QIODevice::WriteOnly);
    // Nine bytes: two for Ä plus CR LF, CR LF alone for the empty line, one for b plus CR LF.
    EXPECT_EQ(WriteUtf8Lines({ QStringLiteral(u"Ä"), QString(), QStringLiteral("b") }, stream), 9);
    EXPECT_EQ(stream.data(), "\xc3\x84\r\n\r\nb\r\n"_b);
    // The stream still holds nine bytes, so 0 shows that the result is what this call wrote, not
    // the size of the stream.
    EXPECT_EQ(WriteUtf8Lines({}, stream), 0);

    // Unix seconds both ways, rounded to the second.
    EXPECT_EQ(blog::unixSeconds(25569.0), 0);
    // Day 25569 stands for second 0, and 1136073600 seconds are 13149 whole days of 86400, so this
    // goes through day 38718 and back.
    EXPECT_EQ(blog::unixSeconds(fromUnixSeconds(1136073600)), 1136073600);
    // 0.6 of a second tells rounding from cutting off, which would give 0.
    EXPECT_EQ(blog::unixSeconds(25569.0 + 0.6 / 86400), 1);
    EXPECT_EQ(blog::unixSeconds(25569.0 - 1.0), -86400);
}

TEST(BlogTextTest, CommentLines)
{
    struct Case : NamedCase
    {
        QString line;
        qint64 seconds;
        QString name, email, text;
    };
    // The first three | separate the fields; later ones belong to the text. So "5|An|na|a@x|text"
    // gives the name An, the address na and the text "a@x|text": on reading, a | inside a name
    // cannot be told from a separator.
    const std::vector<Case> cases {
        { { "four fields, [br] is a line break" }, QStringLiteral("1136073600|Anna|anna@example.org|Hi[br]there"),
            1136073600, QStringLiteral("Anna"), QStringLiteral("anna@example.org"), QStringLiteral("Hi\r\nthere") },
        { { "[BR] in capitals too" }, QStringLiteral("5|A|B|one[BR]two[Br]three"), 5, QStringLiteral("A"),
            QStringLiteral("B"), QStringLiteral("one\r\ntwo\r\nthree") },
        { { "a name with | moves the fields" }, QStringLiteral("5|An|na|a@x|text"), 5, QStringLiteral("An"),
            QStringLiteral("na"), QStringLiteral("a@x|text") },
        { { "a time that is no number reads as 1970" }, QStringLiteral("soon|A|B|t"), 0, QStringLiteral("A"),
            QStringLiteral("B"), QStringLiteral("t") },
        { { "missing fields are empty" }, QStringLiteral("7|Anna"), 7, QStringLiteral("Anna"), {}, {} },
        { { "empty line" }, QString(), 0, {}, {}, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c);
        const TLxBlogComment comment = TLxBlogComment::FromLine(c.line);
        // The 0 expected for a bad or missing time is second 0 of 1970, not a TDateTime of 0.
        EXPECT_EQ(comment.Time, fromUnixSeconds(c.seconds));
        EXPECT_EQ(comment.Name, c.name);
        EXPECT_EQ(comment.EMail, c.email);
        EXPECT_EQ(comment.GetText(), c.text);
    }

    // Written: every line break as [br]; what the file cannot hold in a name or address as a blank.
    TLxBlogComment comment;
    comment.Time = fromUnixSeconds(1136073600);
    // The |, the CR and the LF are replaced one for one, which leaves two blanks before the C.
    comment.Name = QStringLiteral("A|B\r\nC");
    comment.EMail = QStringLiteral(u"é|x");
    // CR LF counts as one break and a lone LF or CR as one each, giving three [br]. The | may
    // stay, because the text is the last field.
    comment.SetText(QStringLiteral("one\r\ntwo\nthree\rfour|five"));
    EXPECT_EQ(comment.StoredText(), QStringLiteral("one[br]two[br]three[br]four|five"));
    EXPECT_EQ(comment.Line(), QStringLiteral(u"1136073600|A B  C|é x|one[br]two[br]three[br]four|five"));
    // The round trip is not exact: [br] does not record which break it replaced, so the lone LF
    // and CR come back as CR LF.
    const TLxBlogComment back = TLxBlogComment::FromLine(comment.Line());
    EXPECT_EQ(back.GetText(), QStringLiteral("one\r\ntwo\r\nthree\r\nfour|five"));
    EXPECT_EQ(back.Time, comment.Time);
}

TEST(BlogTextTest, MetaData)
{
    struct Case : NamedCase
    {
        QByteArray file;
        qint64 seconds;
        qint64 value;
        QStringList listA, listB;
    };
    // The first line is the time, the second the integer, then come the two lists around the first
    // ----. Unreadable numbers differ in their default: 0 for the time, -1 for the integer.
    // 4294967296 is 2^32 and does not fit, while -2147483648, the lowest signed 32-bit value,
    // still does.
    const std::vector<Case> cases {
        { { "both lists" }, "100\r\n7\r\nA1\r\n----\r\nB1\r\nB2\r\n"_b, 100, 7, { QStringLiteral("A1") },
            { QStringLiteral("B1"), QStringLiteral("B2") } },
        { { "no ---- puts every line into list B" }, "100\r\n7\r\nx\r\ny"_b, 100, 7, {},
            { QStringLiteral("x"), QStringLiteral("y") } },
        { { "only the first ---- separates" }, "1\r\n2\r\n----\r\n----\r\n"_b, 1, 2, {}, { QStringLiteral("----") } },
        { { "integer beyond 32 bits reads -1" }, "100\r\n4294967296\r\n"_b, 100, -1, {}, {} },
        { { "negative integer" }, "100\r\n-2147483648\r\n"_b, 100, -2147483648LL, {}, {} },
        { { "integer no number reads -1" }, "100\r\nseven\r\n"_b, 100, -1, {}, {} },
        { { "time no number reads 0" }, "x\r\n3\r\n"_b, 0, 3, {}, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c);
        TLxBlogEntryMetaData meta;
        meta.Read(c.file);
        EXPECT_EQ(meta.Time, fromUnixSeconds(c.seconds));
        EXPECT_EQ(meta.Value, c.value);
        EXPECT_EQ(meta.ListA, c.listA);
        EXPECT_EQ(meta.ListB, c.listB);
    }
    TLxBlogEntryMetaData meta;
    meta.Read("100\r\n7\r\nA1\r\n----\r\nB1\r\n"_b);
    EXPECT_EQ(meta.FileBytes(), "100\r\n7\r\nA1\r\n----\r\nB1\r\n"_b);
    TLxBlogEntryMetaData fresh;
    fresh.Time = fromUnixSeconds(42);
    // The separator is written even between two empty lists: a file without one has its lines read
    // into list B, so list A would be lost. An integer never set is written as 0, not as the -1 of
    // an unreadable one.
    EXPECT_EQ(fresh.FileBytes(), "42\r\n0\r\n----\r\n"_b);
}

TEST(BlogTextTest, SettingsFile)
{
    struct Case : NamedCase
    {
        QByteArray file;
        bool readOk;
        QString name, subtitle, design;
        bool notify;
    };
    // Once a file has been read, 0, yes and a missing fourth line each give false for the flag,
    // while a file that could not be read gives true.
    const std::vector<Case> cases {
        { { "four lines" }, "My blog\r\nAbout me\r\nClassic\r\n1\r\n"_b, true, QStringLiteral("My blog"),
            QStringLiteral("About me"), QStringLiteral("Classic"), true },
        { { "flag 0" }, "a\r\nb\r\nc\r\n0\r\n"_b, true, QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
            false },
        { { "flag other than 1" }, "a\r\nb\r\nc\r\nyes\r\n"_b, true, QStringLiteral("a"), QStringLiteral("b"),
            QStringLiteral("c"), false },
        { { "three lines read give False" }, "a\r\nb\r\nc\r\n"_b, true, QStringLiteral("a"), QStringLiteral("b"),
            QStringLiteral("c"), false },
        { { "a file not read gives True" }, QByteArray(), false, {}, {}, {}, true },
        { { "Windows-1252 text" }, "Caf\xe9\r\n"_b, true, QStringLiteral(u"Café"), {}, {}, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c);
        blog::BlogSettingsText settings;
        // The second argument tells an unreadable file from an empty one, since both come without
        // bytes.
        settings.ReadFile(c.file, c.readOk);
        EXPECT_EQ(settings.BlogName, c.name);
        EXPECT_EQ(settings.Subtitle, c.subtitle);
        EXPECT_EQ(settings.DesignTemplate, c.design);
        EXPECT_EQ(settings.NotifySearchEngines, c.notify);
    }
    blog::BlogSettingsText settings;
    settings.BlogName = QStringLiteral(u"Ä");
    settings.NotifySearchEngines = false;
    // The lines are told apart by position alone, so the unset subtitle and design still take up a
    // line each.
    EXPECT_EQ(settings.FileBytes(), "\xc3\x84\r\n\r\n\r\n0\r\n"_b);
}

TEST(BlogTextTest, IndexLines)
{
    // No row contains 999, so a Modified of 999 can only come from this fallback.
    const TDateTime listed = fromUnixSeconds(999);
    struct Case : NamedCase
    {
        QByteArray line;
        bool named;
        QByteArray folder;
        qint64 created, modified;
        bool published;
    };
    // Modified falls back to the listed date when it is 0, empty or no number; Created has no such
    // fallback and reads as second 0. A line without a folder name is dropped as a whole: from
    // "1|2|1" neither the 2 nor the last 1 is taken over, so Modified is 999 and Published false.
    const std::vector<Case> cases {
        { { "all fields" }, "100|200|1|Title"_b, true, "Title"_b, 100, 200, true },
        { { "unpublished, modified 0 keeps the listed date" }, "100|0|0|T"_b, true, "T"_b, 100, 999, false },
        { { "times no numbers" }, "x|y|1|T"_b, true, "T"_b, 0, 999, true },
        { { "modified missing" }, "100||1|T"_b, true, "T"_b, 100, 999, true },
        { { "the name is the rest of the line" }, "1|2|1|a|b"_b, true, "a|b"_b, 1, 2, true },
        { { "UTF-8 bytes of the name as they are" }, "1|2|1|\xc3\x84"_b, true, "\xc3\x84"_b, 1, 2, true },
        { { "three fields name no folder" }, "1|2|1"_b, false, {}, 0, 999, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c);
        const blog::IndexRecord record = blog::readIndexLine(c.line, listed);
        EXPECT_EQ(record.HasFolderName, c.named);
        EXPECT_EQ(record.FolderName, c.folder);
        // The row without a folder name promises nothing about Created, so its 0 is not compared.
        if (c.named) {
            EXPECT_EQ(record.Created, fromUnixSeconds(c.created));
        }
        EXPECT_EQ(record.Modified, fromUnixSeconds(c.modified));
        EXPECT_EQ(record.Published, c.published);
    }
    EXPECT_EQ(
        blog::indexLine(fromUnixSeconds(1), fromUnixSeconds(2), false, QStringLiteral(u"Ä|b")), "1|2|0|\xc3\x84|b"_b);
}

TEST(BlogTextTest, SystimReplies)
{
    struct Case : NamedCase
    {
        QString reply;
        bool read;
        TDateTime time;
    };
    // After the status come year, month, day, hour and minute: 124 + 1900 is 2024 and month 2 + 1
    // is March. Month 12 would therefore be a thirteenth and is refused, as is hour 24. With two
    // blanks the empty word stands in the place of the year, and the reply is refused rather than
    // read one word further on.
    const std::vector<Case> cases {
        { { "year from 1900, month from 0" }, QStringLiteral("200 124 2 5 14 7"), true,
            EncodeDateTime(2024, 3, 5, 14, 7, 0, 0) },
        { { "words beyond the fifth number" }, QStringLiteral("200 99 11 31 23 59 ok"), true,
            EncodeDateTime(1999, 12, 31, 23, 59, 0, 0) },
        { { "four numbers" }, QStringLiteral("200 124 2 5 14"), false, 0 },
        { { "no date" }, QStringLiteral("200 124 12 5 14 7"), false, 0 },
        { { "no time" }, QStringLiteral("200 124 2 5 24 7"), false, 0 },
        { { "a word no number" }, QStringLiteral("200 124 x 5 14 7"), false, 0 },
        { { "two blanks make an empty word" }, QStringLiteral("200  124 2 5 14 7"), false, 0 },
        { { "huge number" }, QStringLiteral("200 99999999999 2 5 14 7"), false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c);
        // The refused rows expect 0 afterwards, so a reply that fails halfway must not leave part
        // of a date here.
        TDateTime time = 0;
        EXPECT_EQ(TLxBlogTime::ServerTimeFromReply(c.reply, time), c.read);
        EXPECT_EQ(time, c.time);
    }
}

TEST(BlogTextTest, CommentCountReplies)
{
    struct Case : NamedCase
    {
        int status;
        QString reply;
        bool read;
        int countA;
        int countB;
    };
    // The reply has to end in "200 OK". With "200 Done" the counts before it are dropped too, so
    // folder a gets 0 and not 3.
    const std::vector<Case> cases {
        { { "two folders" }, 200, QStringLiteral("200-a\t3\r\n200-b\t1\r\n200 OK\r\n"), true, 3, 1 },
        { { "two lines for one folder: the later wins" }, 200, QStringLiteral("200-a\t1\r\n200-a\t2\r\n200 OK\r\n"),
            true, 2, 0 },
        { { "bad last line: every count 0" }, 200, QStringLiteral("200-a\t3\r\n200-b\t1\r\n200 Done\r\n"), false, 0,
            0 },
        { { "a count that is no number is 0" }, 200, QStringLiteral("200-a\tmany\r\n200-b\t4\r\n200 OK\r\n"), true, 0,
            4 },
        { { "none" }, 200, QStringLiteral("200 OK\r\n"), true, 0, 0 },
        { { "not 200" }, 500, QStringLiteral("500 No\r\n"), false, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c);
        QStringList lines;
        // ReadReply fills the lines that CountsOf then turns into counts. CountsOf also runs after
        // a refused reply and must find no counts there.
        EXPECT_EQ(TLxBlogCommentCountList::ReadReply(c.status, c.reply, lines), c.read);
        const QHash<QString, int> counts = TLxBlogCommentCountList::CountsOf(lines);
        // QHash::value gives 0 for a key it lacks, so a folder without a line and one with the
        // count 0 look alike here.
        EXPECT_EQ(counts.value(QStringLiteral("a")), c.countA);
        EXPECT_EQ(counts.value(QStringLiteral("b")), c.countB);
    }
    // The name is what lies before the last TAB.
    QStringList lines;
    ASSERT_TRUE(TLxBlogCommentCountList::ReadReply(200, QStringLiteral("200-a\tb\t4\r\n200 OK\r\n"), lines));
    EXPECT_EQ(TLxBlogCommentCountList::CountsOf(lines).value(QStringLiteral("a\tb")), 4);
}

// Entries without a server: the title rule, the default titles, the sort order and copies.
class BlogEntriesTest : public ::testing::Test
{
protected:
    // The reference is taken before the move, because the unique_ptr is null afterwards. Callers
    // go on using it while the list owns the object.
    TLxBlogEntry& add(const QString& Title, qint64 Modified = 0, bool Published = true)
    {
        auto entry = std::make_unique<TLxBlogEntry>(blog, &list);
        entry->Title = Title;
        entry->Modified = fromUnixSeconds(Modified);
        entry->Published = Published;
        TLxBlogEntry& added = *entry;
        list.Add(std::move(entry));
        return added;
    }
    QStringList titles() const
    {
        QStringList all;
        for (int i = 0; i < list.Count(); ++i)
            all.append(list.Items(i).Title);
        return all;
    }

    // The declaration order matters: each of these objects is built from the one before it,
    // window, session, blog session, list. Destruction runs in reverse, so the list and its
    // entries go first.
    testsupport::FakeSessionWindow window;
    session::Session core { window };
    blog::BlogSession blog { core, QStringLiteral("blog.orvan.example"), std::make_shared<testsupport::TestClock>() };
    TLxBlogEntryList list { blog };
};

TEST_F(BlogEntriesTest, TitleRule)
{
    // The slash makes "First/" and "Third/" both duplicate and invalid, so the result tells which
    // test came first: for the entry at index 0 the comparison, for the one at index 2 the
    // characters.
    add(QStringLiteral("First/"));
    add(QStringLiteral("Second"));
    add(QStringLiteral("Third/"));
    struct Case : NamedCase
    {
        QString title;
        int result;
    };
    const std::vector<Case> cases {
        { { "a slash" }, QStringLiteral("a/b"), TLxBlogEntry::TitleInvalid },
        { { "empty" }, QString(), TLxBlogEntry::TitleInvalid },
        { { "a dot would name the blog folder" }, QStringLiteral("."), TLxBlogEntry::TitleInvalid },
        { { "two dots would name the home" }, QStringLiteral(".."), TLxBlogEntry::TitleInvalid },
        { { "three dots are a name" }, QStringLiteral("..."), TLxBlogEntry::TitleValid },
        { { "letter with umlaut" }, QStringLiteral(u"Äpfel"), TLxBlogEntry::TitleValid },
        { { "the 24 other characters" }, QStringLiteral(u" !#¤&()=@£$€{}´^¨,.-_¿¡'"), TLxBlogEntry::TitleValid },
        { { "a character outside them" }, QStringLiteral("50%"), TLxBlogEntry::TitleInvalid },
        { { "a tab" }, QStringLiteral("a\tb"), TLxBlogEntry::TitleInvalid },
        { { "numbered" }, QStringLiteral("Entry (2)"), TLxBlogEntry::TitleValid },
        { { "the first entry is tested before the characters" }, QStringLiteral("First/"),
            TLxBlogEntry::TitleDuplicate },
        { { "later entries after them" }, QStringLiteral("Third/"), TLxBlogEntry::TitleInvalid },
        { { "a later duplicate" }, QStringLiteral("Second"), TLxBlogEntry::TitleDuplicate },
        { { "compared case-sensitively" }, QStringLiteral("second"), TLxBlogEntry::TitleValid },
    };
    // This entry knows the list but is not in it, so a match is always with another entry.
    TLxBlogEntry entry(blog, &list);
    for (const Case& c : cases) {
        SCOPED_TRACE(c);
        entry.Title = c.title;
        EXPECT_EQ(entry.CheckTitle(), c.result);
    }

    // Neither the entry itself nor the one it was copied from is a duplicate; without a list only the characters
    // count.
    TLxBlogEntry& second = list.Items(1);
    EXPECT_EQ(second.CheckTitle(), TLxBlogEntry::TitleValid);
    TLxBlogEntry copy(blog, nullptr);
    // Assign sets both the origin and the owner. Owner makes CheckTitle look at the list, and
    // CopiedFrom excuses the match with "Second".
    copy.Assign(second);
    EXPECT_EQ(copy.CopiedFrom, &second);
    EXPECT_EQ(copy.Owner, &list);
    EXPECT_EQ(copy.CheckTitle(), TLxBlogEntry::TitleValid);
    // With the list, "First/" would be a duplicate; without it the slash decides.
    copy.Owner = nullptr;
    copy.Title = QStringLiteral("First/");
    EXPECT_EQ(copy.CheckTitle(), TLxBlogEntry::TitleInvalid);
}

TEST_F(BlogEntriesTest, DefaultTitlesAreNumberedAgainstTheList)
{
    // The constructor picks the title against what the list holds at that moment. These temporary
    // entries are not added, so the number moves on only after add(). Numbering starts at (2), as
    // the plain title counts as the first.
    EXPECT_EQ(TLxBlogEntry(blog, &list).Title, QStringLiteral("Untitled Blog Entry"));
    add(QStringLiteral("Untitled Blog Entry"));
    EXPECT_EQ(TLxBlogEntry(blog, &list).Title, QStringLiteral("Untitled Blog Entry (2)"));
    add(QStringLiteral("Untitled Blog Entry (2)"));
    EXPECT_EQ(TLxBlogEntry(blog, &list).Title, QStringLiteral("Untitled Blog Entry (3)"));
    EXPECT_EQ(TLxBlogEntry(blog, nullptr).Title, QStringLiteral("Untitled Blog Entry"));
}

TEST_F(BlogEntriesTest, SortByClicks)
{
    // The direction is static and keeps what an earlier test left, so it has to be set for the
    // orders below to hold.
    TLxBlogEntryList::CurrentSortDirection = 1;
    int changes = 0;
    list.OnChange = [&] { ++changes; };
    // Title, date and comment count each order the three entries differently: a, b, c by title, c,
    // a, b by date and b, a, c by count. Mixing up two of these columns therefore fails.
    add(QStringLiteral("b"), 300, false).CommentCount = 1;
    add(QStringLiteral("c"), 100, true).CommentCount = 3;
    add(QStringLiteral("a"), 200, false).CommentCount = 2;
    // Adding may report changes as well, so counting starts again here.
    changes = 0;
    struct Step : NamedCase
    {
        int column;
        QStringList order;
    };
    // The steps are one sequence and depend on their order. Sorting by 0 repeats the last sort
    // without becoming the current column: the next click on column 1 still counts as a second one
    // and reverses the order. A newly chosen column starts ascending, as column 2 does after the
    // descending titles.
    const std::vector<Step> steps {
        { { "right after a load: oldest first" }, 0,
            { QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b") } },
        { { "column 4 once keeps that order" }, 4, { QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b") } },
        { { "column 4 again reverses it" }, 4, { QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c") } },
        { { "a new column sorts ascending" }, 1, { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") } },
        { { "0 sorts again the same way" }, 0, { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") } },
        { { "title again: descending" }, 1, { QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a") } },
        { { "comment count" }, 2, { QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c") } },
        { { "published: False first" }, 3, { QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c") } },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step);
        list.SortBy(step.column);
        // Equal entries have no defined order: of the published flags only the published entry's place is sure.
        if (step.column == TLxBlogEntryList::ByPublished)
            EXPECT_EQ(titles().last(), step.order.last());
        else
            EXPECT_EQ(titles(), step.order);
    }
    EXPECT_EQ(changes, int(steps.size()));
    EXPECT_EQ(list.SortColumn(), TLxBlogEntryList::ByPublished);
}

TEST_F(BlogEntriesTest, CopiesBackKeepTheirOriginAndPicturesFollowTheirEntry)
{
    TLxBlogEntry& original = add(QStringLiteral("Original"), 100);
    original.Body = QStringLiteral("body");
    original.CommentCount = 4;
    // The comment count and the metadata get values here so that the checks below can see that
    // Assign neither copies them to the copy nor overwrites them on the way back.
    original.MetaData.ListA = QStringList { QStringLiteral("kept") };
    original.Pictures.Add(std::make_unique<TLxBlogPicture>(original, 10, "a.jpg"_b));
    auto comment = std::make_unique<TLxBlogComment>();
    comment->Name = QStringLiteral("Anna");
    original.Comments.Add(std::move(comment));

    TLxBlogEntry copy(blog, nullptr);
    copy.Assign(original);
    EXPECT_EQ(copy.Body, original.Body);
    EXPECT_EQ(copy.Modified, original.Modified);
    EXPECT_EQ(copy.CommentCount, 0);
    EXPECT_EQ(copy.MetaData.ListA, QStringList());
    ASSERT_EQ(copy.Pictures.Count(), 1);
    // A copied picture has to name the copy as its owner, not the entry it came from.
    EXPECT_EQ(copy.Pictures.Items(0).Owner, &copy);
    ASSERT_EQ(copy.Comments.Count(), 1);
    EXPECT_EQ(copy.Comments.Items(0).Name, QStringLiteral("Anna"));

    // The editor's result copied back: the original stays nobody's copy, and its pictures are its own.
    copy.Title = QStringLiteral("Changed");
    copy.Pictures.Add(std::make_unique<TLxBlogPicture>(copy, 20, "b.jpg"_b));
    // Assigning replaces the picture list, so a.jpg does not appear twice and the count is two.
    // The copy's CopiedFrom is the original itself; carried over, it would make the original point
    // at itself.
    original.Assign(copy);
    EXPECT_EQ(original.CopiedFrom, nullptr);
    EXPECT_EQ(original.Title, QStringLiteral("Changed"));
    EXPECT_EQ(original.CommentCount, 4);
    EXPECT_EQ(original.MetaData.ListA, QStringList { QStringLiteral("kept") });
    ASSERT_EQ(original.Pictures.Count(), 2);
    // The copy is a local that ends before the fixture's list, so an Owner left pointing at it
    // would dangle.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(original.Pictures.Items(i).Owner, &original);
}

TEST_F(BlogEntriesTest, PicturesStaySortedAndOwnTheirThumbnails)
{
    TLxBlogEntry& entry = add(QStringLiteral("E"));
    TLxBlogPictureList& pictures = entry.Pictures;
    int changes = 0;
    pictures.OnChange = [&] { ++changes; };
    // The byte count of the name doubles as the picture's size; Ä takes two bytes, hence the 6 in
    // the total of 21.
    for (const QByteArray& name : { "b.jpg"_b, "\xc3\x84.png"_b, "a.gif"_b, "c.JPG"_b })
        pictures.Add(std::make_unique<TLxBlogPicture>(entry, name.size(), name));
    QStringList names;
    for (int i = 0; i < pictures.Count(); ++i)
        names.append(pictures.Items(i).DisplayName());
    // The names run in descending order whatever the order of adding, with Ä above c rather than
    // beside a.
    EXPECT_EQ(names,
        (QStringList {
            QStringLiteral(u"Ä.png"), QStringLiteral("c.JPG"), QStringLiteral("b.jpg"), QStringLiteral("a.gif") }));
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(pictures.TotalSize(), 5 + 6 + 5 + 5);

    // Thumbnails are drawn centred; the image list runs the other way round.
    QImage red(8, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(red.save(&buffer, "PNG"));
    TLxBlogPicture& last = pictures.Items(3);
    ASSERT_TRUE(last.SetThumbnailData(png));
    EXPECT_EQ(last.Thumbnail.size(), QSize(96, 96));
    EXPECT_EQ(last.Thumbnail.pixelColor(44, 46), QColor(Qt::red));
    EXPECT_EQ(last.Thumbnail.pixelColor(43, 46), QColor(Qt::white));
    EXPECT_EQ(last.Thumbnail.pixelColor(44, 45), QColor(Qt::white));
    EXPECT_FALSE(last.SetThumbnailData("not a picture"_b));
    EXPECT_EQ(last.Thumbnail.pixelColor(44, 46), QColor(Qt::red));
    // The picture at index 3 of four comes first among the images, so a picture's place there is
    // Count() - 1 minus its own index.
    EXPECT_EQ(pictures.Images().first(), last.Thumbnail);

    // Removing a picture takes its own thumbnail with it.
    std::unique_ptr<TLxBlogPicture> removed = pictures.Remove(pictures.Items(0));
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->DisplayName(), QStringLiteral(u"Ä.png"));
    EXPECT_EQ(pictures.Count(), 3);
    EXPECT_EQ(pictures.Images().first(), last.Thumbnail);
    // The picture still exists but is no longer listed, so a second Remove returns null.
    EXPECT_EQ(pictures.Remove(*removed), nullptr);
}

} // namespace
