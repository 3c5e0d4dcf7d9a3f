// The MP3 list file that "SITE MP3LIST" leaves in the home folder: any bytes give lines without a line break and
// never empty, one name per line, each name what follows the folder in its line; a list written the way the server
// writes it (Windows-1252, CR LF) gives its names back.
#include "fuzz/FuzzCheck.h"
#include "session/SessionServices.h"
#include "text/Windows1252.h"

#include <QStringList>

namespace {

const QString kFolder = QStringLiteral("/users/alice/Music");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList lines = session::ReadMp3List(bytes);
    const QString text = text::decodeUtf8OrWindows1252(bytes);
    FUZZ_CHECK(lines.size() <= text.count(QLatin1Char('\n')) + 1);
    for (const QString& line : lines) {
        FUZZ_CHECK(!line.isEmpty());
        FUZZ_CHECK(!line.contains(QLatin1Char('\n')));
        FUZZ_CHECK(!line.endsWith(QLatin1Char('\r')));
        FUZZ_CHECK(text.contains(line));
    }

    const QStringList names = session::Mp3ListNames(bytes, kFolder);
    FUZZ_CHECK(names.size() == lines.size());
    const QString prefix = kFolder + QLatin1Char('/');
    for (qsizetype i = 0; i < names.size(); ++i) {
        // A name is the end of its line behind the folder; only a line that names no entry of the folder gives none.
        FUZZ_CHECK(
            lines.at(i).endsWith(prefix + names.at(i)) || (names.at(i).isEmpty() && !lines.at(i).contains(prefix)));
    }

    // The input's lines without line breaks, as names of the folder in the server's own file.
    QStringList written;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        QString name = line;
        name.remove(QLatin1Char('\r'));
        if (!name.isEmpty())
            written.append(name);
    }
    QString file;
    for (const QString& name : written)
        file += kFolder + QLatin1Char('/') + name + QStringLiteral("\r\n");
    const text::Windows1252Text encoded = text::encodeWindows1252(file);
    if (encoded.ok() && text::decodeUtf8OrWindows1252(encoded.bytes) == file)
        FUZZ_CHECK(session::Mp3ListNames(encoded.bytes, kFolder) == written);
    return 0;
}
