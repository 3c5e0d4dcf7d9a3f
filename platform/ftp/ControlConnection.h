#pragma once

#include "platform/ftp/CallSignals.h"
#include "platform/ftp/FtpReply.h"
#include "platform/ftp/FtpTypes.h"
#include "platform/ftp/Outcome.h"
#include "platform/ftp/ReplyFramer.h"
#include "platform/net/IoWaiter.h"
#include "platform/net/SocketStream.h"

#include <QString>

#include <functional>
#include <optional>

namespace platform::ftp {

// The control connection: connects, sends command lines, reads replies, and keeps the inactivity
// time-out (a step fails only when no byte moved for the time-out). Blocking steps run on the
// thread of the client's running call; pollIdle() is the idle watcher's, while no call runs.
class ControlConnection
{
public:
    using Clock = net::IoWaiter::Clock;

    struct Hooks
    {
        std::function<void(QString& line)> command; // before a command goes out; may rewrite it
        std::function<void(const QString& line)> display; // "> command", "< reply line", "! ..."
        std::function<void(const FtpReply& reply)> reply; // every reply read during a call
        std::function<void(FtpState state)> state;
    };

    enum class WaitResult { Ready, TimedOut, Stopped, AbortTransfer };
    enum class IdleEvent { None, Closed };

    ControlConnection(net::IoWaiter& waiter, CallSignals& callSignals, Hooks hooks);

    // Seconds; 0 or less waits for ever.
    void setTimeout(int seconds) { m_timeout = seconds; }

    // Connects to the first address of host that accepts.
    Outcome open(const QString& host, quint16 port);
    bool isOpen() const { return m_socket.isOpen(); }
    int fd() const { return m_socket.fd(); }
    void close();

    Outcome sendCommand(QString line);
    // The next reply, preliminary ones (1xx) included.
    Outcome readReply(FtpReply& reply);
    // The next reply that is not preliminary.
    Outcome readFinalReply(FtpReply& reply);
    // The same, waiting no longer than until: TimedOut when no reply came by then.
    Outcome readFinalReply(FtpReply& reply, Clock::time_point until);
    // The reply to an ABOR may still come after the call that sent it has given up waiting: the next reply that
    // only an ABOR can have (225, 226) is then dropped, so that no later command takes it for its own.
    void expectLateAbortReply() { m_lateAbortReply = true; }

    // Non-blocking steps for a caller that waits on the control and a data socket together.
    bool receiveAvailable();
    std::optional<FtpReply> takeReply();

    // A byte moved: the inactivity time-out starts again.
    void touch() { m_lastActivity = Clock::now(); }
    Clock::time_point deadline() const;
    WaitResult wait(pollfd* fds, int count, bool watchTransferAbort, Clock::time_point until);

    bool peerAddress(sockaddr_storage* address, socklen_t* length) const;
    void setState(FtpState state);
    void display(const QString& line);

    // Reads what arrived on an idle connection: Closed when the server closed it or sent 421.
    IdleEvent pollIdle();

    QString errorText() const { return m_error; }
    QString timeoutText() const;
    // For a reply with no code: the server has left the protocol.
    static QString notAReplyText(const FtpReply& reply);

private:
    // Waits until the control connection is ready for events: Ok then, else what ends the call (Stopped, or
    // TimedOut with the error text set).
    Outcome waitForControl(short events, Clock::time_point until);
    Outcome readReply(FtpReply& reply, Clock::time_point until);
    // The late reply to an ABOR, when one was expected and this is it.
    bool isLateAbortReply(const FtpReply& reply);

    net::IoWaiter& m_waiter;
    CallSignals& m_signals;
    Hooks m_hooks;
    net::SocketStream m_socket;
    ReplyFramer m_framer;
    int m_timeout = 15;
    Clock::time_point m_lastActivity {};
    bool m_lateAbortReply = false;
    QString m_error;
};

} // namespace platform::ftp
