#include "text/Windows1252.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace text {

namespace {

const char* const kCodePage = "windows-1252";

// The length in QChars of the code point at i: a surrogate pair counts as one.
qsizetype codePointLength(const QString& text, qsizetype i)
{
    return text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
}

bool encodes(QStringView character)
{
    QStringEncoder encoder(kCodePage);
    // The encoder converts lazily: only taking the bytes runs it and sets its error.
    const QByteArray encoded = encoder(character);
    return !encoder.hasError() && !encoded.isEmpty();
}

} // namespace

Windows1252Text encodeWindows1252(const QString& text)
{
    Windows1252Text result;
    QStringEncoder encoder(kCodePage);
    const QByteArray bytes = encoder(text);
    // A high surrogate at the very end waits in the encoder for its other half and would vanish without an error.
    const bool danglingSurrogate = !text.isEmpty() && text.back().isHighSurrogate();
    if (!encoder.hasError() && !danglingSurrogate) {
        result.bytes = bytes;
        return result;
    }
    // Only now find out which characters failed, one code point at a time.
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = codePointLength(text, i);
        const QStringView character = QStringView(text).mid(i, length);
        if (!encodes(character) && !result.unencodable.contains(character))
            result.unencodable += character;
        i += length;
    }
    if (result.ok())
        result.bytes = bytes;
    return result;
}

QString decodeWindows1252(QByteArrayView bytes)
{
    QStringDecoder decoder(kCodePage);
    return decoder.decode(bytes);
}

std::optional<QString> decodeUtf8(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder converts lazily: only taking its text runs it and sets its error.
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

QString decodeUtf8OrWindows1252(QByteArrayView bytes)
{
    if (std::optional<QString> text = decodeUtf8(bytes))
        return *std::move(text);
    return decodeWindows1252(bytes);
}

} // namespace text
