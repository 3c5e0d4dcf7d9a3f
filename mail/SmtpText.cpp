/*
 * Turns host, port and recipient texts into the parts an SMTP client needs, and computes its login
 * answer, with functions that keep no state. splitSmtpHost gives the port as text, with "smtp" as
 * the default that smtpPortNumber understands. recipientAddresses cuts a list into pieces and lets
 * emailAddress reduce each one.
 */
#include "mail/SmtpText.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

#include <arpa/inet.h>

namespace mail {

namespace {

// Only the verdict of inet_pton is used, not the binary address. Characters outside Latin-1 turn
// into "?", which no address contains.
bool isIpv6Address(const QString& text)
{
    unsigned char address[16];
    return ::inet_pton(AF_INET6, text.toLatin1().constData(), address) == 1;
}

} // namespace

SmtpTarget splitSmtpHost(const QString& host)
{
    const QString trimmed = host.trimmed();
    if (trimmed.startsWith(u'[')) {
        const qsizetype close = trimmed.indexOf(u']');
        // After the bracket only a colon and a port may follow.
        const QString rest = close < 0 ? QString() : trimmed.mid(close + 1).trimmed();
        // For "[::1]:2525" close is 4 and rest is ":2525", which gives the host "::1" and the port
        // "2525".
        if (close > 0 && (rest.isEmpty() || rest.startsWith(u':'))) {
            const QString port = rest.mid(1).trimmed();
            return { trimmed.mid(1, close - 1).trimmed(), port.isEmpty() ? QStringLiteral("smtp") : port };
        }
    }
    // Has to come before the split at the first colon, which would leave "::1" with an empty host.
    if (isIpv6Address(trimmed))
        return { trimmed, QStringLiteral("smtp") };
    const qsizetype colon = host.indexOf(u':');
    if (colon < 0)
        return { host.trimmed(), QStringLiteral("smtp") };
    const QString port = host.mid(colon + 1).trimmed();
    return { host.left(colon).trimmed(), port.isEmpty() ? QStringLiteral("smtp") : port };
}

std::optional<quint16> smtpPortNumber(const QString& port)
{
    if (port == QLatin1String("smtp"))
        return 25;
    bool number = false;
    // Empty text fails the conversion, so front() and back() below are never reached without a
    // character.
    const uint value = port.toUInt(&number);
    // toUInt() takes a leading "+" and blanks; a port written so is not what the user meant by a number.
    if (!number || value == 0 || value > 65535 || !port.front().isDigit() || !port.back().isDigit())
        return std::nullopt;
    return quint16(value);
}

QString emailAddress(const QString& text)
{
    QStringView address = text;
    if (const qsizetype open = address.indexOf(u'<'); open >= 0)
        address = address.mid(open + 1);
    // Searched in what the "<" left over, so a ">" before it does not count.
    if (const qsizetype close = address.indexOf(u'>'); close >= 0)
        address = address.left(close);
    return address.trimmed().toString();
}

QStringList recipientAddresses(const QString& recipients)
{
    QStringList addresses;
    qsizetype start = 0;
    bool quoted = false;
    // Runs one past the end so that the last piece is cut like the others, even with a quote left
    // open. "a,,b" gives "a" and "b".
    for (qsizetype i = 0; i <= recipients.size(); ++i) {
        if (i < recipients.size()) {
            if (recipients.at(i) == u'"')
                quoted = !quoted;
            if (quoted || recipients.at(i) != u',')
                continue;
        }
        const QString address = emailAddress(recipients.mid(start, i - start));
        if (!address.isEmpty())
            addresses.append(address);
        start = i + 1;
    }
    return addresses;
}

QByteArray cramMd5Response(const QString& userName, const QString& password, const QByteArray& challenge)
{
    // The challenge is the message and the password the key, in the order Qt takes them.
    const QByteArray digest
        = QMessageAuthenticationCode::hash(challenge, password.toUtf8(), QCryptographicHash::Md5).toHex();
    return (userName.toUtf8() + ' ' + digest).toBase64();
}

} // namespace mail
