/*
 * Turns text into clipboard payloads and reads text, file paths and owner ids back out of them,
 * checking what it reads. A registered format travels as zero-ended UTF-8 under its own MIME type:
 * makeFormatData writes it and formatText reverses it. The owner id rides in the same payload as
 * one more such format. File drops go through localPaths instead, whichever of the two types they
 * arrive under.
 */
#include "platform/clipboard/ClipboardData.h"

#include <QByteArray>
#include <QMimeData>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QUrl>

namespace platform::clipboard {

namespace {

// The file-drop types: file managers offer the second beside or instead of the first.
const QString uriListType = QStringLiteral("text/uri-list");
const QString copiedFilesType = QStringLiteral("x-special/gnome-copied-files");

// Local paths of the "file:" URLs among Lines; a line "copy" or "cut" (the first of gnome-copied-files) is no URL
// and falls out with the other lines that are none.
QStringList localPaths(const QByteArray& lines)
{
    QStringList paths;
    for (const QByteArray& raw : lines.split('\n')) {
        // Trimming also removes the carriage return of CRLF line ends; lines starting with '#' are
        // comments in a URI list.
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QUrl url(QString::fromUtf8(line), QUrl::StrictMode);
        if (!url.isValid() || !url.isLocalFile())
            continue;
        // QUrl makes another host's file, and "localhost" too, a path beginning with "//host".
        if (!url.host().isEmpty() && url.host() != QLatin1String("localhost"))
            continue;
        const QString path = url.path(QUrl::FullyDecoded);
        if (!path.startsWith(QLatin1Char('/')) || path.contains(QChar(0)))
            continue;
        paths << path;
    }
    return paths;
}

} // namespace

QString copyFormat()
{
    return QStringLiteral("CLIPBOARD_COPY_ORVAN_FORMAT_2004_04_19");
}

QString cutFormat()
{
    return QStringLiteral("CLIPBOARD_CUT_ORVAN_FORMAT_2004_04_19");
}

QString formatMimeType(const QString& name)
{
    return QStringLiteral("application/x-") + name;
}

QString ownerMimeType()
{
    return formatMimeType(QStringLiteral("orvan-clipboard-owner"));
}

QByteArray encodeFormatText(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    bytes.append('\0');
    return bytes;
}

QStringList offeredFormats(const QMimeData& data)
{
    QStringList formats;
    for (const QString& format : data.formats()) {
        if (format.contains(QLatin1Char('/')) && !formats.contains(format))
            formats << format;
    }
    return formats;
}

std::optional<QString> formatText(const QMimeData& data, const QString& name)
{
    const QString type = formatMimeType(name);
    if (!data.hasFormat(type))
        return std::nullopt;
    QByteArray bytes = data.data(type);
    // Data without a zero byte is taken whole; "abc\0xyz" gives "abc".
    const qsizetype end = bytes.indexOf('\0');
    if (end >= 0)
        bytes.truncate(end);
    // Stateless makes a character cut off at the end count as an error instead of being held back
    // for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    // The conversion runs when the decoder's result becomes a QString, so the error can be asked
    // for only after that.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QStringList droppedFiles(const QMimeData& data)
{
    const QStringList files = localPaths(data.data(uriListType));
    // The two lists are never merged, as a source offering both types would then have its files
    // counted twice.
    if (!files.isEmpty())
        return files;
    return localPaths(data.data(copiedFilesType));
}

bool isDropFormat(const QString& mimeType)
{
    return mimeType == uriListType || mimeType == copiedFilesType;
}

QString ownerId(const QMimeData& data)
{
    const std::optional<QString> id = formatText(data, QStringLiteral("orvan-clipboard-owner"));
    return id && isOwnerId(*id) ? *id : QString();
}

// ClipboardOwner appends an id to a folder path to find a socket, so this form also keeps slashes
// and dots out of that path.
bool isOwnerId(const QString& id)
{
    if (id.size() != 16)
        return false;
    for (const QChar c : id) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    }
    return true;
}

QString newOwnerId()
{
    // Padded with zeros to 16 digits, since isOwnerId rejects shorter ids: 255 becomes
    // "00000000000000ff".
    return QStringLiteral("%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

std::unique_ptr<QMimeData> makeFormatData(const QString& name, const QString& text, const QString& owner)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(formatMimeType(name), encodeFormatText(text));
    // An owner of another form is dropped while the text is still offered; ownerId() then reads as
    // empty.
    if (isOwnerId(owner))
        data->setData(ownerMimeType(), encodeFormatText(owner));
    return data;
}

} // namespace platform::clipboard
