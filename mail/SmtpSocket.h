#pragma once

#include "mail/SmtpReplyReader.h"
#include "platform/net/IoWaiter.h"
#include "platform/net/SocketStream.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace platform::net {
class TlsClient;
}
namespace mail {
class SmtpSocket;
}

// Why a socket's status event fires; its value is the number of bytes as decimal text.
enum THookSocketReason {
    HR_ReadCount, // bytes received
    HR_WriteCount, // bytes sent
};

// A socket's status event: runs on the thread of the blocking call, inside it.
using THookSocketStatus = std::function<void(mail::SmtpSocket& Sender, THookSocketReason Reason, const QString& Value)>;

namespace mail {

// The blocking TCP connection of an SMTP client: connect with a deadline, send bytes, read lines (see
// SmtpReplyReader) with a time-out per line, and TLS over it (platform::net::TlsClient) from the first byte or
// after STARTTLS. Every failure (a time-out, the peer's end or reset, a line too long, a TLS error) closes the
// connection, so that a reply that comes late is never taken for the reply to a later command, and every later
// step fails at once. On the main thread the waits keep Qt events running. Used by one thread at a time.
class SmtpSocket
{
public:
    SmtpSocket();
    ~SmtpSocket();
    SmtpSocket(const SmtpSocket&) = delete;
    SmtpSocket& operator=(const SmtpSocket&) = delete;

    THookSocketStatus OnStatus;

    // Closes any connection, then connects to the first address of host that accepts within timeoutMs.
    bool connect(const QString& host, quint16 port, int timeoutMs);
    bool isOpen() const { return m_socket.isOpen(); }
    void close();

    // Speaks TLS from here on, once the server's certificate was found valid for host within timeoutMs. What came
    // in before and was not read yet is dropped: it was sent in clear and might be forged.
    bool startTls(const QString& host, int timeoutMs);
    bool isEncrypted() const { return m_tls != nullptr; }

    // Sends all the bytes, each write reported as HR_WriteCount. False when the connection fails or takes
    // nothing for timeoutMs.
    bool sendBytes(const QByteArray& bytes, int timeoutMs);
    // The next line, waiting timeoutMs at most; each read reported as HR_ReadCount. On failure an empty line
    // and *ok false.
    QString recvLine(int timeoutMs, bool* ok);

    // Why the last step failed.
    QString errorText() const { return m_error; }

private:
    bool fail(const QString& error);
    void report(THookSocketReason reason, qint64 count);
    // Through TLS once it is on. On EAGAIN, waitFor() says for what.
    qint64 readSome(char* buffer, qint64 size, int* error);
    qint64 writeSome(const char* buffer, qint64 size, int* error);
    QString transferError(int error) const;
    // The socket's readiness for events (or, under TLS, for what TLS waits for) before the deadline.
    bool waitFor(short events, platform::net::IoWaiter::Clock::time_point deadline);

    platform::net::IoWaiter m_waiter;
    platform::net::SocketStream m_socket;
    std::unique_ptr<platform::net::TlsClient> m_tls;
    SmtpReplyReader m_reader;
    QString m_error;
};

} // namespace mail
