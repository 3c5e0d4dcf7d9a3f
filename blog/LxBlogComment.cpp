/*
 * Turns a comment into its "comments.txt" line and back. Line joins the fields with "|" and
 * FromLine splits them again. The text comes last and may hold a "|" of its own, while its line
 * breaks must be "[br]" for the comment to stay on one line.
 */
#include "blog/LxBlogComment.h"

#include "blog/BlogText.h"
#include "blog/LxBlogTime.h"

#include <QRegularExpression>

namespace {

QString storable(QString Field)
{
    for (const QChar c : { QLatin1Char('|'), QLatin1Char('\r'), QLatin1Char('\n') })
        Field.replace(c, QLatin1Char(' '));
    return Field;
}

} // namespace

QString TLxBlogComment::GetText() const
{
    return QString(FText).replace(QStringLiteral("[br]"), QStringLiteral("\r\n"), Qt::CaseInsensitive);
}

void TLxBlogComment::SetText(const QString& Text)
{
    // CR LF stands first in the pattern, so that the pair counts as one break and yields one
    // "[br]", not two.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    FText = QString(Text).replace(lineBreak, QStringLiteral("[br]"));
}

QString TLxBlogComment::Line() const
{
    return QString::number(blog::unixSeconds(Time)) + QLatin1Char('|') + storable(Name) + QLatin1Char('|')
        + storable(EMail) + QLatin1Char('|') + FText;
}

TDateTime TLxBlogComment::LocalTime() const
{
    return blog::serverToLocal(Time);
}

TLxBlogComment TLxBlogComment::FromLine(const QString& Line)
{
    TLxBlogComment comment;
    QStringView rest(Line);
    QStringView fields[3];
    // The line "5|Ann|mail|x|y" gives 5, "Ann", "mail" and the text "x|y". In "5|Ann" the second
    // pass finds no bar, takes "Ann" and empties the rest, so address and text stay empty.
    for (QStringView& field : fields) {
        const qsizetype bar = rest.indexOf(QLatin1Char('|'));
        if (bar < 0) {
            field = rest;
            rest = QStringView();
            break;
        }
        field = rest.left(bar);
        rest = rest.mid(bar + 1);
    }
    qint64 seconds = 0;
    if (!blog::readInteger(fields[0], seconds))
        seconds = 0;
    comment.Time = blog::fromUnixSeconds(seconds);
    comment.Name = fields[1].toString();
    comment.EMail = fields[2].toString();
    comment.FText = rest.toString();
    return comment;
}
