#include "foundation/U_HashList.h"
#include "tests/support/TestPrinters.h"

#include <gtest/gtest.h>

namespace {

struct HashCase : NamedCase
{
    QString text;
    int expected;
};

class ElfHash : public ::testing::TestWithParam<HashCase>
{
};

// Expected values from an independent implementation of the ELF hash over the Latin-1 bytes.
TEST_P(ElfHash, MatchesTheByteHash)
{
    EXPECT_EQ(HashString(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, ElfHash,
    ::testing::Values(HashCase { "Empty", "", 0 }, HashCase { "OneLetter", "a", 97 },
        HashCase { "Entity", "&amp", 182336 },
        // Long enough for the high bits to fold back.
        HashCase { "FoldsHighBits", "abcdefghijklmnop", 196715280 },
        HashCase { "Latin1Letters", QString::fromUtf8("åäöÿåäöÿåäöÿ"), 220884511 }),
    [](const auto& instance) { return std::string(instance.param.name); });

// Every key of a hash list with a given number of buckets.
class HashListSizes : public ::testing::TestWithParam<int>
{
protected:
    static QString key(int i) { return QStringLiteral("key%1").arg(i); }

    TCaseSensitiveTraits traits;
};

TEST_P(HashListSizes, FindEveryKeyAndKeepThemOnResize)
{
    THashList list(&traits, GetParam());
    constexpr int count = 500;
    for (int i = 0; i < count; ++i)
        list.Add(key(i), i);
    ASSERT_EQ(list.Count(), count);

    for (const int newSize : { GetParam(), 1, 7, 256 }) {
        list.SetSize(newSize);
        EXPECT_EQ(list.Size(), newSize);
        EXPECT_EQ(list.Count(), count);
        for (int i = 0; i < count; ++i) {
            int value = -1;
            ASSERT_TRUE(list.Find(key(i), value)) << key(i).toStdString() << " after resize to " << newSize;
            EXPECT_EQ(value, i);
        }
    }
    int untouched = 42;
    EXPECT_FALSE(list.Find(QStringLiteral("KEY1"), untouched));
    EXPECT_EQ(untouched, 42);
}

// One bucket holds every key in one tree; 256 is the entity table's size.
INSTANTIATE_TEST_SUITE_P(Buckets, HashListSizes, ::testing::Values(1, 256));

TEST(HashList, DuplicateAddRaisesAndChangesNothing)
{
    TCaseSensitiveTraits traits;
    THashList list(&traits, 16);
    list.Add(QStringLiteral("a"), 1);
    try {
        list.Add(QStringLiteral("a"), 2);
        FAIL() << "no error";
    } catch (const EHashList& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Duplicate hash list entry: a"));
    }
    int value = 0;
    EXPECT_TRUE(list.Find(QStringLiteral("a"), value));
    EXPECT_EQ(value, 1);
    EXPECT_EQ(list.Count(), 1);
}

TEST(HashList, SizeZeroOnlyWhenEmpty)
{
    TCaseSensitiveTraits traits;
    THashList list(&traits, 4);
    list.Add(QStringLiteral("a"), 1);
    EXPECT_THROW(list.SetSize(0), EHashList);
    EXPECT_EQ(list.Size(), 4);
    EXPECT_EQ(list.Count(), 1);
    list.Clear();
    list.SetSize(0);
    EXPECT_EQ(list.Size(), 0);
    // Without buckets nothing is found, and adding raises instead of dividing by zero.
    int value = 0;
    EXPECT_FALSE(list.Find(QStringLiteral("a"), value));
    EXPECT_THROW(list.Add(QStringLiteral("a"), 1), EHashList);
}

TEST(HashList, RequiresTraits)
{
    EXPECT_THROW(THashList(nullptr, 4), EHashList);
}

// Traits whose hash is negative for every key still pick a bucket.
class NegativeHashTraits : public TCaseSensitiveTraits
{
public:
    int Hash(const QString& Key) const override { return -1 - int(Key.size()); }
};

TEST(HashList, NegativeHashesPickABucket)
{
    NegativeHashTraits traits;
    THashList list(&traits, 3);
    list.Add(QStringLiteral("ab"), 1);
    list.Add(QStringLiteral("abc"), 2);
    int value = 0;
    EXPECT_TRUE(list.Find(QStringLiteral("abc"), value));
    EXPECT_EQ(value, 2);
}

} // namespace
