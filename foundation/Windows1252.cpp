#include "foundation/Windows1252.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace foundation {

namespace {

const char* const codecName = "windows-1252";

bool encodes(QStringView character)
{
    QStringEncoder encoder(codecName);
    const QByteArray encoded = encoder(character);
    return !encoder.hasError() && !encoded.isEmpty();
}

} // namespace

Windows1252Text encodeWindows1252(const QString& text)
{
    Windows1252Text result;
    QStringEncoder encoder(codecName);
    const QByteArray bytes = encoder(text);
    // A high surrogate at the very end waits in the encoder for its other half and would vanish without an error.
    const bool danglingSurrogate = !text.isEmpty() && text.back().isHighSurrogate();
    if (!encoder.hasError() && !danglingSurrogate) {
        result.bytes = bytes;
        return result;
    }
    // Only now find out which characters failed, one code point at a time.
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length
            = (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
        const QStringView character = QStringView(text).mid(i, length);
        if (!encodes(character) && !result.unencodable.contains(character))
            result.unencodable += character;
        i += length;
    }
    if (result.unencodable.isEmpty())
        result.bytes = bytes;
    return result;
}

QString decodeWindows1252(const QByteArray& bytes)
{
    QStringDecoder decoder(codecName);
    return decoder(bytes);
}

} // namespace foundation
