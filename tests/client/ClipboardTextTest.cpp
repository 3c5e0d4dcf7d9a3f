#include "client/ClipboardText.h"

#include "tests/support/TestFiles.h"
#include "tests/support/TestPrinters.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

// The texts that carry server entries between windows: what copy and cut write, and what a paste accepts of a text
// that anybody may have put on the clipboard.

// In the entry's own namespace, where GoogleTest looks for it.
namespace client {

void PrintTo(const ClipboardEntry& entry, std::ostream* out)
{
    *out << entry.Path.toStdString() << (entry.IsFolder ? "=D" : "=F");
}

} // namespace client

namespace {

using client::ClipboardEntry;

TEST(ClipboardText, CopyLinesAreSortedWithoutRegardToCaseAndMarkFoldersAndFiles)
{
    const QString text = client::CopyText(QStringLiteral("/users/alice/a"),
        { { QStringLiteral("/users/alice/a/b.txt"), false }, { QStringLiteral("/users/alice/a/Aa"), true },
            { QStringLiteral("/users/alice/a/C d.txt"), false } });

    EXPECT_EQ(text,
        QStringLiteral("/users/alice/a/Aa=D\r\n/users/alice/a/b.txt=F\r\n/users/alice/a/C d.txt=F\r\n"
                       "basedir=/users/alice/a\r\n"));
}

TEST(ClipboardText, CutStartsWithTheBaseAndKeepsItsOrderWithEveryEntryAFile)
{
    const QString text = client::CutText(QStringLiteral("/users/alice/"),
        { client::EntryPath(QStringLiteral("/users/alice/"), QStringLiteral("zeta")),
            client::EntryPath(QStringLiteral("/users/alice/"), QStringLiteral("Alpha")) });

    // The folder on show ending in "/" gives no "//" in the paths.
    EXPECT_EQ(text, QStringLiteral("basedir=/users/alice/\r\n/users/alice/zeta=F\r\n/users/alice/Alpha=F\r\n"));
}

struct ParseCase : NamedCase
{
    QString text;
    QString baseDir;
    std::vector<ClipboardEntry> entries;
};

class ParseText : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(ParseText, NamesOnlyEntriesDirectlyBelowTheBase)
{
    const client::ClipboardContent content = client::ParseClipboardText(GetParam().text);
    EXPECT_EQ(content.BaseDir, GetParam().baseDir);
    EXPECT_EQ(content.Entries, GetParam().entries);
}

const QString kA = QStringLiteral("/users/alice/a");

INSTANTIATE_TEST_SUITE_P(Table, ParseText,
    ::testing::Values(
        // What copy writes comes back in the text's order; "basedir=" may stand anywhere.
        ParseCase { { "copy_text" },
            QStringLiteral("/users/alice/a/d=D\r\n/users/alice/a/f=F\r\nbasedir=/users/alice/a\r\n"), kA,
            { { kA + QStringLiteral("/d"), true }, { kA + QStringLiteral("/f"), false } } },
        // A name holding "=" splits at the last one; a folder name holding "=" stays whole as the base.
        ParseCase { { "equals_in_names" }, QStringLiteral("basedir=/users/alice/x=y\n/users/alice/x=y/a=b.txt=F\n"),
            QStringLiteral("/users/alice/x=y"), { { QStringLiteral("/users/alice/x=y/a=b.txt"), false } } },
        // Lines of other programs' ends, empty lines and unknown marks.
        ParseCase { { "hostile_lines" },
            QStringLiteral("\r\nbasedir=/users/alice/a\r/users/alice/a/ok=F\n=F\n/users/alice/a/x=Q\n"
                           "/users/alice/a/y\n/users/alice/a/z=\n/users/alice/a/w=d\n"),
            kA, { { kA + QStringLiteral("/ok"), false } } },
        // Paths that leave the base: above it, deeper, elsewhere, with dot segments, or the base itself.
        ParseCase { { "paths_outside_the_base" },
            QStringLiteral("basedir=/users/alice/a\n/users/alice/a/../../bob/x=F\n/users/alice/a/sub/x=F\n"
                           "/users/bob/x=F\n/users/alice/a/.=D\n/users/alice/a/..=D\n/users/alice/a=D\n"
                           "/users/alice/a/=F\n/users/alice/a//y=F\n"),
            kA, { { kA + QStringLiteral("/y"), false } } },
        // A base holding a dot segment names nothing.
        ParseCase { { "base_with_dots" }, QStringLiteral("basedir=/users/alice/..\n/users/alice/../x=F\n"),
            QStringLiteral("/users/alice/.."), {} },
        // Only the first base counts.
        ParseCase { { "second_base" },
            QStringLiteral("basedir=/users/alice/a\nbasedir=/users/bob\n/users/bob/x=F\n/users/alice/a/y=F\n"), kA,
            { { kA + QStringLiteral("/y"), false } } },
        ParseCase { { "no_base" }, QStringLiteral("/users/alice/a/x=F\n"), QString(), {} },
        ParseCase { { "empty_base" }, QStringLiteral("basedir=\n/x=F\n"), QString(), {} },
        ParseCase { { "empty_text" }, QString(), QString(), {} }),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST(ClipboardText, TheCopyFileHoldsTheTextAsUtf8AndIsReplacedWhole)
{
    QTemporaryDir temp;
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(temp.filePath(QStringLiteral("copy.dat")), "an older, longer copy"));

    ASSERT_TRUE(client::SaveCopyFile(temp.path(), QStringLiteral("basedir=/J\u00f6rg\r\n")));
    EXPECT_EQ(testsupport::readFile(temp.filePath(QStringLiteral("copy.dat"))), "basedir=/J\xc3\xb6rg\r\n");
    EXPECT_FALSE(client::SaveCopyFile(temp.filePath(QStringLiteral("missing")), QStringLiteral("x")));
}

} // namespace
