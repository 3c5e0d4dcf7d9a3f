#pragma once

#include "tests/support/LoggingWebServer.h"

namespace testsupport {

// The picture server (tests/fixtures/picture_server.py) for one test: a web server on 127.0.0.1 with a picture,
// redirects, a redirect loop, a slow body, oversized bodies and 404s (the paths are in the script's docstring).
class PictureServer : public LoggingWebServer
{
public:
    PictureServer();

    // "http://127.0.0.1:<port>" followed by path (which begins with "/").
    QString url(const QString& path) const;
};

} // namespace testsupport
