#pragma once

#include "tests/support/LoggingWebServer.h"

#include <QSslConfiguration>

namespace testsupport {

// The picture server (tests/fixtures/picture_server.py) for one test: a web server on 127.0.0.1 with a picture,
// redirects, a redirect loop, a slow body, oversized bodies and 404s (the paths are in the script's docstring),
// over http, or over https with the self-signed test certificate of tests/fixtures/picture_server_tls.pem.
class PictureServer : public LoggingWebServer
{
public:
    enum class Scheme { Http, Https };

    explicit PictureServer(Scheme scheme = Scheme::Http);

    // "http://127.0.0.1:<port>" (or "https://...") followed by path (which begins with "/").
    QString url(const QString& path) const;

private:
    Scheme m_scheme;
};

// While it lives, the process trusts the https picture server's certificate besides the system's: Qt's default
// TLS configuration, which every request made meanwhile starts from, holds it among its CA certificates. The
// program's own checks stay as they are. Main thread; one at a time.
class TrustedPictureServerCertificate
{
public:
    TrustedPictureServerCertificate();
    ~TrustedPictureServerCertificate();
    TrustedPictureServerCertificate(const TrustedPictureServerCertificate&) = delete;
    TrustedPictureServerCertificate& operator=(const TrustedPictureServerCertificate&) = delete;

private:
    QSslConfiguration m_previous;
};

} // namespace testsupport
