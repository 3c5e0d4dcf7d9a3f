/*
 * Turns a host name and port into an open socket by trying the resolved addresses in the order
 * getaddrinfo() gives them. connectToHost() resolves and loops; connectTo() makes one attempt:
 * start the connect, let the caller's waiter wait, then ask the socket how it went. Only a failed
 * attempt moves on to the next address. The time limit covers the wait of one attempt, not the
 * name lookup, which blocks: with 10 s and three silent addresses the waits add up to 30 s.
 */
#include "platform/net/HostConnect.h"

#include <QUrl>

#include <memory>
#include <netdb.h>
#include <utility>

namespace platform::net {

namespace {

ConnectOutcome connectTo(const sockaddr* address, socklen_t length, int timeoutSeconds, const ConnectWaiter& wait,
    SocketStream& connected, QString& error)
{
    // A local socket, so that a failed or stopped attempt closes itself on return and leaves the
    // caller's stream as it was.
    SocketStream socket;
    if (const int failure = socket.beginConnect(address, length)) {
        error = SocketStream::errorText(failure);
        return ConnectOutcome::Failed;
    }
    const IoWaiter::Clock::time_point until = timeoutSeconds <= 0
        ? IoWaiter::Clock::time_point::max()
        : IoWaiter::Clock::now() + std::chrono::seconds(timeoutSeconds);
    pollfd writable { socket.fd(), POLLOUT, 0 };
    switch (wait(writable, until)) {
    case ConnectWait::Stopped:
        return ConnectOutcome::Stopped;
    case ConnectWait::TimedOut:
        error = QStringLiteral("no answer within %1 s").arg(timeoutSeconds);
        return ConnectOutcome::Failed;
    case ConnectWait::Ready:
        break;
    }
    // A socket also becomes writable when its connect fails, so readiness alone does not mean
    // connected.
    if (const int failure = socket.connectResult()) {
        error = SocketStream::errorText(failure);
        return ConnectOutcome::Failed;
    }
    connected = std::move(socket);
    return ConnectOutcome::Connected;
}

} // namespace

QByteArray lookupName(const QString& host)
{
    // "[::1]" becomes "::1", whose colon marks it as an IPv6 address; "bücher.example" has none
    // and becomes "xn--bcher-kva.example".
    const bool bracketed = host.startsWith(u'[') && host.endsWith(u']');
    const QString bare = bracketed ? host.mid(1, host.size() - 2) : host;
    return bare.contains(u':') ? bare.toLatin1() : QUrl::toAce(bare);
}

ConnectOutcome connectToHost(const QString& host, quint16 port, int timeoutSeconds, const ConnectWaiter& wait,
    SocketStream& socket, QString& error)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type, getaddrinfo() may list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int resolved
        = ::getaddrinfo(lookupName(host).constData(), QByteArray::number(port).constData(), &hints, &found);
    if (resolved != 0) {
        error = QStringLiteral("Cannot find the host \"%1\": %2")
                    .arg(host, QString::fromLocal8Bit(::gai_strerror(resolved)));
        return ConnectOutcome::Failed;
    }
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);
    // "localhost" may name ::1 before 127.0.0.1 while the server listens on one of them only.
    QString lastError;
    for (const addrinfo* address = found; address; address = address->ai_next) {
        const ConnectOutcome outcome
            = connectTo(address->ai_addr, address->ai_addrlen, timeoutSeconds, wait, socket, lastError);
        if (outcome != ConnectOutcome::Failed)
            return outcome;
    }
    // Names the reason of the last address tried; those of earlier ones are overwritten.
    error = QStringLiteral("Cannot connect to %1 port %2: %3").arg(host).arg(port).arg(lastError);
    return ConnectOutcome::Failed;
}

} // namespace platform::net
