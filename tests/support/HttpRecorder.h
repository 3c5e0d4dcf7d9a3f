#pragma once

#include "tests/support/LoggingWebServer.h"

#include <QJsonObject>

namespace testsupport {

// The HTTP recorder (tests/fixtures/http_recorder.py) for one test: a server on 127.0.0.1 that logs every request
// line and answers "HTTP/1.0 200 OK" with no body, or what its config says ("status", "delay_ms", "close"; see the
// script). The config is a file of the server's folder.
class HttpRecorder : public LoggingWebServer
{
public:
    explicit HttpRecorder(const QJsonObject& config = {});

    // Replaces the config; the recorder reads it at each request. False when the file could not be written.
    bool setConfig(const QJsonObject& config);
};

} // namespace testsupport
