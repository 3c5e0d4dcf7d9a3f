/*
 * Tries each transfer first and waits for the socket only when the attempt reports EAGAIN, which
 * makes the calls blocking. Traffic passes through readSome and writeSome, which choose between
 * TLS and the bare socket; received bytes go into the line reader, from which recvLine takes its
 * text. A failed step goes through fail(), which closes the connection, so later steps stop at
 * their isOpen() check. connect() has to succeed before startTls() can.
 */
#include "mail/SmtpSocket.h"

#include "platform/net/HostConnect.h"
#include "platform/net/TlsClient.h"

#include <cerrno>

namespace mail {

namespace {

using Clock = platform::net::IoWaiter::Clock;

constexpr qint64 kReadChunk = 16 * 1024;

// A negative time-out counts as zero, so the deadline is never in the past when it is set.
Clock::time_point deadlineIn(int timeoutMs)
{
    return Clock::now() + std::chrono::milliseconds(qMax(timeoutMs, 0));
}

} // namespace

// Constructor and destructor are defined here because the header only declares TlsClient, and
// unique_ptr needs the complete type to delete it.
SmtpSocket::SmtpSocket() = default;

SmtpSocket::~SmtpSocket() = default;

// Returns false so that a caller can fail and return in one statement. close() leaves m_error
// alone, so the text outlives the connection.
bool SmtpSocket::fail(const QString& error)
{
    m_error = error;
    close();
    return false;
}

void SmtpSocket::report(THookSocketReason reason, qint64 count)
{
    if (OnStatus)
        OnStatus(*this, reason, QString::number(count));
}

// TLS goes first because it works over m_socket. Clearing the reader keeps leftover bytes, or its
// broken state, from reaching the next connection.
void SmtpSocket::close()
{
    if (m_tls)
        m_tls->close();
    m_tls.reset();
    m_socket.close();
    m_reader.clear();
}

bool SmtpSocket::startTls(const QString& host, int timeoutMs)
{
    if (!isOpen())
        return fail(QStringLiteral("Not connected."));
    m_reader.clear();
    // Held locally until the handshake is done, so isEncrypted() and the transfers never see a
    // half-made session.
    auto tls = std::make_unique<platform::net::TlsClient>(m_socket, host);
    const Clock::time_point deadline = deadlineIn(timeoutMs);
    for (;;) {
        switch (tls->handshake()) {
        case platform::net::TlsClient::Step::Done:
            m_tls = std::move(tls);
            return true;
        case platform::net::TlsClient::Step::Failed:
            return fail(tls->errorText());
        case platform::net::TlsClient::Step::Wait:
            break;
        }
        // The wanted events are asked for anew in each round, since a handshake switches between
        // reading and writing. The one deadline covers all rounds.
        pollfd ready { m_socket.fd(), tls->wantedEvents(), 0 };
        if (m_waiter.wait(&ready, 1, deadline) != platform::net::IoWaiter::Result::Ready)
            return fail(QStringLiteral("Timeout: TLS with %1 was not set up within %2 ms.").arg(host).arg(timeoutMs));
    }
}

qint64 SmtpSocket::readSome(char* buffer, qint64 size, int* error)
{
    return m_tls ? m_tls->read(buffer, size, error) : m_socket.read(buffer, size, error);
}

qint64 SmtpSocket::writeSome(const char* buffer, qint64 size, int* error)
{
    return m_tls ? m_tls->write(buffer, size, error) : m_socket.write(buffer, size, error);
}

QString SmtpSocket::transferError(int error) const
{
    // Under TLS, EPROTO takes its text from the TLS client; other codes are described as plain
    // socket errors.
    return m_tls && error == EPROTO ? m_tls->errorText() : platform::net::SocketStream::errorText(error);
}

bool SmtpSocket::waitFor(short events, Clock::time_point deadline)
{
    // Under TLS the caller's events are ignored: a TLS read may need the socket writable, and a
    // write may need it readable.
    pollfd ready { m_socket.fd(), m_tls ? m_tls->wantedEvents() : events, 0 };
    return m_waiter.wait(&ready, 1, deadline) == platform::net::IoWaiter::Result::Ready;
}

bool SmtpSocket::connect(const QString& host, quint16 port, int timeoutMs)
{
    close();
    const auto wait = [this](pollfd& socket, Clock::time_point until) {
        return m_waiter.wait(&socket, 1, until) == platform::net::IoWaiter::Result::Ready
            ? platform::net::ConnectWait::Ready
            : platform::net::ConnectWait::TimedOut;
    };
    // Whole seconds for each address, rounded up.
    const int timeoutSeconds = timeoutMs <= 0 ? 1 : (timeoutMs + 999) / 1000;
    // A timeoutMs of 1500 has become 2 seconds here, and zero or less has become 1. The call
    // leaves its error text in m_error, which fail() then keeps while closing.
    if (platform::net::connectToHost(host, port, timeoutSeconds, wait, m_socket, m_error)
        != platform::net::ConnectOutcome::Connected)
        return fail(m_error);
    m_socket.setQuickAck(true);
    return true;
}

bool SmtpSocket::sendBytes(const QByteArray& bytes, int timeoutMs)
{
    if (!isOpen())
        return fail(QStringLiteral("Not connected."));
    // A write may take only part of the bytes, so sent marks where the next one goes on. Empty
    // input succeeds without a write.
    for (qint64 sent = 0; sent < bytes.size();) {
        int error = 0;
        const qint64 written = writeSome(bytes.constData() + sent, bytes.size() - sent, &error);
        if (written > 0) {
            sent += written;
            report(HR_WriteCount, written);
            continue;
        }
        if (error != EAGAIN)
            return fail(transferError(error));
        // The deadline starts anew at each stall, so a long message may take longer than timeoutMs
        // in total as long as the server keeps taking bytes.
        if (!waitFor(POLLOUT, deadlineIn(timeoutMs)))
            return fail(QStringLiteral("Timeout: the server took nothing for %1 ms.").arg(timeoutMs));
    }
    return true;
}

QString SmtpSocket::recvLine(int timeoutMs, bool* ok)
{
    *ok = false;
    // Set once for the whole line, unlike in sendBytes: bytes that trickle in do not extend it.
    const Clock::time_point deadline = deadlineIn(timeoutMs);
    QString line;
    for (;;) {
        // Buffered lines are served before the socket is touched, as one read may have brought
        // several lines of a reply.
        switch (m_reader.takeLine(&line)) {
        case SmtpReplyReader::Status::Line:
            *ok = true;
            return line;
        case SmtpReplyReader::Status::Broken:
            fail(QStringLiteral("The server sent a line longer than %1 bytes.").arg(SmtpReplyReader::kMaxLineBytes));
            return {};
        case SmtpReplyReader::Status::NeedMore:
            break;
        }
        // There is no connection left to close, so only the error text is set.
        if (!isOpen()) {
            m_error = QStringLiteral("Not connected.");
            return {};
        }
        // Read before waiting: TLS may hold bytes that the socket no longer shows.
        char buffer[kReadChunk];
        int error = 0;
        const qint64 received = readSome(buffer, sizeof buffer, &error);
        if (received > 0) {
            report(HR_ReadCount, received);
            m_reader.feed(QByteArrayView(buffer, received));
        } else if (received == 0) {
            fail(QStringLiteral("The server closed the connection."));
            return {};
        } else if (error != EAGAIN) {
            fail(transferError(error));
            return {};
        } else if (!waitFor(POLLIN, deadline)) {
            fail(QStringLiteral("Timeout: no reply within %1 ms.").arg(timeoutMs));
            return {};
        }
    }
}

} // namespace mail
