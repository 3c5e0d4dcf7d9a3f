#include "mail/SmtpSocket.h"

#include "platform/net/HostConnect.h"

#include <cerrno>

namespace mail {

namespace {

using Clock = platform::net::IoWaiter::Clock;

constexpr qint64 kReadChunk = 16 * 1024;

Clock::time_point deadlineIn(int timeoutMs)
{
    return Clock::now() + std::chrono::milliseconds(qMax(timeoutMs, 0));
}

} // namespace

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

void SmtpSocket::close()
{
    m_socket.close();
    m_reader.clear();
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
    if (platform::net::connectToHost(host, port, timeoutSeconds, wait, m_socket, m_error)
        == platform::net::ConnectOutcome::Connected)
        return true;
    return fail(m_error);
}

bool SmtpSocket::sendBytes(const QByteArray& bytes, int timeoutMs)
{
    if (!isOpen())
        return fail(QStringLiteral("Not connected."));
    for (qint64 sent = 0; sent < bytes.size();) {
        int error = 0;
        const qint64 written = m_socket.write(bytes.constData() + sent, bytes.size() - sent, &error);
        if (written > 0) {
            sent += written;
            report(HR_WriteCount, written);
            continue;
        }
        if (error != EAGAIN)
            return fail(platform::net::SocketStream::errorText(error));
        pollfd writable { m_socket.fd(), POLLOUT, 0 };
        if (m_waiter.wait(&writable, 1, deadlineIn(timeoutMs)) != platform::net::IoWaiter::Result::Ready)
            return fail(QStringLiteral("Timeout: the server took nothing for %1 ms.").arg(timeoutMs));
    }
    return true;
}

QString SmtpSocket::recvLine(int timeoutMs, bool* ok)
{
    *ok = false;
    const Clock::time_point deadline = deadlineIn(timeoutMs);
    QString line;
    for (;;) {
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
        if (!isOpen()) {
            m_error = QStringLiteral("Not connected.");
            return {};
        }
        pollfd readable { m_socket.fd(), POLLIN, 0 };
        if (m_waiter.wait(&readable, 1, deadline) != platform::net::IoWaiter::Result::Ready) {
            fail(QStringLiteral("Timeout: no reply within %1 ms.").arg(timeoutMs));
            return {};
        }
        char buffer[kReadChunk];
        int error = 0;
        const qint64 received = m_socket.read(buffer, sizeof buffer, &error);
        if (received > 0) {
            report(HR_ReadCount, received);
            m_reader.feed(QByteArrayView(buffer, received));
        } else if (received == 0) {
            fail(QStringLiteral("The server closed the connection."));
            return {};
        } else if (error != EAGAIN) {
            fail(platform::net::SocketStream::errorText(error));
            return {};
        }
    }
}

} // namespace mail
