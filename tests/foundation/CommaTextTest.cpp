/*
 * Checks both directions of the comma text conversion: a table of texts is read into lists, and
 * lists are written and read back. Writing must quote whatever reading would otherwise split or
 * drop, so that the round trip returns the same list.
 */
#include "foundation/CommaText.h"
#include "tests/support/TestPrinters.h"

#include <gtest/gtest.h>

namespace {

using foundation::commaTextToList;
using foundation::listToCommaText;

// One text and the entries it must give; the name inherited from NamedCase labels the test
// instance.
struct CommaCase : NamedCase
{
    QString text;
    QStringList expected;
};

class CommaTextReading : public ::testing::TestWithParam<CommaCase>
{
};

TEST_P(CommaTextReading, GivesTheEntries)
{
    EXPECT_EQ(commaTextToList(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, CommaTextReading,
    ::testing::Values(CommaCase { "Commas", "a,b,c", { "a", "b", "c" } },
        // A blank separates entries as a comma does; blanks around commas are skipped.
        CommaCase { "Blanks", "a b , c", { "a", "b", "c" } },
        CommaCase { "Quoted", "\"a b\",\"c,d\"", { "a b", "c,d" } },
        CommaCase { "DoubledQuote", "\"say \"\"hi\"\"\",x", { "say \"hi\"", "x" } },
        CommaCase { "EmptyPieces", "a,,b", { "a", "", "b" } }, CommaCase { "TrailingComma", "a,", { "a", "" } },
        CommaCase { "LeadingComma", ",a", { "", "a" } }, CommaCase { "QuotedEmpty", "\"\"", { "" } },
        CommaCase { "Empty", "", {} }, CommaCase { "OnlyBlanks", "   ", {} },
        // An unclosed quote runs to the end of the text.
        CommaCase { "UnclosedQuote", "\"a,b", { "a,b" } },
        // Control characters count as blanks.
        CommaCase { "Tab", "a\tb", { "a", "b" } }),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST(CommaTextWriting, QuotesWhatReadingWouldSplitAndRoundTrips)
{
    // One entry for each reason to quote: a blank, a comma, a quote, nothing at all and a control
    // character. The plain entry must stay unquoted.
    const QStringList list { "plain", "with blank", "with,comma", "say \"hi\"", "", "tab\there" };
    const QString text = listToCommaText(list);
    EXPECT_EQ(text, QStringLiteral("plain,\"with blank\",\"with,comma\",\"say \"\"hi\"\"\",\"\",\"tab\there\""));
    EXPECT_EQ(commaTextToList(text), list);
}

TEST(CommaTextWriting, LoneEmptyEntrySurvives)
{
    // Written as bare nothing, the entry would be lost, since an empty text reads as a list
    // without entries.
    EXPECT_EQ(commaTextToList(listToCommaText({ QString() })), QStringList { QString() });
}

} // namespace
