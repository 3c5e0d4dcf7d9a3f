#include "platform/ftp/WireCodec.h"

#include <QList>
#include <QStringDecoder>
#include <QStringEncoder>

namespace platform::ftp {

namespace {

const char* const kWireEncoding = "windows-1252";

QString describeCharacter(const QString& line)
{
    QStringEncoder probe(kWireEncoding);
    for (qsizetype i = 0; i < line.size(); ++i) {
        const qsizetype length = line.at(i).isHighSurrogate() && i + 1 < line.size() ? 2 : 1;
        const QString character = line.mid(i, length);
        // The encoder converts lazily: only taking the bytes runs it and sets its error.
        const QByteArray bytes = probe.encode(character);
        if (probe.hasError() || bytes.isEmpty())
            return QStringLiteral("\"%1\" (U+%2)")
                .arg(character)
                .arg(QString::number(length == 2 ? QChar::surrogateToUcs4(character.at(0), character.at(1))
                                                 : character.at(0).unicode(),
                                     16)
                         .toUpper()
                         .rightJustified(4, QLatin1Char('0')));
        i += length - 1;
    }
    return QString();
}

} // namespace

std::optional<QByteArray> WireCodec::encodeCommand(const QString& line, QString* error)
{
    for (const QChar c : line) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0)) {
            *error = QStringLiteral("The command was not sent: it holds a line break or NUL character.");
            return std::nullopt;
        }
    }
    QStringEncoder encoder(kWireEncoding);
    QByteArray bytes = encoder.encode(line);
    // A high surrogate at the very end waits in the encoder for its other half and would vanish without an error.
    if (encoder.hasError() || (!line.isEmpty() && line.back().isHighSurrogate())) {
        *error = QStringLiteral("The command was not sent: the character %1 cannot be sent to the server "
                                "(it is not part of Windows-1252).")
                     .arg(describeCharacter(line));
        return std::nullopt;
    }
    return bytes;
}

QString WireCodec::decode(QByteArrayView bytes)
{
    QStringDecoder decoder(kWireEncoding);
    return decoder.decode(bytes);
}

} // namespace platform::ftp
