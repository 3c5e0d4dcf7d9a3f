/*
 * Learns how far the local clock is ahead of the server's and shifts times by that difference. The
 * constructor asks the server and stores the delta; the free functions at the end go through the
 * global BlogTime, which has to be set before they shift anything.
 */
#include "blog/LxBlogTime.h"

#include "blog/BlogSession.h"
#include "blog/BlogText.h"
#include "foundation/CommaText.h"
#include "foundation/LxDebugUtils.h"
#include "platform/clock/Clock.h"
#include "session/LxFtpClient.h"

TLxBlogTime* BlogTime = nullptr;

namespace {

TDateTime localNow(const blog::BlogSession& Blog)
{
    return QDateTimeToDateTime(Blog.clock().now());
}

} // namespace

TLxBlogTime::TLxBlogTime(blog::BlogSession& Blog)
    : FBlog(Blog)
{
    if (!CalcServerTimeDelta())
        DebugTrace(QStringLiteral("Could not calculate server time delta."));
}

bool TLxBlogTime::CalcServerTimeDelta()
{
    const blog::BlogSession::Span span(FBlog);
    TLxFtpClient& ftp = FBlog.ftp();
    ftp.SetLocalFileName(QStringLiteral("SITE SYSTIM"));
    if (!FBlog.Quote() || ftp.StatusCode() != 200) {
        DebugTrace(QStringLiteral("SITE command SYSTIM failed."));
        return false;
    }
    TDateTime serverTime = 0;
    // Local 12:00 and server 10:00 give 2/24 of a day, which LocalToServer takes off and
    // ServerToLocal adds.
    if (ServerTimeFromReply(ftp.LastResponse(), serverTime))
        FDelta = localNow(FBlog) - serverTime;
    else
        DebugTrace(QStringLiteral("Failed to calculate server time delata"));
    return true;
}

bool TLxBlogTime::ServerTimeFromReply(const QString& Reply, TDateTime& ServerTime)
{
    // "200 124 0 15 9 30" becomes six words; the first is skipped and the rest give 15 January
    // 2024, 9:30.
    const QStringList words = foundation::commaTextToList(QString(Reply).replace(QLatin1Char(' '), QLatin1Char(',')));
    if (words.size() < 6)
        return false;
    qint64 numbers[5] = {};
    for (int i = 0; i < 5; ++i) {
        // The bounds keep the additions and the casts to int below from overflowing;
        // TryEncodeDateTime judges the real ranges.
        if (!blog::readInteger(QStringView(words[i + 1]), numbers[i]) || numbers[i] < -100000 || numbers[i] > 100000)
            return false;
    }
    return TryEncodeDateTime(int(numbers[0] + 1900), int(numbers[1] + 1), int(numbers[2]), int(numbers[3]),
        int(numbers[4]), 0, 0, ServerTime);
}

namespace blog {

TDateTime serverNow(const BlogSession& Blog)
{
    const TDateTime now = localNow(Blog);
    return BlogTime ? BlogTime->LocalToServer(now) : now;
}

TDateTime serverToLocal(TDateTime Value)
{
    return BlogTime ? BlogTime->ServerToLocal(Value) : Value;
}

} // namespace blog
