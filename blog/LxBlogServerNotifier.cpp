/*
 * Tells the blog's web server about a finished change by requesting a URL that carries the
 * action's name. An action passes from the free function to the global notifier, which builds the
 * address from the FTP user name and the domain, derives the proxy from the FTP settings and hands
 * both to the transport. Nothing is returned, so callers cannot tell whether the request
 * succeeded.
 */
#include "blog/LxBlogServerNotifier.h"

#include "blog/NotifyTransport.h"
#include "foundation/LxDebugUtils.h"
#include "session/LxFtpClient.h"

#include <QNetworkProxy>

// While this is null, blog::notifyServer does nothing.
TLxBlogServerNotifier* BlogServerNotifier = nullptr;

TLxBlogServerNotifier::TLxBlogServerNotifier(TLxFtpClient& Ftp, QString Domain)
    : FFtp(Ftp)
    , FDomain(std::move(Domain))
    , FTransport(std::make_unique<blog::HttpNotifyTransport>())
{
}

TLxBlogServerNotifier::~TLxBlogServerNotifier() = default;

void TLxBlogServerNotifier::SetTransport(std::unique_ptr<blog::NotifyTransport> Transport)
{
    FTransport = std::move(Transport);
}

QUrl TLxBlogServerNotifier::NotificationUrl(const QString& Action) const
{
    if (FDomain.isEmpty())
        return {};
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    // User "User1" and domain "d.example" give "user1.d.example". Strict mode rejects characters a
    // host name cannot hold, and the test below then returns an empty URL.
    url.setHost(FFtp.UserName().toLower() + QLatin1Char('.') + FDomain, QUrl::StrictMode);
    url.setPath(QStringLiteral("/blog/update"));
    url.setQuery(QStringLiteral("&action=") + Action);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    return url;
}

void TLxBlogServerNotifier::NotifyServer(const QString& Action)
{
    const QUrl url = NotificationUrl(Action);
    if (!url.isValid()) {
        DebugTrace(QStringLiteral("NotifyServer: no blog web address for the user \"%1\" and the domain \"%2\"; "
                                  "nothing sent")
                       .arg(FFtp.UserName(), FDomain));
        return;
    }
    // NoProxy is explicit, as Qt's default proxy type would follow the application's proxy
    // setting.
    QNetworkProxy proxy(QNetworkProxy::NoProxy);
    if (!FFtp.ProxyServer().isEmpty()) {
        bool numeric = false;
        // A number beyond 16 bits, such as "70000", counts as not numeric too.
        const quint16 port = FFtp.ProxyPort().toUShort(&numeric);
        // "ftp" is the FTP layer's name for port 21.
        proxy = QNetworkProxy(QNetworkProxy::HttpProxy, FFtp.ProxyServer(), numeric ? port : 21);
    }
    if (FTransport)
        FTransport->Get(url, proxy);
}

namespace blog {

void notifyServer(const QString& Action)
{
    if (BlogServerNotifier)
        BlogServerNotifier->NotifyServer(Action);
}

} // namespace blog
