/*
 * Finds out whether an FTP server accepts a connection and whether a web page answers, each within
 * a time limit. Both probes start an asynchronous Qt operation and run a local event loop until
 * the operation or a single-shot timer ends it, then judge the outcome from the state left behind.
 * User input is held back meanwhile, but other events still run, so slots may be called during a
 * probe. The object in use can be replaced through setInstance().
 */
#include "platform/netstate/Probes.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <optional>

namespace platform::netstate {

namespace {

Probes* installed = nullptr;

constexpr quint16 ftpPort = 21;

} // namespace

Probes::~Probes() = default;

Probes& Probes::instance()
{
    static SystemProbes system;
    return installed ? *installed : system;
}

Probes* Probes::setInstance(Probes* probes)
{
    Probes* before = installed;
    installed = probes;
    return before;
}

std::pair<QString, quint16> hostAndPort(const QString& ServerAddress, quint16 DefaultPort)
{
    // With brackets, "[::1]:2121" gives "::1" and 2121, and "[::1]" the default port; a missing
    // "]" or other text after it gives port 0. Without them exactly one colon separates a port, so
    // a bare "::1" is taken whole as the host.
    const QString address = ServerAddress.trimmed();
    QString host = address;
    std::optional<QString> port;
    if (address.startsWith(QLatin1Char('['))) {
        const qsizetype close = address.indexOf(QLatin1Char(']'));
        host = address.mid(1, close - 1);
        if (close > 0 && address.mid(close + 1).startsWith(QLatin1Char(':')))
            port = address.mid(close + 2);
        else if (close < 0 || close + 1 != address.size())
            return { host, 0 };
    } else if (address.count(QLatin1Char(':')) == 1) {
        host = address.section(QLatin1Char(':'), 0, 0);
        port = address.section(QLatin1Char(':'), 1);
    }
    if (!port)
        return { host, DefaultPort };
    bool ok = false;
    const uint number = port->toUInt(&ok);
    // toUInt() clears ok for an empty or non-numeric port, so "host:" gives 0, as "host:70000"
    // does through the range check.
    return { host, ok && number >= 1 && number <= 65535 ? quint16(number) : quint16(0) };
}

bool SystemProbes::serverAnswers(const QString& ServerAddress, std::chrono::milliseconds Timeout)
{
    const auto [host, port] = hostAndPort(ServerAddress, ftpPort);
    if (host.isEmpty() || port == 0)
        return false;
    QTcpSocket socket;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    socket.connectToHost(host, port);
    timer.start(Timeout);
    // connectToHost() may fail at once; a quit() sent before exec() has no effect, and the loop
    // would then run until the timer.
    if (socket.state() != QAbstractSocket::UnconnectedState)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    const bool answered = socket.state() == QAbstractSocket::ConnectedState;
    socket.abort();
    return answered;
}

bool SystemProbes::pageAnswers(
    const QUrl& Url, std::chrono::milliseconds ConnectTimeout, std::chrono::milliseconds ReadTimeout)
{
    if (!Url.isValid() || Url.isRelative())
        return false;
    QNetworkAccessManager manager;
    QNetworkRequest request(Url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Mozilla/5.0 (compatible; Orvan)"));
    request.setRawHeader(QByteArrayLiteral("Accept"), QByteArrayLiteral("text/html, */*"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = manager.head(request);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    // The connect time runs until the request is out; from then on the server has the read time to answer.
    QObject::connect(reply, &QNetworkReply::requestSent, &timer, [&] { timer.start(ReadTimeout); });
    // Starting a running timer restarts it, so the read time counts afresh once headers arrive.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &timer, [&] { timer.start(ReadTimeout); });
    timer.start(ConnectTimeout);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (timedOut)
        reply->abort();
    // Without an HTTP answer the attribute is missing and toInt() gives 0, which fails the range
    // check.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool answered = !timedOut && reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
    delete reply;
    return answered;
}

} // namespace platform::netstate
