#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The texts around an SMTP exchange that need no connection: where to connect, which addresses to name, and
// the CRAM-MD5 answer.
namespace mail {

struct SmtpTarget
{
    QString host;
    QString port;
};

// "name", "name:port": the text before the first colon, trimmed, is the host; the text after it, trimmed,
// the port, or "smtp" when there is no colon or nothing after it. An IPv6 address is written in brackets,
// "[::1]" or "[::1]:2525" (the host is the address without them), or bare without a port ("::1").
SmtpTarget splitSmtpHost(const QString& host);

// The port a port text names: a decimal number from 1 to 65535, or "smtp" (25); nothing for any other text.
std::optional<quint16> smtpPortNumber(const QString& port);

// The address in "Display Name <address>": what follows the first "<" up to the next ">", trimmed; a text
// without them is the address itself, trimmed.
QString emailAddress(const QString& text);

// The recipients of a comma-separated list, each reduced to its address (emailAddress): a comma inside double
// quotes does not separate, and empty pieces are left out.
QStringList recipientAddresses(const QString& recipients);

// What a client answers to a CRAM-MD5 challenge (already base64-decoded): the user name, a blank and the
// HMAC-MD5 of the challenge keyed with the password in lower-case hex, base64-encoded. Names and passwords go
// as UTF-8.
QByteArray cramMd5Response(const QString& userName, const QString& password, const QByteArray& challenge);

} // namespace mail
