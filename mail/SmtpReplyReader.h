#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <array>

namespace mail {

// Cuts what an SMTP server sends into lines: a line ends at LF, and a CR right before the LF is dropped.
// Lines are decoded as UTF-8. A line that grows past kMaxLineBytes without its LF breaks the stream for good:
// a server that sends that is no SMTP server, and the reader must not hold its bytes without limit. Pure: fed
// bytes by its owner, on one thread.
class SmtpReplyReader
{
public:
    // RFC 5321 allows 512 octets per reply line; far more is left for servers that stretch it.
    static constexpr qsizetype kMaxLineBytes = 16 * 1024;

    enum class Status {
        NeedMore, // no complete line yet
        Line, // a line was taken
        Broken, // a line was too long; nothing more will be read
    };

    void feed(QByteArrayView bytes);
    Status takeLine(QString* line);
    void clear();

    // A reply's code from its first line: the first three characters when they are three decimal digits, else 0
    // (also for a line shorter than three characters).
    static int replyCode(QStringView line);
    // A line whose fourth character is "-" is followed by more lines of the same reply.
    static bool continues(QStringView line);
    // The enhanced status code (class.subject.detail) after the reply code of a line, or 0.0.0 when the line
    // carries none: the class one digit from 1 to 9, subject and detail at most three characters each (a part
    // that is no number counts as 0).
    static std::array<int, 3> enhancedCode(QStringView line);

private:
    QByteArray m_pending;
    bool m_broken = false;
};

} // namespace mail
