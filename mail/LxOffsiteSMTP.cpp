#include "mail/LxOffsiteSMTP.h"

#include "mail/MailConfigValues.h"
#include "mail/MailConfigWriter.h"
#include "mail/SmtpText.h"
#include "mail/smtpsend.h"

namespace {

const QString kSection = QStringLiteral("OFFSITE_SMTP");

} // namespace

void TLxOffsiteSMTP::SetValues(bool UseOffsite, const QString& Server, bool RequiresLoginValue, const QString& UserName,
    const QString& PasswordValue)
{
    UseOffsiteSMTP = UseOffsite;
    ServerName = Server;
    RequiresLogin = RequiresLoginValue;
    Username = UserName;
    Password = PasswordValue;
}

bool TLxOffsiteSMTP::TestLogin() const
{
    TSMTPSend smtp;
    // The same reading of "name:port" as the sending, so that the server tested is the one that will be used.
    const mail::SmtpTarget target = mail::splitSmtpHost(ServerName);
    smtp.TargetHost = target.host;
    smtp.TargetPort = target.port;
    if (RequiresLogin) {
        smtp.UserName = Username;
        smtp.Password = Password;
    }
    // The SMTP client's login goes on past a refused AUTH; a test that asks for the login succeeds only with it.
    const bool success = smtp.Login() && (!RequiresLogin || smtp.AuthDone);
    if (success)
        smtp.Logout();
    else
        smtp.Sock.close();
    return success;
}

void TLxOffsiteSMTP::LoadFromIni(const platform::ini::IniFile& Ini)
{
    UseOffsiteSMTP = mail::readBool(Ini, kSection, QStringLiteral("UseOffsiteSMTP"), false);
    ServerName = mail::readText(Ini, kSection, QStringLiteral("ServerName"));
    RequiresLogin = mail::readBool(Ini, kSection, QStringLiteral("RequiresLogin"), false);
    Username = mail::readText(Ini, kSection, QStringLiteral("Username"));
    Password = mail::readText(Ini, kSection, QStringLiteral("Password"));
}

void TLxOffsiteSMTP::SaveToIni(mail::MailConfigWriter& Ini) const
{
    Ini.writeBool(kSection, QStringLiteral("UseOffsiteSMTP"), UseOffsiteSMTP);
    Ini.writeString(kSection, QStringLiteral("ServerName"), ServerName);
    Ini.writeBool(kSection, QStringLiteral("RequiresLogin"), RequiresLogin);
    Ini.writeString(kSection, QStringLiteral("Username"), Username);
    Ini.writeString(kSection, QStringLiteral("Password"), Password);
}
