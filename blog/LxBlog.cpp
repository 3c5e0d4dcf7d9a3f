/*
 * Builds the parts of one blog around a shared BlogSession and forwards the calls that concern the
 * blog as a whole. The session object comes first, since the notifier takes its domain from it and
 * the time, settings and entry objects refer to it. The notifier and the time object also stand in
 * the globals BlogServerNotifier and BlogTime until the destructor.
 */
#include "blog/LxBlog.h"

#include "blog/BlogSession.h"
#include "blog/LxBlogEntryList.h"
#include "blog/LxBlogServerNotifier.h"
#include "blog/LxBlogSettings.h"
#include "blog/LxBlogTime.h"
#include "foundation/LxDebugUtils.h"
#include "platform/shell/Launcher.h"
#include "session/Session.h"

#include <QUrl>

TLxBlog::TLxBlog(session::Session& Core, const QString& UrlWebBlog, std::shared_ptr<platform::Clock> Clock)
    : FBlog(std::make_unique<blog::BlogSession>(Core, QUrl(UrlWebBlog).host(), std::move(Clock)))
{
    if (FBlog->Domain().isEmpty())
        DebugTrace(QStringLiteral("TLxBlog: no blog web domain in \"%1\"; no change will be notified").arg(UrlWebBlog));
    FNotifier = std::make_unique<TLxBlogServerNotifier>(Core.ftp(), FBlog->Domain());
    BlogServerNotifier = FNotifier.get();
    FTime = std::make_unique<TLxBlogTime>(*FBlog);
    BlogTime = FTime.get();
    FSettings = std::make_unique<TLxBlogSettings>(*FBlog);
    FEntries = std::make_unique<TLxBlogEntryList>(*FBlog);
}

TLxBlog::~TLxBlog()
{
    FEntries.reset();
    FSettings.reset();
    // A blog made later may have put its own object here already; without the comparison that one
    // would be lost.
    if (BlogTime == FTime.get())
        BlogTime = nullptr;
    if (BlogServerNotifier == FNotifier.get())
        BlogServerNotifier = nullptr;
}

void TLxBlog::SetOnBusyChanged(std::function<void()> Hook)
{
    FBlog->OnBusyChanged = std::move(Hook);
}

QString TLxBlog::BlogUrl() const
{
    return FBlog->BlogUrl();
}

void TLxBlog::OpenInBrowser() const
{
    platform::shell::Launcher::instance().openUrl(QUrl(BlogUrl()));
}
