#pragma once

#include "mail/SmtpSocket.h"

#include <QString>
#include <QStringList>

// The SMTP client: plain SMTP (RFC 5321) with SIZE, enhanced status codes and AUTH by CRAM-MD5 or LOGIN. It
// has no TLS: the local proxy encrypts on the way to the service, and a client asked for TLS (AutoTLS with a
// server that offers it, FullSSL) fails rather than speak plain text.
//
// Every call blocks its thread until the server answered or Timeout passed for a reply line; on the main
// thread Qt events keep running meanwhile, and the socket's status event (Sock.OnStatus) fires inside the
// calls. One thread at a time. A client made only to carry target and login values never connects.
class TSMTPSend
{
public:
    TSMTPSend();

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
    bool AutoTLS = false;
    bool FullSSL = false;
    mail::SmtpSocket Sock;

    // Reads one reply: lines while a line's fourth character is "-", or until a read fails.
    int ReadResult();
    // Sets EnhCode1 to EnhCode3 from a reply line (0.0.0 when it has no enhanced code).
    void EnhancedCode(const QString& Line);
    // Connects to TargetHost:TargetPort; false when that fails, and always with FullSSL.
    bool Connect();
    bool Helo();
    bool Ehlo();
    // Never sends anything: there is no TLS. Always false.
    bool StartTLS();
    bool AuthLogin();
    bool AuthCram();
    // Connect, greeting, EHLO (or HELO), capabilities, AUTH when a user name or password is set. True once
    // EHLO or HELO succeeded, whether or not AUTH did (AuthDone tells).
    bool Login();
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
};

// Sends one message: From (an address, or a display name and the address in angle brackets), Recipients
// (comma-separated; a comma in double quotes does not separate), Host ("name" or "name:port"), MailData (the
// whole message, one line per entry), the login (both empty: none). True only when the server accepted the
// message data. ResultText receives the lines of the last reply that decided (each followed by CR LF), after
// "(All recipients rejected.) " when no recipient was accepted; it is left as it was when the login failed.
// Every recipient is offered; Rejected, when given, receives each one that the server refused (any reply but
// 250 and 251). OnStatus watches the traffic.
bool SendMailMessage(const QString& From, const QString& Recipients, const QString& Host,
    const QStringList& MailData, const QString& UserName, const QString& Password, QString& ResultText,
    THookSocketStatus OnStatus, QStringList* Rejected);
