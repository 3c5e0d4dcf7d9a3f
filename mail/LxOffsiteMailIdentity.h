#pragma once

#include <QString>

namespace platform::ini {
class IniFile;
}
namespace mail {
class MailConfigWriter;
}

// One external mail account, as the mail settings file names it. The program only reads such accounts: they offer
// their addresses as senders and guard their folders until the next save of the settings drops them. A plain value
// object.
class TLxOffsiteMailIdentity
{
public:
    // Kinds of server: 0 POP3, 1 IMAP, 2 the service's own mail server; other numbers mean nothing.
    enum : int { stPOP3 = 0, stIMAP = 1, stService = 2 };

    QString FullName;
    QString EMailAddress;
    int ServerType = stPOP3;
    QString ServerName;
    QString Port;
    QString UserName;
    // Plain text, as the settings file keeps it.
    QString Password;
    // The display name of the folder that receives the account's mail; empty for the (translated) inbox.
    QString LocalFolder;
    bool KeepOnServer = true;
    bool UseSSL = false;
    bool Enabled = true;
    QString Signature;

    // The IMAP name of LocalFolder: "INBOX" for the inbox, else "INBOX." + the folder's IMAP name.
    QString FolderImapName() const;
    // FullName + " <" + EMailAddress + ">", a sender of the compose window.
    QString FromText() const;

    // The account's section; a missing key gives the value it had in a new object.
    void LoadFromIni(const platform::ini::IniFile& Ini, const QString& Section);
    void SaveToIni(mail::MailConfigWriter& Ini, const QString& Section) const;
};
