// The service's answer to "SITE GETID3": any line gives trimmed tags without a backslash and a duration of at
// least -1, and a line built from tags in the service's form gives those tags back.
#include "fuzz/FuzzCheck.h"
#include "player/LxPlaylist.h"

#include <QStringList>

namespace {

void checkTags(const TLxPlaylistItem& item)
{
    for (const QString& tag : { item.Title, item.Artist, item.Album, item.Year }) {
        FUZZ_CHECK(!tag.contains(QLatin1Char('\\')));
        FUZZ_CHECK(tag == tag.trimmed());
    }
    FUZZ_CHECK(item.Duration >= -1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const uint8_t cut = input.byte();
    const QString text = QString::fromUtf8(input.rest().data(), qsizetype(input.rest().size()));

    TLxPlaylistItem item;
    item.ApplyId3Reply(text);
    checkTags(item);

    // The text cut into four tags (without backslashes) and a number, in the service's own form.
    QStringList tags
        = QString(text).remove(QLatin1Char('\\')).split(QChar(char16_t(cut)), Qt::KeepEmptyParts).mid(0, 5);
    while (tags.size() < 5)
        tags.append(QString());
    const QString reply = QStringLiteral("200 title=%1\\&artist=%2\\&album=%3\\&year=%4\\&duration=%5")
                              .arg(tags[0], tags[1], tags[2], tags[3], tags[4]);
    TLxPlaylistItem built;
    built.ApplyId3Reply(reply);
    checkTags(built);
    FUZZ_CHECK(built.Title == tags[0].trimmed());
    FUZZ_CHECK(built.Artist == tags[1].trimmed());
    FUZZ_CHECK(built.Album == tags[2].trimmed());
    FUZZ_CHECK(built.Year == tags[3].trimmed());
    return 0;
}
