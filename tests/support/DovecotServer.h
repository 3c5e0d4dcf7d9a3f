#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class QProcess;

namespace testsupport {

// A private dovecot IMAP server (tests/fixtures/dovecot/start_dovecot.py). A test that stops or breaks the server
// has one of its own; the others share their test suite's (SuiteDovecot below).
//
// Contract: constructed and used on the test's main thread (a Qt application object must exist). Users are
// added before or after start(); start() blocks until dovecot serves on a free port of 127.0.0.1 or 15 s have
// passed (errorString() then says why, with dovecot's output), and returns true at once when it serves already.
// The folder holding configuration, users and maildirs is its own, under QDir::tempPath() and mode 0755: as root
// dovecot's mail processes run as nobody, who must reach it (the test's private 0700 folder would fail every
// login). The destructor sends SIGTERM to dovecot's master by its process id and waits for it (about a second)
// before the folder goes. Starting costs 0.2-0.5 s and stopping about 1 s: a test program starts few.
//
// The server does not slow the logins that follow a failed one, so a test's wrong password never delays the next
// test's logins.
class DovecotServer
{
public:
    DovecotServer();
    ~DovecotServer();
    DovecotServer(const DovecotServer&) = delete;
    DovecotServer& operator=(const DovecotServer&) = delete;

    // Adds the user. Before start() a user added before may get another password, not after. The password may hold
    // anything but a colon and a line end.
    bool addUser(const QString& user, const QString& password);
    // The user's account as new: added with the password, none of its sessions left and no mail, no folders and
    // no subscriptions (its maildir is gone; the next login makes it again).
    bool freshAccount(const QString& user, const QString& password);
    bool start();
    // Asks dovecot to end and returns at once; the destructor waits for it.
    void requestStop();
    QString errorString() const { return m_error; }
    quint16 port() const { return m_port; }
    qint64 processId() const;
    QString folder() const { return m_dir.path(); }

    // Ends every session of the user from the server's side (doveadm kick) and returns once their processes
    // have exited, so that the client's next read finds the connection closed. True at once without sessions.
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

// The one dovecot of the running test suite, for the tests that leave the server as it is: started by the first
// test that asks for it, stopped by the fixture's TearDownTestSuite, so a suite starts dovecot once. Each test
// takes its accounts with freshAccount(), which leaves nothing of an earlier test behind. dovecot takes about a
// second to end: a stopped server ends while the next suite runs and is waited for when the next one stops, or when
// the application object goes.
//
//     static void TearDownTestSuite() { testsupport::SuiteDovecot::stop(); }
//     void SetUp() override { ASSERT_TRUE(testsupport::SuiteDovecot::freshAccount(kUser, kPassword)); }
//     testsupport::DovecotServer& m_server = testsupport::SuiteDovecot::server();
//
// Main thread, between the test program's application object's start and end.
class SuiteDovecot
{
public:
    // The suite's server, made when there is none; started by freshAccount() or by its own start().
    static DovecotServer& server();
    // Starts the server when it is not serving yet and makes the user's account fresh; false with the server's
    // errorString() when either fails.
    static bool freshAccount(const QString& user, const QString& password);
    static void stop();

private:
    static std::unique_ptr<DovecotServer>& slot();
    static std::unique_ptr<DovecotServer>& stopping();
};

} // namespace testsupport
