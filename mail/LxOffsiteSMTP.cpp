#include "mail/LxOffsiteSMTP.h"

#include "mail/MailConfigValues.h"
#include "mail/MailConfigWriter.h"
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

bool TLxOffsiteSMTP::TestLogin(QString* Reason) const
{
    TSMTPSend smtp;
    // The same target and TLS as the sending, so that the server tested is the one that will be used, as it will be.
    smtp.SetTarget(ServerName, mail::SmtpRoute::External);
    if (RequiresLogin) {
        smtp.UserName = Username;
        smtp.Password = Password;
    }
    const bool connected = smtp.Login();
    // The SMTP client's login goes on past a refused AUTH; a test that asks for the login succeeds only with it.
    const bool success = connected && (!RequiresLogin || smtp.AuthDone);
    if (Reason && !success) {
        if (!connected)
            *Reason = smtp.ErrorText();
        else if (smtp.ResultCode / 100 != 2)
            *Reason = smtp.FullResult.join(u'\n');
        else // still EHLO's reply: no AUTH that the client knows was on offer
            *Reason = QStringLiteral("The server %1 offers no login (AUTH LOGIN or CRAM-MD5).").arg(smtp.TargetHost);
    }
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
