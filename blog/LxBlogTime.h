#pragma once

#include "foundation/DateTime.h"

#include <QString>

namespace blog {
class BlogSession;
}

// The difference between the local clock and the server's, learnt once per login from "SITE SYSTIM", so that
// every time in the blog's files is server time. Main thread.
class TLxBlogTime
{
public:
    // Delta 0, then CalcServerTimeDelta (one busy span); a failure is traced.
    explicit TLxBlogTime(blog::BlogSession& Blog);

    // "SITE SYSTIM": False, delta unchanged, for a reply other than 200; True otherwise, the delta being set
    // only when the reply's numbers form a date and time.
    bool CalcServerTimeDelta();
    TDateTime ServerToLocal(TDateTime Value) const { return Value + FDelta; }
    TDateTime LocalToServer(TDateTime Value) const { return Value - FDelta; }
    // Local time minus server time, in days.
    TDateTime Delta() const { return FDelta; }

    // The server's clock from the reply line "200 <year-1900> <month from 0> <day> <hour> <minute>" (blanks
    // separate the words, as comma text); False when a word is missing or no integer, or the numbers make no
    // date and time.
    static bool ServerTimeFromReply(const QString& Reply, TDateTime& ServerTime);

private:
    blog::BlogSession& FBlog;
    TDateTime FDelta = 0;
};

// The server-time clock of the current login; null before the first blog is made (TLxBlog sets it).
extern TLxBlogTime* BlogTime;

namespace blog {
// The server's time now by Blog's clock, and conversions through BlogTime; without one the local clock is taken as
// the server's.
TDateTime serverNow(const BlogSession& Blog);
TDateTime serverToLocal(TDateTime Value);
} // namespace blog
