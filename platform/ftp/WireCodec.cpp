#include "platform/ftp/WireCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace platform::ftp {

namespace {

const char* const kWireEncoding = "windows-1252";

// The length in QChars of the code point at i: a surrogate pair counts as one.
qsizetype codePointLength(const QString& text, qsizetype i)
{
    return text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
}

bool encodes(QStringView character)
{
    QStringEncoder encoder(kWireEncoding);
    // The encoder converts lazily: only taking the bytes runs it and sets its error.
    const QByteArray encoded = encoder(character);
    return !encoder.hasError() && !encoded.isEmpty();
}

// The first code point of text, shown with its number: "x" (U+0078).
QString describeCharacter(const QString& text)
{
    const QString character = text.left(codePointLength(text, 0));
    const char32_t code
        = character.size() == 2 ? QChar::surrogateToUcs4(character.at(0), character.at(1)) : character.at(0).unicode();
    return QStringLiteral("\"%1\" (U+%2)")
        .arg(character)
        .arg(QString::number(code, 16).toUpper().rightJustified(4, QLatin1Char('0')));
}

} // namespace

std::optional<QByteArray> WireCodec::encode(const QString& text, QString* unencodable)
{
    QStringEncoder encoder(kWireEncoding);
    const QByteArray bytes = encoder(text);
    // A high surrogate at the very end waits in the encoder for its other half and would vanish without an error.
    const bool danglingSurrogate = !text.isEmpty() && text.back().isHighSurrogate();
    if (!encoder.hasError() && !danglingSurrogate)
        return bytes;
    // Only now find out which characters failed, one code point at a time.
    QString failed;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = codePointLength(text, i);
        const QStringView character = QStringView(text).mid(i, length);
        if (!encodes(character) && !failed.contains(character))
            failed += character;
        i += length;
    }
    if (failed.isEmpty())
        return bytes;
    if (unencodable)
        *unencodable = failed;
    return std::nullopt;
}

std::optional<QByteArray> WireCodec::encodeCommand(const QString& line, QString* error)
{
    for (const QChar c : line) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0)) {
            *error = QStringLiteral("The command was not sent: it holds a line break or NUL character.");
            return std::nullopt;
        }
    }
    QString unencodable;
    std::optional<QByteArray> bytes = encode(line, &unencodable);
    if (!bytes)
        *error = QStringLiteral("The command was not sent: the character %1 cannot be sent to the server "
                                "(it is not part of Windows-1252).")
                     .arg(describeCharacter(unencodable));
    return bytes;
}

QString WireCodec::decode(QByteArrayView bytes)
{
    QStringDecoder decoder(kWireEncoding);
    return decoder.decode(bytes);
}

} // namespace platform::ftp
