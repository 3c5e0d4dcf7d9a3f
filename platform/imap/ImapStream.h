#pragma once

#include "platform/net/IoWaiter.h"
#include "platform/net/SocketStream.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>

struct _mailstream;

namespace platform::imap {

// The byte stream under libetpan's IMAP session: one TCP connection on platform/net, waited on with poll()
// so that a time-out, an abort from another thread or (on the main thread) the processing of Qt events
// happens during every blocking read and write.
//
// Contract: one call at a time uses the stream, on the thread of that call (its owner serialises them);
// abort() may come from any thread. The object outlives every libetpan stream made over it: libetpan's
// close reaches our socket, its free leaves this object alone.
class ImapStream
{
public:
    ImapStream();
    ~ImapStream();
    ImapStream(const ImapStream&) = delete;
    ImapStream& operator=(const ImapStream&) = delete;

    // Inactivity time-out of one wait, in ms; 0 or less waits for ever.
    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }

    // Connects anew; false with errorText() when no address of the host accepted in time.
    bool connect(const QString& host, quint16 port);
    bool isOpen() const;
    void close();

    // A libetpan stream over the open connection, for the session that then owns it.
    _mailstream* newMailstream();

    // Ends the running read or write (and every one after it) with an error and shuts the connection
    // down. Any thread.
    void abort();
    // A new call begins: an abort() that came before it no longer counts.
    void clearAbort();
    bool isAborted() const { return m_aborted; }

    // Why the last read, write or connect failed.
    QString errorText() const { return m_error; }

    // Every byte received since the last call, the raw text of the server's answers.
    QByteArray takeReceived();

    qint64 bytesReceived() const { return m_bytesReceived; }
    qint64 bytesSent() const { return m_bytesSent; }
    // Called on the call's thread after bytes moved, with the totals of this connection.
    void setProgressHook(std::function<void(qint64 received, qint64 sent)> hook) { m_progress = std::move(hook); }

    // The driver's entry points.
    qint64 readSome(char* buffer, qint64 size);
    qint64 writeSome(const char* buffer, qint64 size);

private:
    enum class Wait { Ready, TimedOut, Aborted };
    Wait waitFor(short events);
    void reportProgress();

    net::IoWaiter m_waiter;
    net::SocketStream m_socket;
    // Guards the descriptor between the call's thread closing it and abort() shutting it down.
    mutable std::mutex m_socketLock;
    std::atomic<bool> m_aborted { false };
    std::atomic<int> m_timeoutMs { 60000 };
    QString m_error;
    QByteArray m_received;
    std::atomic<qint64> m_bytesReceived { 0 };
    std::atomic<qint64> m_bytesSent { 0 };
    std::function<void(qint64, qint64)> m_progress;
};

} // namespace platform::imap
