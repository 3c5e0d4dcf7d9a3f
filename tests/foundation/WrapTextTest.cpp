#include "foundation/WrapText.h"
#include "foundation/LxStrUtils.h"
#include "tests/support/TestPrinters.h"

#include <gtest/gtest.h>

namespace {

struct WrapCase : NamedCase
{
    QString text;
    QStringList expectedLines;
};

class WrapAt65 : public ::testing::TestWithParam<WrapCase>
{
};

// What the message dialogs do with every text.
TEST_P(WrapAt65, BreaksWithinTheColumn)
{
    EXPECT_EQ(WrapLines(GetParam().text, 65).split(QStringLiteral("\r\n")), GetParam().expectedLines);
}

QString words(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QStringLiteral("word%1").arg(i % 10);
    return list.join(QLatin1Char(' '));
}

INSTANTIATE_TEST_SUITE_P(Lines, WrapAt65,
    ::testing::Values(WrapCase { "ShortLineStays", "Hello world", { "Hello world" } },
        // 100 letters without a break character stay whole.
        WrapCase { "LongWordStays", QString(100, QLatin1Char('x')), { QString(100, QLatin1Char('x')) } },
        // 17 words of 5 letters: the last blank that fits within 65 columns ends the first line.
        WrapCase { "BreaksAtLastBlankThatFits", words(17), { words(10) + QLatin1Char(' '), words(7) } },
        // A hyphen stays at the end of its line.
        WrapCase { "BreaksAfterHyphen", QString(60, QLatin1Char('a')) + "-bbbbbbbbbb",
            { QString(60, QLatin1Char('a')) + "-", "bbbbbbbbbb" } },
        // A word longer than the column is followed by a break at its first blank.
        WrapCase { "LongWordThenWords", QString(70, QLatin1Char('x')) + " tail words",
            { QString(70, QLatin1Char('x')) + " ", "tail words" } },
        // Breaks already in the text are kept and start a new count.
        WrapCase { "KeepsExistingBreaks", "first line\r\n" + words(17),
            { "first line", words(10) + QLatin1Char(' '), words(7) } },
        // Blanks that would open the next line are dropped.
        WrapCase { "DropsBlanksAtLineStart", QString(64, QLatin1Char('a')) + "    b",
            { QString(64, QLatin1Char('a')) + " ", "b" } },
        WrapCase { "Empty", "", { "" } }),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST(WrapText, UsesTheGivenBreakTextAndCharacters)
{
    EXPECT_EQ(WrapText(QStringLiteral("aa;bb;cc"), QStringLiteral("|"), QStringLiteral(";"), 4),
        QStringLiteral("aa;|bb;|cc"));
}

TEST(WrapText, NeverLoopsOnAZeroColumn)
{
    EXPECT_EQ(WrapText(QStringLiteral("a b c"), 0), QStringLiteral("a \r\nb \r\nc"));
}

} // namespace
