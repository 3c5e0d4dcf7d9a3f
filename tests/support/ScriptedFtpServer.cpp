/*
 * Plays the server's side of one FTP session over loopback sockets. The script methods do no input
 * or output themselves: each appends a closure to m_steps, and start() launches a thread on which
 * run() executes them in order. The steps share m_control and m_data, so accept() has to precede
 * the control steps and acceptData() the data steps. The first failure ends the script before its
 * next step. finish() joins the thread before it inspects the control socket and returns the
 * failures.
 */
#include "tests/support/ScriptedFtpServer.h"

#include "tests/support/ScriptedLineServer.h"

#include <QString>

#include <cerrno>
#include <sys/socket.h>

namespace ftptest {

using namespace testsupport::scripted;

namespace {

// Called while a step runs, not while the script is written, so each wait gets the full time
// however long the earlier steps took.
Clock::time_point stepDeadline()
{
    return Clock::now() + ScriptedFtpServer::kStepDeadline;
}

} // namespace

ScriptedFtpServer::ScriptedFtpServer()
    : m_listener(listenOnLoopback(&m_port))
    , m_dataListener(listenOnLoopback(&m_dataPort))
{
    // Taken over by every data connection accepted, and small enough that a slow reader holds the
    // client's bytes back in the client's send queue rather than in this side's buffer.
    const int receiveBuffer = 16 * 1024;
    ::setsockopt(m_dataListener, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
}

ScriptedFtpServer::~ScriptedFtpServer()
{
    // The steps use the descriptors until the thread ends, so the join must precede the closing.
    // Destroying a thread that is still joinable would also terminate the process.
    if (m_thread.joinable())
        m_thread.join();
    closeFd(&m_control);
    closeFd(&m_data);
    closeFd(&m_listener);
    closeFd(&m_dataListener);
}

QByteArray ScriptedFtpServer::pasvReply(const QByteArray& address) const
{
    // The port goes out as its high and low byte: 50000 becomes 195,80, since 195 * 256 + 80 =
    // 50000. The address must already be written with commas.
    return "227 Entering Passive Mode (" + address + ',' + QByteArray::number(m_dataPort / 256) + ','
        + QByteArray::number(m_dataPort % 256) + ").\r\n";
}

ScriptedFtpServer& ScriptedFtpServer::add(Step step)
{
    m_steps.push_back(std::move(step));
    return *this;
}

void ScriptedFtpServer::fail(const QString& what)
{
    // Steps call this on the script's thread and finish() on its caller's, hence the lock. It does
    // not interrupt the current step, so the closing calls after it still run.
    const std::lock_guard lock(m_mutex);
    m_failures.append(what);
    m_failed = true;
}

int ScriptedFtpServer::acceptOn(int listener)
{
    return acceptWithin(listener, stepDeadline());
}

bool ScriptedFtpServer::readExactly(int fd, qsizetype count, QByteArray* into)
{
    // The count is the total wanted, including what the buffer already holds: 10 with 4 bytes
    // present asks for 6 more. The call is qualified because this member hides the free function
    // of the same name.
    return testsupport::scripted::readExactly(fd, count - into->size(), into, stepDeadline());
}

int ScriptedFtpServer::readDataSlowly(QByteArray* into)
{
    char buffer[kSlowChunk];
    for (;;) {
        // Every read moves bytes, so the deadline is for one read, like an inactivity time-out.
        if (!waitReadable(m_data, stepDeadline()))
            return ETIMEDOUT;
        const ssize_t n = ::recv(m_data, buffer, sizeof buffer, 0);
        if (n == 0)
            return 0;
        // A reset comes back as ECONNRESET, which expectDataResetSlowly looks for. An interrupted
        // read is simply tried again after the pause.
        if (n < 0 && errno != EINTR)
            return errno;
        if (n > 0)
            into->append(buffer, n);
        // Limits the pace to 4096 bytes per 10 ms, so 1 MiB takes at least 2.56 s.
        std::this_thread::sleep_for(kSlowPause);
    }
}

ScriptedFtpServer& ScriptedFtpServer::accept()
{
    return add([this] {
        m_control = acceptOn(m_listener);
        if (m_control < 0)
            fail(QStringLiteral("the client did not connect"));
    });
}

ScriptedFtpServer& ScriptedFtpServer::send(const QByteArray& bytes)
{
    // The bytes are captured by value, because the step runs later, when the caller's argument may
    // be gone.
    return add([this, bytes] { sendAll(m_control, bytes); });
}

ScriptedFtpServer& ScriptedFtpServer::expect(const QByteArray& bytes)
{
    return add([this, bytes] {
        QByteArray received;
        if (!readExactly(m_control, bytes.size(), &received) || received != bytes)
            fail(QStringLiteral("expected \"%1\", got \"%2\"").arg(visible(bytes), visible(received)));
    });
}

ScriptedFtpServer& ScriptedFtpServer::acceptData()
{
    return add([this] {
        m_data = acceptOn(m_dataListener);
        if (m_data < 0)
            fail(QStringLiteral("the client opened no data connection"));
    });
}

ScriptedFtpServer& ScriptedFtpServer::sendData(const QByteArray& bytes)
{
    return add([this, bytes] { sendAll(m_data, bytes); });
}

ScriptedFtpServer& ScriptedFtpServer::closeData()
{
    return add([this] { closeFd(&m_data); });
}

ScriptedFtpServer& ScriptedFtpServer::resetData()
{
    return add([this] {
        // Lingering switched on with a time of zero makes the close send a reset instead of a
        // normal end, so it must be set before closing.
        const linger abortive { 1, 0 };
        ::setsockopt(m_data, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
        closeFd(&m_data);
    });
}

ScriptedFtpServer& ScriptedFtpServer::expectDataEnd(const QByteArray& bytes)
{
    return add([this, bytes] {
        QByteArray received;
        const bool complete = readExactly(m_data, bytes.size(), &received);
        // The end is awaited only after all bytes have arrived; a short transfer does not cost a
        // second deadline.
        const bool ended = complete && readsEnd(m_data, stepDeadline());
        // The message gives sizes only: equal numbers mean that the contents differed or the end
        // did not come.
        if (!complete || received != bytes || !ended)
            fail(QStringLiteral("expected %1 data bytes and their end, got %2 bytes")
                     .arg(bytes.size())
                     .arg(received.size()));
        closeFd(&m_data);
    });
}

ScriptedFtpServer& ScriptedFtpServer::expectDataEndSlowly(const QByteArray& bytes)
{
    return add([this, bytes] {
        QByteArray received;
        const int error = readDataSlowly(&received);
        if (error != 0 || received != bytes)
            fail(QStringLiteral("expected %1 data bytes and their end, got %2 bytes and errno %3")
                     .arg(bytes.size())
                     .arg(received.size())
                     .arg(error));
        closeFd(&m_data);
    });
}

ScriptedFtpServer& ScriptedFtpServer::expectDataResetSlowly()
{
    return add([this] {
        QByteArray received;
        const int error = readDataSlowly(&received);
        // The number of bytes before the reset does not matter; a normal end (0) or a time-out
        // fails.
        if (error != ECONNRESET)
            fail(QStringLiteral("expected the data connection to be reset, got %1 bytes and errno %2")
                     .arg(received.size())
                     .arg(error));
        closeFd(&m_data);
    });
}

ScriptedFtpServer& ScriptedFtpServer::expectClose()
{
    return add([this] {
        if (!readsEnd(m_control, stepDeadline()))
            fail(QStringLiteral("the client did not close the control connection"));
        closeFd(&m_control);
    });
}

ScriptedFtpServer& ScriptedFtpServer::close()
{
    return add([this] { closeFd(&m_control); });
}

ScriptedFtpServer& ScriptedFtpServer::waitUntil(std::function<bool()> condition)
{
    // The condition runs on the script's thread, so what it reads must be safe to share with the
    // test's thread and must outlive the script.
    return add([this, condition = std::move(condition)] {
        if (!holdsWithin(condition, stepDeadline()))
            fail(QStringLiteral("a condition of the script never held"));
    });
}

void ScriptedFtpServer::start()
{
    // The whole script must be added before this, as run() walks m_steps without a lock.
    m_thread = std::thread([this] { run(); });
}

void ScriptedFtpServer::run()
{
    for (const Step& step : m_steps) {
        {
            // The lock is released before the step runs, because a step that calls fail() takes
            // the same mutex and would deadlock.
            const std::lock_guard lock(m_mutex);
            if (m_failed)
                return;
        }
        step();
    }
}

QStringList ScriptedFtpServer::finish()
{
    if (m_thread.joinable())
        m_thread.join();
    // The client's calls have returned, so whatever it sent is in the socket already.
    if (m_control >= 0) {
        if (const QByteArray extra = unreadBytes(m_control); !extra.isEmpty())
            fail(QStringLiteral("the client sent bytes no step expected: \"%1\"").arg(visible(extra)));
    }
    // Locked only now, since fail() above takes the mutex itself.
    const std::lock_guard lock(m_mutex);
    return m_failures;
}

} // namespace ftptest
