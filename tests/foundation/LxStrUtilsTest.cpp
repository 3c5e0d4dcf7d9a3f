#include "foundation/LxStrUtils.h"
#include "foundation/FormatSettings.h"
#include "tests/support/TestPrinters.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

auto caseName = [](const auto& instance) { return std::string(instance.param.name); };

struct TextCase : NamedCase
{
    std::function<QString()> call;
    QString expected;
};

class TextRoutines : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(TextRoutines, GiveTheExpectedText)
{
    EXPECT_EQ(GetParam().call(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Paths, TextRoutines,
    ::testing::Values(
        // The file name of a server path, and its folder with the final slash.
        TextCase { "LastSegmentOfFile", [] { return LastPathSegment("/music/a.mp3"); }, "a.mp3" },
        TextCase { "ParentKeepsSlash", [] { return ParentPath("/music/a.mp3"); }, "/music/" },
        // A folder path ending in "/" has an empty last segment; a bare name has no parent.
        TextCase { "LastSegmentOfFolderPath", [] { return LastPathSegment("/music/"); }, "" },
        TextCase { "ParentOfBareName", [] { return ParentPath("a.mp3"); }, "" },
        TextCase { "RemoveParentSegment", [] { return RemoveParentSegment("/a/b/c"); }, "/a/c" },
        // The last segment also occurs earlier in the path: the cut is at the last "/".
        TextCase { "RemoveParentSegmentRepeatedName", [] { return RemoveParentSegment("/ab/x/a"); }, "/ab/a" },
        TextCase { "RemoveParentSegmentTopLevel", [] { return RemoveParentSegment("/a"); }, "/a" },
        // Runs of three and more slashes collapse fully; backslashes pair by pair.
        TextCase { "CollapseSlashes", [] { return CollapseSlashes("a///b//c\\\\\\\\d"); }, "a/b/c\\d" },
        TextCase { "StripMixedTrailingSlashes", [] { return StripTrailingSlashes("/home/x\\/"); }, "/home/x" },
        TextCase { "StripOnlySlashes", [] { return StripTrailingSlashes("//"); }, "" },
        TextCase { "StripPrefix", [] { return StripPrefix("/users/alice", "/users/alice/docs"); }, "/docs" },
        // The prefix test is case-sensitive, and an empty prefix changes nothing.
        TextCase { "StripPrefixOtherCase", [] { return StripPrefix("/Users", "/users/alice"); }, "/users/alice" },
        TextCase { "StripEmptyPrefix", [] { return StripPrefix("", "/users"); }, "/users" },
        TextCase { "EscapeDoubleDotBlanks", [] { return EscapeDoubleDotBlanks("a .. b"); }, "a_.._b" },
        TextCase { "LowerFileExt", [] { return LowerFileExt("/x/Song.Final.MP3"); }, ".mp3" },
        // A dot in a folder name is no extension of the file.
        TextCase { "NoExtInFolderDot", [] { return LowerFileExt("/my.folder/readme"); }, "" }),
    caseName);

INSTANTIATE_TEST_SUITE_P(Pieces, TextRoutines,
    ::testing::Values(TextCase { "BeforeLastMissing", [] { return TextBeforeLast("/", "abc"); }, "" },
        TextCase { "AfterLastMissing", [] { return TextAfterLast("/", "abc"); }, "abc" },
        // Separators longer than one character count from their last occurrence.
        TextCase { "BeforeLastLongSep", [] { return TextBeforeLast("->", "a->b->c"); }, "a->b" },
        TextCase { "AfterLastLongSep", [] { return TextAfterLast("->", "a->b->c"); }, "c" },
        TextCase { "Between", [] { return TextBetween("[", "]", "x[y]z"); }, "y" },
        TextCase { "BetweenNoStart", [] { return TextBetween("[", "]", "xyz"); }, "" },
        TextCase { "BetweenNoEnd", [] { return TextBetween("[", "]", "x[yz"); }, "yz" },
        // The end marker is looked for after the start marker only.
        TextCase { "BetweenEndBeforeStart", [] { return TextBetween("[", "]", "]x[y]"); }, "y" },
        TextCase { "SecondWord", [] { return GetWord("a b c", 2); }, "b" },
        TextCase { "WordBeyondLast", [] { return GetWord("a b", 5); }, "b" },
        TextCase { "WordZeroIsFirst", [] { return GetWord("a b", 0); }, "a" },
        // Two blanks in a row make an empty word.
        TextCase { "EmptyWordBetweenBlanks", [] { return GetWord("a  b", 2); }, "" },
        TextCase { "SubstituteWhenEqual", [] { return SubstituteIfEqual("x", "x", "y"); }, "y" },
        TextCase { "KeepWhenDifferent", [] { return SubstituteIfEqual("x", "X", "y"); }, "x" },
        // Line feed first, then carriage return, as the mail text expects.
        TextCase { "ExpandMarker", [] { return ExpandLineBreakMarker("a|b|", "|"); }, "a\n\rb\n\r" },
        TextCase { "ExpandEmptyMarker", [] { return ExpandLineBreakMarker("ab", ""); }, "ab" },
        TextCase { "NormalizeAddresses", [] { return NormalizeAddressList("a@x.se; b@y.se ,c@z.se"); },
            "a@x.se,b@y.se,c@z.se" },
        // A lone line feed is no line break of the mail text.
        TextCase { "LineBreaksToHtml", [] { return LineBreaksToHtml("a\r\nb\nc"); }, "a<br>b\nc" }),
    caseName);

INSTANTIATE_TEST_SUITE_P(Shorten, TextRoutines,
    ::testing::Values(
        // Each character one unit wide.
        TextCase { "FitsUnchanged",
            [] {
                return ShortenToWidth(
                    "abcdef", [](const QString& s) { return int(s.size()); }, 6);
            },
            "abcdef" },
        TextCase { "CutWithDots",
            [] {
                return ShortenToWidth(
                    "abcdef", [](const QString& s) { return int(s.size()); }, 5);
            },
            "ab..." },
        // Nothing fits: "..." alone, although it is wider than the room.
        TextCase { "ZeroWidth",
            [] {
                return ShortenToWidth(
                    "abcdef", [](const QString& s) { return int(s.size()); }, 0);
            },
            "..." }),
    caseName);

struct SplitCase : NamedCase
{
    QString text;
    QString separator;
    QStringList expected;
};

class Splitting : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(Splitting, GivesThePiecesToBothListRoutines)
{
    QStringList list { "left over" };
    SplitToList(list, GetParam().text, GetParam().separator);
    EXPECT_EQ(list, GetParam().expected);

    QStringList newList;
    EXPECT_EQ(SplitToNewList(GetParam().separator, GetParam().text, newList), GetParam().expected.size());
    EXPECT_EQ(newList, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Lists, Splitting,
    ::testing::Values(SplitCase { "TwoPieces", "a,b", ",", { "a", "b" } },
        // A trailing separator leaves an empty last piece; an empty text is one empty piece.
        SplitCase { "TrailingSeparator", "a,", ",", { "a", "" } }, SplitCase { "EmptyText", "", ",", { "" } },
        SplitCase { "LongSeparator", "a\r\nb\r\n\r\nc", "\r\n", { "a", "b", "", "c" } }),
    caseName);

struct IntCase : NamedCase
{
    QString text;
    qint64 expected;
};

class Int64Parsing : public ::testing::TestWithParam<IntCase>
{
};

TEST_P(Int64Parsing, ReadsDecimalOrGivesTheDefault)
{
    EXPECT_EQ(ParseInt64(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Numbers, Int64Parsing,
    ::testing::Values(IntCase { "Plain", "1234", 1234 }, IntCase { "Signs", "-17", -17 },
        IntCase { "PlusSign", "+17", 17 },
        // Sizes above 4 GB must survive.
        IntCase { "Large", "9223372036854775807", 9223372036854775807LL },
        IntCase { "Overflow", "9223372036854775808", -1 }, IntCase { "LeadingBlanks", "  42", 42 },
        IntCase { "TrailingBlank", "42 ", -1 }, IntCase { "Empty", "", -1 }, IntCase { "SignOnly", "-", -1 },
        // Hexadecimal and other notations are no numbers here.
        IntCase { "DollarHex", "$1F", -1 }, IntCase { "CHex", "0x1F", -1 }, IntCase { "Exponent", "1e3", -1 },
        IntCase { "ArabicDigits", QString::fromUtf8("\u0664\u0662"), -1 }),
    caseName);

TEST(Int64ParsingDefault, IsReturnedForNoNumber)
{
    EXPECT_EQ(ParseInt64Def("x", 99), 99);
    EXPECT_EQ(ParseInt64Def("7", 99), 7);
}

struct BoolCase : NamedCase
{
    QString text;
    bool value;
    bool error;
};

class StrictBool : public ::testing::TestWithParam<BoolCase>
{
};

TEST_P(StrictBool, AcceptsOnlyTrueAndFalse)
{
    bool error = !GetParam().error;
    EXPECT_EQ(ParseStrictBool(GetParam().text, error), GetParam().value);
    EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Texts, StrictBool,
    ::testing::Values(BoolCase { "UpperTrue", "TRUE", true, false }, BoolCase { "False", "false", false, false },
        BoolCase { "Yes", "yes", false, true },
        // No trimming: the settings files write the words exactly.
        BoolCase { "Blank", " true", false, true }, BoolCase { "Empty", "", false, true }),
    caseName);

TEST(BoolToText, WritesTheWords)
{
    EXPECT_EQ(BoolToText(true), "true");
    EXPECT_EQ(BoolToText(false), "false");
}

struct PredicateCase : NamedCase
{
    bool (*test)(const QString&);
    QString text;
    bool expected;
};

class Predicates : public ::testing::TestWithParam<PredicateCase>
{
};

TEST_P(Predicates, Decide)
{
    EXPECT_EQ(GetParam().test(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(NamesAndAddresses, Predicates,
    ::testing::Values(PredicateCase { "NameWithAllowedMarks", IsValidName, "My_file-2.txt", true },
        PredicateCase { "NameWithAccents", IsValidName, QString::fromUtf8("Åsa"), true },
        PredicateCase { "EmptyName", IsValidName, "", true },
        PredicateCase { "NameWithBlank", IsValidName, "my file", false },
        PredicateCase { "NameWithSlash", IsValidName, "a/b", false },
        PredicateCase { "Address", IsEmailAddress, "a@b.se", true },
        PredicateCase { "AtFirst", IsEmailAddress, "@b.se", false },
        PredicateCase { "NoDot", IsEmailAddress, "a@b", false },
        // The dot need not follow the at sign, as long as neither is the first character.
        PredicateCase { "DotBeforeAt", IsEmailAddress, "a.b@c", true },
        PredicateCase { "DotFirst", IsEmailAddress, ".a@b", false },
        PredicateCase { "EmptyAddress", IsEmailAddress, "", false }),
    caseName);

struct SizeCase : NamedCase
{
    qint64 size;
    QString decimalSeparator;
    QString expected;
};

class ByteSizes : public ::testing::TestWithParam<SizeCase>
{
};

TEST_P(ByteSizes, UseTheUnitAndSeparator)
{
    FormatSettings settings = FormatSettings::invariant();
    settings.DecimalSeparator = GetParam().decimalSeparator;
    FormatSettings::setCurrent(settings);
    EXPECT_EQ(FormatByteSize(GetParam().size), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Boundaries, ByteSizes,
    ::testing::Values(SizeCase { "Below1k", 1023, ".", "1023 bytes" }, SizeCase { "Negative", -5, ".", "-5 bytes" },
        SizeCase { "Exactly1k", 1024, ".", "1.00 kB" }, SizeCase { "Exactly1kComma", 1024, ",", "1,00 kB" },
        // One byte short of a megabyte rounds up but stays in kB.
        SizeCase { "Below1M", 1048575, ".", "1024.00 kB" }, SizeCase { "Below1MComma", 1048575, ",", "1024,00 kB" },
        SizeCase { "Exactly1M", 1048576, ".", "1.00 MB" }, SizeCase { "Exactly1MComma", 1048576, ",", "1,00 MB" },
        SizeCase { "Exactly1G", 1073741824, ".", "1.00 GB" },
        // No unit above GB, and 64-bit sizes are not cut.
        SizeCase { "FiveTerabytes", 5LL * 1024 * 1073741824, ".", "5120.00 GB" }),
    caseName);

} // namespace
