/*
 * Converts an entry's metadata between its file lines and its fields, taking the time and the
 * integer off the front so that only the two lists remain to be split.
 */
#include "blog/LxBlogEntryMetaData.h"

#include "blog/BlogText.h"

#include <limits>

namespace {

const QString kSeparator = QStringLiteral("----");

} // namespace

TLxBlogEntryMetaData::TLxBlogEntryMetaData(TDateTime Time_)
    : Time(Time_)
{
}

void TLxBlogEntryMetaData::Read(const QByteArray& File)
{
    QStringList lines = blog::fileLines(File);
    ListA.clear();
    ListB.clear();
    // A file without a first line leaves Time as it was, and one without a second leaves Value;
    // the lists are emptied in either case.
    if (!lines.isEmpty()) {
        qint64 seconds = 0;
        Time = blog::fromUnixSeconds(blog::readInteger(QStringView(lines.first()), seconds) ? seconds : 0);
        lines.removeFirst();
    }
    if (!lines.isEmpty()) {
        qint64 value = 0;
        const bool inRange = blog::readInteger(QStringView(lines.first()), value)
            && value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max();
        Value = inRange ? value : -1;
        lines.removeFirst();
    }
    // Only the first separator splits: x, ----, y, ----, z gives list A x and list B y, ----, z.
    const qsizetype separator = lines.indexOf(kSeparator);
    if (separator < 0) {
        ListB = lines;
        return;
    }
    ListA = lines.mid(0, separator);
    ListB = lines.mid(separator + 1);
}

QByteArray TLxBlogEntryMetaData::FileBytes() const
{
    QStringList lines { QString::number(blog::unixSeconds(Time)), QString::number(Value) };
    lines += ListA;
    // Written even when list A is empty, as Read takes the first separator as the border.
    lines.append(kSeparator);
    lines += ListB;
    return blog::utf8Lines(lines);
}
