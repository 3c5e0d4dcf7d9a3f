/*
 * Buffers raw bytes until a whole line can be cut off, and picks the reply codes out of such
 * lines. The owner feeds whatever arrived and calls takeLine until it asks for more, since one
 * feed may bring several lines or only part of one. After an overlong line the reader stays broken
 * and ignores input until clear() starts it afresh. The code parsers are static and touch none of
 * that state.
 */
#include "mail/SmtpReplyReader.h"

namespace mail {

namespace {

// The text before the first separator (all of it when there is none), and what follows the separator.
QStringView before(QStringView text, QChar separator)
{
    const qsizetype at = text.indexOf(separator);
    return at < 0 ? text : text.left(at);
}

QStringView after(QStringView text, QChar separator)
{
    const qsizetype at = text.indexOf(separator);
    return at < 0 ? QStringView() : text.mid(at + 1);
}

// The value of a text made only of decimal digits; 0 for anything else.
int digitsValue(QStringView text)
{
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return 0;
        // Cannot overflow: the callers pass at most three characters.
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

} // namespace

void SmtpReplyReader::feed(QByteArrayView bytes)
{
    if (!m_broken)
        m_pending.append(bytes.data(), bytes.size());
}

SmtpReplyReader::Status SmtpReplyReader::takeLine(QString* line)
{
    if (m_broken)
        return Status::Broken;
    const qsizetype end = m_pending.indexOf('\n');
    if (end < 0) {
        // The line may still end in CR LF.
        if (m_pending.size() <= kMaxLineBytes + 1)
            return Status::NeedMore;
        m_broken = true;
        m_pending.clear();
        return Status::Broken;
    }
    const qsizetype length = end > 0 && m_pending.at(end - 1) == '\r' ? end - 1 : end;
    // Checked here too, because one feed may bring the LF together with too many bytes.
    if (length > kMaxLineBytes) {
        m_broken = true;
        m_pending.clear();
        return Status::Broken;
    }
    *line = QString::fromUtf8(m_pending.constData(), length);
    // For "250 OK" with CR LF, end is 7 and length 6; eight bytes go, and what follows stays for
    // the next call.
    m_pending.remove(0, end + 1);
    return Status::Line;
}

void SmtpReplyReader::clear()
{
    m_pending.clear();
    m_broken = false;
}

int SmtpReplyReader::replyCode(QStringView line)
{
    return line.size() < 3 ? 0 : digitsValue(line.left(3));
}

bool SmtpReplyReader::continues(QStringView line)
{
    return line.size() >= 4 && line.at(3) == u'-';
}

std::array<int, 3> SmtpReplyReader::enhancedCode(QStringView line)
{
    // "250 2.1.0 Ok" leaves "2.1.0 Ok" and gives 2, 1, 0; "250 OK" has no one-digit class and
    // gives zeros.
    const QStringView text = line.mid(qMin<qsizetype>(4, line.size()));
    const QStringView first = before(text, u'.').trimmed();
    const QStringView rest = after(text, u'.');
    const QStringView second = before(rest, u'.').trimmed();
    const QStringView third = before(after(rest, u'.'), u' ').trimmed();
    const int category = first.size() == 1 ? digitsValue(first) : 0;
    if (category == 0 || second.isEmpty() || second.size() > 3 || third.isEmpty() || third.size() > 3)
        return { 0, 0, 0 };
    return { category, digitsValue(second), digitsValue(third) };
}

} // namespace mail
