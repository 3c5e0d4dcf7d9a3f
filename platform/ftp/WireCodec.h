#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace platform::ftp {

// Text on the control connection and in listings is Windows-1252. Its decoder maps all 256 byte
// values, so names that arrive as raw bytes go back to the server unchanged. Pure and thread-safe.
class WireCodec
{
public:
    // The bytes of one command line (without CR LF), or nothing with the reason in error: a line
    // holding CR, LF or NUL would let a name inject a second command, and a character outside
    // Windows-1252 would reach the server mangled.
    static std::optional<QByteArray> encodeCommand(const QString& line, QString* error);

    static QString decode(QByteArrayView bytes);
};

} // namespace platform::ftp
