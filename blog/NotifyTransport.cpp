/*
 * Sends a notification as an HTTP GET through Qt and traces how it ended; nothing is reported to
 * the caller.
 */
#include "blog/NotifyTransport.h"

#include "blog/BlogText.h"
#include "foundation/LxDebugUtils.h"

#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace blog {

NotifyTransport::~NotifyTransport() = default;

HttpNotifyTransport::HttpNotifyTransport(int TimeoutMs)
    : FTimeoutMs(TimeoutMs)
{
}

HttpNotifyTransport::~HttpNotifyTransport()
{
    // The requests still running end with the manager; their ends are no longer of interest to anyone.
    for (QNetworkReply* reply : FManager.findChildren<QNetworkReply*>()) {
        // Disconnected first, because abort emits finished and would run the tracing lambda during
        // destruction.
        reply->disconnect();
        reply->abort();
    }
}

void HttpNotifyTransport::Get(const QUrl& Url, const QNetworkProxy& Proxy)
{
    // The proxy belongs to the manager, so it is set anew before each request.
    FManager.setProxy(Proxy);
    QNetworkRequest request(Url);
    request.setTransferTimeout(FTimeoutMs);
    QNetworkReply* reply = FManager.get(request);
    const QString address = Url.toString();
    // The lambda holds its own copy of the address, as Url may be gone by then.
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, address] {
        // Deletion waits for the event loop, so the reply can still be read below.
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            DebugTrace(QStringLiteral("Exception in NotifyServer, actionUrl=") + address);
            return;
        }
        DebugTrace(
            QStringLiteral("NotifyServer response: ") + fileLines(reply->readAll()).join(QStringLiteral("\r\n")));
        DebugTrace(QStringLiteral("(Response empty at time of implementation)"));
    });
}

} // namespace blog
