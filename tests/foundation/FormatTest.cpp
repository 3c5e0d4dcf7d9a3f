#include "foundation/Format.h"
#include "foundation/FormatSettings.h"
#include "tests/support/TestPrinters.h"

#include <gtest/gtest.h>

namespace {

struct FormatCase : NamedCase
{
    QString format;
    QVariantList args;
    QString expected;
};

class Formatting : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(Formatting, FillsTheSpecifiers)
{
    FormatSettings settings = FormatSettings::invariant();
    settings.DecimalSeparator = QStringLiteral(",");
    EXPECT_EQ(Format(GetParam().format, GetParam().args, settings), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Specifiers, Formatting,
    ::testing::Values(FormatCase { "Text", "Welcome to %s!", { QString("Orvan") }, "Welcome to Orvan!" },
        FormatCase { "TwoTexts", "%s: %s", { QString("a"), QString("b") }, "a: b" },
        FormatCase { "Integer", "%d bytes", { qint64(5000000000LL) }, "5000000000 bytes" },
        FormatCase { "Percent", "100%% done", {}, "100% done" },
        // Zero padding as in the player's clock, the log's rotation numbers and playlist durations.
        FormatCase { "TwoDigits", "%.2d:%.2d", { 3, 5 }, "03:05" },
        FormatCase { "FourDigits", "-old-%.4d.log", { 12 }, "-old-0012.log" },
        FormatCase { "AtLeastOneDigit", "%.1d:%.2d", { 62, 5 }, "62:05" },
        FormatCase { "PaddedNegative", "%.3d", { -5 }, "-005" },
        // Decimals with the settings' separator.
        FormatCase { "QuotaDecimals", "%0.2f MB", { 1234.5678 }, "1234,57 MB" },
        FormatCase { "OneDecimal", "(%.1f Mb/s)", { 0.44 }, "(0,4 Mb/s)" },
        FormatCase { "TwoDecimalsOfInteger", "%.2f", { 3 }, "3,00" },
        // Version keys: four lower-case hexadecimal digits each.
        FormatCase { "VersionKey", "\\StringFileInfo\\%.4x%.4x\\%s", { 0x0409, 1252, QString("ProductName") },
            "\\StringFileInfo\\040904e4\\ProductName" },
        FormatCase { "WidthAndAlign", "[%5s|%-5s]", { QString("ab"), QString("cd") }, "[   ab|cd   ]" },
        FormatCase { "TextPrecisionCuts", "%.3s", { QString("abcdef") }, "abc" },
        FormatCase { "NumberAsText", "%s files", { 3 }, "3 files" }),
    [](const auto& instance) { return std::string(instance.param.name); });

// Translated texts can carry specifiers that do not match the arguments: the text comes back, with the
// unusable specifiers as written.
INSTANTIATE_TEST_SUITE_P(BrokenSpecifiers, Formatting,
    ::testing::Values(FormatCase { "MissingArgument", "%s and %s", { QString("a") }, "a and %s" },
        FormatCase { "NoArguments", "%d of %s", {}, "%d of %s" },
        FormatCase { "TextForInteger", "%d files", { QString("many") }, "%d files" },
        FormatCase { "TextForFloat", "%.2f MB", { QString("x") }, "%.2f MB" },
        FormatCase { "FloatForInteger", "%d", { 1.5 }, "%d" },
        // The wrong argument still counts, so the next specifier takes the next argument.
        FormatCase { "WrongThenRight", "%d %s", { QString("a"), QString("b") }, "%d b" },
        // An unknown specifier takes no argument.
        FormatCase { "UnknownSpecifier", "%q %s", { QString("a") }, "%q a" },
        FormatCase { "TrailingPercent", "50%", { QString("a") }, "50%" },
        FormatCase { "TrailingWidth", "50%-1", {}, "50%-1" },
        // A width that would need a huge allocation.
        FormatCase { "HugeWidth", "%999999999s", { QString("a") }, "%999999999s" },
        // Widths and precisions beyond any integer: the sanitizer build catches an overflowing reader.
        FormatCase { "EndlessWidth", "%99999999999999999999d|", { 1 }, "%99999999999999999999d|" },
        FormatCase { "EndlessPrecision", "%.99999999999999999999f", { 1.5 }, "%.99999999999999999999f" },
        FormatCase { "LargestWidthStillFits", "%-1000s|", { QString("a") },
            QString("a") + QString(999, QChar(u' ')) + QString("|") },
        FormatCase { "IndexedSpecifier", "%1:s", { QString("a") }, "%1:s" },
        FormatCase { "PointerSpecifier", "%p %n", { 1, 2 }, "%p %n" }),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST(FormatDefaults, UseTheCurrentDecimalSeparator)
{
    FormatSettings settings = FormatSettings::invariant();
    settings.DecimalSeparator = QStringLiteral(",");
    FormatSettings::setCurrent(settings);
    EXPECT_EQ(Format(QStringLiteral("%.1f"), { 2.26 }), QStringLiteral("2,3"));
}

} // namespace
