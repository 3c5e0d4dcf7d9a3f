#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace text {

// Windows-1252, the code page in which the service's names and commands travel. Every byte value decodes
// to a character (the five that the code page leaves undefined to U+0081, U+008D, U+008F, U+0090 and
// U+009D), and such text encodes back to the same bytes. Pure and thread-safe.
struct Windows1252Text
{
    QByteArray bytes; // empty unless every character could be encoded
    QString unencodable; // the characters the code page cannot hold, each once, in order of appearance

    bool ok() const { return unencodable.isEmpty(); }
};

Windows1252Text encodeWindows1252(const QString& text);
QString decodeWindows1252(QByteArrayView bytes);
// The text of bytes that are valid UTF-8, a byte order mark at the start left out; nothing when they are not.
std::optional<QString> decodeUtf8(QByteArrayView bytes);
// Text from outside whose code page nobody recorded: UTF-8 when the bytes are valid UTF-8, else Windows-1252.
QString decodeUtf8OrWindows1252(QByteArrayView bytes);

} // namespace text
