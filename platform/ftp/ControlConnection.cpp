/*
 * Runs the command side of an FTP session: it connects, sends command lines and reads replies,
 * blocking the caller in one shared wait that a stop request or the time-out can end. Received
 * bytes go into m_framer, and takeReply draws whole replies from it, reports them through the
 * hooks and passes them to the readReply family. Between commands, pollIdle drains the socket
 * without waiting. Open must succeed before a command can be sent, and results come back as an
 * Outcome, with m_error holding the text for many of the failures.
 */
#include "platform/ftp/ControlConnection.h"

#include "platform/ftp/FtpLog.h"
#include "platform/ftp/WireCodec.h"
#include "platform/net/HostConnect.h"

#include <algorithm>
#include <utility>

namespace platform::ftp {

namespace {

constexpr qint64 kReadChunk = 16 * 1024;

// The trace never shows a password.
QString traceText(const QString& command)
{
    // The space is part of the match, so "pass abc" in any case is masked, while PASV is traced as
    // it is.
    if (command.startsWith(QLatin1String("PASS "), Qt::CaseInsensitive))
        return QStringLiteral("PASS ***");
    return command;
}

} // namespace

ControlConnection::ControlConnection(net::IoWaiter& waiter, CallSignals& callSignals, Hooks hooks)
    : m_waiter(waiter)
    , m_signals(callSignals)
    , m_hooks(std::move(hooks))
{
}

void ControlConnection::setState(FtpState state)
{
    if (m_hooks.state)
        m_hooks.state(state);
}

void ControlConnection::display(const QString& line)
{
    if (m_hooks.display)
        m_hooks.display(line);
}

void ControlConnection::close()
{
    // Unread bytes and a pending ABOR reply belong to the old connection; kept, they would be
    // taken for replies on the next one.
    m_socket.close();
    m_framer.clear();
    m_lateAbortReply = false;
}

ControlConnection::Clock::time_point ControlConnection::deadline() const
{
    // A time-out of 0 or less means no limit. With 30, and the last activity 10 s ago, 20 s are
    // left.
    if (m_timeout <= 0)
        return Clock::time_point::max();
    return m_lastActivity + std::chrono::seconds(m_timeout);
}

// The one place where this class blocks on its descriptors. A stop request wins over a transfer
// abort, and the abort is reported only to callers that ask for it. The limit is a point in time,
// so being woken and waiting again does not extend it.
ControlConnection::WaitResult ControlConnection::wait(
    pollfd* fds, int count, bool watchTransferAbort, Clock::time_point until)
{
    for (;;) {
        // Checked before every wait: the wake-up that announced a request may have been taken by an
        // earlier wait that was not watching for it.
        if (m_signals.stop)
            return WaitResult::Stopped;
        if (watchTransferAbort && m_signals.abortTransfer)
            return WaitResult::AbortTransfer;
        switch (m_waiter.wait(fds, count, until)) {
        case net::IoWaiter::Result::Ready:
            return WaitResult::Ready;
        case net::IoWaiter::Result::TimedOut:
            return WaitResult::TimedOut;
        case net::IoWaiter::Result::Woken:
            break;
        }
    }
}

Outcome ControlConnection::open(const QString& host, quint16 port)
{
    close();
    setState(ftpDnsLookup);
    // Lets the connect attempt wait through this class, so that a stop request can end it too.
    // Transfer aborts are not watched here, so that case cannot arise.
    const auto waitWritable = [this](pollfd& socket, Clock::time_point until) {
        switch (wait(&socket, 1, false, until)) {
        case WaitResult::Stopped:
            return net::ConnectWait::Stopped;
        case WaitResult::TimedOut:
            return net::ConnectWait::TimedOut;
        case WaitResult::Ready:
        case WaitResult::AbortTransfer:
            break;
        }
        return net::ConnectWait::Ready;
    };
    // Connects into a local stream, which replaces m_socket only on success; after a failure the
    // connection stays closed.
    net::SocketStream socket;
    switch (net::connectToHost(host, port, m_timeout, waitWritable, socket, m_error)) {
    case net::ConnectOutcome::Stopped:
        return Outcome::Stopped;
    case net::ConnectOutcome::Failed:
        return Outcome::Failed;
    case net::ConnectOutcome::Connected:
        break;
    }
    socket.setQuickAck(true);
    m_socket = std::move(socket);
    m_framer.clear();
    m_lateAbortReply = false;
    // Starts the inactivity time afresh, so that a new connection is not measured from the
    // activity of an earlier one.
    touch();
    setState(ftpConnected);
    return Outcome::Ok;
}

QString ControlConnection::timeoutText() const
{
    return QStringLiteral("Timeout: nothing moved for %1 s.").arg(m_timeout);
}

QString ControlConnection::notAReplyText(const FtpReply& reply)
{
    return QStringLiteral("The server sent a line that is no FTP reply: \"%1\"").arg(reply.lastLine);
}

bool ControlConnection::peerAddress(sockaddr_storage* address, socklen_t* length) const
{
    return m_socket.peerAddress(address, length);
}

Outcome ControlConnection::sendCommand(QString line)
{
    if (!isOpen()) {
        m_error = QStringLiteral("Not connected.");
        return Outcome::Failed;
    }
    if (m_hooks.command)
        m_hooks.command(line);
    // Encoded before anything is displayed or written: a line that cannot be encoded gives
    // LocalError and leaves the connection usable, with no part of it sent.
    std::optional<QByteArray> bytes = WireCodec::encodeCommand(line, &m_error);
    if (!bytes)
        return Outcome::LocalError;
    display(QStringLiteral("> ") + line);
    qCDebug(lcFtp).noquote() << ">" << traceText(line);
    bytes->append("\r\n");
    touch();
    // The socket may take only part of the line. If 4 of the 6 bytes of "NOOP\r\n" go out, the
    // next turn offers the last 2. Progress restarts the inactivity time, and a full send buffer
    // leads to a wait for POLLOUT.
    for (qint64 sent = 0; sent < bytes->size();) {
        int error = 0;
        const qint64 written = m_socket.write(bytes->constData() + sent, bytes->size() - sent, &error);
        if (written > 0) {
            sent += written;
            touch();
            continue;
        }
        if (error != EAGAIN) {
            m_error = net::SocketStream::errorText(error);
            return Outcome::Closed;
        }
        if (const Outcome waited = waitForControl(POLLOUT, deadline()); waited != Outcome::Ok)
            return waited;
    }
    return Outcome::Ok;
}

// Waits on the control socket alone and turns the result into an Outcome. Ok means that the socket
// has something to report, which may be an error that the following read or write brings out.
Outcome ControlConnection::waitForControl(short events, Clock::time_point until)
{
    pollfd control { m_socket.fd(), events, 0 };
    switch (wait(&control, 1, false, until)) {
    case WaitResult::Stopped:
        return Outcome::Stopped;
    case WaitResult::TimedOut:
        m_error = timeoutText();
        return Outcome::TimedOut;
    case WaitResult::Ready:
    case WaitResult::AbortTransfer:
        break;
    }
    return Outcome::Ok;
}

// Does one read and passes the bytes to the framer. True does not promise a complete reply, or
// even new bytes, so the caller asks the framer again and waits if it has none; false means the
// connection is over.
bool ControlConnection::receiveAvailable()
{
    char buffer[kReadChunk];
    int error = 0;
    const qint64 received = m_socket.read(buffer, sizeof buffer, &error);
    if (received > 0) {
        m_framer.feed(QByteArrayView(buffer, received));
        touch();
        return true;
    }
    if (received == 0) {
        m_error = QStringLiteral("The server closed the connection.");
        return false;
    }
    // A wake-up with nothing to read is no failure; the caller goes back to waiting.
    if (error == EAGAIN)
        return true;
    m_error = net::SocketStream::errorText(error);
    return false;
}

bool ControlConnection::isLateAbortReply(const FtpReply& reply)
{
    // Replies come in order: once any reply has followed the ABOR's, none of its own can come any more.
    if (!std::exchange(m_lateAbortReply, false))
        return false;
    // With the flag set, a 226 that comes next is dropped. If a 200 comes next, it is kept, and so
    // is a 226 after it, because the flag is already spent.
    return reply.code == 225 || reply.code == 226;
}

// Returns the next complete reply from bytes already received, or nothing when more are needed; it
// does not touch the socket. A late ABOR reply is still displayed, but neither the reply hook nor
// the caller gets it.
std::optional<FtpReply> ControlConnection::takeReply()
{
    for (;;) {
        std::optional<FtpReply> reply = m_framer.next();
        if (!reply)
            return reply;
        for (const QString& line : std::as_const(reply->lines))
            display(QStringLiteral("< ") + line);
        // Shows the last line separately only when the list does not already end with it, so it is
        // not displayed twice.
        if (reply->lines.isEmpty() || reply->lines.constLast() != reply->lastLine)
            display(QStringLiteral("< ") + reply->lastLine);
        if (isLateAbortReply(*reply)) {
            qCInfo(lcFtp).noquote() << "dropped the late reply to ABOR:" << reply->lastLine;
            continue;
        }
        qCDebug(lcFtp).noquote() << "<" << reply->lastLine;
        if (m_hooks.reply)
            m_hooks.reply(*reply);
        return reply;
    }
}

Outcome ControlConnection::readReply(FtpReply& reply)
{
    return readReply(reply, Clock::time_point::max());
}

Outcome ControlConnection::readReply(FtpReply& reply, Clock::time_point until)
{
    for (;;) {
        // The framer is asked before the socket: one read may have brought two replies, and poll
        // would not wake for the second, which has already left the socket.
        if (std::optional<FtpReply> next = takeReply()) {
            if (!next->isValid()) {
                m_error = notAReplyText(*next);
                return Outcome::ProtocolError;
            }
            reply = std::move(*next);
            return Outcome::Ok;
        }
        // The inactivity time-out is counted from the last byte, which each loop may move on.
        if (const Outcome waited = waitForControl(POLLIN, std::min(until, deadline())); waited != Outcome::Ok)
            return waited;
        if (!receiveAvailable())
            return Outcome::Closed;
    }
}

Outcome ControlConnection::readFinalReply(FtpReply& reply)
{
    return readFinalReply(reply, Clock::time_point::max());
}

// Passes over preliminary replies until another one arrives or reading fails. The same end point
// holds for all of them, so a series of preliminary replies cannot push it back.
Outcome ControlConnection::readFinalReply(FtpReply& reply, Clock::time_point until)
{
    for (;;) {
        const Outcome outcome = readReply(reply, until);
        if (outcome != Outcome::Ok || !reply.isPreliminary())
            return outcome;
    }
}

ControlConnection::IdleEvent ControlConnection::pollIdle()
{
    if (!isOpen())
        return IdleEvent::None;
    // Reads until the socket is empty, so that everything that arrived while idle is judged now. A
    // close by the server ends the check at once, without a look at replies still in the framer.
    for (;;) {
        char buffer[kReadChunk];
        int error = 0;
        const qint64 received = m_socket.read(buffer, sizeof buffer, &error);
        if (received == 0 || (received < 0 && error != EAGAIN))
            return IdleEvent::Closed;
        if (received < 0)
            break;
        m_framer.feed(QByteArrayView(buffer, received));
    }
    while (std::optional<FtpReply> reply = m_framer.next()) {
        // Any reply taken here uses up the wait for a late ABOR reply, as in isLateAbortReply.
        m_lateAbortReply = false;
        // 421: the server is closing the connection (an idle time-out, a shutdown).
        if (reply->code == 421)
            return IdleEvent::Closed;
        // Nothing else is ever due while no command is out; reading it as the reply to the next
        // command would shift every later reply by one.
        qCInfo(lcFtp).noquote() << "dropped a reply that arrived while idle:" << reply->lastLine;
    }
    return IdleEvent::None;
}

} // namespace platform::ftp
