#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class QProcess;

namespace testsupport {

// A fixture web server script run under /usr/bin/python3 for one test, which binds a free port on 127.0.0.1,
// prints "PORT n" and writes every request line to the log file it is given with "--log".
//
// Contract: a test constructs it on its main thread and calls start(), which blocks until the server has bound its
// port or 15 s have passed; on failure errorString() holds the reason and the server's stderr. The object owns a
// temporary folder with the log, the stderr and any file of the subclass, and the server process, which the
// destructor stops by its own process id (terminate, then kill).
class LoggingWebServer
{
public:
    LoggingWebServer(const LoggingWebServer&) = delete;
    LoggingWebServer& operator=(const LoggingWebServer&) = delete;

    bool start();
    QString errorString() const { return m_error; }
    quint16 port() const { return m_port; }

    // The request lines received so far ("GET /picture.png HTTP/1.1"), oldest first, as they arrived.
    QStringList requestLines() const;

protected:
    // Script is the path of the server's script; Description names it in errors ("the picture server").
    LoggingWebServer(QString Script, QString Description);
    ~LoggingWebServer();

    // Arguments after "--log FILE" on the server's command line; before start().
    void addArguments(const QStringList& args) { m_extraArgs += args; }

    // A file of the server's temporary folder.
    QString filePath(const QString& name) const;
    bool folderValid() const { return m_dir.isValid(); }
    void setError(const QString& error) { m_error = error; }

private:
    void stop();

    QString m_script;
    QString m_description;
    QStringList m_extraArgs;
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    QString m_error;
};

} // namespace testsupport
