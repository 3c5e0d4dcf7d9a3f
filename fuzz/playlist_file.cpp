// A playlist file as the account holds it: loaded without a crash, never into more items than allowed, and, when
// it loads and can be written back, written and read again into the same playlist. The same bytes as names of
// server files, line by line, as the wire hands them over (Windows-1252) and as UTF-8: written and read again, every
// name is the same.
#include "fuzz/FuzzCheck.h"
#include "player/LxPlaylist.h"

#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

namespace {

bool sameItems(const TLxPlaylist& a, const TLxPlaylist& b)
{
    if (a.Count() != b.Count() || a.CurrentTrack != b.CurrentTrack)
        return false;
    for (int i = 0; i < a.Count(); ++i) {
        const TLxPlaylistItem x = a.GetItem(i);
        const TLxPlaylistItem y = b.GetItem(i);
        if (x.FileName != y.FileName || x.Artist != y.Artist || x.Title != y.Title || x.Album != y.Album
            || x.Year != y.Year || x.Duration != y.Duration || x.HasBeenPlayed != y.HasBeenPlayed)
            return false;
    }
    return true;
}

// Every line of the bytes, read both ways, as the name and the title of an item.
TLxPlaylist namesOf(const QByteArray& bytes)
{
    QStringDecoder windows1252("windows-1252");
    const QString wire = windows1252.decode(bytes);
    TLxPlaylist names;
    for (QString text : { wire, QString::fromUtf8(bytes) }) {
        // A value holds no line break.
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            TLxPlaylistItem item;
            item.FileName = line;
            item.Title = line;
            names.Add(item);
        }
    }
    return names;
}

bool writeBytes(const QString& path, const uint8_t* data, size_t size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.playlist"));
    const QString out = dir.filePath(QStringLiteral("out.playlist"));
    FUZZ_CHECK(writeBytes(in, data, size));

    const TLxPlaylist names = namesOf(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QString namesFile = dir.filePath(QStringLiteral("names.playlist"));
    FUZZ_CHECK(names.SaveToFile(namesFile));
    TLxPlaylist namesAgain;
    FUZZ_CHECK(namesAgain.LoadFromFile(namesFile));
    FUZZ_CHECK(sameItems(names, namesAgain));

    TLxPlaylist list;
    list.Add(TLxPlaylistItem());
    const bool loaded = list.LoadFromFile(in);
    FUZZ_CHECK(list.Count() <= TLxPlaylist::MaxFileCount);
    if (!loaded) {
        FUZZ_CHECK(list.Count() == 0);
        return 0;
    }
    for (int i = 0; i < list.Count(); ++i)
        FUZZ_CHECK(list.GetItem(i).DurationText().isEmpty() == (list.GetItem(i).Duration <= 0));

    QFile::remove(out);
    if (list.SaveToFile(out)) {
        TLxPlaylist again;
        FUZZ_CHECK(again.LoadFromFile(out));
        FUZZ_CHECK(sameItems(list, again));
    } else {
        FUZZ_CHECK(!QFile::exists(out));
    }
    return 0;
}
