/*
 * Converts one line of the blog index to a record and back. Times survive the round trip to the
 * whole second, as they are written in rounded seconds.
 */
#include "blog/BlogIndex.h"

#include "blog/BlogText.h"

namespace blog {

IndexRecord readIndexLine(QByteArrayView Line, TDateTime ListedDate)
{
    QByteArrayView fields[3];
    QByteArrayView rest = Line;
    int found = 0;
    // Only three bars are consumed, so a title may hold more: "10|20|1|a|b" gives the folder name
    // "a|b".
    for (; found < 3; ++found) {
        const qsizetype bar = rest.indexOf('|');
        if (bar < 0)
            break;
        fields[found] = rest.first(bar);
        rest = rest.sliced(bar + 1);
    }
    IndexRecord record;
    record.Modified = ListedDate;
    // An incomplete line keeps the defaults: unpublished, no folder name, and the listed date as
    // modification time.
    if (found < 3)
        return record;
    record.FolderName = rest.toByteArray();
    record.HasFolderName = true;
    qint64 seconds = 0;
    record.Created = fromUnixSeconds(readInteger(fields[0], seconds) ? seconds : 0);
    if (readInteger(fields[1], seconds) && seconds != 0)
        record.Modified = fromUnixSeconds(seconds);
    record.Published = fields[2] == "1";
    return record;
}

QByteArray indexLine(TDateTime Created, TDateTime Modified, bool Published, const QString& Title)
{
    return QByteArray::number(unixSeconds(Created)) + '|' + QByteArray::number(unixSeconds(Modified)) + '|'
        + (Published ? "1" : "0") + '|' + Title.toUtf8();
}

} // namespace blog
