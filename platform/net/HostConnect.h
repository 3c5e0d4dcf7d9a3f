#pragma once

#include "platform/net/IoWaiter.h"
#include "platform/net/SocketStream.h"

#include <QByteArray>
#include <QString>

#include <functional>

#include <poll.h>

namespace platform::net {

enum class ConnectOutcome { Connected, Failed, Stopped };
enum class ConnectWait { Ready, TimedOut, Stopped };

// Waits until the socket is ready or the time point passes. How it waits (which waiter, what else ends the wait) is
// the caller's.
using ConnectWaiter = std::function<ConnectWait(pollfd& socket, IoWaiter::Clock::time_point until)>;

// The name getaddrinfo() takes: an IPv6 address as it stands (without the brackets of a URL, since toAce() gives
// nothing for it), a host name in its ASCII form.
QByteArray lookupName(const QString& host);

// Resolves host and connects, on the calling thread, to the first of its addresses that accepts, each given
// timeoutSeconds (0 or less: no limit). Connected: socket holds the open connection. Failed: error says why, for
// the user. Stopped: the waiter said so.
ConnectOutcome connectToHost(const QString& host, quint16 port, int timeoutSeconds, const ConnectWaiter& wait,
    SocketStream& socket, QString& error);

} // namespace platform::net
