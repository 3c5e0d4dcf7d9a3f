/*
 * Plays one side of a loopback TCP connection from a script. Builder calls queue closures, start()
 * runs them in order on a second thread, and finish() joins that thread before it looks for
 * leftover bytes and returns the failures. The descriptors and the step list have no lock, so the
 * script must be complete before start(); the mutex covers the failure list and its flag.
 */
#include "tests/support/ScriptedLineServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace scripted {

namespace {

// Clamped at 0 because poll takes a negative timeout as a wait without end; with 0 it still
// reports data that is already there.
int millisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

} // namespace

int listenOnLoopback(quint16* port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed address asks for port 0, so the kernel picks a free one, which getsockname below
    // reads back.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 4) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        qFatal("scripted server: cannot listen on loopback (errno %d)", errno);
    *port = ntohs(address.sin_port);
    return fd;
}

int acceptWithin(int listener, Clock::time_point deadline)
{
    if (!waitReadable(listener, deadline))
        return -1;
    return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

// Also true at the end of the stream or on a socket error, which the following recv then tells
// apart. After a signal the timeout is computed afresh, so interruptions do not extend the
// deadline.
bool waitReadable(int fd, Clock::time_point deadline)
{
    pollfd readable { fd, POLLIN, 0 };
    for (;;) {
        const int ready = ::poll(&readable, 1, millisecondsLeft(deadline));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

void sendAll(int fd, const QByteArray& bytes)
{
    for (qsizetype sent = 0; sent < bytes.size();) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; SIGPIPE would by
        // default end the test process.
        const ssize_t n = ::send(fd, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += n;
    }
}

bool readExactly(int fd, qsizetype count, QByteArray* into, Clock::time_point deadline)
{
    const qsizetype target = into->size() + count;
    char buffer[4096];
    while (into->size() < target) {
        if (!waitReadable(fd, deadline))
            return false;
        // Asks for no more than is still missing, so bytes meant for the next step stay in the
        // socket: with into empty and a count of 5000, the first read asks for 4096 and, if that
        // came whole, the second for 904.
        const ssize_t n
            = ::recv(fd, buffer, static_cast<size_t>(std::min<qsizetype>(target - into->size(), sizeof buffer)), 0);
        if (n <= 0)
            return false;
        into->append(buffer, n);
    }
    return true;
}

bool readsEnd(int fd, Clock::time_point deadline)
{
    char extra = 0;
    return waitReadable(fd, deadline) && ::recv(fd, &extra, 1, 0) == 0;
}

QByteArray unreadBytes(int fd)
{
    char buffer[4096];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    return n > 0 ? QByteArray(buffer, n) : QByteArray();
}

// The condition runs on the calling thread, which for a waitUntil() step is the script's, so what
// it reads must be synchronised with the test's thread.
bool holdsWithin(const std::function<bool()>& condition, Clock::time_point deadline)
{
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The reset to -1 makes a second call harmless, as when the destructor follows a close() step;
// closing the old number again could hit a descriptor opened since.
void closeFd(int* fd)
{
    if (*fd >= 0)
        ::close(*fd);
    *fd = -1;
}

QString visible(const QByteArray& bytes)
{
    QString text = QString::fromLatin1(bytes);
    text.replace(QLatin1String("\r"), QLatin1String("\\r"));
    text.replace(QLatin1String("\n"), QLatin1String("\\n"));
    return text;
}

} // namespace scripted

ScriptedLineServer::ScriptedLineServer()
    : m_listener(scripted::listenOnLoopback(&m_port))
{
}

ScriptedLineServer::~ScriptedLineServer()
{
    // Joined first because the steps use both descriptors, and because destroying a joinable
    // std::thread ends the process.
    if (m_thread.joinable())
        m_thread.join();
    scripted::closeFd(&m_connection);
    scripted::closeFd(&m_listener);
}

scripted::Clock::time_point ScriptedLineServer::stepDeadline()
{
    return scripted::Clock::now() + kStepDeadline;
}

ScriptedLineServer& ScriptedLineServer::add(Step step)
{
    m_steps.push_back(std::move(step));
    return *this;
}

void ScriptedLineServer::fail(const QString& what)
{
    const std::lock_guard lock(m_mutex);
    m_failures.append(what);
    m_failed = true;
}

ScriptedLineServer& ScriptedLineServer::accept()
{
    // The deadline is taken when the step runs, not when it is queued, so earlier steps use up
    // none of its time.
    return add([this] {
        m_connection = scripted::acceptWithin(m_listener, stepDeadline());
        if (m_connection < 0)
            fail(QStringLiteral("the client did not connect"));
    });
}

ScriptedLineServer& ScriptedLineServer::send(const QByteArray& bytes)
{
    return add([this, bytes] { scripted::sendAll(m_connection, bytes); });
}

ScriptedLineServer& ScriptedLineServer::expect(const QByteArray& bytes)
{
    return add([this, bytes] {
        QByteArray received;
        if (!scripted::readExactly(m_connection, bytes.size(), &received, stepDeadline()) || received != bytes)
            fail(QStringLiteral("expected \"%1\", got \"%2\"")
                     .arg(scripted::visible(bytes), scripted::visible(received)));
    });
}

ScriptedLineServer& ScriptedLineServer::expectClose()
{
    return add([this] {
        if (!scripted::readsEnd(m_connection, stepDeadline()))
            fail(QStringLiteral("the client did not close the connection"));
        // Closed after a failure too, which keeps finish() from reporting leftover bytes as a
        // second failure.
        scripted::closeFd(&m_connection);
    });
}

ScriptedLineServer& ScriptedLineServer::close()
{
    return add([this] { scripted::closeFd(&m_connection); });
}

ScriptedLineServer& ScriptedLineServer::waitUntil(std::function<bool()> condition)
{
    return add([this, condition = std::move(condition)] {
        if (!scripted::holdsWithin(condition, stepDeadline()))
            fail(QStringLiteral("a condition of the script never held"));
    });
}

void ScriptedLineServer::start()
{
    m_thread = std::thread([this] {
        for (const Step& step : m_steps) {
            {
                // The lock is released before the step runs, since the step may call fail(), which
                // takes the same mutex.
                const std::lock_guard lock(m_mutex);
                if (m_failed)
                    return;
            }
            step();
        }
    });
}

QStringList ScriptedLineServer::finish()
{
    if (m_thread.joinable())
        m_thread.join();
    // The client's calls have returned, so whatever it sent is in the socket already.
    if (m_connection >= 0) {
        if (const QByteArray extra = scripted::unreadBytes(m_connection); !extra.isEmpty())
            fail(QStringLiteral("the client sent bytes no step expected: \"%1\"").arg(scripted::visible(extra)));
    }
    const std::lock_guard lock(m_mutex);
    return m_failures;
}

} // namespace testsupport
