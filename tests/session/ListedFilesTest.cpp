/*
 * Checks name lookup, name lists, selections and clearing against a small in-memory listing, and
 * the MP3 check against bare names. Each listing test builds its own copy of one sample, so the
 * tests can run in any order. The expected sizes, counts and order all rest on that sample.
 */
#include "session/ListedFiles.h"
#include "tests/support/TestPrinters.h"

#include <gtest/gtest.h>

namespace {

// The two "a.txt" entries differ only in size, 10 and 99, so a size tells which one a lookup
// returned.
session::TFileFoundList sampleList()
{
    return { TFileFoundData(QStringLiteral(".."), true, 0, 0), TFileFoundData(QStringLiteral("a.txt"), false, 10, 0),
        TFileFoundData(QStringLiteral("Sub"), true, 4096, 0), TFileFoundData(QStringLiteral("song.MP3"), false, 5, 0),
        TFileFoundData(QStringLiteral("a.txt"), false, 99, 0) };
}

TEST(ListedFiles, FindsEntriesByExactName)
{
    const session::TFileFoundList list = sampleList();

    const TFileFoundData* found = session::FindListedFile(list, QStringLiteral("a.txt"));
    ASSERT_NE(found, nullptr);
    // Of two equal names the first in the list wins.
    EXPECT_EQ(found->Size(), 10);
    EXPECT_EQ(session::FindListedFile(list, QStringLiteral("A.txt")), nullptr);
    EXPECT_EQ(session::FindListedFile(session::TFileFoundList(), QStringLiteral("a.txt")), nullptr);
    EXPECT_EQ(session::GetListedFileSize(QStringLiteral("Sub"), list), 4096);
    EXPECT_EQ(session::GetListedFileSize(QStringLiteral("none"), list), -1);
}

TEST(ListedFiles, NamesAndSelectionsLeaveTheParentOut)
{
    const session::TFileFoundList list = sampleList();

    EXPECT_EQ(session::GetListedFileNames(list),
        (QStringList {
            QStringLiteral("a.txt"), QStringLiteral("Sub"), QStringLiteral("song.MP3"), QStringLiteral("a.txt") }));
    // The result follows the order of the names asked for, not of the listing, and skips unknown
    // names.
    const session::TFileFoundList picked
        = session::GetFFDList({ QStringLiteral("song.MP3"), QStringLiteral("none"), QStringLiteral("a.txt") }, list);
    ASSERT_EQ(picked.size(), 2u);
    EXPECT_EQ(picked[0].Name(), QStringLiteral("song.MP3"));
    EXPECT_EQ(picked[1].Size(), 10);

    session::TFileFoundList cleared = list;
    session::ClearList(cleared);
    EXPECT_TRUE(cleared.empty());
    session::TFileFoundList freed = list;
    session::FreeList(freed);
    EXPECT_TRUE(freed.empty());
    // Emptying the copies must leave the source list whole.
    EXPECT_EQ(list.size(), 5u);
}

TEST(ListedFiles, Mp3ByTheLastExtension)
{
    EXPECT_TRUE(session::IsMp3(QStringLiteral("a.mp3")));
    EXPECT_TRUE(session::IsMp3(QStringLiteral("Song.MP3")));
    EXPECT_FALSE(session::IsMp3(QStringLiteral("mp3")));
    EXPECT_FALSE(session::IsMp3(QStringLiteral("a.mp3.txt")));
    // The last dot belongs to the folder part here.
    EXPECT_FALSE(session::IsMp3(QStringLiteral("dir.mp3/notes")));
}

} // namespace
