/*
 * Cuts incoming chunks at LF, keeping an unfinished tail in m_pending until a later feed()
 * completes it or finish() hands it out.
 */
#include "platform/ftp/ListingSplitter.h"

#include "platform/ftp/WireCodec.h"

namespace platform::ftp {

namespace {

QString lineText(QByteArrayView line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    return WireCodec::decode(line);
}

} // namespace

void ListingSplitter::feed(QByteArrayView bytes, const LineHandler& handler)
{
    qsizetype start = 0;
    for (qsizetype end = bytes.indexOf('\n'); end >= 0; end = bytes.indexOf('\n', start)) {
        if (m_pending.isEmpty()) {
            handler(lineText(bytes.sliced(start, end - start)));
        } else {
            m_pending.append(bytes.sliced(start, end - start));
            handler(lineText(m_pending));
            m_pending.clear();
        }
        start = end + 1;
    }
    m_pending.append(bytes.sliced(start));
    // Checked after the whole tail is appended, so the text handed out can exceed the limit; what
    // follows of that line comes out as another line.
    if (m_pending.size() >= kMaxLineLength) {
        handler(lineText(m_pending));
        m_pending.clear();
    }
}

void ListingSplitter::finish(const LineHandler& handler)
{
    if (!m_pending.isEmpty())
        handler(lineText(m_pending));
    m_pending.clear();
}

} // namespace platform::ftp
