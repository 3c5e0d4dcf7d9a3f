/*
 * Converts between QString and Windows-1252 bytes through WireCodec, with a reader that prefers
 * UTF-8.
 */
#include "foundation/Windows1252.h"

#include "platform/ftp/WireCodec.h"

#include <QStringDecoder>

namespace foundation {

Windows1252Text encodeWindows1252(const QString& text)
{
    Windows1252Text result;
    if (std::optional<QByteArray> bytes = platform::ftp::WireCodec::encode(text, &result.unencodable))
        result.bytes = *std::move(bytes);
    return result;
}

QString decodeWindows1252(const QByteArray& bytes)
{
    return platform::ftp::WireCodec::decode(bytes);
}

QString decodeUtf8OrWindows1252(const QByteArray& bytes)
{
    // Stateless, so a sequence cut off at the end counts as an error too: a lone E9 falls back to
    // Windows-1252.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? decodeWindows1252(bytes) : text;
}

} // namespace foundation
