#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace platform::mime {

// What a part holds, by its content type: text (text/*), other parts (multipart/*), a whole message of its own
// (message/rfc822 and its kin), or anything else, taken as bytes.
enum class MimePrimary { Text, Multipart, Message, Binary };

// One part of a message (MimeMessage::parts). A part is a handle: copies share it, and it stays valid after its
// message is gone. It reads what the part holds and never changes it.
//
// The part of a message/rfc822 attachment has exactly one sub-part: the attached message, whose fields are those
// of that message's body and whose bytes and lines are the whole attached message, headers included.
//
// Like its message, a part belongs to the thread that made the message.
class MimePart
{
public:
    MimePart(); // null: no part
    bool isNull() const;

    MimePrimary primary() const;
    // "type/subtype" in lower case ("text/plain", "image/png").
    QString mimeType() const;
    // "inline", "attachment" (in lower case), or empty when the part gives none.
    QString disposition() const;
    // The name the part gives itself (RFC 2231 and RFC 2047 forms decoded), of the disposition's "filename" or else
    // of the content type's "name". Only its last path element is kept, and "." or ".." count as no name, so the
    // name can never point outside a folder it is saved into.
    QString fileName() const;
    // Content-Description, decoded.
    QString description() const;
    // Content-ID without its angle brackets.
    QString contentId() const;
    // A text part's decoded text, converted from its charset; a charset that is unknown, or bytes that are not what
    // the charset says, read as UTF-8 when they are valid UTF-8 and else as Windows-1252. Empty for other parts.
    QString text() const;
    // The decoded content: a text or binary part's bytes after its transfer encoding is undone, an attached
    // message's whole text. Empty for a multipart, and for an attached message that the sender cut off.
    QByteArray bytes() const;
    // The part as it stands in the message, its own headers included, each line ending in CR LF.
    QByteArray lines() const;
    // The parts of a multipart, the one attached message of a message/rfc822 part; none for others.
    QList<MimePart> subParts() const;

private:
    friend struct PartFactory;
    struct Private;
    std::shared_ptr<const Private> d;
};

} // namespace platform::mime
