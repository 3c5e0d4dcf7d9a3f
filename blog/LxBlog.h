#pragma once

#include "platform/clock/Clock.h"

#include <QString>

#include <functional>
#include <memory>

class TLxBlogEntryList;
class TLxBlogServerNotifier;
class TLxBlogSettings;
class TLxBlogTime;

namespace blog {
class BlogSession;
}

namespace session {
class Session;
}

// The blog of the signed-in user: its settings and entries, kept as files below "._myblog_" in the account and
// reached over the session's main connection. Made at each login by the blog view, which keeps it until the next
// login or its own end; the session outlives it. Main thread.
//
// Making it replaces the process-wide BlogServerNotifier and BlogTime by new ones on the session (which sends
// "SITE SYSTIM" at once); destroying it removes them again when they are still its own.
class TLxBlog
{
public:
    // UrlWebBlog: the vendor's blog web address (TLxConfig.UrlWebBlog); its host is the domain below which each
    // user's blog has a host of its own. Without a host no notification is sent. Clock: the local time of the blog's
    // time stamps; the program hands its own in.
    TLxBlog(session::Session& Core, const QString& UrlWebBlog,
        std::shared_ptr<platform::Clock> Clock = platform::Clock::system());
    ~TLxBlog();
    TLxBlog(const TLxBlog&) = delete;
    TLxBlog& operator=(const TLxBlog&) = delete;

    TLxBlogSettings& Settings() const { return *FSettings; }
    TLxBlogEntryList& Entries() const { return *FEntries; }
    // What the blog's objects share; its OnBusyChanged runs at both ends of each operation on the server.
    blog::BlogSession& Blog() const { return *FBlog; }
    // Runs at the start and the end of each operation on the server (the view connects the window's UpdateUI).
    void SetOnBusyChanged(std::function<void()> Hook);

    // "http://" + the user name as the FTP client holds it + "." + domain + "/blog/".
    QString BlogUrl() const;
    // Opens BlogUrl in the desktop's web browser.
    void OpenInBrowser() const;

private:
    std::unique_ptr<blog::BlogSession> FBlog;
    std::unique_ptr<TLxBlogServerNotifier> FNotifier;
    std::unique_ptr<TLxBlogTime> FTime;
    std::unique_ptr<TLxBlogSettings> FSettings;
    std::unique_ptr<TLxBlogEntryList> FEntries;
};
