// The mail settings without a server: the writer of the settings file, the values read from it, the external
// accounts and SMTP settings, and the server's Sieve script.
#include "mail/LxOffsiteMailIdentityList.h"
#include "mail/LxOffsiteSMTP.h"
#include "mail/MailConfigValues.h"
#include "mail/MailConfigWriter.h"
#include "platform/ini/IniFile.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPrinters.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using platform::ini::IniFile;

// --- the writer

TEST(MailConfigWriter, SectionsKeysLineEndsAndEmptyLines)
{
    // Sections come out in the order of their first write, and so do the keys within each one. The
    // calls alternate between A and B, yet the output holds one [A] block with Text and Off, then
    // one [B] block with On, Number and Broken.
    mail::MailConfigWriter writer;
    writer.writeString(QStringLiteral("A"), QStringLiteral("Text"), QStringLiteral(" kept = as is "));
    writer.writeBool(QStringLiteral("B"), QStringLiteral("On"), true);
    writer.writeBool(QStringLiteral("A"), QStringLiteral("Off"), false);
    writer.writeInteger(QStringLiteral("B"), QStringLiteral("Number"), -7);
    // Written again: same place, new value (names compare as the readers compare them, without case).
    writer.writeString(QStringLiteral("a"), QStringLiteral("TEXT"), QStringLiteral("new"));
    // A line break would start a key of its own.
    writer.writeString(QStringLiteral("B"), QStringLiteral("Broken"), QStringLiteral("x\r\nCount=5\ny"));

    // Each section ends with an empty line, the last one too. In Broken, CR and LF each turn into
    // one blank, so "x\r\nCount=5\ny" gets two blanks after x and one before y, and Count stays
    // part of the value.
    EXPECT_EQ(writer.toBytes(),
        QByteArray("[A]\r\nText=new\r\nOff=0\r\n\r\n"
                   "[B]\r\nOn=1\r\nNumber=-7\r\nBroken=x  Count=5 y\r\n\r\n"));
}

// The first inner braces of each case fill the NamedCase base. PrintToStringParamName makes the
// test name from the printed case, so names have to be unique and keep to letters, digits and
// underscores.
struct EncodingCase : NamedCase
{
    QString text;
    QByteArray bytes;
};

class SettingsFileBytes : public ::testing::TestWithParam<EncodingCase>
{
};

TEST_P(SettingsFileBytes, EncodedAndReadBackUnchanged)
{
    // The file text is put together by hand, so only the encoding is under test. Everything around
    // the value is ASCII and has the same bytes in Windows-1252 and UTF-8; only the value can
    // differ.
    const QString file = QStringLiteral("[S]\r\nK=") + GetParam().text + QStringLiteral("\r\n\r\n");
    const QByteArray bytes = mail::settingsFileBytes(file);
    EXPECT_EQ(bytes, QByteArray("[S]\r\nK=") + GetParam().bytes + QByteArray("\r\n\r\n"));
    // The expected bytes start directly with "[S]", without a byte order mark, so the reader has
    // to tell the encoding from the content alone.
    EXPECT_EQ(IniFile::fromBytes(bytes).value(QStringLiteral("S"), QStringLiteral("K")), GetParam().text);
}

// A \x escape in the expected bytes takes in every hex digit that follows. "\xf6rg" works because
// r is not one; before a letter from a to f or a digit, the literal has to be split.
INSTANTIATE_TEST_SUITE_P(Texts, SettingsFileBytes,
    ::testing::Values(EncodingCase { { "ascii" }, QStringLiteral("Ann"), "Ann" },
        // Fits Windows-1252: one byte.
        EncodingCase { { "windows1252" }, QStringLiteral("J\u00f6rg \u20ac"), "J\xf6rg \x80" },
        // Does not fit: the whole file in UTF-8.
        EncodingCase { { "utf8" }, QStringLiteral("\u0141ukasz"), "\xc5\x81ukasz" },
        // Fits, but its Windows-1252 bytes are the UTF-8 of "ö" and would come back as that.
        EncodingCase { { "windows1252_bytes_that_read_as_utf8" }, QStringLiteral("\u00c3\u00b6"), "\xc3\x83\xc2\xb6" }),
    ::testing::PrintToStringParamName());

// --- reading values

struct ValueCase : NamedCase
{
    // A null pointer leaves the key line out altogether, while "" still writes "K=" with nothing
    // after it.
    const char* text; // nullptr: no key
    // None of the texts spells 42, so a 42 here shows that the default was taken.
    int integer; // read with the default 42
    bool flag; // read with the default true
};

class MailConfigValue : public ::testing::TestWithParam<ValueCase>
{
};

TEST_P(MailConfigValue, NumbersAndBooleans)
{
    QByteArray file = "[S]\r\n";
    if (GetParam().text)
        file += QByteArray("K=") + GetParam().text + "\r\n";
    const IniFile ini = IniFile::fromBytes(file);
    EXPECT_EQ(mail::readInteger(ini, QStringLiteral("S"), QStringLiteral("K"), 42), GetParam().integer);
    EXPECT_EQ(mail::readBool(ini, QStringLiteral("S"), QStringLiteral("K"), true), GetParam().flag);
}

// 2147483648 is one more than the largest 32-bit int and gives the default instead of wrapping
// round to a negative number. "0x10" is read neither as 16 nor as the 0 before the x. A number
// other than 0 counts as true, so -3 does as well.
INSTANTIATE_TEST_SUITE_P(Texts, MailConfigValue,
    ::testing::Values(ValueCase { { "missing" }, nullptr, 42, true }, ValueCase { { "zero" }, "0", 0, false },
        ValueCase { { "one" }, "1", 1, true }, ValueCase { { "other_number_is_true" }, "-3", -3, true },
        ValueCase { { "blanks_around" }, " 17 ", 17, true }, ValueCase { { "text_gives_default" }, "False", 42, true },
        ValueCase { { "empty" }, "", 42, true }, ValueCase { { "beyond_int" }, "2147483648", 42, true },
        ValueCase { { "hex" }, "0x10", 42, true }),
    ::testing::PrintToStringParamName());

// --- external accounts and SMTP settings

TLxOffsiteMailIdentity account(const QString& Name, bool Enabled)
{
    TLxOffsiteMailIdentity identity;
    identity.FullName = Name;
    identity.EMailAddress = Name.toLower() + QStringLiteral("@example.org");
    identity.ServerType = TLxOffsiteMailIdentity::stIMAP;
    identity.Password = QStringLiteral("p=w");
    identity.Enabled = Enabled;
    return identity;
}

TEST(OffsiteMailIdentityList, AssignCopiesSettingsAndAccountsAsNewObjects)
{
    TLxOffsiteMailIdentityList source;
    source.ForwardInsteadOfFetch = true;
    source.ForwardTo = QStringLiteral("kim@example.org");
    source.ForwardKeepCopy = true;
    source.Add(std::make_unique<TLxOffsiteMailIdentity>(account(QStringLiteral("Ann"), true)));
    source.Add(std::make_unique<TLxOffsiteMailIdentity>(account(QStringLiteral("Bo"), false)));
    TLxOffsiteMailIdentityList copy;
    // An account that the target already holds must go: if Assign only appended, the count below
    // would be 3 and "Old" would come first.
    copy.Add(std::make_unique<TLxOffsiteMailIdentity>(account(QStringLiteral("Old"), true)));

    copy.Assign(source);
    // Changed after the copy was made: if the two lists shared their account objects, the copy's
    // first name would read "changed" too.
    source.Items(0).FullName = QStringLiteral("changed");

    EXPECT_TRUE(copy.ForwardInsteadOfFetch);
    EXPECT_EQ(copy.ForwardTo, QStringLiteral("kim@example.org"));
    EXPECT_TRUE(copy.ForwardKeepCopy);
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.Items(0).FullName, QStringLiteral("Ann"));
    EXPECT_EQ(copy.Items(1).FromText(), QStringLiteral("Bo <bo@example.org>"));
    EXPECT_EQ(copy.EnabledCount(), 1);
}

TEST(OffsiteMailIdentityList, FoldersOfTheAccounts)
{
    const struct
    {
        QString localFolder;
        QString imapName;
    } rows[] = {
        // Empty stands for the inbox.
        { QString(), QStringLiteral("INBOX") },
        { QStringLiteral("Inbox"), QStringLiteral("INBOX") },
        { QStringLiteral("Work"), QStringLiteral("INBOX.Work") },
        { QStringLiteral("Entw\u00fcrfe"), QStringLiteral("INBOX.Entw&APw-rfe") },
    };
    TLxOffsiteMailIdentityList list;
    for (const auto& row : rows) {
        auto identity = std::make_unique<TLxOffsiteMailIdentity>();
        identity->LocalFolder = row.localFolder;
        // Checked before the account is handed over, because the move leaves the pointer null.
        EXPECT_EQ(identity->FolderImapName(), row.imapName) << qPrintable(row.localFolder);
        list.Add(std::move(identity));
    }
    // UsesFolder takes the full local name with the "Inbox" prefix and unencoded letters. The
    // account with "Work" therefore answers to "Inbox.Work", and "Work" alone matches nothing.
    EXPECT_TRUE(list.UsesFolder(QStringLiteral("Inbox")));
    EXPECT_TRUE(list.UsesFolder(QStringLiteral("Inbox.Work")));
    EXPECT_TRUE(list.UsesFolder(QStringLiteral("Inbox.Entw\u00fcrfe")));
    EXPECT_FALSE(list.UsesFolder(QStringLiteral("Inbox.Other")));
    EXPECT_FALSE(list.UsesFolder(QStringLiteral("Work")));
}

TEST(OffsiteMailIdentityList, FileClaimingHugeCountReadsAtMostTheCap)
{
    TLxOffsiteMailIdentityList list;
    // Count decides how many accounts are made, whether or not their sections exist. Sections are
    // numbered from 0, so OFFSITE_IDS1 fills Items(1), and Items(0) finds no section.
    list.LoadFromIni(IniFile::fromBytes("[OFFSITE_IDS]\r\nCount=2000000000\r\n[OFFSITE_IDS1]\r\nFullName=B\r\n"));
    ASSERT_EQ(list.Count(), TLxOffsiteMailIdentityList::MaxAccounts);
    // A missing section is an account of defaults.
    EXPECT_EQ(list.Items(0).FullName, QString());
    EXPECT_TRUE(list.Items(0).KeepOnServer);
    EXPECT_TRUE(list.Items(0).Enabled);
    EXPECT_EQ(list.Items(1).FullName, QStringLiteral("B"));
}

TEST(OffsiteSMTP, SettingsSectionRoundTrip)
{
    TLxOffsiteSMTP smtp;
    EXPECT_FALSE(smtp.UseOffsiteSMTP || smtp.RequiresLogin);
    smtp.SetValues(true, QStringLiteral("smtp.example.org:2525"), true, QStringLiteral("ann"), QStringLiteral("pw"));
    mail::MailConfigWriter writer;
    smtp.SaveToIni(writer);
    EXPECT_EQ(writer.toBytes(),
        QByteArray("[OFFSITE_SMTP]\r\nUseOffsiteSMTP=1\r\nServerName=smtp.example.org:2525\r\nRequiresLogin=1\r\n"
                   "Username=ann\r\nPassword=pw\r\n\r\n"));

    // The values pass through LoadFromIni and then Assign before they are compared, so a setting
    // dropped by either one shows up in the checks on the copy.
    TLxOffsiteSMTP read;
    read.LoadFromIni(IniFile::fromBytes(writer.toBytes()));
    TLxOffsiteSMTP copy;
    copy.Assign(read);
    EXPECT_TRUE(copy.UseOffsiteSMTP);
    EXPECT_EQ(copy.ServerName, QStringLiteral("smtp.example.org:2525"));
    EXPECT_TRUE(copy.RequiresLogin);
    EXPECT_EQ(copy.Username, QStringLiteral("ann"));
    EXPECT_EQ(copy.Password, QStringLiteral("pw"));
}

// --- the Sieve script

struct SieveCase : NamedCase
{
    bool forward;
    QString forwardTo;
    bool keepCopy;
    // True ends the lines with LF, false with CR LF.
    bool lf;
    QByteArray bytes;
};

class SieveScript : public ::testing::TestWithParam<SieveCase>
{
};

TEST_P(SieveScript, FileBytes)
{
    QTemporaryDir dir;
    // The old content of 100 bytes is longer than any script expected below, so a write that did
    // not truncate the file would leave a tail of x behind.
    const QString path = dir.filePath(QStringLiteral(".sievescript"));
    // An older script is replaced whole.
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(path, QByteArray(100, 'x')));
    TLxOffsiteMailIdentityList list;
    list.ForwardInsteadOfFetch = GetParam().forward;
    list.ForwardTo = GetParam().forwardTo;
    list.ForwardKeepCopy = GetParam().keepCopy;

    ASSERT_TRUE(list.WriteSieveScript(path, GetParam().lf));
    EXPECT_EQ(testsupport::readFile(path), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Settings, SieveScript,
    ::testing::Values(
        // 30 bytes and LF; the address and the copy mean nothing without forwarding.
        SieveCase { { "no_forwarding" }, false, QStringLiteral("kim@example.org"), true, true,
            "require [\"reject\",\"fileinto\"];\n" },
        SieveCase {
            { "redirect" }, true, QStringLiteral("kim@example.org"), false, true, "redirect \"kim@example.org\";\n" },
        SieveCase { { "redirect_and_keep" }, true, QStringLiteral("kim@example.org"), true, true,
            "redirect \"kim@example.org\";\nkeep;\n" },
        SieveCase { { "empty_address" }, true, QString(), false, true, "redirect \"\";\n" },
        // Unescaped, this address would end the string and throw away every message.
        SieveCase { { "quote_and_backslash_escaped" }, true, QStringLiteral("x@y\";discard;#\\"), false, true,
            "redirect \"x@y\\\";discard;#\\\\\";\n" },
        SieveCase { { "windows1252" }, true, QStringLiteral("j\u00f6rg@example.org"), false, true,
            "redirect \"j\xf6rg@example.org\";\n" },
        SieveCase { { "utf8" }, true, QStringLiteral("\u0142ukasz@example.org"), false, true,
            "redirect \"\xc5\x82ukasz@example.org\";\n" },
        SieveCase { { "crlf_when_asked" }, true, QStringLiteral("kim@example.org"), true, false,
            "redirect \"kim@example.org\";\r\nkeep;\r\n" }),
    ::testing::PrintToStringParamName());

// The parameterized suite runs as Settings/SieveScript, so this plain test can use the bare name
// without a fixture clash.
TEST(SieveScript, AddressThatNoSieveStringHoldsWritesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral(".sievescript"));
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(path, "old"));
    TLxOffsiteMailIdentityList list;
    list.ForwardInsteadOfFetch = true;
    // The explicit length of 3 keeps the zero character in the address; without it the view would
    // end there and hold just "a".
    for (const QString& address :
        { QStringLiteral("a@b\nkeep;"), QStringLiteral("a@b\r"), QStringView(u"a\0b", 3).toString() }) {
        list.ForwardTo = address;
        EXPECT_FALSE(list.WriteSieveScript(path, true));
        // The file is written once, before the loop, so "old" has to survive all three refusals.
        // The address must be checked before the file is opened for writing, which would empty it.
        EXPECT_EQ(testsupport::readFile(path), QByteArray("old"));
    }
    // Not a folder that can take a file.
    list.ForwardTo = QStringLiteral("kim@example.org");
    // The address is a valid one now, so the failure comes from the path alone: the folder
    // "missing" does not exist, and the call reports that by returning false.
    EXPECT_FALSE(list.WriteSieveScript(dir.filePath(QStringLiteral("missing/.sievescript")), true));
}

} // namespace
