#pragma once

#include <QNetworkAccessManager>

class QNetworkProxy;
class QUrl;

namespace blog {

// How a change notification reaches the blog web server: one HTTP GET whose answer is only traced. The
// programs use HttpNotifyTransport; tests of the blog install a recording one, so that no notification leaves
// the machine. Main thread.
class NotifyTransport
{
public:
    virtual ~NotifyTransport();
    // Starts the request and returns at once; Proxy is an HTTP proxy or QNetworkProxy::NoProxy.
    virtual void Get(const QUrl& Url, const QNetworkProxy& Proxy) = 0;
};

// The real transport: Qt's network access, a time-out per request, the traces of the notifier when a request
// ends ("NotifyServer response: ..." or "Exception in NotifyServer, actionUrl=..."). Requests still running
// when it is destroyed are abandoned.
class HttpNotifyTransport final : public NotifyTransport
{
public:
    explicit HttpNotifyTransport(int TimeoutMs = 15000);
    ~HttpNotifyTransport() override;
    void Get(const QUrl& Url, const QNetworkProxy& Proxy) override;

private:
    QNetworkAccessManager FManager;
    int FTimeoutMs;
};

} // namespace blog
