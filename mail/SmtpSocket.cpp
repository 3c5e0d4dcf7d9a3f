#include "mail/SmtpSocket.h"

#include <QUrl>

#include <cerrno>
#include <memory>
#include <netdb.h>

namespace mail {

namespace {

using Clock = platform::ftp::IoWaiter::Clock;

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
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int resolved
        = ::getaddrinfo(QUrl::toAce(host).constData(), QByteArray::number(port).constData(), &hints, &found);
    if (resolved != 0)
        return fail(QStringLiteral("Cannot find the host \"%1\": %2")
                        .arg(host, QString::fromLocal8Bit(::gai_strerror(resolved))));
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);
    const Clock::time_point deadline = deadlineIn(timeoutMs);
    for (const addrinfo* address = found; address; address = address->ai_next) {
        int error = m_socket.beginConnect(address->ai_addr, address->ai_addrlen);
        if (error == 0) {
            pollfd writable { m_socket.fd(), POLLOUT, 0 };
            error = m_waiter.wait(&writable, 1, deadline) == platform::ftp::IoWaiter::Result::Ready
                ? m_socket.connectResult()
                : ETIMEDOUT;
        }
        if (error == 0)
            return true;
        m_socket.close();
        m_error = platform::ftp::SocketStream::errorText(error);
    }
    return fail(QStringLiteral("Cannot connect to %1 port %2: %3").arg(host).arg(port).arg(m_error));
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
            return fail(platform::ftp::SocketStream::errorText(error));
        pollfd writable { m_socket.fd(), POLLOUT, 0 };
        if (m_waiter.wait(&writable, 1, deadlineIn(timeoutMs)) != platform::ftp::IoWaiter::Result::Ready)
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
        if (m_waiter.wait(&readable, 1, deadline) != platform::ftp::IoWaiter::Result::Ready) {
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
            fail(platform::ftp::SocketStream::errorText(error));
            return {};
        }
    }
}

} // namespace mail
