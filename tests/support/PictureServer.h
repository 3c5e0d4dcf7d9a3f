#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class QProcess;

namespace testsupport {

// Runs the picture server (tests/fixtures/picture_server.py under /usr/bin/python3) for one test: a web server on
// 127.0.0.1 with a picture, redirects, a redirect loop, a slow body, oversized bodies and 404s (the paths are in the
// script's docstring).
//
// Contract: a test constructs it on its main thread and calls start(), which blocks until the server has bound a
// free port or 15 s have passed; on failure errorString() holds the reason and the server's stderr. The object owns
// a temporary folder with the request log and the stderr, and the server process, which the destructor stops by
// its own process id (terminate, then kill).
class PictureServer
{
public:
    PictureServer();
    ~PictureServer();
    PictureServer(const PictureServer&) = delete;
    PictureServer& operator=(const PictureServer&) = delete;

    bool start();
    QString errorString() const { return m_error; }
    quint16 port() const { return m_port; }

    // "http://127.0.0.1:<port>" followed by path (which begins with "/").
    QString url(const QString& path) const;

    // The request lines received so far ("GET /picture.png HTTP/1.1"), oldest first.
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
