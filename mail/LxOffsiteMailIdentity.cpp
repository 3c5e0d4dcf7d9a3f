/*
 * Moves one external account's settings to and from a section of the settings file and derives its
 * IMAP folder name and sender text. The caller names the section, so several accounts can share a
 * file. Loading and saving spell out the same keys separately; a new setting has to be added to
 * both to survive a restart.
 */
#include "mail/LxOffsiteMailIdentity.h"

#include "mail/LxMCDataClasses.h"
#include "mail/MailConfigValues.h"
#include "mail/MailConfigWriter.h"

QString TLxOffsiteMailIdentity::FolderImapName() const
{
    static const QString inbox = QStringLiteral("INBOX");
    // Empty stands for the inbox; its IMAP name would otherwise be empty and give "INBOX.".
    const QString name = LocalFolder.isEmpty() ? inbox : DisplayToImapName(LocalFolder);
    // An empty LocalFolder gives "INBOX", and a folder whose IMAP name is "Work" gives
    // "INBOX.Work". The comparison is exact in case, so only the name "INBOX" itself goes without
    // the prefix.
    return name == inbox ? inbox : QStringLiteral("INBOX.") + name;
}

QString TLxOffsiteMailIdentity::FromText() const
{
    return FullName + QStringLiteral(" <") + EMailAddress + u'>';
}

void TLxOffsiteMailIdentity::LoadFromIni(const platform::ini::IniFile& Ini, const QString& Section)
{
    // A new object supplies the defaults, so they are defined just once, with the members. A key
    // missing from the section therefore resets its field to the default, and nothing of an
    // earlier load remains in it.
    const TLxOffsiteMailIdentity fresh;
    auto text = [&](const char* Key, const QString& Default) {
        return mail::readText(Ini, Section, QLatin1String(Key), Default);
    };
    auto flag
        = [&](const char* Key, bool Default) { return mail::readBool(Ini, Section, QLatin1String(Key), Default); };
    FullName = text("FullName", fresh.FullName);
    Signature = text("Signature", fresh.Signature);
    ServerType = mail::readInteger(Ini, Section, QStringLiteral("ServerType"), fresh.ServerType);
    ServerName = text("ServerName", fresh.ServerName);
    Port = text("Port", fresh.Port);
    UserName = text("UserName", fresh.UserName);
    Password = text("Password", fresh.Password);
    LocalFolder = text("LocalFolder", fresh.LocalFolder);
    KeepOnServer = flag("KeepOnServer", fresh.KeepOnServer);
    UseSSL = flag("UseSSL", fresh.UseSSL);
    Enabled = flag("Enabled", fresh.Enabled);
    EMailAddress = text("EMailAddress", fresh.EMailAddress);
}

void TLxOffsiteMailIdentity::SaveToIni(mail::MailConfigWriter& Ini, const QString& Section) const
{
    // Values equal to the defaults are written too, so an account once saved keeps them even if
    // the defaults of the class change.
    auto text = [&](const char* Key, const QString& Value) { Ini.writeString(Section, QLatin1String(Key), Value); };
    auto flag = [&](const char* Key, bool Value) { Ini.writeBool(Section, QLatin1String(Key), Value); };
    text("EMailAddress", EMailAddress);
    text("FullName", FullName);
    text("Signature", Signature);
    Ini.writeInteger(Section, QStringLiteral("ServerType"), ServerType);
    text("ServerName", ServerName);
    text("Port", Port);
    text("UserName", UserName);
    text("Password", Password);
    text("LocalFolder", LocalFolder);
    flag("KeepOnServer", KeepOnServer);
    flag("UseSSL", UseSSL);
    flag("Enabled", Enabled);
}
