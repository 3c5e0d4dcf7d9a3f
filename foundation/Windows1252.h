#pragma once

#include <QByteArray>
#include <QString>

namespace foundation {

// Windows-1252, the code page in which the service's names and commands travel. Every byte value decodes
// to a character (the five that the code page leaves undefined to U+0081, U+008D, U+008F, U+0090 and
// U+009D), and such text encodes back to the same bytes.
struct Windows1252Text
{
    QByteArray bytes; // empty unless every character could be encoded
    QString unencodable; // the characters the code page cannot hold, each once, in order of appearance

    bool ok() const { return unencodable.isEmpty(); }
};

Windows1252Text encodeWindows1252(const QString& text);
QString decodeWindows1252(const QByteArray& bytes);
// Text from outside whose code page nobody recorded: UTF-8 when the bytes are valid UTF-8, else Windows-1252.
QString decodeUtf8OrWindows1252(const QByteArray& bytes);

} // namespace foundation
