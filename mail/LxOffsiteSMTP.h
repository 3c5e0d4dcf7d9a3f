#pragma once

#include <QString>

namespace platform::ini {
class IniFile;
}
namespace mail {
class MailConfigWriter;
}

// The user's external SMTP server, used instead of the service's own when UseOffsiteSMTP is set. The texts stay when
// it is switched off, so that switching back needs no typing. A plain value object; made with everything False or
// empty.
class TLxOffsiteSMTP
{
public:
    bool UseOffsiteSMTP = false;
    // "name" or "name:port" (port 25 without one).
    QString ServerName;
    bool RequiresLogin = false;
    QString Username;
    // Plain text, as the settings file keeps it.
    QString Password;

    void Assign(const TLxOffsiteSMTP& Source) { *this = Source; }
    void SetValues(bool UseOffsite, const QString& Server, bool RequiresLoginValue, const QString& UserName,
        const QString& PasswordValue);

    // Connects to ServerName as the sending does (TLS by the same rules) and logs in (with Username and Password only
    // when RequiresLogin), then leaves. True only when the server greeted and answered EHLO or HELO and, with
    // RequiresLogin, accepted the login over TLS. On failure *Reason (when given) says why, for the user. Blocks the
    // calling thread for the exchange (each reply waits up to the SMTP client's time-out).
    bool TestLogin(QString* Reason = nullptr) const;

    // Section OFFSITE_SMTP.
    void LoadFromIni(const platform::ini::IniFile& Ini);
    void SaveToIni(mail::MailConfigWriter& Ini) const;
};
