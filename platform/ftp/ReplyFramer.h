#pragma once

#include "platform/ftp/FtpReply.h"
#include "platform/ftp/ReplyLines.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace platform::ftp {

// Cuts the bytes of the control connection into replies: "DDD text" or "DDD-" ... "DDD text",
// lines ended by CR LF or LF alone, replies split across reads. Pure; knows nothing of sockets.
class ReplyFramer
{
public:
    // A reply keeps its lines while their text (each with CR LF) is shorter than this; the last line
    // is always kept, so an endless multi-line reply costs bounded memory.
    static constexpr qsizetype kCollectLimit = 65536;
    // A line this long is no FTP reply: its first kMaxLineLength bytes come out as a line that is no reply, the
    // rest up to its line end is dropped.
    static constexpr qsizetype kMaxLineLength = ReplyLines::kMaxLineLength;

    void feed(QByteArrayView bytes);

    // The next complete reply, if one is buffered. A line that is no reply (outside a multi-line
    // reply) comes out as a reply with code 0 and the line as its text; so does an overlong line.
    std::optional<FtpReply> next();

    void clear();

private:
    std::optional<QByteArray> takeLine();
    void clearBuffer();
    void collect(FtpReply& reply, const QString& line);

    QByteArray m_buffer;
    qsizetype m_start = 0; // first byte not yet handed out
    qsizetype m_scanned = 0; // no line end before this offset
    bool m_skipping = false; // dropping the rest of an overlong line
    ReplyLines m_lines;
    std::optional<FtpReply> m_open;
    qsizetype m_collected = 0;
};

} // namespace platform::ftp
