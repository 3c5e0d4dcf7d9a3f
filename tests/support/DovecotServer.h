#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class QProcess;

namespace testsupport {

// A private dovecot IMAP server (tests/fixtures/dovecot/start_dovecot.py) for one test.
//
// Contract: constructed and used on the test's main thread (a Qt application object must exist). Users are
// added before or after start(); start() blocks until dovecot serves on a free port of 127.0.0.1 or 15 s have
// passed (errorString() then says why, with dovecot's output). The folder holding configuration, users and
// maildirs is its own, under QDir::tempPath() and mode 0755: as root dovecot's mail processes run as nobody,
// who must reach it (the test's private 0700 folder would fail every login). The destructor sends SIGTERM to
// dovecot's master by its process id and waits for it (about a second) before the folder goes. Starting costs
// 0.2-0.5 s and stopping about 1 s: a test program starts few.
class DovecotServer
{
public:
    DovecotServer();
    ~DovecotServer();
    DovecotServer(const DovecotServer&) = delete;
    DovecotServer& operator=(const DovecotServer&) = delete;

    // The password may hold anything but a colon and a line end.
    bool addUser(const QString& user, const QString& password);
    bool start();
    QString errorString() const { return m_error; }
    quint16 port() const { return m_port; }
    qint64 processId() const;
    QString folder() const { return m_dir.path(); }

    // Ends every session of the user from the server's side (doveadm kick) and returns once their processes
    // have exited, so that the client's next read finds the connection closed.
    bool kick(const QString& user);
    // Puts a message into a folder ("INBOX", "INBOX.Sent") as newly delivered mail: it counts as recent.
    bool seedMessage(const QString& user, const QString& folder, const QByteArray& message);
    // The maildir folder behind an IMAP folder name in its wire form ("INBOX.Entw&APw-rfe").
    QString maildirPath(const QString& user, const QString& wireFolder) const;

private:
    void stop();
    bool runDoveadm(const QStringList& arguments, QByteArray* output = nullptr);
    bool makeMailPath(const QString& path);

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    QString m_error;
    int m_seeded = 0;
};

} // namespace testsupport
