/*
 * Converts command lines to Windows-1252 bytes and received bytes back to text; a command line is
 * encoded whole or refused with a reason, so nothing goes out with a replaced character.
 */
#include "platform/ftp/WireCodec.h"

#include "text/Windows1252.h"

namespace platform::ftp {

namespace {

// The first code point of text, shown with its number: "x" (U+0078).
QString describeCharacter(const QString& text)
{
    // A character above U+FFFF takes two QChars, and half of it would print as garbage.
    const bool pair = text.size() > 1 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate();
    const QString character = text.left(pair ? 2 : 1);
    const char32_t code = pair ? QChar::surrogateToUcs4(text.at(0), text.at(1)) : text.at(0).unicode();
    // The number is padded to four digits: 0x142 becomes U+0142.
    return QStringLiteral("\"%1\" (U+%2)")
        .arg(character)
        .arg(QString::number(code, 16).toUpper().rightJustified(4, QLatin1Char('0')));
}

} // namespace

std::optional<QByteArray> WireCodec::encodeCommand(const QString& line, QString* error)
{
    // Windows-1252 has codes for all three characters, so the encoder below would let them
    // through.
    for (const QChar c : line) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0)) {
            *error = QStringLiteral("The command was not sent: it holds a line break or NUL character.");
            return std::nullopt;
        }
    }
    text::Windows1252Text encoded = text::encodeWindows1252(line);
    if (!encoded.ok()) {
        *error = QStringLiteral("The command was not sent: the character %1 cannot be sent to the server "
                                "(it is not part of Windows-1252).")
                     .arg(describeCharacter(encoded.unencodable));
        return std::nullopt;
    }
    return std::move(encoded.bytes);
}

QString WireCodec::decode(QByteArrayView bytes)
{
    return text::decodeWindows1252(bytes);
}

} // namespace platform::ftp
