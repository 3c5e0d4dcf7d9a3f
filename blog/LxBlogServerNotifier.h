#pragma once

#include <QString>
#include <QUrl>

#include <memory>

class TLxFtpClient;

namespace blog {
class NotifyTransport;
}

// Tells the blog web server of the signed-in user that something of the blog changed: one HTTP GET of
// "http://<user name, lower-cased>.<domain>/blog/update?&action=<action>", through the proxy that the FTP client
// names (a direct connection when it names none). It never blocks and never fails visibly: what comes back is
// only traced. Main thread.
class TLxBlogServerNotifier
{
public:
    // Ftp: the session's main client, whose UserName, ProxyServer and ProxyPort are read at each notification;
    // Domain: the blog web server's domain (empty: nothing is ever sent). Sends through an HttpNotifyTransport.
    TLxBlogServerNotifier(TLxFtpClient& Ftp, QString Domain);
    ~TLxBlogServerNotifier();

    void NotifyServer(const QString& Action);
    // The address NotifyServer asks for; an invalid one when the user name and domain make no host.
    QUrl NotificationUrl(const QString& Action) const;

    void SetTransport(std::unique_ptr<blog::NotifyTransport> Transport);

private:
    TLxFtpClient& FFtp;
    QString FDomain;
    std::unique_ptr<blog::NotifyTransport> FTransport;
};

// The notifier of the current login; null before the first blog is made (TLxBlog sets it).
extern TLxBlogServerNotifier* BlogServerNotifier;

namespace blog {
// BlogServerNotifier's NotifyServer, when there is one.
void notifyServer(const QString& Action);
} // namespace blog
