#pragma once

#include "platform/ftp/ControlConnection.h"
#include "platform/ftp/FtpReply.h"
#include "platform/ftp/Outcome.h"
#include "platform/net/SocketStream.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace platform::ftp {

// One passive-mode data transfer (LIST, RETR or STOR) on an open control connection: PASV, the data
// connection to the control connection's peer (whatever address PASV names: the server sits behind
// a relay that rewrites those replies), the command, the bytes, and the command's own final reply.
// An upload sends its first byte only after the command's preliminary reply: behind the relay the
// data connection can reach the server before the command does, and a server that sees the data
// end before it took STOR loses the upload. An upload's end counts as activity while the server
// still takes queued bytes. An abort sends ABOR, resets the data connection and reads the replies
// that are due by what they say, so the next command reads its own reply. Runs on the thread of the
// client's call.
class TransferOperation
{
public:
    enum class Direction { Download, Upload };

    struct Hooks
    {
        // Download: the bytes that arrived; false, with the reason in error, when they could not be stored.
        std::function<bool(QByteArrayView bytes, QString* error)> deliver;
        // Upload: fills buffer with up to size bytes; 0 at the end of the source, -1 (with the reason in error)
        // on a read error.
        std::function<qint64(char* buffer, qint64 size, QString* error)> produce;
        // The bytes moved so far; true when the transfer is to be aborted.
        std::function<bool(qint64 total)> progress;
    };

    static constexpr qint64 kChunkSize = 256 * 1024;

    TransferOperation(ControlConnection& control, Direction direction, Hooks hooks);
    ~TransferOperation();

    // command: the whole command line ("RETR name"). Ok only when every byte moved and the command
    // answered 226 or 250. The error text states the server's reply when it refused; a failure on the
    // data connection only when there was no reply or the reply claimed success; the local side's
    // reason when the local file or stream failed.
    Outcome run(const QString& command);

    // The transfer command's own final reply, once it arrived (after an abort, the reply to ABOR
    // comes later).
    const std::optional<FtpReply>& finalReply() const { return m_final; }
    QString errorText() const { return m_error; }

    // The data port named by the last line of a 227 reply, read as the relay reads it when it rewrites the
    // reply (see findPassiveAddress); nothing when it names none. The address is not used.
    static std::optional<quint16> passivePort(const QString& lastLine);

private:
    enum class Stage {
        Passive, // PASV sent, its reply due
        Connecting, // data connection being made
        Starting, // upload: the command sent, its preliminary reply (1xx) due before any byte goes out
        Moving, // bytes flow on the data connection
        Draining, // upload: every byte written and the write side shut; the server takes what is queued
        Finishing, // data connection closed, the final reply due
    };

    Outcome enterPassive(sockaddr_storage* address, socklen_t* length);
    Outcome connectData(const sockaddr_storage& address, socklen_t length);
    Outcome transfer();
    Outcome receiveData();
    Outcome sendData();
    Outcome drainData();
    Outcome watchSendQueue();
    Outcome abort();
    Outcome readAbortReplies(bool finalSeen);
    void finishData();

    ControlConnection& m_control;
    Direction m_direction;
    Hooks m_hooks;
    Stage m_stage = Stage::Passive;
    QString m_verb;
    net::SocketStream m_data;
    QByteArray m_buffer;
    qint64 m_buffered = 0;
    qint64 m_offset = 0;
    qint64 m_total = 0;
    // Upload: the bytes the server has acknowledged, as far as the send queue last showed them.
    qint64 m_taken = 0;
    ControlConnection::Clock::time_point m_nextQueueCheck {};
    std::optional<FtpReply> m_final;
    QString m_dataError;
    // Why the local side could not go on: the transfer was aborted for it, and it is the error text.
    QString m_localError;
    QString m_error;
};

} // namespace platform::ftp
