/*
 * Puts a results file in ini form through the loader, then checks the search list's rules one at a
 * time: the filter, the texts of a row, the sorting and the font size steps. The first three tests
 * are tables whose cases are named by SCOPED_TRACE, so a failure tells which one broke. hit()
 * builds both inputs and expected values, with the loader's own defaults for what is left out. The
 * loader test works in a temporary directory, and the row texts need a session with its folder
 * captions loaded.
 */
#include "client/LxSearchResults.h"
#include "client/MainSession.h"
#include "foundation/LxDateUtils.h"
#include "foundation/LxStrUtils.h"
#include "tests/support/FakeSessionWindow.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPrinters.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// GoogleTest finds this by argument-dependent lookup, so it stands in the global namespace and not
// in the unnamed one below, where a failed comparison would not find it.
void PrintTo(const TLxSearchResult& Hit, std::ostream* out)
{
    *out << "{" << Hit.ResultType << ", \"" << Hit.FileName.toStdString() << "\", \"" << Hit.Path.toStdString()
         << "\", " << Hit.Size << ", " << Hit.Date << ", " << Hit.IsDirectory << "}";
}

// The server's results file read into hits, and the search list's rules over them: which hits show, what their rows
// say and in which order they come.

namespace {

using client::SearchRow;

// The file is kept as raw bytes, so that line endings and the two encodings reach the loader
// exactly as written.
struct LoadCase
{
    const char* why;
    QByteArray file;
    std::vector<TLxSearchResult> expected;
};

// The defaults are what the loader gives for missing keys: hit("", "/") is the result of an empty
// section. Name and Path are taken as UTF-8.
TLxSearchResult hit(const char* Name, const char* Path, qint64 Size = 0, TDateTime Date = 0, bool Folder = false)
{
    return { 0, QString::fromUtf8(Name), QString::fromUtf8(Path), Size, Date, Folder };
}

TEST(SearchResults, LoadsTheResultsFile)
{
    const TDateTime june5 = EncodeDateTime(2024, 6, 5, 14, 3, 9, 0);
    // The size 3221225472 is 3 * 2^30, past the signed 32-bit range. The sections [2] and [0]
    // stand in reverse in their file, yet the hits come by number, a before c. With a count of
    // 2147483647, a walk up to the count instead of over the sections present would take over two
    // thousand million steps.
    const std::vector<LoadCase> cases {
        { "every key missing: the defaults, and the home as the path", "[general]\ncount=1\n[0]\n", { hit("", "/") } },
        { "all keys, a one-digit day padded with a blank",
            "[general]\r\ncount=1\r\n[0]\r\ntype=7\r\nfilename=a.txt\r\npath=./Docs/x\r\nsize=3221225472\r\n"
            "date=Wed Jun  5 14:03:09 2024\r\nisDirectory=0\r\n",
            { { 7, QStringLiteral("a.txt"), QStringLiteral("/Docs/x"), 3221225472, june5, false } } },
        { "paths: \".\", empty, \"./\", absolute and \"Inbox\" as written",
            "[general]\ncount=5\n[0]\npath=.\n[1]\npath=\n[2]\npath=./\n[3]\npath=/abs/p\n[4]\npath=Inbox\n",
            { hit("", "/"), hit("", "/"), hit("", "/"), hit("", "/abs/p"), hit("", "Inbox") } },
        { "isDirectory as numbers and words in any case; anything else is false",
            "[general]\ncount=6\n[0]\nisDirectory=1\n[1]\nisDirectory=TRUE\n[2]\nisDirectory=true\n"
            "[3]\nisDirectory=False\n[4]\nisDirectory=yes\n[5]\nisDirectory= 2 \n",
            { hit("", "/", 0, 0, true), hit("", "/", 0, 0, true), hit("", "/", 0, 0, true), hit("", "/"), hit("", "/"),
                hit("", "/", 0, 0, true) } },
        { "a date or size that cannot be read gives 0",
            "[general]\ncount=2\n[0]\ndate=yesterday\nsize=big\n[1]\ndate=Wed Jun  5 14:03:09 2024\n",
            { hit("", "/"), hit("", "/", 0, june5) } },
        { "a missing section is skipped; sections beyond the count and other names are not hits",
            "[general]\ncount=3\n[2]\nfilename=c\n[0]\nfilename=a\n[3]\nfilename=d\n[01]\nfilename=x\n[-1]\nfilename="
            "y\n",
            { hit("a", "/"), hit("c", "/") } },
        { "a count far beyond the sections reads the two there are",
            "[general]\ncount=2147483647\n[0]\nfilename=a\n[1]\nfilename=b\n", { hit("a", "/"), hit("b", "/") } },
        { "no count: no hits", "[0]\nfilename=a\n", {} },
        { "Windows-1252 names", "[general]\ncount=1\n[0]\nfilename=caf\xe9.txt\npath=./R\xe9sum\xe9\n",
            { hit("caf\xc3\xa9.txt", "/R\xc3\xa9sum\xc3\xa9") } },
        { "UTF-8 names", "[general]\ncount=1\n[0]\nfilename=caf\xc3\xa9.txt\n", { hit("caf\xc3\xa9.txt", "/") } },
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("results.ini"));
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.why);
        // The same path is written anew for each case. The macro ends the test when the write
        // fails; a fatal failure inside a helper ends just the helper.
        ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(path, c.file));
        EXPECT_EQ(LoadSearchResults(path), c.expected);
    }
    EXPECT_TRUE(LoadSearchResults(dir.filePath(QStringLiteral("missing.ini"))).empty());
}

// The blog and web file folders count at the start of the path alone, so "/Docs/._myblog_" stays
// listed. For the inbox, "*" leaves an empty text, which occurs in any word, while "I?box" without
// its wildcard is "Ibox", which "Inbox" does not contain.
TEST(SearchResults, HitsOfTheBlogTheWebFilesAndTheInboxAreFiltered)
{
    const struct
    {
        const char* path;
        const char* text;
        bool listed;
    } cases[] {
        { "/._myblog_", "*", false },
        { "/._myblog_/pics", "a", false },
        { "/._mywebfiles_", "a", false },
        { "/Docs/._myblog_", "a", true },
        { "/", "a", true },
        // the mail inbox: the text without wildcards must occur in the word
        { "Inbox", "box", true },
        { "Inbox", "*box", true },
        { "Inbox", "*", true },
        { "Inbox", "I?box", false },
        { "Inbox", "BOX", true },
        { "Inbox", "xyz", false },
    };
    for (const auto& c : cases) {
        // Several cases share a path, so the trace needs the text as well.
        SCOPED_TRACE(std::string(c.path) + " for " + c.text);
        EXPECT_EQ(client::IsListedSearchHit(hit("n", c.path), QString::fromUtf8(c.text)), c.listed);
    }
}

TEST(SearchResults, RowTexts)
{
    testsupport::FakeSessionWindow window;
    session::Session core(window);
    // The display names come from here, so this has to run before the first SearchHitDisplay:
    // "_mymusic_" is expected as "My Music".
    client::LoadFolderCaptions(core);
    const TDateTime june5 = EncodeDateTime(2024, 6, 5, 14, 3, 9, 0);
    // A file's path is the folder it lies in, a folder's path is the folder itself. So
    // "/Music/Live" gives the caption "Live" and the folder "/Music", while a.txt in "/" keeps "/"
    // as its folder. Folders have no size text.
    const struct
    {
        const char* why;
        TLxSearchResult hit;
        QString caption, folder, size;
        client::FileIcon icon;
    } cases[] {
        { "a file in the home", hit("a.txt", "/", 1536, june5), "a.txt", "/", FormatByteSize(1536),
            { client::FileIcon::FileType, QStringLiteral("text/plain") } },
        { "a file in a special folder shows the folder's display name", hit("song.mp3", "/_mymusic_", 10), "song.mp3",
            "/My Music", FormatByteSize(10), { client::FileIcon::Own, QStringLiteral(".mp3") } },
        { "a special folder at the top: its display name, its own icon, in the home",
            hit("_mymusic_", "/_mymusic_", 0, 0, true), "My Music", "/", QString(),
            { client::FileIcon::Own, QStringLiteral("_mymusic_") } },
        { "a folder deeper down: its name, in its parent", hit("Live", "/Music/Live", 0, 0, true), "Live", "/Music",
            QString(), { client::FileIcon::Folder, QString() } },
        { "a special name deeper down is no special folder", hit("_mymusic_", "/Docs/_mymusic_", 0, 0, true),
            "My Music", "/Docs", QString(), { client::FileIcon::Folder, QString() } },
        { "the inbox of the mail", hit("Inbox", "Inbox", 0, 0, true), "Inbox", "/", QString(),
            { client::FileIcon::Folder, QString() } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const client::SearchHitTexts texts = client::SearchHitDisplay(core, c.hit);
        EXPECT_EQ(texts.Caption, c.caption);
        EXPECT_EQ(texts.Folder, c.folder);
        EXPECT_EQ(texts.SizeText, c.size);
        EXPECT_EQ(texts.Icon, c.icon);
    }
    // The hit's date is server time, so the text is expected with the session's time difference
    // applied.
    EXPECT_EQ(client::SearchHitDisplay(core, hit("a", "/", 0, june5)).ModifiedText,
        ServerTimeToLocalText(june5, core.session.ServerTimeDelta));
    // A date of 0 means that none is known and gives an empty text, not a formatted day zero.
    EXPECT_EQ(client::SearchHitDisplay(core, hit("a", "/")).ModifiedText, QString());
}

TEST(SearchResults, SortOrders)
{
    const TDateTime day = EncodeDateTime(2024, 6, 5, 0, 0, 0, 0);
    // The rest of each row stays empty, so the orders can come from Hit alone.
    std::vector<SearchRow> rows {
        { hit("b.txt", "/x", 10, day + 1), {} },
        { hit("Zeta", "/A", 30, day), {} },
        { hit("alpha", "/b", 20, day + 2), {} },
        { hit("Beta", "/c", 20, day), {} },
    };
    // Sorts the shared rows in place, so each call starts from the order the last one left. The
    // expected order of equal rows depends on that: moving or dropping a call can change the
    // results after it.
    const auto names = [&](int Column, bool Ascending) {
        client::SortSearchRows(rows, Column, Ascending);
        QStringList list;
        for (const SearchRow& row : rows)
            list.append(row.Hit.FileName);
        return list;
    };
    // Upper and lower case count the same; by character code "Beta" and "Zeta" would come before
    // "alpha".
    EXPECT_EQ(names(client::scName, true), QStringList({ "alpha", "b.txt", "Beta", "Zeta" }));
    EXPECT_EQ(names(client::scName, false), QStringList({ "Zeta", "Beta", "b.txt", "alpha" }));
    EXPECT_EQ(names(client::scFolder, true), QStringList({ "Zeta", "alpha", "Beta", "b.txt" }));
    // largest first; equal sizes keep the order they had
    EXPECT_EQ(names(client::scSize, true), QStringList({ "Zeta", "alpha", "Beta", "b.txt" }));
    // This is not the list above reversed: alpha and Beta, both of size 20, keep their order in
    // either direction.
    EXPECT_EQ(names(client::scSize, false), QStringList({ "b.txt", "alpha", "Beta", "Zeta" }));
    // The newest comes first here; Beta and Zeta share a day and stay as the sort before left
    // them.
    EXPECT_EQ(names(client::scModified, true), QStringList({ "alpha", "b.txt", "Beta", "Zeta" }));
}

TEST(SearchResults, FontSizeStepsStopAt13And7)
{
    int size = 9;
    // Ten steps run on after the limit is reached, so the size must hold there.
    for (int i = 0; i < 10; ++i)
        size = client::SteppedListFontSize(size, QStringLiteral("+"));
    EXPECT_EQ(size, 13);
    for (int i = 0; i < 10; ++i)
        size = client::SteppedListFontSize(size, QStringLiteral("-"));
    EXPECT_EQ(size, 7);
    // An unknown command leaves the size as it is.
    EXPECT_EQ(client::SteppedListFontSize(9, QStringLiteral("x")), 9);
}

} // namespace
