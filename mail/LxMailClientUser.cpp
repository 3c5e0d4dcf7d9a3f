/*
 * Carries the signed-in user's mail settings between the settings file and the live objects, and
 * sends outgoing messages with them. Construction and Refresh both run LoadFromIni, which
 * overwrites the identity's fields and the window layout, and log in only after it, when the IMAP
 * host and port are in place. SaveToIni writes the current values back under the keys that loading
 * reads. SendMessage takes server and login from these same objects at the moment of the call, so
 * changed SMTP settings count from the next message on.
 */
#include "mail/LxMailClientUser.h"

#include "mail/LxIMAPIdentity.h"
#include "mail/LxMessage.h"
#include "mail/MailConfigValues.h"
#include "mail/MailConfigWriter.h"
#include "mail/MailDomain.h"
#include "mail/smtpsend.h"
#include "platform/ini/IniFile.h"
#include "session/LxFtpClient.h"

#include <algorithm>

using platform::ini::IniFile;

namespace {

const QString kIdentity = QStringLiteral("IMAP_IDENTITY");
const QString kUser = QStringLiteral("MAIL_CLIENT_USER");

// Loading and saving both build the key here, so they cannot drift apart: index 0 gives
// "ColWidth0", index 3 "ColWidth3".
QString colWidthKey(size_t Index)
{
    return QStringLiteral("ColWidth") + QString::number(Index);
}

// The settings file keeps the port as text; the IMAP client holds a number, 0 for none.
quint16 portNumber(const QString& Text)
{
    // Text that is empty, negative or not a decimal number leaves ok false and gives 0. " 143 "
    // gives 143; "70000" parses but exceeds 65535, so it gives 0 too instead of being cut down to
    // 16 bits.
    bool ok = false;
    const uint port = Text.trimmed().toUInt(&ok, 10);
    return ok && port <= 65535 ? quint16(port) : 0;
}

// The reverse of portNumber: 0 is saved as an empty text, which the next load turns into 0 again.
QString portText(quint16 Port)
{
    return Port ? QString::number(Port) : QString();
}

// The message as it goes on the wire, one entry per line. The composer writes ASCII or UTF-8, which the SMTP sender
// encodes as UTF-8 again: the bytes go out as they were made.
QStringList messageLines(const TLxMessage& Message)
{
    QByteArray bytes = Message.lines();
    // The last line break ends a line and does not begin one. Without the cut, "a\r\nb\r\n" would
    // split into "a", "b" and an extra empty line. Just one break goes, so blank lines that close
    // the text stay.
    if (bytes.endsWith("\r\n"))
        bytes.chop(2);
    QStringList lines;
    // Splitting at "\n" and dropping one "\r" before it takes both kinds of line end. Empty lines
    // must stay as entries, since the first of them separates header from body.
    for (const QByteArray& line : bytes.split('\n'))
        lines.append(QString::fromUtf8(line.endsWith('\r') ? line.chopped(1) : line));
    return lines;
}

} // namespace

TLxMailClientUser::TLxMailClientUser(
    TLxFtpClient* FtpClient, bool LoginNow, const IniFile& Ini, std::shared_ptr<platform::Clock> Clock)
    : FFtpClient(FtpClient)
    , FIdentity(std::make_unique<TLxIMAPIdentity>(FtpClient, std::move(Clock)))
{
    // Must come before Login, which needs the IMAP target that is read here.
    LoadFromIni(Ini);
    if (LoginNow)
        FIdentity->Login();
}

// Defined here and not in the header, because the unique_ptr can delete TLxIMAPIdentity only where
// that type is complete.
TLxMailClientUser::~TLxMailClientUser() = default;

void TLxMailClientUser::Refresh(TLxFtpClient* FtpClient, const IniFile& Ini, bool LoginNow)
{
    FIdentity->SetAliveDisabled(false);
    // Set before LoadFromIni, which builds the e-mail address from this client's user name; with
    // the old client still in place the address would be that of the former login.
    FFtpClient = FtpClient;
    FIdentity->SetFtpClient(FtpClient);
    // Without a client no credentials are handed over here, and LoadFromIni makes an address with
    // nothing before the "@".
    if (FtpClient)
        FIdentity->SetImapCredentials(FtpClient->UserName(), FtpClient->PassWord());
    LoadFromIni(Ini);
    if (LoginNow)
        FIdentity->Login();
}

void TLxMailClientUser::LoadFromIni(const IniFile& Ini)
{
    TLxIMAPIdentity& identity = *FIdentity;
    identity.FullName = mail::readText(Ini, kIdentity, QStringLiteral("FullName"));
    // The address is the account's, whatever the file says; the IMAP login is the FTP login's, so the file's
    // Imap.UserName and Imap.Password are not read.
    identity.EMailAddress = (FFtpClient ? FFtpClient->UserName() : QString()) + u'@' + mail::MailDomain;
    identity.DefaultSignature = mail::readText(Ini, kIdentity, QStringLiteral("DefaultSignature"));
    // The IMAP port becomes a number here, while the SMTP port below stays text: SendMessage only
    // joins it to the host name.
    identity.SetImapTarget(mail::readText(Ini, kIdentity, QStringLiteral("Imap.TargetHost")),
        portNumber(mail::readText(Ini, kIdentity, QStringLiteral("Imap.TargetPort"))));
    identity.SmtpClient.UserName = mail::readText(Ini, kIdentity, QStringLiteral("Smtp.UserName"));
    identity.SmtpClient.Password = mail::readText(Ini, kIdentity, QStringLiteral("Smtp.Password"));
    identity.SmtpClient.TargetHost = mail::readText(Ini, kIdentity, QStringLiteral("Smtp.TargetHost"));
    identity.SmtpClient.TargetPort = mail::readText(Ini, kIdentity, QStringLiteral("Smtp.TargetPort"));

    FOffsiteIdentities.LoadFromIni(Ini);
    FOffsiteSMTP.LoadFromIni(Ini);
    LoadUserSection(Ini);
}

void TLxMailClientUser::LoadUserSection(const IniFile& Ini)
{
    LastId = mail::readText(Ini, kUser, QStringLiteral("LastId"));
    ConfirmDelete = false;
    ContactsVisible = mail::readBool(Ini, kUser, QStringLiteral("ContactsVisible"), false);
    HeadersPanelWidth = mail::readInteger(Ini, kUser, QStringLiteral("HeadersPanelWidth"), 350);
    const std::array<int, 4> defaults { 140, 120, 100, 70 };
    for (size_t i = 0; i < ColWidths.size(); ++i)
        ColWidths[i] = mail::readInteger(Ini, kUser, colWidthKey(i), defaults[i]);
    LeftPanelWidth = mail::readInteger(Ini, kUser, QStringLiteral("LeftPanelWidth"), 165);

    // Widths too small to see or grab; the replacements are not all the defaults, and the service's other programs
    // read the same file with the same replacements.
    HeadersPanelWidth = std::max(HeadersPanelWidth, 100);
    // A stored width of 80 becomes 150, but a missing key has already given 165 and passes
    // unchanged.
    if (LeftPanelWidth < 100)
        LeftPanelWidth = 150;
    // A stored ColWidth0 of 10 becomes 350, while a missing one keeps the 140 from the defaults
    // above; 25 itself is wide enough to stay. The corrected widths are what SaveToIni writes
    // later.
    const std::array<int, 4> replacements { 350, 140, 100, 70 };
    for (size_t i = 0; i < ColWidths.size(); ++i) {
        if (ColWidths[i] < 25)
            ColWidths[i] = replacements[i];
    }
}

void TLxMailClientUser::SaveToIni(mail::MailConfigWriter& Ini) const
{
    const TLxIMAPIdentity& identity = *FIdentity;
    Ini.writeString(kIdentity, QStringLiteral("FullName"), identity.FullName);
    // Written but not read back: LoadFromIni derives the address from the login each time, so an
    // edit of this key in the file has no effect on this class.
    Ini.writeString(kIdentity, QStringLiteral("EMailAddress"), identity.EMailAddress);
    Ini.writeString(kIdentity, QStringLiteral("DefaultSignature"), identity.DefaultSignature);
    Ini.writeString(kIdentity, QStringLiteral("Imap.TargetHost"), identity.ImapTargetHost());
    Ini.writeString(kIdentity, QStringLiteral("Imap.TargetPort"), portText(identity.ImapTargetPort()));
    Ini.writeString(kIdentity, QStringLiteral("Smtp.UserName"), identity.SmtpClient.UserName);
    Ini.writeString(kIdentity, QStringLiteral("Smtp.Password"), identity.SmtpClient.Password);
    Ini.writeString(kIdentity, QStringLiteral("Smtp.TargetHost"), identity.SmtpClient.TargetHost);
    Ini.writeString(kIdentity, QStringLiteral("Smtp.TargetPort"), identity.SmtpClient.TargetPort);

    FOffsiteIdentities.SaveToIni(Ini);
    FOffsiteSMTP.SaveToIni(Ini);

    Ini.writeString(kUser, QStringLiteral("LastId"), LastId);
    Ini.writeBool(kUser, QStringLiteral("ConfirmDelete"), ConfirmDelete);
    Ini.writeBool(kUser, QStringLiteral("ContactsVisible"), ContactsVisible);
    Ini.writeInteger(kUser, QStringLiteral("HeadersPanelWidth"), HeadersPanelWidth);
    for (size_t i = 0; i < ColWidths.size(); ++i)
        Ini.writeInteger(kUser, colWidthKey(i), ColWidths[i]);
    Ini.writeInteger(kUser, QStringLiteral("LeftPanelWidth"), LeftPanelWidth);
}

bool TLxMailClientUser::SendMessage(const TLxMessage& Message, const QString& Recipients, QString& ResultText,
    THookSocketStatus OnStatus, QStringList* Rejected)
{
    QString host;
    QString userName;
    QString password;
    // The route and the host text belong together. The service's server is named as host and port
    // and reached by the local proxy; the external one is passed as ServerName stands, with no
    // port added here.
    mail::SmtpRoute route = mail::SmtpRoute::LocalProxy;
    if (FOffsiteSMTP.UseOffsiteSMTP) {
        route = mail::SmtpRoute::External;
        host = FOffsiteSMTP.ServerName;
        // Without a required login both texts stay empty, even when the settings still hold a user
        // name and password.
        if (FOffsiteSMTP.RequiresLogin) {
            userName = FOffsiteSMTP.Username;
            password = FOffsiteSMTP.Password;
        }
    } else {
        const TSMTPSend& service = FIdentity->SmtpClient;
        // A TargetHost of "smtp" and a TargetPort of "25" give "smtp:25".
        host = service.TargetHost + u':' + service.TargetPort;
        userName = service.UserName;
        password = service.Password;
    }
    // The result is kept in a variable because the IMAP probe has to follow the sending, and its
    // outcome must not change what the caller learns about the message. OnStatus is moved away
    // here and cannot be used below.
    const bool sent = SendMailMessage(FIdentity->FromText(), Recipients, host, route, messageLines(Message), userName,
        password, ResultText, std::move(OnStatus), Rejected);
    FIdentity->IsAlive();
    return sent;
}
