// The mail client user's settings file against golden files: what a load makes of a file, and the bytes the next
// save writes.
#include "mail/LxIMAPIdentity.h"
#include "mail/LxMailClientUser.h"
#include "mail/MailConfigWriter.h"
#include "platform/ini/IniFile.h"
#include "session/LxFtpClient.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPrinters.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using platform::ini::IniFile;

// A missing file is recorded as a failure naming it, and empty bytes go back, so the caller runs
// on. EXPECT rather than ASSERT, because a fatal assertion cannot stand in a function that returns
// a value.
QByteArray golden(const char* Name)
{
    const std::optional<QByteArray> bytes
        = testsupport::readFile(QStringLiteral(MAIL_CONFIG_FILES_DIR "/") + QLatin1String(Name));
    EXPECT_TRUE(bytes) << Name;
    return bytes.value_or(QByteArray());
}

// The test owns the login and hands the user a bare pointer, so it must be declared before the
// user in order to outlive it.
std::unique_ptr<TLxFtpClient> ftpLogin(const QString& User, const QString& Password)
{
    auto ftp = std::make_unique<TLxFtpClient>();
    ftp->SetUserName(User);
    ftp->SetPassWord(Password);
    return ftp;
}

// Each call saves to a fresh writer, so the bytes are one complete settings file and nothing is
// left over from an earlier save.
QByteArray saved(const TLxMailClientUser& User)
{
    mail::MailConfigWriter writer;
    User.SaveToIni(writer);
    return writer.toBytes();
}

struct GoldenCase : NamedCase
{
    const char* input; // nullptr: no file on the server
    bool dropAccounts; // as the mail view saves
    const char* expected;
};

class MailConfigGolden : public ::testing::TestWithParam<GoldenCase>
{
};

TEST_P(MailConfigGolden, LoadThenSave)
{
    const auto ftp = ftpLogin(QStringLiteral("ann"), QStringLiteral("ftp-secret"));
    // No input means a default-made IniFile, not an empty golden file; golden() must not be given
    // a null name.
    const IniFile ini = GetParam().input ? IniFile::fromBytes(golden(GetParam().input)) : IniFile();
    TLxMailClientUser user(ftp.get(), false, ini);
    // The accounts go after the load and before the save. That is how full.in has two expected
    // results: full.out without accounts and full_accounts.out with them.
    if (GetParam().dropAccounts)
        user.OffsiteIdentities().Clear();
    // Compared byte for byte, so key order, line ends and encoding all count, not just the values.
    EXPECT_EQ(saved(user), golden(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Files, MailConfigGolden,
    ::testing::Values(GoldenCase { { "no_file_gives_defaults" }, nullptr, true, "empty.out" },
        // Widths below the limits, at the limit (25 stays), ConfirmDelete set, LF line ends.
        GoldenCase { { "clamps" }, "clamps.in", true, "clamps.out" },
        // The IMAP login and the foreign address go, the accounts' sections go, the rest stays in Windows-1252.
        GoldenCase { { "full_as_the_mail_view_saves" }, "full.in", true, "full.out" },
        GoldenCase { { "full_with_accounts_still_held" }, "full.in", false, "full_accounts.out" }),
    ::testing::PrintToStringParamName());

TEST(MailClientUser, LoadedValuesOfAFullFile)
{
    const auto ftp = ftpLogin(QStringLiteral("ann"), QStringLiteral("ftp-secret"));
    TLxMailClientUser user(ftp.get(), false, IniFile::fromBytes(golden("full.in")));

    const TLxIMAPIdentity& identity = user.Identity();
    EXPECT_EQ(identity.FullName, QStringLiteral("J\u00f6rg \u00c5berg"));
    EXPECT_EQ(identity.EMailAddress, QStringLiteral("ann@orvan.example"));
    EXPECT_EQ(identity.FromText(), QStringLiteral("J\u00f6rg \u00c5berg <ann@orvan.example>"));
    // The IMAP login is the FTP login's, never the file's.
    EXPECT_EQ(identity.ImapUserName(), QStringLiteral("ann"));
    EXPECT_EQ(identity.ImapTargetHost(), QStringLiteral("localhost"));
    EXPECT_EQ(identity.ImapTargetPort(), 40143);
    EXPECT_EQ(identity.SmtpClient.Password, QStringLiteral("smtp secret"));
    EXPECT_EQ(identity.SmtpClient.TargetPort, QStringLiteral("40025"));
    EXPECT_FALSE(user.ConfirmDelete);
    EXPECT_EQ(user.LastId, QStringLiteral("J\u00f6rg \u00c5berg <ann@orvan.example>"));

    const TLxOffsiteMailIdentityList& accounts = user.OffsiteIdentities();
    EXPECT_TRUE(accounts.ForwardInsteadOfFetch && accounts.ForwardKeepCopy);
    // Fatal on purpose: Items(0) and Items(1) below need both accounts to be there.
    ASSERT_EQ(accounts.Count(), 2);
    const TLxOffsiteMailIdentity& work = accounts.Items(0);
    EXPECT_EQ(work.FromText(), QStringLiteral("J\u00f6rg at work <jorg@work.example>"));
    EXPECT_EQ(work.ServerType, TLxOffsiteMailIdentity::stIMAP);
    // The password has an equals sign of its own, which must come through the load whole.
    EXPECT_EQ(work.Password, QStringLiteral("w0rk=pw"));
    EXPECT_EQ(work.FolderImapName(), QStringLiteral("INBOX.Work"));
    EXPECT_FALSE(work.KeepOnServer);
    EXPECT_TRUE(work.UseSSL && work.Enabled);
    // Keys the file leaves out take their defaults.
    const TLxOffsiteMailIdentity& old = accounts.Items(1);
    EXPECT_TRUE(old.KeepOnServer);
    EXPECT_FALSE(old.Enabled);
    // Two accounts are held, but the second is disabled, which leaves one.
    EXPECT_EQ(accounts.EnabledCount(), 1);
    // Asked with the "Inbox." spelling, though the account's IMAP name is "INBOX.Work".
    EXPECT_TRUE(accounts.UsesFolder(QStringLiteral("Inbox.Work")));

    EXPECT_TRUE(user.OffsiteSMTP().UseOffsiteSMTP && user.OffsiteSMTP().RequiresLogin);
    EXPECT_EQ(user.OffsiteSMTP().ServerName, QStringLiteral("smtp.example.org:2525"));
}

TEST(MailClientUser, NamesSavedInTheirEncodingAndReadBackEqual)
{
    const auto ftp = ftpLogin(QStringLiteral("ann"), QStringLiteral("pw"));
    const struct
    {
        QString name;
        // The same kind of letter takes one byte in Windows-1252 (f6) and two in UTF-8 (c5 81). A
        // hex escape swallows every hex digit after it; here "r" and "u" end it, but a name going
        // on with a digit or a to f would need a split literal.
        QByteArray bytes;
    } rows[] = {
        { QStringLiteral("J\u00f6rg"), "FullName=J\xf6rg\r\n" },
        // Not in Windows-1252: the whole file in UTF-8.
        { QStringLiteral("\u0141ukasz"), "FullName=\xc5\x81ukasz\r\n" },
    };
    for (const auto& row : rows) {
        // Each row starts from an empty file, so the encoding depends on this row's names alone.
        TLxMailClientUser user(ftp.get(), false, IniFile());
        user.Identity().FullName = row.name;
        user.LastId = row.name + QStringLiteral(" <ann@orvan.example>");
        const QByteArray bytes = saved(user);
        EXPECT_TRUE(bytes.contains(row.bytes)) << bytes.toStdString();

        // Reading the bytes back shows that the load recognises whichever encoding the save chose,
        // without being told.
        TLxMailClientUser read(ftp.get(), false, IniFile::fromBytes(bytes));
        EXPECT_EQ(read.Identity().FullName, row.name);
        EXPECT_EQ(read.LastId, user.LastId);
    }
}

TEST(MailClientUser, RefreshTakesTheNewLoginAndFile)
{
    const auto first = ftpLogin(QStringLiteral("ann"), QStringLiteral("pw"));
    TLxMailClientUser user(first.get(), false, IniFile::fromBytes(golden("full.in")));
    // Set beforehand, so that the false expected after the refresh shows a reset and not just an
    // untouched default.
    user.Identity().SetAliveDisabled(true);

    // Both logins live to the end of the test, so a pointer left on the first one shows up as a
    // plain mismatch instead of a dangling access.
    const auto second = ftpLogin(QStringLiteral("bo"), QStringLiteral("pw2"));
    user.Refresh(second.get(), IniFile::fromBytes(golden("clamps.in")), false);

    EXPECT_EQ(user.FtpClient(), second.get());
    // The identity holds a login pointer of its own, which has to move together with the user's.
    EXPECT_EQ(user.Identity().FtpClient(), second.get());
    EXPECT_EQ(user.Identity().ImapUserName(), QStringLiteral("bo"));
    EXPECT_EQ(user.Identity().EMailAddress, QStringLiteral("bo@orvan.example"));
    // An ordinary login is no reconnect.
    EXPECT_FALSE(user.Identity().AliveDisabled());
    // Everything comes from the new file: what it leaves out is the default, not the previous login's value.
    EXPECT_EQ(user.Identity().FullName, QString());
    // The first file had two accounts and its own SMTP server switched on, so zero and false here
    // can come only from the refresh.
    EXPECT_EQ(user.OffsiteIdentities().Count(), 0);
    EXPECT_FALSE(user.OffsiteSMTP().UseOffsiteSMTP);
    EXPECT_EQ(user.HeadersPanelWidth, 100);
}

} // namespace
