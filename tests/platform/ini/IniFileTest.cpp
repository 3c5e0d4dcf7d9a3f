#include "platform/ini/IniFile.h"
#include "tests/support/TestPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

using platform::ini::IniFile;

namespace {

QByteArray bytes(const char* text)
{
    return QByteArray(text);
}

// Bytes with NULs in them.
template <size_t N> QByteArray raw(const char (&text)[N])
{
    return QByteArray(text, N - 1);
}

// A file as other programs write it: comments, lines before the first section, blanks and tabs around and inside
// values, "=" in values, a line without "=", a header with blanks, Windows line ends.
const QByteArray sampleFile = bytes("; written by hand\r\n"
                                    "stray=before any section\r\n"
                                    "\r\n"
                                    "[configuration]\r\n"
                                    "server=ftp.example.com\r\n"
                                    "  Language  =  en-us \t\r\n"
                                    "; the next one holds an equals sign\r\n"
                                    "url=https://example.com/?a=1&b=2\r\n"
                                    "empty=\r\n"
                                    "no separator here\r\n"
                                    "server=second occurrence\r\n"
                                    "\r\n"
                                    "[ Unknown Section ]\r\n"
                                    "x=1\r\n"
                                    "\r\n"
                                    "[configuration]\r\n"
                                    "late=duplicate section\r\n");

std::optional<QString> text(const char* value)
{
    return QString::fromUtf8(value);
}

} // namespace

struct RoundTripCase : NamedCase
{
    QByteArray file;
};

class IniRoundTrip : public ::testing::TestWithParam<RoundTripCase>
{
};

TEST_P(IniRoundTrip, WritesBackWhatItRead)
{
    EXPECT_EQ(IniFile::fromBytes(GetParam().file).toBytes(), GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(Files, IniRoundTrip,
    ::testing::Values(
        // Everything a hand-edited Windows file holds.
        RoundTripCase { "windows_file", sampleFile },
        // Our own files use LF.
        RoundTripCase { "unix_file", bytes("[a]\nk=v\n\n[b]\nk= v \n") },
        // An editor that saved without a final line end must not get one added.
        RoundTripCase { "no_final_line_end", bytes("[a]\nk=v") },
        // A UTF-8 byte order mark stays, and is not part of the first line.
        RoundTripCase { "byte_order_mark", bytes("\xEF\xBB\xBF[a]\nk=\xC3\xA5\n") },
        // Mixed line ends stay as they were, line by line.
        RoundTripCase { "mixed_line_ends", bytes("[a]\r\nk=v\nj=w\r\n") }, RoundTripCase { "empty", QByteArray() },
        // Bytes that are no text at all must neither crash nor change when the file is only read.
        RoundTripCase { "nul_and_brackets", raw("[\0]\n=\n[\n]x=\0\n") }),
    [](const auto& instance) { return std::string(instance.param.name); });

struct LookupCase : NamedCase
{
    const char* section;
    const char* key;
    std::optional<QString> expected;
};

class IniLookup : public ::testing::TestWithParam<LookupCase>
{
};

TEST_P(IniLookup, FindsValuesAsWritten)
{
    const IniFile file = IniFile::fromBytes(sampleFile);
    const LookupCase& c = GetParam();
    EXPECT_EQ(file.value(QString::fromUtf8(c.section), QString::fromUtf8(c.key)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Keys, IniLookup,
    ::testing::Values(LookupCase { "plain", "configuration", "server", text("ftp.example.com") },
        // Section and key names are matched without regard to case.
        LookupCase { "other_case", "CONFIGURATION", "SERVER", text("ftp.example.com") },
        // Blanks around the key are not part of it; those of the value are.
        LookupCase { "blanks_kept_in_value", "configuration", "language", text("  en-us \t") },
        LookupCase { "blanks_around_asked_name", " configuration ", " language ", text("  en-us \t") },
        // Only the first "=" separates.
        LookupCase { "equals_in_value", "configuration", "url", text("https://example.com/?a=1&b=2") },
        // An empty value exists and differs from an absent one.
        LookupCase { "empty_value", "configuration", "empty", text("") },
        LookupCase { "absent_key", "configuration", "missing", std::nullopt },
        // Comment lines hold no keys, even with "=" in them.
        LookupCase { "comment", "configuration", "; the next one holds an equals sign", std::nullopt },
        LookupCase { "line_without_separator", "configuration", "no separator here", std::nullopt },
        // The first occurrence wins, for a key and for a section.
        LookupCase { "duplicate_key", "configuration", "server", text("ftp.example.com") },
        LookupCase { "duplicate_section", "configuration", "late", std::nullopt },
        // Lines before the first section belong to no section.
        LookupCase { "before_first_section", "", "stray", std::nullopt },
        LookupCase { "header_with_blanks", "unknown section", "x", text("1") }),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST(IniFile, ListsSectionsAndKeysInFileOrder)
{
    const IniFile file = IniFile::fromBytes(sampleFile);
    EXPECT_EQ(file.sections(), QStringList({ QStringLiteral("configuration"), QStringLiteral("Unknown Section") }));
    EXPECT_EQ(file.keys(QStringLiteral("Configuration")),
        QStringList(
            { QStringLiteral("server"), QStringLiteral("Language"), QStringLiteral("url"), QStringLiteral("empty") }));
    EXPECT_TRUE(file.sectionExists(QStringLiteral("UNKNOWN SECTION")));
    EXPECT_FALSE(file.sectionExists(QStringLiteral("missing")));
}

struct EditCase : NamedCase
{
    std::function<void(IniFile&)> edit;
    QByteArray expected;
};

class IniEdit : public ::testing::TestWithParam<EditCase>
{
};

// The section [other] is never edited: it must come back byte for byte.
const QByteArray editedFile = bytes("[job]\r\n"
                                    "  Name = old \r\n"
                                    "Count=2\r\n"
                                    "; about [other]\r\n"
                                    "\r\n"
                                    "[other]\r\n"
                                    "Password=\t x=y \r\n"
                                    "\r\n");

TEST_P(IniEdit, ChangesOnlyWhatWasChanged)
{
    IniFile file = IniFile::fromBytes(editedFile);
    GetParam().edit(file);
    EXPECT_EQ(file.toBytes(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Edits, IniEdit,
    ::testing::Values(
        // The key keeps its spelling and blanks; only the value changes.
        EditCase { "replace_value",
            [](IniFile& f) { f.setValue(QStringLiteral("JOB"), QStringLiteral("name"), QStringLiteral(" new")); },
            bytes("[job]\r\n  Name = new\r\nCount=2\r\n; about [other]\r\n\r\n"
                  "[other]\r\nPassword=\t x=y \r\n\r\n") },
        // A new key goes after the section's last key, before the comment that leads to the next section.
        EditCase { "new_key",
            [](IniFile& f) { f.setValue(QStringLiteral("job"), QStringLiteral(" Added "), QStringLiteral("1")); },
            bytes("[job]\r\n  Name = old \r\nCount=2\r\nAdded=1\r\n; about [other]\r\n\r\n"
                  "[other]\r\nPassword=\t x=y \r\n\r\n") },
        // A new section goes to the end, in the file's own line ends.
        EditCase { "new_section",
            [](IniFile& f) { f.setValue(QStringLiteral("new"), QStringLiteral("k"), QStringLiteral("v")); },
            editedFile + bytes("[new]\r\nk=v\r\n") },
        EditCase { "remove_key", [](IniFile& f) { f.removeKey(QStringLiteral("job"), QStringLiteral("COUNT")); },
            bytes("[job]\r\n  Name = old \r\n; about [other]\r\n\r\n[other]\r\nPassword=\t x=y \r\n\r\n") },
        // Erasing a section takes its comments along; the other section stays.
        EditCase { "remove_section", [](IniFile& f) { f.removeSection(QStringLiteral("Job")); },
            bytes("[other]\r\nPassword=\t x=y \r\n\r\n") },
        // Values that would break the file are refused and change nothing.
        EditCase { "refused_line_break_in_value",
            [](IniFile& f) {
                EXPECT_FALSE(f.setValue(QStringLiteral("job"), QStringLiteral("k"), QStringLiteral("a\nb")));
            },
            editedFile },
        EditCase { "refused_key_with_equals",
            [](IniFile& f) { EXPECT_FALSE(f.setValue(QStringLiteral("job"), QStringLiteral("a=b"), QString())); },
            editedFile },
        EditCase { "refused_key_like_a_comment",
            [](IniFile& f) { EXPECT_FALSE(f.setValue(QStringLiteral("job"), QStringLiteral(";k"), QString())); },
            editedFile },
        EditCase { "refused_empty_section",
            [](IniFile& f) { EXPECT_FALSE(f.setValue(QStringLiteral(" "), QStringLiteral("k"), QString())); },
            editedFile }),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST(IniFile, AppendsToAFileWithoutFinalLineEnd)
{
    IniFile file = IniFile::fromBytes(bytes("[a]\nk=v"));
    file.setValue(QStringLiteral("a"), QStringLiteral("j"), QStringLiteral("w"));
    file.setValue(QStringLiteral("b"), QStringLiteral("k"), QStringLiteral("v"));
    EXPECT_EQ(file.toBytes(), bytes("[a]\nk=v\nj=w\n\n[b]\nk=v\n"));
}

// A last line ending in a bare CR: the CR belongs to the value, and stays there once the line gets its line end.
TEST(IniFile, KeepsABareCarriageReturnAtTheEndOfTheFile)
{
    // A new key in the same section, and one in a new section.
    for (const QString& section : { QStringLiteral("S"), QStringLiteral("T") }) {
        const QByteArray original = bytes("[S]\nk=v\r");
        IniFile file = IniFile::fromBytes(original);
        ASSERT_TRUE(file.setValue(section, QStringLiteral("j"), QStringLiteral("w")));
        const QByteArray saved = file.toBytes();
        EXPECT_TRUE(saved.startsWith(original)) << saved.toStdString();
        const IniFile reread = IniFile::fromBytes(saved);
        EXPECT_EQ(reread.value(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("v\r"));
        EXPECT_EQ(reread.value(section, QStringLiteral("j")), QStringLiteral("w"));
    }
}

TEST(IniFile, ReadsWindows1252AndWritesUtf8)
{
    // "Björk €" in Windows-1252 is no valid UTF-8.
    IniFile file = IniFile::fromBytes(bytes("[Vendor]\r\nAppName=Bj\xF6rk \x80\r\n"));
    EXPECT_EQ(file.value(QStringLiteral("vendor"), QStringLiteral("appname")), QStringLiteral(u"Björk €"));
    EXPECT_EQ(file.toBytes(), bytes("[Vendor]\r\nAppName=Bj\xC3\xB6rk \xE2\x82\xAC\r\n"));

    // The same text already in UTF-8 is not read as Windows-1252.
    EXPECT_EQ(IniFile::fromBytes(file.toBytes()).value(QStringLiteral("Vendor"), QStringLiteral("AppName")),
        QStringLiteral(u"Björk €"));
}

TEST(IniFile, WritesWindows1252OnlyWhenEveryCharacterHasAPlace)
{
    IniFile file = IniFile::fromBytes(bytes("\xEF\xBB\xBF[Vendor]\r\nAppName=Bj\xC3\xB6rk \xE2\x82\xAC\r\n"));
    // No byte order mark: it belongs to UTF-8.
    EXPECT_EQ(file.toBytes(IniFile::Encoding::Windows1252), bytes("[Vendor]\r\nAppName=Bj\xF6rk \x80\r\n"));
    EXPECT_EQ(file.toBytes(IniFile::Encoding::Utf8), file.toBytes());

    for (const QString& text : { QStringLiteral(u"日本"), QStringLiteral(u"a\U0001F600"), QString(QChar(0xD83D)) }) {
        IniFile other = file;
        ASSERT_TRUE(other.setValue(QStringLiteral("Vendor"), QStringLiteral("AppName"), text));
        EXPECT_FALSE(other.toBytes(IniFile::Encoding::Windows1252)) << text.toStdString();
    }
}

// Files of names: each text comes back as written, also one whose Windows-1252 bytes are valid UTF-8.
TEST(IniFile, NamesComeBackByteExactInWindows1252OrMarkedUtf8)
{
    struct Case
    {
        QString value;
        QByteArray written;
    };
    const Case cases[] = {
        { QStringLiteral(u"Björk €"), bytes("[s]\r\nk=Bj\xF6rk \x80\r\n") },
        // The bytes C3 83 C2 A9 read as UTF-8 would be "é".
        { QStringLiteral(u"BeyoncÃ©"), bytes("[s]\r\nk=Beyonc\xC3\xA9\r\n") },
        { QStringLiteral(u"日本 é"), bytes("\xEF\xBB\xBF[s]\r\nk=\xE6\x97\xA5\xE6\x9C\xAC \xC3\xA9\r\n") },
        { QStringLiteral(u"a\U0001F600"), bytes("\xEF\xBB\xBF[s]\r\nk=a\xF0\x9F\x98\x80\r\n") },
        // Bytes that Windows-1252 leaves undefined pass through.
        { QString(QChar(0x81)) + QChar(0x9D), bytes("[s]\r\nk=\x81\x9D\r\n") },
    };
    for (const Case& c : cases) {
        IniFile file = IniFile::fromBytes(bytes("[s]\r\n"));
        ASSERT_TRUE(file.setValue(QStringLiteral("s"), QStringLiteral("k"), c.value));
        const std::optional<QByteArray> written = file.toBytes(IniFile::Encoding::Windows1252ElseMarkedUtf8);
        ASSERT_TRUE(written) << c.value.toStdString();
        EXPECT_EQ(*written, c.written) << c.value.toStdString();
        const IniFile reread = IniFile::fromBytes(*written, IniFile::Decoding::MarkedUtf8);
        EXPECT_EQ(reread.value(QStringLiteral("s"), QStringLiteral("k")), c.value);
        EXPECT_EQ(reread.toBytes(IniFile::Encoding::Windows1252ElseMarkedUtf8), written);
    }

    // What neither encoding can hold: a surrogate without its other half.
    IniFile broken;
    ASSERT_TRUE(broken.setValue(QStringLiteral("s"), QStringLiteral("k"), QString(QChar(0xD83D))));
    EXPECT_FALSE(broken.toBytes(IniFile::Encoding::Windows1252ElseMarkedUtf8));
    ASSERT_TRUE(broken.setValue(QStringLiteral("s"), QStringLiteral("k"), QString(QChar(0xDE00)) + QLatin1Char('x')));
    EXPECT_FALSE(broken.toBytes(IniFile::Encoding::Windows1252ElseMarkedUtf8));
}

class IniFileOnDisk : public ::testing::Test
{
protected:
    QString path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }

    QTemporaryDir m_dir;
};

TEST_F(IniFileOnDisk, LoadsAndSaves)
{
    IniFile file;
    EXPECT_EQ(file.load(path("missing.ini")), IniFile::LoadResult::Missing);
    EXPECT_TRUE(file.sections().isEmpty());
    // A file that exists but cannot be read is not an empty file.
    EXPECT_EQ(file.load(m_dir.path()), IniFile::LoadResult::Failed);

    file.setValue(QStringLiteral("job"), QStringLiteral("Password"), QStringLiteral("x"));
    ASSERT_TRUE(file.save(path("secret.ini"), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_FALSE(QFile::permissions(path("secret.ini")) & others);

    IniFile reread;
    ASSERT_EQ(reread.load(path("secret.ini")), IniFile::LoadResult::Read);
    EXPECT_EQ(reread.toBytes(), file.toBytes());
    EXPECT_FALSE(file.save(path("no/such/folder/x.ini")));

    // A text that Windows-1252 cannot hold leaves the file on disk as it was.
    ASSERT_TRUE(file.setValue(QStringLiteral("job"), QStringLiteral("Name"), QStringLiteral(u"日本")));
    EXPECT_FALSE(file.save(path("secret.ini"), {}, IniFile::Encoding::Windows1252));
    ASSERT_EQ(reread.load(path("secret.ini")), IniFile::LoadResult::Read);
    EXPECT_FALSE(reread.valueExists(QStringLiteral("job"), QStringLiteral("Name")));
}

TEST_F(IniFileOnDisk, ReaderNeverSeesHalfAFile)
{
    // Two versions large enough that a plain rewrite would be seen half done.
    const auto version = [](char fill) {
        IniFile file;
        for (int i = 0; i < 500; ++i)
            file.setValue(QStringLiteral("s"), QStringLiteral("key%1").arg(i), QString(100, QLatin1Char(fill)));
        return file;
    };
    const IniFile a = version('a');
    const IniFile b = version('b');
    const QString target = path("shared.ini");
    ASSERT_TRUE(a.save(target));

    std::atomic<bool> writing { true };
    std::thread writer([&] {
        for (int i = 0; i < 300; ++i)
            (i % 2 ? a : b).save(target);
        writing = false;
    });
    int reads = 0;
    int torn = 0;
    while (writing || reads == 0) {
        IniFile seen;
        if (seen.load(target) != IniFile::LoadResult::Read
            || (seen.toBytes() != a.toBytes() && seen.toBytes() != b.toBytes()))
            ++torn;
        ++reads;
    }
    writer.join();
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
}
