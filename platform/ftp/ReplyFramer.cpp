#include "platform/ftp/ReplyFramer.h"

#include "platform/ftp/WireCodec.h"

#include <algorithm>

namespace platform::ftp {

void ReplyFramer::feed(QByteArrayView bytes)
{
    // Lines already handed out are dropped in one move, not one move per line.
    if (m_start > 0) {
        m_buffer.remove(0, m_start);
        m_scanned = std::max<qsizetype>(0, m_scanned - m_start);
        m_start = 0;
    }
    m_buffer.append(bytes);
}

void ReplyFramer::clear()
{
    m_buffer.clear();
    m_start = 0;
    m_scanned = 0;
    m_open.reset();
    m_collected = 0;
    m_lines.clear();
    m_skipping = false;
}

std::optional<QByteArray> ReplyFramer::takeLine()
{
    for (;;) {
        const qsizetype end = m_buffer.indexOf('\n', std::max(m_start, m_scanned));
        if (m_skipping) {
            // The rest of an overlong line, already handed out: dropped up to its line end.
            if (end < 0) {
                clearBuffer();
                return std::nullopt;
            }
            m_skipping = false;
            m_start = end + 1;
            continue;
        }
        const qsizetype length = (end < 0 ? m_buffer.size() : end) - m_start;
        if (length >= kMaxLineLength) {
            // Hand out the start of the overlong line, whether its end is here already or not; the caller sees a
            // reply it cannot accept.
            QByteArray line = m_buffer.mid(m_start, kMaxLineLength);
            m_skipping = true;
            m_start += kMaxLineLength;
            m_scanned = m_start;
            return line;
        }
        if (end < 0) {
            m_scanned = m_buffer.size();
            return std::nullopt;
        }
        QByteArray line = m_buffer.mid(m_start, end - m_start);
        m_start = end + 1;
        if (m_start == m_buffer.size())
            clearBuffer();
        return line;
    }
}

void ReplyFramer::clearBuffer()
{
    m_buffer.clear();
    m_start = 0;
    m_scanned = 0;
}

void ReplyFramer::collect(FtpReply& reply, const QString& line)
{
    reply.lastLine = line;
    if (m_collected < kCollectLimit) {
        reply.lines.append(line);
        m_collected += line.size() + 2;
    }
}

std::optional<FtpReply> ReplyFramer::next()
{
    while (std::optional<QByteArray> raw = takeLine()) {
        const ReplyLines::Line role = m_lines.take(std::string_view(raw->constData(), raw->size()));
        if (raw->endsWith('\r'))
            raw->chop(1);
        const QString line = WireCodec::decode(*raw);
        switch (role.role) {
        case ReplyLines::Role::Blank:
            continue; // a stray blank line between replies carries nothing
        case ReplyLines::Role::NoReply: {
            m_open.reset();
            FtpReply bad;
            bad.lastLine = line;
            bad.lines = { line };
            return bad;
        }
        case ReplyLines::Role::Opening:
        case ReplyLines::Role::Inside:
        case ReplyLines::Role::Final:
            if (!m_open) {
                m_collected = 0;
                m_open = FtpReply();
                m_open->code = role.code;
            }
            collect(*m_open, line);
            if (role.role != ReplyLines::Role::Final)
                continue;
            FtpReply done = std::move(*m_open);
            m_open.reset();
            return done;
        }
    }
    return std::nullopt;
}

} // namespace platform::ftp
