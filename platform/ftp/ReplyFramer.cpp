#include "platform/ftp/ReplyFramer.h"

#include "platform/ftp/WireCodec.h"

#include <algorithm>

namespace platform::ftp {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The code of a line that starts a reply ("DDD", "DDD text", "DDD-text"), else 0.
int leadingCode(QByteArrayView line)
{
    if (line.size() < 3 || line[0] < '1' || line[0] > '5' || !isDigit(line[1]) || !isDigit(line[2]))
        return 0;
    if (line.size() > 3 && line[3] != ' ' && line[3] != '-')
        return 0;
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

} // namespace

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
}

std::optional<QByteArray> ReplyFramer::takeLine()
{
    const qsizetype end = m_buffer.indexOf('\n', std::max(m_start, m_scanned));
    if (end < 0) {
        m_scanned = m_buffer.size();
        if (m_buffer.size() - m_start < kMaxLineLength)
            return std::nullopt;
        // Hand the overlong line out as it is; the caller sees a reply it cannot accept.
        QByteArray line = m_buffer.mid(m_start);
        clearBuffer();
        return line;
    }
    QByteArray line = m_buffer.mid(m_start, end - m_start);
    m_start = end + 1;
    if (m_start == m_buffer.size())
        clearBuffer();
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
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
        const QString line = WireCodec::decode(*raw);
        if (m_open) {
            const bool overlong = raw->size() >= kMaxLineLength;
            collect(*m_open, line);
            if (overlong) {
                m_open.reset();
                FtpReply bad;
                bad.lastLine = line;
                bad.lines = { line };
                return bad;
            }
            // The reply ends at the first line that starts with its own code and a blank (or that is
            // the code alone); lines between may hold anything, other codes included.
            const QByteArray code = QByteArray::number(m_open->code);
            if (raw->startsWith(code) && (raw->size() == 3 || raw->at(3) == ' ')) {
                FtpReply done = std::move(*m_open);
                m_open.reset();
                return done;
            }
            continue;
        }
        if (raw->isEmpty())
            continue; // a stray blank line between replies carries nothing
        m_collected = 0;
        FtpReply reply;
        collect(reply, line);
        const int code = raw->size() < kMaxLineLength ? leadingCode(*raw) : 0;
        if (code == 0)
            return reply;
        reply.code = code;
        if (raw->size() > 3 && raw->at(3) == '-') {
            m_open = std::move(reply);
            continue;
        }
        return reply;
    }
    return std::nullopt;
}

} // namespace platform::ftp
