/*
 * Asks the server once for the comment counts of the entries and answers lookups from a hash. Load
 * sends the command, ReadReply strips the reply down to its lines and CountsOf turns these into
 * the hash. GetCount sends nothing itself, so it knows only what the last Load brought.
 */
#include "blog/LxBlogCommentCountList.h"

#include "blog/BlogSession.h"
#include "blog/BlogText.h"
#include "foundation/LxStrUtils.h"
#include "foundation/U_Strings.h"
#include "session/LxFtpClient.h"

TLxBlogCommentCountList::TLxBlogCommentCountList(blog::BlogSession& Blog)
    : FBlog(Blog)
{
}

bool TLxBlogCommentCountList::Load()
{
    const blog::BlogSession::Span span(FBlog);
    TLxFtpClient& ftp = FBlog.ftp();
    ftp.SetLocalFileName(QStringLiteral("SITE BLOGCOMCNT"));
    if (!FBlog.Quote())
        return false;
    const bool read = ReadReply(ftp.StatusCode(), ftp.LastMultiResponse(), FLines);
    // The hash is rebuilt after a failed reading too, so that it agrees with FLines in either
    // case.
    FCounts = CountsOf(FLines);
    return read;
}

int TLxBlogCommentCountList::GetCount(const QByteArray& FolderName) const
{
    return FCounts.value(blog::wireName(FolderName), 0);
}

void TLxBlogCommentCountList::Clear()
{
    FLines.clear();
    FCounts.clear();
}

bool TLxBlogCommentCountList::ReadReply(int StatusCode, const QString& MultiResponse, QStringList& Lines)
{
    if (StatusCode != 200)
        return false;
    Lines = blog::textLines(MultiResponse);
    if (Lines.isEmpty() || Lines.last() != QLatin1String("200 OK"))
        return false;
    Lines.removeLast();
    for (QString& line : Lines)
        CutBefore(QStringLiteral("200-"), line);
    return true;
}

QHash<QString, int> TLxBlogCommentCountList::CountsOf(const QStringList& Lines)
{
    QHash<QString, int> counts;
    const QString tab(QLatin1Char('\t'));
    for (const QString& line : Lines) {
        bool number = false;
        // The last tab divides the line, so "Trip", a tab and "3" count 3 for "Trip".
        const int count = TextAfterLast(tab, line).toInt(&number);
        counts.insert(TextBeforeLast(tab, line), number ? count : 0);
    }
    return counts;
}
