#pragma once

#include "mail/LxOffsiteMailIdentityList.h"
#include "mail/LxOffsiteSMTP.h"
#include "mail/SmtpSocket.h"
#include "platform/clock/Clock.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class QObject;
class TLxContacts;
class TLxFtpClient;
class TLxIMAPIdentity;
class TLxMessage;

// Everything the mail client keeps for the signed-in user: the own identity with its IMAP session, the link to the
// session's address book, the forwarding and external SMTP settings, the external accounts read from the settings,
// the layout of the mail windows, and the events through which the mail windows reach the mail view and the main
// window. One per program run (TLxUserData::MailClientUser): made at the first login, refreshed at every later one.
//
// Its settings travel as the ".mailconfig" file of the account: read from a platform::ini::IniFile, written with a
// mail::MailConfigWriter, sections IMAP_IDENTITY, OFFSITE_IDS, OFFSITE_SMTP, MAIL_CLIENT_USER in this order.
// Missing sections and keys give the defaults; passwords are plain text, as the file defines them.
//
// Owns the identity, the account list and the SMTP settings; neither the FTP client nor the address book. Main
// thread.
class TLxMailClientUser
{
public:
    using Event = std::function<void(QObject* Sender)>;

    // Reads Ini; logs the IMAP session in only when LoginNow (the program never asks). The identity keeps its IMAP
    // session alive on Clock; the program hands its own in.
    TLxMailClientUser(TLxFtpClient* FtpClient, bool LoginNow, const platform::ini::IniFile& Ini,
        std::shared_ptr<platform::Clock> Clock = platform::Clock::system());
    ~TLxMailClientUser();
    TLxMailClientUser(const TLxMailClientUser&) = delete;
    TLxMailClientUser& operator=(const TLxMailClientUser&) = delete;

    // For a later login: the identity is no longer taken for dead (its reconnect event stays quiet), takes the new
    // FTP client and its user name and password, and the settings are read again from Ini.
    void Refresh(TLxFtpClient* FtpClient, const platform::ini::IniFile& Ini, bool LoginNow);

    void LoadFromIni(const platform::ini::IniFile& Ini);
    void SaveToIni(mail::MailConfigWriter& Ini) const;

    // Links the session's address book; the same book again changes nothing.
    void SetContacts(TLxContacts* Value) { FContacts = Value; }

    // Sends the message's lines to Recipients (comma-separated) through the service's SMTP server (by the local
    // proxy), or through the external one in TLS when OffsiteSMTP says so, with the identity's FromText as sender;
    // ResultText, OnStatus and Rejected as SendMailMessage takes them. Whatever the outcome, the IMAP session is probed
    // once afterwards (sending takes long enough for the server to have dropped an idle session). The result is
    // SendMailMessage's.
    bool SendMessage(const TLxMessage& Message, const QString& Recipients, QString& ResultText,
        THookSocketStatus OnStatus, QStringList* Rejected);

    TLxFtpClient* FtpClient() const { return FFtpClient; }
    TLxIMAPIdentity& Identity() const { return *FIdentity; }
    // Null until SetContacts.
    TLxContacts* Contacts() const { return FContacts; }
    TLxOffsiteMailIdentityList& OffsiteIdentities() { return FOffsiteIdentities; }
    const TLxOffsiteMailIdentityList& OffsiteIdentities() const { return FOffsiteIdentities; }
    TLxOffsiteSMTP& OffsiteSMTP() { return FOffsiteSMTP; }
    const TLxOffsiteSMTP& OffsiteSMTP() const { return FOffsiteSMTP; }

    // The session's temp folder, where the reading window puts opened attachments.
    QString TempFolder;
    // Raised after the settings dialog closed with OK.
    Event OnSettingsChange;
    // Raised at the start of Get Mail.
    Event OnGetMail;
    // Raised by the reading window before and after attachments are dragged out of it.
    Event OnBeforeDropFromMail;
    Event OnAfterDropFromMail;

    // The "From" entry last chosen in a compose window: a full name and the address in angle brackets.
    QString LastId;
    // Ask before deleting messages; never read from the file, so false after every load.
    bool ConfirmDelete = false;
    bool ContactsVisible = false;
    // Width of the reading window's header panel.
    int HeadersPanelWidth = 350;
    // Widths of the message list's columns Subject, From/To, Date, Size.
    std::array<int, 4> ColWidths { 140, 120, 100, 70 };
    // Width of the folder tree.
    int LeftPanelWidth = 165;

private:
    void LoadUserSection(const platform::ini::IniFile& Ini);

    TLxFtpClient* FFtpClient;
    std::unique_ptr<TLxIMAPIdentity> FIdentity;
    TLxContacts* FContacts = nullptr;
    TLxOffsiteMailIdentityList FOffsiteIdentities;
    TLxOffsiteSMTP FOffsiteSMTP;
};
