/*
 * Feeds one raw parameter string per case to splitCommandLine and compares the whole list of
 * arguments, so a missing or extra argument fails as well as a wrong one.
 */
#include "platform/tasks/CommandLine.h"
#include "tests/support/TestPrinters.h"

#include <gtest/gtest.h>

using platform::tasks::splitCommandLine;

struct SplitCase : NamedCase
{
    const char* parameters;
    QStringList expected;
};

class SplitCommandLine : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitCommandLine, SplitsAsWindowsPrograms)
{
    EXPECT_EQ(splitCommandLine(QString::fromUtf8(GetParam().parameters)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SplitCommandLine,
    ::testing::Values(
        // What the backup tasks pass.
        SplitCase { "QuotedJobName", "\"My Job\" FULL", { QStringLiteral("My Job"), QStringLiteral("FULL") } },
        SplitCase { "Empty", "", {} }, SplitCase { "BlanksAndTabsOnly", " \t ", {} },
        SplitCase { "RunsOfBlanks", "  a \t b  ", { QStringLiteral("a"), QStringLiteral("b") } },
        SplitCase { "EmptyQuotedArgument", "\"\" x", { QString(), QStringLiteral("x") } },
        // Quotes join parts of one argument.
        SplitCase { "QuotesInsideAWord", "ab\"c d\"e", { QStringLiteral("abc de") } },
        SplitCase { "DoubledQuoteInsideQuotes", "\"say \"\"hi\"\"\"", { QStringLiteral("say \"hi\"") } },
        // Backslashes are literal unless they come before a quote.
        SplitCase { "WindowsPath", "C:\\Data\\Sub\\ x", { QStringLiteral("C:\\Data\\Sub\\"), QStringLiteral("x") } },
        SplitCase { "EscapedQuote", "\"a\\\"b\"", { QStringLiteral("a\"b") } },
        SplitCase { "EvenBackslashesBeforeQuote", "\"a\\\\\" b", { QStringLiteral("a\\"), QStringLiteral("b") } },
        SplitCase { "TrailingBackslashes", "a\\\\", { QStringLiteral("a\\\\") } },
        SplitCase { "UnclosedQuote", "\"My Job", { QStringLiteral("My Job") } },
        SplitCase {
            "NonLatin", "\"Sicherung Größe\" ÄÖ", { QStringLiteral("Sicherung Größe"), QStringLiteral("ÄÖ") } }),
    [](const ::testing::TestParamInfo<SplitCase>& instance) { return std::string(instance.param.name); });
