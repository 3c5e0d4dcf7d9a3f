#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace testsupport {

class EmulatorProcess;

// Whose emulator process a fixture serves its test from.
enum class Emulator {
    // A process of the fixture's own, stopped with it: for a test that needs one no earlier test touched (the
    // emulator's own tests, counts of connections).
    Own,
    // The test suite's process (one per set of start options): started by the suite's first start(), stopped when
    // the suite ends. Each fixture finds it reset to a fresh account from its construction on: an empty served tree
    // with the fixture's config, an empty command log, the kept state (sharing, address books, locks, web links,
    // stream tokens) as new, the connections of earlier tests closed. So a test may switch any fault, and even stop
    // the process: the next test's fixture undoes it or starts a new one. A second fixture in the same test, while
    // the first one lives, gets its own process.
    Shared,
};

// Runs the service emulator (tests/fixtures/orvan_ftpd.py, under /usr/bin/python3) for one test.
//
// Contract: a test constructs it on its main thread (a Qt application object must exist), optionally
// with a config (the JSON keys the emulator's docstring lists), and calls start(), which blocks until
// the emulator serves on a port of 127.0.0.1 or 15 s have passed; on failure errorString() holds the
// reason and the emulator's stderr. Each emulator process has a temporary folder holding the served tree,
// the config file, the command log and the emulator's output, valid from the fixture's construction, so that a
// test can lay out the account's files before start(). An own emulator (the default) is stopped by its own process
// id (terminate, then kill) when the fixture goes, and its folder removed.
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

    explicit FtpFixtureServer(const QJsonObject& config = {}, Emulator emulator = Emulator::Own);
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

    quint16 port() const;
    // The stream server's port; 0 without enableStreamServer().
    quint16 streamPort() const;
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
    // The suite's process for these options, reset for this fixture, or an own one while another fixture holds it.
    EmulatorProcess* take(bool streamServer, bool demo);
    void release();

    QJsonObject m_config;
    Emulator m_kind;
    bool m_streamServer = false;
    bool m_demo = false;
    bool m_started = false;
    std::unique_ptr<EmulatorProcess> m_own;
    // m_own, or the suite's process while this fixture holds it.
    EmulatorProcess* m_emulator = nullptr;
    QString m_error;
};

} // namespace testsupport
