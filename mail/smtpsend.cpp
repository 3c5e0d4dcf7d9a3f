/*
 * Speaks the client side of SMTP over one blocking socket and, in SendMailMessage, takes a message
 * through a whole session. Commands go through Command, which writes one line and lets ReadResult
 * store the answer in ResultCode, ResultString, FullResult and the enhanced codes, where the
 * callers look for it. Login has to come first, since it fills the capability list that STARTTLS,
 * AUTH and the SIZE parameter depend on. MailFrom, MailTo and MailData follow in that order, and
 * Logout ends the session.
 */
#include "mail/smtpsend.h"

#include "mail/SmtpReplyReader.h"
#include "mail/SmtpText.h"

#include <QLoggingCategory>
#include <QSysInfo>

namespace {

Q_LOGGING_CATEGORY(lcSmtp, "orvan.mail.smtp")

// A reply longer than this comes from no SMTP server (an EHLO reply has a dozen lines); reading it to its end
// could go on for ever.
constexpr qsizetype kMaxReplyLines = 1000;
// Message bytes gathered before a write.
constexpr qsizetype kDataChunk = 1500;

// The last line gets its CR LF too, so the reply left by NoReply, one empty string, becomes a lone
// CR LF and not an empty text.
QString replyText(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QLatin1String("\r\n");
    return text;
}

// The lines of a message entry: a line break inside it (CR LF, LF or CR) starts a new line, so that no
// entry can end the data early or put a bare line end on the wire.
QStringList wireLines(const QString& entry)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < entry.size(); ++i) {
        const QChar c = entry.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(entry.mid(start, i - start));
        // CR LF counts as one break: "a", CR, LF, "b" gives two lines, where without this skip an
        // empty third would stand between them.
        if (c == u'\r' && i + 1 < entry.size() && entry.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    // The rest is added even when empty, so an empty entry still yields one line; the blank line
    // between header and body depends on that.
    lines.append(entry.mid(start));
    return lines;
}

} // namespace

TSMTPSend::TSMTPSend()
    : SystemName(QSysInfo::machineHostName())
{
}

void TSMTPSend::SetTarget(const QString& Host, mail::SmtpRoute Route)
{
    const mail::SmtpTarget target = mail::splitSmtpHost(Host);
    TargetHost = target.host;
    TargetPort = target.port;
    const bool external = Route == mail::SmtpRoute::External;
    // 465 is the port of SMTP in TLS from the first byte (RFC 8314); every other port starts in clear.
    FullSSL = external && mail::smtpPortNumber(TargetPort) == 465;
    // A port that cannot be read compares unequal to 465 and ends up here; Connect refuses it
    // later.
    AutoTLS = external && !FullSSL;
}

int TSMTPSend::ReadResult()
{
    FullResult.clear();
    for (;;) {
        bool ok = false;
        ResultString = Sock.recvLine(Timeout, &ok);
        // The line is kept even when the read failed, so FullResult has at least one entry and
        // first() below is valid.
        FullResult.append(ResultString);
        if (ok)
            qCDebug(lcSmtp).noquote() << "<" << ResultString;
        else
            qCDebug(lcSmtp).noquote() << "!" << Sock.errorText();
        if (!ok || !mail::SmtpReplyReader::continues(ResultString))
            break;
        // A reply of exactly 1000 lines still passes, because its last line has already left the
        // loop. Closing keeps the unread rest from being taken for the answer to the next command.
        if (FullResult.size() >= kMaxReplyLines) {
            qCDebug(lcSmtp) << "! reply too long, connection closed";
            Sock.close();
            break;
        }
    }
    ResultCode = mail::SmtpReplyReader::replyCode(FullResult.first());
    EnhancedCode(FullResult.first());
    return ResultCode;
}

void TSMTPSend::EnhancedCode(const QString& Line)
{
    const std::array<int, 3> code = mail::SmtpReplyReader::enhancedCode(Line);
    EnhCode1 = code[0];
    EnhCode2 = code[1];
    EnhCode3 = code[2];
}

// Wipes the previous reply, so that a 250 left from an earlier command is not read as the answer
// to one that failed to go out.
int TSMTPSend::NoReply()
{
    ResultString.clear();
    FullResult = QStringList { ResultString };
    ResultCode = 0;
    EnhancedCode(ResultString);
    return ResultCode;
}

int TSMTPSend::Command(const QString& Line, bool Secret)
{
    if (Line.contains(u'\r') || Line.contains(u'\n') || Line.contains(QChar(0))) {
        qCDebug(lcSmtp) << "! a command holding a line break or NUL was not sent";
        return NoReply();
    }
    qCDebug(lcSmtp).noquote() << ">" << (Secret ? QStringLiteral("***") : Line);
    if (!Sock.sendBytes(Line.toUtf8() + "\r\n", Timeout)) {
        qCDebug(lcSmtp).noquote() << "!" << Sock.errorText();
        return NoReply();
    }
    return ReadResult();
}

bool TSMTPSend::Connect()
{
    Sock.close();
    const std::optional<quint16> port = mail::smtpPortNumber(TargetPort);
    if (!port) {
        qCDebug(lcSmtp).noquote() << "! no port" << TargetPort;
        return false;
    }
    qCDebug(lcSmtp).noquote() << "connecting to" << TargetHost << *port << (FullSSL ? "in TLS" : "");
    // With FullSSL the handshake comes before any SMTP line, as the server sends even its greeting
    // inside TLS. The greeting itself is left for Login to read.
    if (Sock.connect(TargetHost, *port, Timeout) && (!FullSSL || Sock.startTls(TargetHost, Timeout)))
        return true;
    qCDebug(lcSmtp).noquote() << "!" << Sock.errorText();
    return false;
}

bool TSMTPSend::Helo()
{
    const int code = Command(QStringLiteral("HELO ") + SystemName);
    return code >= 250 && code <= 259;
}

// The capabilities stay in FullResult only until the next command, so FillCapabilities has to run
// directly after a success.
bool TSMTPSend::Ehlo()
{
    const int code = Command(QStringLiteral("EHLO ") + SystemName);
    return code >= 250 && code <= 259;
}

bool TSMTPSend::StartTLS()
{
    if (FindCap(QStringLiteral("STARTTLS")).isEmpty() || Command(QStringLiteral("STARTTLS")) != 220)
        return false;
    if (Sock.startTls(TargetHost, Timeout))
        return true;
    qCDebug(lcSmtp).noquote() << "!" << Sock.errorText();
    return false;
}

bool TSMTPSend::AuthLogin()
{
    // Each step waits for the one before: the user name goes out only after a 334, the password
    // only after a second 334, and 235 confirms the login.
    return Command(QStringLiteral("AUTH LOGIN")) == 334
        && Command(QString::fromLatin1(UserName.toUtf8().toBase64()), true) == 334
        && Command(QString::fromLatin1(Password.toUtf8().toBase64()), true) == 235;
}

bool TSMTPSend::AuthCram()
{
    if (Command(QStringLiteral("AUTH CRAM-MD5")) != 334)
        return false;
    // The first four characters are the code and its separator, "334 "; the challenge in Base64
    // follows them.
    const QByteArray challenge = QByteArray::fromBase64(ResultString.mid(4).toLatin1());
    return Command(QString::fromLatin1(mail::cramMd5Response(UserName, Password, challenge)), true) == 235;
}

void TSMTPSend::FillCapabilities()
{
    // Entry 0 is the server's own introduction and no capability, so the loop starts at 1.
    // "250-SIZE 1000" is stored as "SIZE 1000".
    ESMTPcap.clear();
    for (qsizetype i = 1; i < FullResult.size(); ++i)
        ESMTPcap.append(FullResult.at(i).mid(4));
}

bool TSMTPSend::LoginFailed()
{
    // Every failure of the connection closes it; while it is open, the server's reply decided.
    return LoginFailed(Sock.isOpen() ? replyText(FullResult) : Sock.errorText());
}

bool TSMTPSend::LoginFailed(const QString& Reason)
{
    FErrorText = Reason;
    Sock.close();
    return false;
}

bool TSMTPSend::Login()
{
    // Everything learned from an earlier session is reset, so one client can log in again, perhaps
    // to another server.
    ESMTP = true;
    AuthDone = false;
    ESMTPcap.clear();
    ESMTPSize = false;
    MaxSize = 0;
    FErrorText.clear();
    if (!Connect()) {
        // With an unreadable port Connect gave up before using the socket, which therefore has no
        // error text for this case.
        return LoginFailed(mail::smtpPortNumber(TargetPort)
                ? Sock.errorText()
                : QStringLiteral("\"%1\" is no port number.").arg(TargetPort));
    }
    if (ReadResult() != 220)
        return LoginFailed();
    if (!Ehlo()) {
        ESMTP = false;
        // A connection that failed under EHLO is closed: HELO would only hide why.
        if (!Sock.isOpen() || !Helo())
            return LoginFailed();
    }
    if (ESMTP) {
        FillCapabilities();
        // A server that offers STARTTLS and then fails it gets nothing more in clear.
        if (!FullSSL && AutoTLS && !FindCap(QStringLiteral("STARTTLS")).isEmpty()) {
            // What the server announced in clear no longer counts once TLS is on, and it may offer
            // AUTH only now, hence the second EHLO and the refilled list.
            if (!StartTLS() || !Ehlo())
                return LoginFailed();
            FillCapabilities();
        }
    }
    const bool loginDue = !UserName.isEmpty() || !Password.isEmpty();
    // Only the local proxy, which encrypts on its way out, may receive a login in clear.
    if (loginDue && (AutoTLS || FullSSL) && !Sock.isEncrypted()) {
        qCDebug(lcSmtp) << "! no TLS on offer, the login is not sent";
        return LoginFailed(
            QStringLiteral("The server %1 offers no encryption (STARTTLS): the login was not sent in clear.")
                .arg(TargetHost));
    }
    // After HELO there are no capabilities to search for AUTH or SIZE. The encryption check stands
    // before this return, so that a server knowing only HELO cannot skip it when a login is due.
    if (!ESMTP)
        return true;
    if (loginDue) {
        QString auth = FindCap(QStringLiteral("AUTH "));
        if (auth.isEmpty())
            auth = FindCap(QStringLiteral("AUTH="));
        // Both spellings, "AUTH " and "AUTH=", are five characters long, so one cut serves both:
        // "AUTH PLAIN LOGIN" gives PLAIN and LOGIN.
        const QStringList mechanisms = auth.toUpper().mid(5).split(u' ', Qt::SkipEmptyParts);
        if (mechanisms.contains(QLatin1String("CRAM-MD5")))
            AuthDone = AuthCram();
        // CRAM-MD5 is tried first because it does not transmit the password; LOGIN follows when it
        // is missing or was refused.
        if (!AuthDone && mechanisms.contains(QLatin1String("LOGIN")))
            AuthDone = AuthLogin();
    }
    if (const QString size = FindCap(QStringLiteral("SIZE")); !size.isEmpty()) {
        ESMTPSize = true;
        const QString limit = size.mid(5).trimmed();
        bool number = false;
        const qint64 value = limit.toLongLong(&number);
        // "SIZE 1000" gives 1000; a bare "SIZE", a zero or an overflowing number gives 0. A
        // successful conversion implies text, so front() is reached only when there is a
        // character; isDigit turns away a signed "+1000".
        MaxSize = number && value > 0 && limit.front().isDigit() ? value : 0;
    }
    return true;
}

bool TSMTPSend::Logout()
{
    const bool done = Command(QStringLiteral("QUIT")) == 221;
    Sock.close();
    return done;
}

bool TSMTPSend::MailFrom(const QString& Address, qint64 Size)
{
    QString line = QStringLiteral("MAIL FROM:<") + Address + u'>';
    if (ESMTPSize && Size > 0)
        line += QStringLiteral(" SIZE=") + QString::number(Size);
    return Command(line) == 250;
}

int TSMTPSend::MailTo(const QString& Address)
{
    return Command(QStringLiteral("RCPT TO:<") + Address + u'>');
}

bool TSMTPSend::MailData(const QStringList& Lines)
{
    if (Command(QStringLiteral("DATA")) != 354)
        return false;
    QByteArray buffer;
    for (const QString& entry : Lines) {
        for (const QString& line : wireLines(entry)) {
            QByteArray bytes = line.toUtf8();
            // A line with a lone dot ends the data, so a leading dot is doubled and the server
            // removes it again: ".x" travels as "..x".
            if (bytes.startsWith('.'))
                bytes.prepend('.');
            bytes += "\r\n";
            // With 1400 bytes gathered, a line of 100 reaches 1500, so the 1400 are written first.
            // A line longer than the chunk goes into an empty buffer whole.
            if (!buffer.isEmpty() && buffer.size() + bytes.size() >= kDataChunk) {
                if (!Sock.sendBytes(buffer, Timeout)) {
                    // Otherwise the 354 that answered DATA would still stand as the last reply and
                    // be reported as the outcome.
                    NoReply();
                    return false;
                }
                buffer.clear();
            }
            buffer += bytes;
        }
    }
    buffer += ".\r\n";
    if (!Sock.sendBytes(buffer, Timeout)) {
        NoReply();
        return false;
    }
    return ReadResult() == 250;
}

QString TSMTPSend::FindCap(const QString& Name) const
{
    const QString wanted = Name.toUpper();
    for (const QString& capability : ESMTPcap) {
        // The capability is returned in the server's own spelling, which is why Login converts the
        // AUTH line to upper case before comparing.
        if (capability.toUpper().startsWith(wanted))
            return capability;
    }
    return {};
}

bool SendMailMessage(const QString& From, const QString& Recipients, const QString& Host, mail::SmtpRoute Route,
    const QStringList& MailData, const QString& UserName, const QString& Password, QString& ResultText,
    THookSocketStatus OnStatus, QStringList* Rejected)
{
    TSMTPSend smtp;
    smtp.SetTarget(Host, Route);
    smtp.UserName = UserName;
    smtp.Password = Password;
    // Set before Login so that the connection phase is reported as well.
    smtp.Sock.OnStatus = std::move(OnStatus);
    if (!smtp.Login()) {
        ResultText = smtp.ErrorText();
        return false;
    }

    bool sent = false;
    qint64 size = 0;
    // Counts UTF-8 bytes plus two for CR LF, so "é" counts 4. Dots added by MailData are not
    // included.
    for (const QString& line : MailData)
        size += line.toUtf8().size() + 2;
    if (!smtp.MailFrom(mail::emailAddress(From), size)) {
        ResultText = replyText(smtp.FullResult);
    } else {
        int accepted = 0;
        for (const QString& address : mail::recipientAddresses(Recipients)) {
            const int code = smtp.MailTo(address);
            // 251 (the server will forward) is neither: not accepted here, yet not refused either.
            if (code == 250)
                ++accepted;
            else if (code != 251 && Rejected)
                Rejected->append(address);
        }
        if (accepted == 0) {
            ResultText = QStringLiteral("(All recipients rejected.) ") + replyText(smtp.FullResult);
        } else {
            sent = smtp.MailData(MailData);
            ResultText = replyText(smtp.FullResult);
        }
    }
    // ResultText is filled before this call, because QUIT replaces FullResult. Its outcome does
    // not change whether the message counts as sent.
    smtp.Logout();
    return sent;
}
