#include "platform/ftp/TransferOperation.h"

#include "platform/ftp/FtpLog.h"
#include "platform/ftp/ReplyLines.h"

#include <algorithm>
#include <netinet/in.h>
#include <string>

namespace platform::ftp {

namespace {

// An upload cannot see bytes move while the send buffer is full, nor once every byte is written;
// the queue of unacknowledged bytes is checked this often, so that a slow server taking them
// steadily never looks silent.
constexpr std::chrono::milliseconds kSendQueueInterval { 100 };

// How long a server that has answered an ABOR once may take for a second reply.
constexpr std::chrono::milliseconds kAbortReplyGrace { 1000 };

void setPort(sockaddr_storage* address, quint16 port)
{
    if (address->ss_family == AF_INET6)
        reinterpret_cast<sockaddr_in6*>(address)->sin6_port = htons(port);
    else
        reinterpret_cast<sockaddr_in*>(address)->sin_port = htons(port);
}

bool isTransferSuccess(int code)
{
    return code == 226 || code == 250;
}

} // namespace

std::optional<quint16> TransferOperation::passivePort(const QString& lastLine)
{
    // The reply was decoded byte by byte; the numbers and commas are ASCII, and no other character reads as one.
    std::string bytes;
    bytes.reserve(lastLine.size());
    for (const QChar c : lastLine)
        bytes += c.unicode() < 0x80 ? char(c.unicode()) : '\x80';
    const std::optional<PassiveAddress> address = findPassiveAddress(bytes);
    if (!address)
        return std::nullopt;
    return static_cast<quint16>(address->port);
}

TransferOperation::TransferOperation(ControlConnection& control, Direction direction, Hooks hooks)
    : m_control(control)
    , m_direction(direction)
    , m_hooks(std::move(hooks))
{
}

TransferOperation::~TransferOperation()
{
    // A transfer that did not end normally must not look complete to the server.
    m_data.closeAbortive();
}

Outcome TransferOperation::run(const QString& command)
{
    m_verb = command.section(QLatin1Char(' '), 0, 0);
    sockaddr_storage address {};
    socklen_t length = 0;
    Outcome outcome = enterPassive(&address, &length);
    if (outcome != Outcome::Ok)
        return outcome;
    outcome = connectData(address, length);
    if (outcome != Outcome::Ok)
        return outcome;
    m_control.setState(ftpWaitingResponse);
    outcome = m_control.sendCommand(command);
    if (outcome != Outcome::Ok) {
        m_error = m_control.errorText();
        return outcome;
    }
    // A download only reads: the server sends nothing before it took the command.
    m_stage = m_direction == Direction::Upload ? Stage::Starting : Stage::Moving;
    m_buffer.resize(kChunkSize);
    outcome = transfer();
    if (outcome != Outcome::Ok)
        return outcome;
    // The server's refusal says why; a broken data connection is usually its consequence.
    if (!isTransferSuccess(m_final->code)) {
        m_error = m_final->lastLine;
        return Outcome::Failed;
    }
    if (!m_dataError.isEmpty()) {
        m_error = QStringLiteral("The data connection failed: %1").arg(m_dataError);
        return Outcome::Failed;
    }
    return Outcome::Ok;
}

Outcome TransferOperation::enterPassive(sockaddr_storage* address, socklen_t* length)
{
    m_stage = Stage::Passive;
    m_control.setState(ftpWaitingResponse);
    Outcome outcome = m_control.sendCommand(QStringLiteral("PASV"));
    FtpReply reply;
    if (outcome == Outcome::Ok)
        outcome = m_control.readFinalReply(reply);
    if (outcome != Outcome::Ok) {
        m_error = m_control.errorText();
        return outcome;
    }
    const std::optional<quint16> port = reply.code == 227 ? passivePort(reply.lastLine) : std::nullopt;
    if (!port) {
        m_error = reply.code == 227
            ? QStringLiteral("The server's PASV reply names no port: \"%1\"").arg(reply.lastLine)
            : reply.lastLine;
        return Outcome::Failed;
    }
    if (!m_control.peerAddress(address, length)) {
        m_error = QStringLiteral("The control connection has no peer address.");
        return Outcome::Failed;
    }
    setPort(address, *port);
    m_control.setState(ftpPasvReady);
    return Outcome::Ok;
}

Outcome TransferOperation::connectData(const sockaddr_storage& address, socklen_t length)
{
    m_stage = Stage::Connecting;
    if (const int error = m_data.beginConnect(reinterpret_cast<const sockaddr*>(&address), length)) {
        m_error = QStringLiteral("Cannot open the data connection: %1").arg(net::SocketStream::errorText(error));
        return Outcome::Failed;
    }
    m_control.touch();
    pollfd writable { m_data.fd(), POLLOUT, 0 };
    switch (m_control.wait(&writable, 1, true, m_control.deadline())) {
    case ControlConnection::WaitResult::Stopped:
        return Outcome::Stopped;
    case ControlConnection::WaitResult::AbortTransfer:
        // Nothing of the transfer has been sent yet: no reply is due.
        m_control.display(QStringLiteral("! ") + m_verb);
        m_control.setState(ftpAbort);
        m_error = QStringLiteral("The transfer was aborted.");
        return Outcome::Aborted;
    case ControlConnection::WaitResult::TimedOut:
        m_error = QStringLiteral("Cannot open the data connection: no answer.");
        return Outcome::Failed;
    case ControlConnection::WaitResult::Ready:
        break;
    }
    if (const int error = m_data.connectResult()) {
        m_error = QStringLiteral("Cannot open the data connection: %1").arg(net::SocketStream::errorText(error));
        return Outcome::Failed;
    }
    m_control.touch();
    return Outcome::Ok;
}

Outcome TransferOperation::transfer()
{
    for (;;) {
        if (m_final && m_stage != Stage::Finishing) {
            if (m_stage == Stage::Starting && m_final->isPositive()) {
                finishData();
                m_error = QStringLiteral("The server answered \"%1\" before it took any data.").arg(m_final->lastLine);
                return Outcome::Failed;
            }
            // Refused: nothing will move on the data connection. An upload's final reply after its
            // last byte: the server has taken them all.
            if (!m_final->isPositive() || m_stage == Stage::Draining)
                finishData();
        }
        if (m_final && m_stage == Stage::Finishing)
            return Outcome::Ok;

        pollfd fds[2] = { { m_control.fd(), POLLIN, 0 }, { -1, 0, 0 } };
        if (m_stage == Stage::Moving)
            fds[1] = { m_data.fd(), static_cast<short>(m_direction == Direction::Download ? POLLIN : POLLOUT), 0 };
        else if (m_stage == Stage::Draining)
            fds[1] = { m_data.fd(), POLLIN, 0 };
        const auto watchingQueue = [this] {
            return m_direction == Direction::Upload && (m_stage == Stage::Moving || m_stage == Stage::Draining);
        };
        ControlConnection::Clock::time_point until = m_control.deadline();
        if (watchingQueue())
            until = std::min(until, m_nextQueueCheck);

        const ControlConnection::WaitResult waited = m_control.wait(fds, 2, true, until);
        switch (waited) {
        case ControlConnection::WaitResult::Stopped:
            return Outcome::Stopped;
        case ControlConnection::WaitResult::AbortTransfer:
            return abort();
        case ControlConnection::WaitResult::TimedOut:
        case ControlConnection::WaitResult::Ready:
            break;
        }

        if (fds[0].revents != 0) {
            if (!m_control.receiveAvailable()) {
                m_error = m_control.errorText();
                return Outcome::Closed;
            }
            while (std::optional<FtpReply> reply = m_control.takeReply()) {
                if (!reply->isValid()) {
                    m_error = ControlConnection::notAReplyText(*reply);
                    return Outcome::ProtocolError;
                }
                if (reply->isPreliminary()) {
                    if (m_stage == Stage::Starting) {
                        m_stage = Stage::Moving;
                        m_nextQueueCheck = ControlConnection::Clock::now() + kSendQueueInterval;
                    }
                    continue;
                }
                if (m_final) {
                    m_error
                        = QStringLiteral("The server sent a reply no command asked for: \"%1\"").arg(reply->lastLine);
                    return Outcome::ProtocolError;
                }
                m_final = std::move(reply);
            }
        }
        if (fds[1].revents != 0) {
            Outcome outcome = Outcome::Ok;
            if (m_stage == Stage::Draining)
                outcome = drainData();
            else if (m_direction == Direction::Download)
                outcome = receiveData();
            else
                outcome = sendData();
            if (outcome != Outcome::Ok)
                return outcome;
        }
        if (watchingQueue() && ControlConnection::Clock::now() >= m_nextQueueCheck) {
            const Outcome outcome = watchSendQueue();
            if (outcome != Outcome::Ok)
                return outcome;
        }
        if (waited == ControlConnection::WaitResult::TimedOut
            && ControlConnection::Clock::now() >= m_control.deadline()) {
            m_error = m_control.timeoutText();
            return Outcome::TimedOut;
        }
    }
}

Outcome TransferOperation::receiveData()
{
    int error = 0;
    const qint64 received = m_data.read(m_buffer.data(), m_buffer.size(), &error);
    if (received > 0) {
        m_control.touch();
        m_total += received;
        if (!m_hooks.deliver(QByteArrayView(m_buffer.constData(), received), &m_localError))
            return abort();
        if (m_hooks.progress && m_hooks.progress(m_total))
            return abort();
        return Outcome::Ok;
    }
    if (received < 0 && error == EAGAIN)
        return Outcome::Ok;
    if (received < 0)
        m_dataError = net::SocketStream::errorText(error);
    finishData();
    return Outcome::Ok;
}

Outcome TransferOperation::sendData()
{
    if (m_offset == m_buffered) {
        const qint64 produced = m_hooks.produce(m_buffer.data(), m_buffer.size(), &m_localError);
        if (produced < 0)
            return abort();
        if (produced == 0) {
            // Half-close, so that the end follows the last byte, while the socket stays open: the
            // bytes still queued in it are the server's to take, and each one it takes is activity.
            m_data.shutdownWrite();
            m_stage = Stage::Draining;
            return Outcome::Ok;
        }
        m_buffered = produced;
        m_offset = 0;
    }
    int error = 0;
    const qint64 written = m_data.write(m_buffer.constData() + m_offset, m_buffered - m_offset, &error);
    if (written > 0) {
        m_control.touch();
        m_offset += written;
        m_total += written;
        if (m_hooks.progress && m_hooks.progress(m_total))
            return abort();
        return Outcome::Ok;
    }
    if (error == EAGAIN)
        return Outcome::Ok;
    m_dataError = net::SocketStream::errorText(error);
    finishData();
    return Outcome::Ok;
}

Outcome TransferOperation::drainData()
{
    char scrap[512];
    int error = 0;
    const qint64 received = m_data.read(scrap, sizeof scrap, &error);
    if (received < 0 && error == EAGAIN)
        return Outcome::Ok;
    if (received > 0)
        return Outcome::Ok; // the server has no business sending here; ignored
    if (received < 0 && m_data.unsentBytes() > 0)
        m_dataError = net::SocketStream::errorText(error);
    finishData();
    return Outcome::Ok;
}

Outcome TransferOperation::watchSendQueue()
{
    m_nextQueueCheck = ControlConnection::Clock::now() + kSendQueueInterval;
    const qint64 unsent = m_data.unsentBytes();
    if (unsent < 0)
        return Outcome::Ok;
    // After the half-close the queue holds the end of the stream too, one more than the bytes.
    const qint64 taken = m_total - unsent;
    if (taken > m_taken) {
        m_taken = taken;
        m_control.touch();
        // Writing no longer reports progress: this does, so that its handler can still abort.
        if (m_stage == Stage::Draining && m_hooks.progress && m_hooks.progress(m_total))
            return abort();
    }
    // Every byte and the end acknowledged: closing now loses nothing.
    if (m_stage == Stage::Draining && unsent == 0)
        finishData();
    return Outcome::Ok;
}

void TransferOperation::finishData()
{
    m_data.close();
    m_stage = Stage::Finishing;
}

Outcome TransferOperation::abort()
{
    m_control.display(QStringLiteral("! ") + m_verb);
    m_control.setState(ftpAbort);
    qCDebug(lcFtp).noquote() << "aborting" << m_verb;
    const bool finalSeen = m_final.has_value();
    const Outcome sent = m_control.sendCommand(QStringLiteral("ABOR"));
    // Reset rather than close: a clean end would let the server take a partial upload as complete.
    m_data.closeAbortive();
    m_stage = Stage::Finishing;
    if (sent != Outcome::Ok) {
        m_error = m_localError.isEmpty() ? m_control.errorText() : m_localError;
        return sent;
    }
    const Outcome outcome = readAbortReplies(finalSeen);
    // A local failure is what went wrong, whatever the server then made of the abort.
    if (!m_localError.isEmpty()) {
        m_error = m_localError;
        return outcome == Outcome::Ok ? Outcome::Failed : outcome;
    }
    if (outcome != Outcome::Ok) {
        m_error = m_control.errorText();
        return outcome;
    }
    m_error = m_dataError.isEmpty() ? QStringLiteral("The transfer was aborted.")
                                    : QStringLiteral("The transfer was aborted: %1.").arg(m_dataError);
    return Outcome::Aborted;
}

// Servers answer an ABOR in several ways: the transfer's own reply (426, or 226 when it had just ended) and then
// the ABOR's (226 or 225); or the ABOR's alone (226, or 225: no transfer in progress). The replies are read by
// what they say, never by their number: a server that answers once must not cost the time-out, and a second reply
// must not be left for the next command to take.
Outcome TransferOperation::readAbortReplies(bool finalSeen)
{
    // At least the reply to ABOR is due.
    FtpReply first;
    Outcome outcome = m_control.readFinalReply(first);
    if (outcome != Outcome::Ok)
        return outcome;
    // 225 answers only an ABOR, and so does any reply once the transfer's own had come.
    if (finalSeen || first.code == 225)
        return Outcome::Ok;
    FtpReply second;
    outcome = m_control.readFinalReply(second, ControlConnection::Clock::now() + kAbortReplyGrace);
    if (outcome == Outcome::Ok) {
        m_final = first;
        return Outcome::Ok;
    }
    if (outcome != Outcome::TimedOut)
        return outcome;
    // One reply in the grace: the ABOR's alone, or a refusal of the transfer whose ABOR reply is slow.
    if (!first.isPositive())
        m_final = first;
    m_control.expectLateAbortReply();
    return Outcome::Ok;
}

} // namespace platform::ftp
