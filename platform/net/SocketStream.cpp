/*
 * Wraps one TCP descriptor, with -1 standing for none. A connection starts with beginConnect() and
 * counts as made once connectResult() gives 0; reads and writes then return at once, retry when a
 * signal interrupts them, and report a would-block as EAGAIN. Moving hands the descriptor over and
 * leaves -1 behind, so it is closed once.
 */
#include "platform/net/SocketStream.h"

#include <cerrno>
#include <cstring>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>

namespace platform::net {

SocketStream::~SocketStream()
{
    close();
}

SocketStream::SocketStream(SocketStream&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_quickAck(other.m_quickAck)
{
}

SocketStream& SocketStream::operator=(SocketStream&& other) noexcept
{
    // Without this check, a move onto itself would close the descriptor it is meant to keep.
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
        m_quickAck = other.m_quickAck;
    }
    return *this;
}

int SocketStream::beginConnect(const sockaddr* address, socklen_t length)
{
    close();
    m_fd = ::socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (m_fd < 0)
        return errno;
    // Commands are single small writes that wait for their reply; Nagle would only delay them.
    const int on = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (::connect(m_fd, address, length) == 0 || errno == EINPROGRESS)
        return 0;
    // Saved first, since close() may overwrite errno.
    const int error = errno;
    close();
    return error;
}

int SocketStream::connectResult() const
{
    int error = 0;
    socklen_t length = sizeof error;
    // Reading SO_ERROR also clears it, so a second call would no longer report the same failure.
    if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return errno;
    return error;
}

qint64 SocketStream::read(char* buffer, qint64 size, int* error)
{
    // Set before the recv() and again on each call, because the option does not last.
    if (m_quickAck) {
        const int on = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
    }
    for (;;) {
        const ssize_t n = ::recv(m_fd, buffer, static_cast<size_t>(size), 0);
        if (n >= 0)
            return n;
        if (errno != EINTR) {
            *error = errno == EWOULDBLOCK ? EAGAIN : errno;
            return -1;
        }
    }
}

qint64 SocketStream::write(const char* buffer, qint64 size, int* error)
{
    for (;;) {
        // MSG_NOSIGNAL: a peer that went away is an error code here, not a SIGPIPE for the process.
        const ssize_t n = ::send(m_fd, buffer, static_cast<size_t>(size), MSG_NOSIGNAL);
        if (n >= 0)
            return n;
        if (errno != EINTR) {
            *error = errno == EWOULDBLOCK ? EAGAIN : errno;
            return -1;
        }
    }
}

qint64 SocketStream::unsentBytes() const
{
    int queued = 0;
    // On a TCP socket SIOCOUTQ counts what is still to be sent as well as what is sent but not
    // acknowledged.
    if (::ioctl(m_fd, SIOCOUTQ, &queued) != 0)
        return -1;
    return queued;
}

bool SocketStream::peerAddress(sockaddr_storage* address, socklen_t* length) const
{
    *length = sizeof(sockaddr_storage);
    return ::getpeername(m_fd, reinterpret_cast<sockaddr*>(address), length) == 0;
}

void SocketStream::shutdownWrite()
{
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_WR);
}

QString SocketStream::errorText(int error)
{
    char buffer[256];
    // This is the GNU strerror_r(): it returns the text, which may be a constant string and not in
    // buffer, so the return value is what has to be used.
    return QString::fromLocal8Bit(::strerror_r(error, buffer, sizeof buffer));
}

void SocketStream::close()
{
    // The member is -1 before the descriptor is closed, so a second close() does nothing and
    // cannot hit a number the system has given out again.
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
}

void SocketStream::closeAbortive()
{
    if (m_fd < 0)
        return;
    // Linger on with a time of 0 makes close() drop unsent data and send a reset, so it must be
    // set before closing.
    const linger reset { 1, 0 };
    ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    close();
}

} // namespace platform::net
