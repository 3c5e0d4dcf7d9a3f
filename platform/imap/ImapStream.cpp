/*
 * Lets libetpan talk over a socket whose waits stay under this code's control. libetpan calls the
 * driver functions, which find the ImapStream through the low-level stream's data pointer and pass
 * on to readSome() and writeSome(). Those try the socket first and call waitFor() only on EAGAIN,
 * so the time-out and the abort flag govern each wait. An abort stays in force until clearAbort(),
 * which therefore has to come before the next connect or transfer.
 */
#include "platform/imap/ImapStream.h"

#include "platform/net/HostConnect.h"

#include <libetpan/mailstream.h>
#include <libetpan/mailstream_low.h>

#include <cerrno>
#include <cstdlib>
#include <sys/socket.h>

namespace platform::imap {

namespace {

constexpr size_t kBufferSize = 16 * 1024;

// The data pointer is the ImapStream that newMailstream() handed to mailstream_low_new(), so the
// cast holds for streams made there.
ImapStream* streamOf(mailstream_low* low)
{
    return static_cast<ImapStream*>(low->data);
}

ssize_t driverRead(mailstream_low* low, void* buffer, size_t size)
{
    return streamOf(low)->readSome(static_cast<char*>(buffer), qint64(size));
}

ssize_t driverWrite(mailstream_low* low, const void* buffer, size_t size)
{
    return streamOf(low)->writeSome(static_cast<const char*>(buffer), qint64(size));
}

int driverClose(mailstream_low* low)
{
    streamOf(low)->close();
    return 0;
}

int driverFd(mailstream_low*)
{
    // Nobody outside the stream waits on the socket: every wait is ours, with its time-out and abort.
    return -1;
}

void driverFree(mailstream_low* low)
{
    // libetpan leaves freeing its low-level stream to the driver. The ImapStream is its owner's and stays.
    low->data = nullptr;
    std::free(low);
}

void driverCancel(mailstream_low* low)
{
    streamOf(low)->abort();
}

// One table serves every stream, since what differs between them lies in the data pointer. Entries
// not set here stay null.
mailstream_low_driver kDriver = [] {
    mailstream_low_driver driver {};
    driver.mailstream_read = driverRead;
    driver.mailstream_write = driverWrite;
    driver.mailstream_close = driverClose;
    driver.mailstream_get_fd = driverFd;
    driver.mailstream_free = driverFree;
    driver.mailstream_cancel = driverCancel;
    return driver;
}();

} // namespace

ImapStream::ImapStream() = default;

ImapStream::~ImapStream()
{
    close();
}

bool ImapStream::isOpen() const
{
    const std::lock_guard lock(m_socketLock);
    return m_socket.isOpen();
}

void ImapStream::close()
{
    const std::lock_guard lock(m_socketLock);
    m_socket.close();
}

// Leaves the abort flag alone: if it is still set, the first wait for the connection ends as
// Stopped.
bool ImapStream::connect(const QString& host, quint16 port)
{
    close();
    m_received.clear();
    m_bytesReceived = 0;
    m_bytesSent = 0;
    const auto waitWritable = [this](pollfd& socket, net::IoWaiter::Clock::time_point until) {
        for (;;) {
            if (m_aborted)
                return net::ConnectWait::Stopped;
            switch (m_waiter.wait(&socket, 1, until)) {
            case net::IoWaiter::Result::Ready:
                return net::ConnectWait::Ready;
            case net::IoWaiter::Result::TimedOut:
                return net::ConnectWait::TimedOut;
            // A wake-up only leads back to the flag; without an abort the wait goes on towards the
            // same deadline.
            case net::IoWaiter::Result::Woken:
                break;
            }
        }
    };
    const int timeoutMs = m_timeoutMs;
    // Rounded up to whole seconds, because 0 stands for no limit: 1500 ms gives 2, and 1 ms gives
    // 1 instead of an endless wait.
    const int seconds = timeoutMs <= 0 ? 0 : (timeoutMs + 999) / 1000;
    net::SocketStream socket;
    switch (net::connectToHost(host, port, seconds, waitWritable, socket, m_error)) {
    case net::ConnectOutcome::Stopped:
        m_error = QStringLiteral("Aborted.");
        return false;
    case net::ConnectOutcome::Failed:
        return false;
    case net::ConnectOutcome::Connected:
        break;
    }
    socket.setQuickAck(true);
    // Connecting used a local socket, so the lock is held only for the move and abort() never
    // waits for a slow host. An abort in between finds no open m_socket to shut down, but its flag
    // fails the first read or write.
    const std::lock_guard lock(m_socketLock);
    m_socket = std::move(socket);
    return true;
}

mailstream* ImapStream::newMailstream()
{
    mailstream_low* low = mailstream_low_new(this, &kDriver);
    if (!low)
        return nullptr;
    mailstream* stream = mailstream_new(low, kBufferSize);
    // Until mailstream_new() succeeds nobody else owns the low-level stream, so it is freed here;
    // that ends in driverFree() and leaves this object intact.
    if (!stream)
        mailstream_low_free(low);
    return stream;
}

void ImapStream::abort()
{
    // Set before the shutdown and the wake-up, so that a thread roused by either one already sees
    // the flag.
    m_aborted = true;
    {
        const std::lock_guard lock(m_socketLock);
        // Not close(): the call's thread may be about to use the descriptor; a shut-down socket only fails.
        if (m_socket.isOpen())
            ::shutdown(m_socket.fd(), SHUT_RDWR);
    }
    m_waiter.wake();
}

void ImapStream::clearAbort()
{
    m_aborted = false;
    m_waiter.clearWake();
}

QByteArray ImapStream::takeReceived()
{
    return std::exchange(m_received, QByteArray());
}

ImapStream::Wait ImapStream::waitFor(short events)
{
    // Read once: another thread may set the time-out for the next command meanwhile.
    const int timeoutMs = m_timeoutMs;
    // Fixed once per wait, so wake-ups do not extend it. Each new wait starts afresh: with 60000
    // ms, a server that sends something every 50 s never times out.
    const auto until = timeoutMs <= 0 ? net::IoWaiter::Clock::time_point::max()
                                      : net::IoWaiter::Clock::now() + std::chrono::milliseconds(timeoutMs);
    pollfd socket { m_socket.fd(), events, 0 };
    for (;;) {
        // Looked at before every wait: the wake-up of an abort may have been taken by an earlier one.
        if (m_aborted) {
            m_error = QStringLiteral("Aborted.");
            return Wait::Aborted;
        }
        switch (m_waiter.wait(&socket, 1, until)) {
        case net::IoWaiter::Result::Ready:
            return Wait::Ready;
        case net::IoWaiter::Result::TimedOut:
            m_error = QStringLiteral("Timeout: the server did not answer within %1 ms.").arg(timeoutMs);
            return Wait::TimedOut;
        case net::IoWaiter::Result::Woken:
            break;
        }
    }
}

void ImapStream::reportProgress()
{
    if (m_progress)
        m_progress(m_bytesReceived, m_bytesSent);
}

// Returns at least one byte or -1, never 0: the end of the stream counts as an error with its own
// text.
qint64 ImapStream::readSome(char* buffer, qint64 size)
{
    for (;;) {
        // Checked again after each wait. The shutdown done by abort() also makes the socket
        // readable, and without this look the end of the stream would be reported as the server's
        // doing.
        if (m_aborted || !m_socket.isOpen()) {
            m_error = m_aborted ? QStringLiteral("Aborted.") : QStringLiteral("Not connected.");
            return -1;
        }
        int error = 0;
        const qint64 received = m_socket.read(buffer, size, &error);
        if (received > 0) {
            // Kept besides the copy for libetpan, which parses its own; it grows until
            // takeReceived() or connect() empties it.
            m_received.append(buffer, received);
            m_bytesReceived += received;
            reportProgress();
            return received;
        }
        if (received == 0) {
            m_error = QStringLiteral("The server closed the connection.");
            return -1;
        }
        if (error != EAGAIN) {
            m_error = net::SocketStream::errorText(error);
            return -1;
        }
        if (waitFor(POLLIN) != Wait::Ready)
            return -1;
    }
}

// May take fewer bytes than offered; the result says how many, and the rest is for the caller to
// pass again.
qint64 ImapStream::writeSome(const char* buffer, qint64 size)
{
    for (;;) {
        if (m_aborted || !m_socket.isOpen()) {
            m_error = m_aborted ? QStringLiteral("Aborted.") : QStringLiteral("Not connected.");
            return -1;
        }
        int error = 0;
        // SocketStream sends with MSG_NOSIGNAL: a server that went away is an error here, not a SIGPIPE.
        const qint64 written = m_socket.write(buffer, size, &error);
        if (written > 0) {
            m_bytesSent += written;
            reportProgress();
            return written;
        }
        // A write of 0 bytes is no error here: it waits for room just as EAGAIN does.
        if (written < 0 && error != EAGAIN) {
            m_error = net::SocketStream::errorText(error);
            return -1;
        }
        if (waitFor(POLLOUT) != Wait::Ready)
            return -1;
    }
}

} // namespace platform::imap
