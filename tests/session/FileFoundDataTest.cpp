#include "session/FileFoundData.h"

#include <gtest/gtest.h>

namespace {

TEST(FileFoundData, PlainFileIsNeitherFolderNorParent)
{
    EXPECT_TRUE(TFileFoundData(QStringLiteral("notes.txt"), false, 10, 0).IsPlainFile());
    EXPECT_FALSE(TFileFoundData(QStringLiteral("docs"), true, 0, 0).IsPlainFile());
    // Listings do not always mark ".." as a folder, yet it is never something to act on as a file.
    EXPECT_FALSE(TFileFoundData(QStringLiteral(".."), false, 0, 0).IsPlainFile());
}

TEST(FileFoundData, CloneKeepsEveryField)
{
    const TFileFoundData big(QStringLiteral("disk.img"), false, 4294967296, 45000.5);
    const auto copy = big.Clone();
    EXPECT_EQ(copy->Name(), big.Name());
    EXPECT_EQ(copy->IsDirectory(), big.IsDirectory());
    EXPECT_EQ(copy->Size(), 4294967296);
    EXPECT_EQ(copy->Date(), 45000.5);
    // An unknown size stays unknown rather than becoming a huge unsigned number.
    EXPECT_EQ(TFileFoundData(QStringLiteral("odd"), false, -1, 0).Clone()->Size(), -1);
}

} // namespace
