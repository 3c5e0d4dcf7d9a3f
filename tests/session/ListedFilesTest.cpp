#include "session/ListedFiles.h"
#include "tests/support/TestPrinters.h"

#include <gtest/gtest.h>

namespace {

TFileFoundList sampleList()
{
    return { TFileFoundData(QStringLiteral(".."), true, 0, 0), TFileFoundData(QStringLiteral("a.txt"), false, 10, 0),
        TFileFoundData(QStringLiteral("Sub"), true, 4096, 0), TFileFoundData(QStringLiteral("song.MP3"), false, 5, 0),
        TFileFoundData(QStringLiteral("a.txt"), false, 99, 0) };
}

TEST(ListedFiles, FindsEntriesByExactName)
{
    const TFileFoundList list = sampleList();

    const TFileFoundData* found = FindListedFile(list, QStringLiteral("a.txt"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Size(), 10);
    EXPECT_EQ(FindListedFile(list, QStringLiteral("A.txt")), nullptr);
    EXPECT_EQ(FindListedFile(TFileFoundList(), QStringLiteral("a.txt")), nullptr);
    EXPECT_EQ(GetListedFileSize(QStringLiteral("Sub"), list), 4096);
    EXPECT_EQ(GetListedFileSize(QStringLiteral("none"), list), -1);
}

TEST(ListedFiles, NamesAndSelectionsLeaveTheParentOut)
{
    const TFileFoundList list = sampleList();

    EXPECT_EQ(GetListedFileNames(list),
        (QStringList {
            QStringLiteral("a.txt"), QStringLiteral("Sub"), QStringLiteral("song.MP3"), QStringLiteral("a.txt") }));
    const TFileFoundList picked
        = GetFFDList({ QStringLiteral("song.MP3"), QStringLiteral("none"), QStringLiteral("a.txt") }, list);
    ASSERT_EQ(picked.size(), 2u);
    EXPECT_EQ(picked[0].Name(), QStringLiteral("song.MP3"));
    EXPECT_EQ(picked[1].Size(), 10);

    TFileFoundList cleared = list;
    ClearList(cleared);
    EXPECT_TRUE(cleared.empty());
    TFileFoundList freed = list;
    FreeList(freed);
    EXPECT_TRUE(freed.empty());
    EXPECT_EQ(list.size(), 5u);
}

TEST(ListedFiles, Mp3ByTheLastExtension)
{
    EXPECT_TRUE(IsMp3(QStringLiteral("a.mp3")));
    EXPECT_TRUE(IsMp3(QStringLiteral("Song.MP3")));
    EXPECT_FALSE(IsMp3(QStringLiteral("mp3")));
    EXPECT_FALSE(IsMp3(QStringLiteral("a.mp3.txt")));
    EXPECT_FALSE(IsMp3(QStringLiteral("dir.mp3/notes")));
}

} // namespace
