#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class QProcess;

namespace testsupport {

// Runs the service emulator (tests/fixtures/orvan_ftpd.py, under /usr/bin/python3) for one test.
//
// Contract: a test constructs it on its main thread (a Qt application object must exist), optionally
// with a config (the JSON keys the emulator's docstring lists), and calls start(), which blocks until
// the emulator has bound a free port on 127.0.0.1 or 15 s have passed; on failure errorString() holds
// the reason and the emulator's stderr. The object owns a temporary folder holding the served tree,
// the config file, the command log and the emulator's output, and owns the emulator process, which
// the destructor stops by its own process id (terminate, then kill) before removing the folder.
//
// A config that names no account gets the default one (defaultAccount()). setConfig() replaces the
// whole config atomically; the running emulator reads it before its next command (and, with the stream
// server, before each stream request).
class FtpFixtureServer
{
public:
    struct Account
    {
        QString user;
        QString password;
        QString secondaryPassword;
        QString home;
    };
    static Account defaultAccount();

    explicit FtpFixtureServer(const QJsonObject& config = {});
    ~FtpFixtureServer();
    FtpFixtureServer(const FtpFixtureServer&) = delete;
    FtpFixtureServer& operator=(const FtpFixtureServer&) = delete;

    // Before start(): the emulator also serves audio streams over HTTP (its "stream_*" config keys), and the
    // raw STARTMP3 answers with that port.
    void enableStreamServer() { m_streamServer = true; }
    // Before start(): the emulator lays out the demo account's sample files and blog in the first account's home
    // and serves the demo's config keys (its design templates) where the config does not set them.
    void enableDemo() { m_demo = true; }

    bool start();
    QString errorString() const { return m_error; }

    quint16 port() const { return m_port; }
    // The stream server's port; 0 without enableStreamServer().
    quint16 streamPort() const { return m_streamPort; }
    qint64 processId() const;

    // False, with errorString(), when the file could not be written.
    bool setConfig(const QJsonObject& config);

    // The local folder of the served tree, and of an account's home in it.
    QString rootPath() const;
    QString homePath(const QString& user = defaultAccount().user) const;

    // The commands received so far, oldest first: {"conn", "user", "line"} per command line.
    QList<QJsonObject> commandLog() const;
    // Just the lines, of every connection or of the connections of one login name.
    QStringList commandLines(const QString& user = {}) const;

private:
    QString filePath(const QString& name) const;
    QString standardError() const;
    void stop();

    QTemporaryDir m_dir;
    QJsonObject m_config;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    bool m_streamServer = false;
    bool m_demo = false;
    quint16 m_streamPort = 0;
    QString m_error;
};

} // namespace testsupport
