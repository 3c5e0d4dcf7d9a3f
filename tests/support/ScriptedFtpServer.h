#pragma once

#include <QByteArray>
#include <QStringList>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ftptest {

// A fake FTP server that plays a script: the test writes the server's bytes and the client's bytes
// it expects, exactly. Listens on 127.0.0.1 for one control and one data connection; the script
// runs on its own thread from start() on, so the client's blocking calls can run on the test's
// thread. finish() reports every expectation that failed and every byte of the client's that no
// step consumed.
class ScriptedFtpServer
{
public:
    static constexpr std::chrono::seconds kStepDeadline { 5 };
    static constexpr qsizetype kSlowChunk = 4096;
    static constexpr std::chrono::milliseconds kSlowPause { 10 };

    ScriptedFtpServer();
    ~ScriptedFtpServer();
    ScriptedFtpServer(const ScriptedFtpServer&) = delete;
    ScriptedFtpServer& operator=(const ScriptedFtpServer&) = delete;

    quint16 port() const { return m_port; }
    // "227 ... (h1,h2,h3,h4,p1,p2)" for the data listener, announcing the given (maybe wrong) address.
    QByteArray pasvReply(const QByteArray& address = "127,0,0,1") const;

    ScriptedFtpServer& accept();
    ScriptedFtpServer& send(const QByteArray& bytes);
    // The client's next bytes on the control connection are exactly these.
    ScriptedFtpServer& expect(const QByteArray& bytes);
    ScriptedFtpServer& acceptData();
    ScriptedFtpServer& sendData(const QByteArray& bytes);
    ScriptedFtpServer& closeData();
    // Ends the data connection by a reset: the client's next read on it fails.
    ScriptedFtpServer& resetData();
    // The client sends exactly these bytes on the data connection, then ends it normally.
    ScriptedFtpServer& expectDataEnd(const QByteArray& bytes);
    // The same, read the way a throttled server reads: kSlowChunk bytes every kSlowPause, through a
    // small receive buffer, so that the client's bytes wait in the client's own send queue.
    ScriptedFtpServer& expectDataEndSlowly(const QByteArray& bytes);
    // Reads slowly (as above) until the data connection ends, which must be by a reset: an aborted
    // upload must never look complete to the server. Then closes the data connection.
    ScriptedFtpServer& expectDataResetSlowly();
    // The client closes the control connection without sending anything more.
    ScriptedFtpServer& expectClose();
    // The server closes the control connection.
    ScriptedFtpServer& close();
    // Goes on once the condition holds (checked every few milliseconds, for kStepDeadline at most).
    ScriptedFtpServer& waitUntil(std::function<bool()> condition);

    void start();
    // Waits for the script to end; the list of what went wrong, empty when all went as written.
    QStringList finish();

private:
    using Step = std::function<void()>;

    ScriptedFtpServer& add(Step step);
    void run();
    void fail(const QString& what);
    bool readExactly(int fd, qsizetype count, QByteArray* into);
    // Reads the data connection slowly until it ends: 0 at a normal end, else the errno.
    int readDataSlowly(QByteArray* into);
    int acceptOn(int listener);

    // Declared before the listeners, whose initialisers set them.
    quint16 m_port = 0;
    quint16 m_dataPort = 0;
    int m_listener = -1;
    int m_dataListener = -1;
    int m_control = -1;
    int m_data = -1;
    std::vector<Step> m_steps;
    std::thread m_thread;
    std::mutex m_mutex;
    QStringList m_failures;
    bool m_failed = false;
};

} // namespace ftptest
