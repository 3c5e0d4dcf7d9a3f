/*
 * Checks the text helpers DecodeHtmlEntities, CutBefore and CutFrom, which change the string they
 * are given, and the entity table. The cases are rows of data: one TEST_P body runs for each row,
 * and the row's name becomes the end of the test's name. Row names must therefore be unique within
 * their list and made of letters, digits and underscores.
 */
#include "foundation/U_HashList.h"
#include "foundation/U_Strings.h"
#include "tests/support/TestPrinters.h"

#include <gtest/gtest.h>

namespace {

struct EntityCase : NamedCase
{
    QString html;
    QString expected;
};

class EntityDecoding : public ::testing::TestWithParam<EntityCase>
{
};

TEST_P(EntityDecoding, GivesTheText)
{
    // Decoding works in place and the row is const, so the body decodes a copy.
    QString text = GetParam().html;
    DecodeHtmlEntities(text);
    EXPECT_EQ(text, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, EntityDecoding,
    ::testing::Values(EntityCase { "AngleBrackets", "&lt;b&gt;", "<b>" },
        EntityCase { "NbspIsPlainBlank", "a&nbsp;b", "a b" }, EntityCase { "Euro", "&euro;", QString::fromUtf8("€") },
        EntityCase { "Trade", "&trade", QString::fromUtf8("™") },
        EntityCase { "EuroWithoutSemicolon", "5&euro", QString::fromUtf8("5€") },
        // No ";" is needed at the end of the text.
        EntityCase { "CopyAtEnd", "(c) &copy", QString::fromUtf8("(c) ©") },
        EntityCase { "UpperAndLowerNames", "&Auml;&auml;", QString::fromUtf8("Ää") },
        EntityCase { "Yuml", "&yuml;", QString::fromUtf8("ÿ") },
        // The shortest known name wins, and only one ";" is taken.
        EntityCase { "ShortestNameWins", "&ampx", "&x" }, EntityCase { "SecondSemicolonKept", "&amp;;", "&;" },
        // A digit ends the name: such entries are never reached.
        EntityCase { "NameWithDigit", "&sup2;", "&sup2;" }, EntityCase { "NumericReference", "&#169;", "&#169;" },
        EntityCase { "UnknownName", "&bogus; x", "&bogus; x" },
        // The not sign and the pilcrow are not in the table.
        EntityCase { "NoNotSign", "&not;", "&not;" }, EntityCase { "NoPilcrow", "&para;", "&para;" },
        EntityCase { "IncompleteAtEnd", "a&am", "a&am" },
        // The second "&" ends the first name instead of starting a new one.
        EntityCase { "DoubleAmpersand", "&&amp;", "&&amp;" }, EntityCase { "LoneAmpersand", "a & b", "a & b" },
        EntityCase { "Empty", "", "" }),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST(EntityTable, HoldsTheHundredEntitiesAsCodePoints)
{
    const THashList& table = EntityTable();
    EXPECT_EQ(table.Count(), 100);
    EXPECT_EQ(table.Size(), 256);
    int value = 0;
    // The keys keep the "&" but not the ";". Euro and trade tell code points from Windows-1252
    // bytes, where they would be 0x80 and 0x99.
    EXPECT_TRUE(table.Find(QStringLiteral("&euro"), value));
    EXPECT_EQ(value, 0x20AC);
    EXPECT_TRUE(table.Find(QStringLiteral("&trade"), value));
    EXPECT_EQ(value, 0x2122);
    EXPECT_TRUE(table.Find(QStringLiteral("&shy"), value));
    EXPECT_EQ(value, 173);
}

struct CutCase : NamedCase
{
    // CutBefore and CutFrom share this signature, so one body tests both: the text to look for,
    // then the text that is cut in place.
    bool (*cut)(const QString&, QString&);
    QString sub;
    QString text;
    bool found;
    QString expected;
};

class Cutting : public ::testing::TestWithParam<CutCase>
{
};

TEST_P(Cutting, KeepsThePartOnTheRightSide)
{
    QString text = GetParam().text;
    EXPECT_EQ(GetParam().cut(GetParam().sub, text), GetParam().found);
    EXPECT_EQ(text, GetParam().expected);
}

// The match itself goes in both directions. With "<b>" in "a<b>c<b>d", CutBefore drops "a<b>" and
// leaves "c<b>d", while CutFrom drops everything from the first "<b>" on and leaves "a".
INSTANTIATE_TEST_SUITE_P(Texts, Cutting,
    ::testing::Values(CutCase { "BeforeFirstOccurrence", CutBefore, "<b>", "a<b>c<b>d", true, "c<b>d" },
        CutCase { "BeforeMissing", CutBefore, "<i>", "a<b>c", false, "a<b>c" },
        CutCase { "FromFirstOccurrence", CutFrom, "<b>", "a<b>c<b>d", true, "a" },
        CutCase { "FromMissing", CutFrom, "<i>", "a<b>c", false, "a<b>c" },
        // An empty text to look for never occurs.
        CutCase { "EmptySub", CutFrom, "", "abc", false, "abc" }),
    [](const auto& instance) { return std::string(instance.param.name); });

} // namespace
