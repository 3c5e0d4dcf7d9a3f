#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

// The blocking socket steps that scripted servers are made of; each bounded by a deadline.
namespace scripted {

using Clock = std::chrono::steady_clock;

// A listening socket on 127.0.0.1 and a free port; the test ends (qFatal) when there is none.
int listenOnLoopback(quint16* port);
// The accepted connection, or -1 when none came by the deadline.
int acceptWithin(int listener, Clock::time_point deadline);
bool waitReadable(int fd, Clock::time_point deadline);
void sendAll(int fd, const QByteArray& bytes);
// Appends count bytes to into; false when the peer ended the stream or the deadline passed first.
bool readExactly(int fd, qsizetype count, QByteArray* into, Clock::time_point deadline);
// The peer ends the stream (normally) before the deadline and sends nothing more before it.
bool readsEnd(int fd, Clock::time_point deadline);
// Bytes that have arrived and were not read, without waiting.
QByteArray unreadBytes(int fd);
bool holdsWithin(const std::function<bool()>& condition, Clock::time_point deadline);
void closeFd(int* fd);
// Bytes as text with CR and LF written as \r and \n, for failure messages.
QString visible(const QByteArray& bytes);

} // namespace scripted

// A fake server of a line protocol (SMTP, FTP's control connection) that plays a script: the test writes the
// server's bytes and the client's bytes it expects, exactly. Listens on 127.0.0.1 for one connection; the
// script runs on its own thread from start() on, so that the client's blocking calls can run on the test's
// thread. finish() reports every expectation that failed and every byte of the client's that no step consumed.
// A step waits kStepDeadline at most; after a failed step the script stops.
class ScriptedLineServer
{
public:
    static constexpr std::chrono::seconds kStepDeadline { 5 };

    ScriptedLineServer();
    ~ScriptedLineServer();
    ScriptedLineServer(const ScriptedLineServer&) = delete;
    ScriptedLineServer& operator=(const ScriptedLineServer&) = delete;

    quint16 port() const { return m_port; }

    ScriptedLineServer& accept();
    ScriptedLineServer& send(const QByteArray& bytes);
    // The client's next bytes are exactly these.
    ScriptedLineServer& expect(const QByteArray& bytes);
    // The client closes the connection without sending anything more.
    ScriptedLineServer& expectClose();
    // The server closes the connection.
    ScriptedLineServer& close();
    // Goes on once the condition holds (checked every few milliseconds).
    ScriptedLineServer& waitUntil(std::function<bool()> condition);

    void start();
    // Waits for the script to end; the list of what went wrong, empty when all went as written.
    QStringList finish();

private:
    using Step = std::function<void()>;

    ScriptedLineServer& add(Step step);
    void fail(const QString& what);
    static scripted::Clock::time_point stepDeadline();

    // Declared before the listener, whose initialiser sets it.
    quint16 m_port = 0;
    int m_listener = -1;
    int m_connection = -1;
    std::vector<Step> m_steps;
    std::thread m_thread;
    std::mutex m_mutex;
    QStringList m_failures;
    bool m_failed = false;
};

} // namespace testsupport
