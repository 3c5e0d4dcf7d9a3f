#pragma once

#include "mail/SmtpSocket.h"

#include <QString>
#include <QStringList>

namespace mail {

// How the client reaches its server. Through the local proxy, which encrypts on the way to the service, it speaks
// plain SMTP and may log in. Any other server is spoken to in TLS: from the first byte on port 465 (FullSSL), else
// after STARTTLS when the server offers it (AutoTLS); a login there goes only over TLS.
enum class SmtpRoute { LocalProxy, External };

} // namespace mail

// The SMTP client: SMTP (RFC 5321) with SIZE, enhanced status codes, STARTTLS and AUTH by CRAM-MD5 or LOGIN.
// With AutoTLS or FullSSL set, the server's certificate must be valid for TargetHost (platform::net::TlsClient),
// and a login is never sent in clear: without TLS on offer, Login fails before AUTH. With both clear (the local
// proxy) the client speaks plain text.
//
// Every call blocks its thread until the server answered or Timeout passed for a reply line; on the main
// thread Qt events keep running meanwhile, and the socket's status event (Sock.OnStatus) fires inside the
// calls. One thread at a time. A client made only to carry target and login values never connects.
class TSMTPSend
{
public:
    TSMTPSend();

    // TargetHost and TargetPort from Host ("name", "name:port", "[IPv6]:port"), and AutoTLS and FullSSL for Route:
    // both clear through the local proxy; to an external server FullSSL on port 465, else AutoTLS.
    void SetTarget(const QString& Host, mail::SmtpRoute Route);

    QString TargetHost;
    // A port number, or "smtp" (25).
    QString TargetPort = QStringLiteral("smtp");
    // Milliseconds to wait for each reply line, for the connect and for each write.
    int Timeout = 60000;
    QString UserName;
    QString Password;

    // The code of the last reply (its first line's three digits; 0 without them, and for a time-out).
    int ResultCode = 0;
    // The last line received.
    QString ResultString;
    // Every line of the last reply.
    QStringList FullResult;
    // The capability lines of the last EHLO reply, without reply code and separator.
    QStringList ESMTPcap;
    bool ESMTP = true;
    bool AuthDone = false;
    bool ESMTPSize = false;
    // The limit the server announced with SIZE; 0 when it named none.
    qint64 MaxSize = 0;
    int EnhCode1 = 0;
    int EnhCode2 = 0;
    int EnhCode3 = 0;
    // Sent with EHLO and HELO; the local host name.
    QString SystemName;
    // Upgrade with STARTTLS when the server offers it; a login then needs TLS.
    bool AutoTLS = false;
    // TLS from the first byte.
    bool FullSSL = false;
    mail::SmtpSocket Sock;

    // Reads one reply: lines while a line's fourth character is "-", or until a read fails.
    int ReadResult();
    // Sets EnhCode1 to EnhCode3 from a reply line (0.0.0 when it has no enhanced code).
    void EnhancedCode(const QString& Line);
    // Connects to TargetHost:TargetPort, with FullSSL in TLS; false when that fails.
    bool Connect();
    bool Helo();
    bool Ehlo();
    // STARTTLS when the server offers it, then TLS; false when it offers none, refuses, or TLS fails.
    bool StartTLS();
    bool AuthLogin();
    bool AuthCram();
    // Connect, greeting, EHLO (or HELO), capabilities, STARTTLS with AutoTLS, AUTH when a user name or password
    // is set. True once EHLO or HELO succeeded (and, when AUTH is due with AutoTLS or FullSSL, TLS is on), whether
    // or not AUTH did (AuthDone tells). On failure ErrorText() says why.
    bool Login();
    // Why the last Login failed, for the user: the server's reply (its lines, each followed by CR LF), or what went
    // wrong with the connection or its TLS, naming the server.
    QString ErrorText() const { return FErrorText; }
    // QUIT and close; true on 221.
    bool Logout();
    // MAIL FROM, with " SIZE=" Size when the server announced SIZE and Size > 0; true on 250.
    bool MailFrom(const QString& Address, qint64 Size);
    // RCPT TO; the reply code.
    int MailTo(const QString& Address);
    // DATA and the lines, dot-stuffed, each line break inside a line sent as one; true on 250 at the end.
    bool MailData(const QStringList& Lines);
    // The first capability that begins with Name (case-insensitive); empty when none does.
    QString FindCap(const QString& Name) const;

private:
    // Sends the line and reads its reply. A line holding CR, LF or NUL would smuggle another command: it is
    // not sent, and the result is an empty reply with code 0.
    int Command(const QString& Line, bool Secret = false);
    int NoReply();
    void FillCapabilities();
    // Keeps the reason of a failed login step (the last reply, or the connection's error); false.
    bool LoginFailed();
    bool LoginFailed(const QString& Reason);

    QString FErrorText;
};

// Sends one message: From (an address, or a display name and the address in angle brackets), Recipients
// (comma-separated; a comma in double quotes does not separate), Host ("name", "name:port", "[IPv6]:port") reached
// by Route, MailData (the whole message, one line per entry), the login (both empty: none). True only when the
// server accepted the message data. ResultText receives the lines of the last reply that decided (each followed by
// CR LF), after "(All recipients rejected.) " when no recipient was accepted; when the login failed, its reason
// (TSMTPSend::ErrorText). Every recipient is offered; Rejected, when given, receives each one that the server
// refused (any reply but 250 and 251). OnStatus watches the traffic.
bool SendMailMessage(const QString& From, const QString& Recipients, const QString& Host, mail::SmtpRoute Route,
    const QStringList& MailData, const QString& UserName, const QString& Password, QString& ResultText,
    THookSocketStatus OnStatus, QStringList* Rejected);
