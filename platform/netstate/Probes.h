#pragma once

#include <QString>

#include <chrono>
#include <utility>

class QUrl;

namespace platform::netstate {

// Whether the service answers before anything is shown of it: its server (a connection to its port, as a ping that
// needs no privileges) and a web page (an HTTP HEAD request). Both block the calling thread, pumping its events,
// for at most their time-outs. The programs use the system's probes; tests install fakes. Main thread only.
class Probes
{
public:
    virtual ~Probes();

    // True when a TCP connection to ServerAddress ("host", "host:port", "[v6]:port"; without a port the FTP port 21)
    // opens within Timeout. The connection is closed at once.
    virtual bool serverAnswers(const QString& ServerAddress, std::chrono::milliseconds Timeout) = 0;
    // True when a HEAD request for Url gets a success status (2xx, after redirects). A connection that takes longer
    // than ConnectTimeout, an answer that takes longer than ReadTimeout, any network error and any error status
    // count as no answer.
    virtual bool pageAnswers(
        const QUrl& Url, std::chrono::milliseconds ConnectTimeout, std::chrono::milliseconds ReadTimeout)
        = 0;

    // The installed probes; the system's while none are installed.
    static Probes& instance();
    // Installs probes (not owned); null puts the system's back. Returns the ones installed before, null for the
    // system's.
    static Probes* setInstance(Probes* probes);
};

// The system's probes: QTcpSocket and QNetworkAccessManager.
class SystemProbes : public Probes
{
public:
    bool serverAnswers(const QString& ServerAddress, std::chrono::milliseconds Timeout) override;
    bool pageAnswers(
        const QUrl& Url, std::chrono::milliseconds ConnectTimeout, std::chrono::milliseconds ReadTimeout) override;
};

// Host and port of a server address; DefaultPort when it names none. Port 0 when the port part is not a number from
// 1 to 65535.
std::pair<QString, quint16> hostAndPort(const QString& ServerAddress, quint16 DefaultPort);

} // namespace platform::netstate
