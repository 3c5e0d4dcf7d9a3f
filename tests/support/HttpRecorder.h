#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class QProcess;

namespace testsupport {

// Runs the HTTP recorder (tests/fixtures/http_recorder.py under /usr/bin/python3) for one test: a server on
// 127.0.0.1 that logs every request line and answers "HTTP/1.0 200 OK" with no body, or what its config says
// ("status", "delay_ms", "close"; see the script).
//
// Contract: a test constructs it on its main thread, optionally with a config, and calls start(), which blocks
// until the recorder has bound a free port or 15 s have passed; on failure errorString() holds the reason and the
// recorder's stderr. The object owns a temporary folder with the config, the log and the stderr, and the
// recorder process, which the destructor stops by its own process id (terminate, then kill).
class HttpRecorder
{
public:
    explicit HttpRecorder(const QJsonObject& config = {});
    ~HttpRecorder();
    HttpRecorder(const HttpRecorder&) = delete;
    HttpRecorder& operator=(const HttpRecorder&) = delete;

    bool start();
    QString errorString() const { return m_error; }
    quint16 port() const { return m_port; }

    // Replaces the config; the recorder reads it at each request. False when the file could not be written.
    bool setConfig(const QJsonObject& config);

    // The request lines received so far, oldest first, as they arrived.
    QStringList requestLines() const;

private:
    QString filePath(const QString& name) const;
    void stop();

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    QString m_error;
};

} // namespace testsupport
