#pragma once

#include "platform/mime/MimePart.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace platform::mime {

// A mail message: read from its bytes (all of it, or its header only), or composed and turned into bytes.
//
// Reading accepts any bytes. Input that holds no message (nothing, or a first line that is no header line) fails
// with a reason; anything else is read as far as it goes, and what could not be read (a message cut off, a broken
// multipart, a header line without a name) is listed in problems().
//
// Composing: set the header fields, then composeText() for a message of one text part, and addMessage() or
// addBinary() for each attachment, which turns the message into a multipart/mixed one whose first part is the
// text. GMime picks the charsets and transfer encodings; lines() gives the message with CR LF line ends.
//
// Addresses: every entry of To and Cc is one mailbox, in the form "name <address>" or "address" (a name holding
// specials is quoted: "\"Doe, John\" <j@x.org>"). When composing, each line given is taken as one mailbox, so
// "Doe, John <j@x.org>" stays one.
//
// Not thread-safe: a message and its parts are made, used and destroyed on one thread. Bytes cross threads, messages
// do not.
class MimeMessage
{
public:
    MimeMessage(); // empty, as for a new message
    ~MimeMessage();
    MimeMessage(MimeMessage&& other) noexcept;
    MimeMessage& operator=(MimeMessage&& other) noexcept;
    MimeMessage(const MimeMessage&) = delete;
    MimeMessage& operator=(const MimeMessage&) = delete;

    // Replaces the message with the one in bytes. On failure the message is empty and errorString() says why.
    bool parse(const QByteArray& bytes);
    // The same for the header alone (what the bytes hold up to the first empty line); the message then has no
    // parts.
    bool parseHeaders(const QByteArray& bytes);
    QString errorString() const;
    QStringList problems() const;

    // Header fields, decoded. From and Reply-To as one text (mailboxes joined by ", ").
    QString from() const;
    QStringList to() const;
    QStringList cc() const;
    QString replyTo() const;
    QString subject() const;
    // With the zone the message gives; invalid when it has no date that can be read.
    QDateTime date() const;
    // The body's "type/subtype" in lower case; "text/plain" when the message gives none.
    QString contentType() const;
    // Any header by name, decoded; empty when missing.
    QString header(const QString& name) const;
    // The Message-ID without its angle brackets; empty when the message has none.
    QString messageId() const;

    void setFrom(const QString& mailbox);
    void setTo(const QStringList& mailboxes);
    void setCc(const QStringList& mailboxes);
    void setSubject(const QString& subject);
    void setDate(const QDateTime& date);
    void setHeader(const QString& name, const QString& value);
    // id without angle brackets ("random@example.org").
    void setMessageId(const QString& id);

    // Every part, the body first, each multipart followed by its parts, in order. The parts of an attached message
    // are not walked: it is one part, its message reachable as its sub-part.
    QList<MimePart> parts() const;

    // The body becomes one text/plain part holding text (line ends of any kind). A message without a date gets the
    // current time as its date.
    void composeText(const QString& text);
    // Attaches a whole message (message/rfc822, kept byte for byte); fails, leaving the message as it was, when
    // the bytes hold no message.
    bool addMessage(const QByteArray& message, const QString& fileName = QString());
    // Attaches bytes under a file name, base64-encoded, typed by the name's extension.
    void addBinary(const QString& fileName, const QByteArray& data);
    // Attaches a copy of a part of another message: its type, name and other headers as they stand, and its decoded
    // content byte for byte, base64-encoded. Fails, leaving the message as it was, when the part cannot be read
    // back from its lines.
    bool addPart(const MimePart& part);

    // The message as it goes on the wire, every line ending in CR LF.
    QByteArray lines() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace platform::mime
