/*
 * Converts between the bytes of the blog's files and lines, whole numbers and date-time values.
 * Reading runs from DecodeUtf8OrAnsi into textLines, which fileLines joins; writing runs through
 * utf8Lines, whose bytes WriteUtf8Lines hands to the stream in one call. Text and bytes share one
 * line splitter and one number parser.
 */
#include "blog/BlogText.h"

#include "text/Windows1252.h"

#include <QDateTime>
#include <QIODevice>

#include <cmath>
#include <limits>

QString DecodeUtf8OrAnsi(const QByteArray& Bytes)
{
    return text::decodeUtf8OrWindows1252(Bytes);
}

qint64 WriteUtf8Lines(const QStringList& Lines, QIODevice& Stream)
{
    const QByteArray bytes = blog::utf8Lines(Lines);
    // A partial write also returns -1, though the bytes already accepted stay in the stream.
    return Stream.write(bytes) == bytes.size() ? bytes.size() : -1;
}

namespace blog {

namespace {

char16_t codeOf(QChar C)
{
    return C.unicode();
}

char16_t codeOf(char C)
{
    // Without the step through uchar, a byte from 0x80 up would be sign-extended where char is
    // signed.
    return char16_t(uchar(C));
}

template <typename Text, typename Piece> QList<Piece> splitLines(const Text& All)
{
    QList<Piece> lines;
    qsizetype start = 0;
    const qsizetype size = All.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = codeOf(All.at(i));
        if (c != u'\r' && c != u'\n')
            continue;
        // Empty lines between breaks are kept: "a\r\n\nb" gives "a", "" and "b".
        lines.append(Piece(All.mid(start, i - start)));
        if (c == u'\r' && i + 1 < size && codeOf(All.at(i + 1)) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.append(Piece(All.mid(start)));
    return lines;
}

template <typename Text> bool readDecimal(const Text& Digits, qint64& Value)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < Digits.size() && (Digits[i] == '-' || Digits[i] == '+')) {
        negative = Digits[i] == '-';
        ++i;
    }
    // Rejects an empty text and a sign on its own. Value is written only on success, so after a
    // failure the caller still has its old number.
    if (i == Digits.size())
        return false;
    quint64 magnitude = 0;
    // The negative range reaches one further than the positive one.
    const quint64 limit
        = negative ? quint64(std::numeric_limits<qint64>::max()) + 1 : quint64(std::numeric_limits<qint64>::max());
    for (; i < Digits.size(); ++i) {
        const auto c = Digits[i];
        if (c < '0' || c > '9')
            return false;
        const unsigned digit = unsigned(c - '0');
        // Tested before multiplying, so magnitude cannot overflow. For a positive number at
        // 922337203685477580, a further 7 still passes and an 8 fails.
        if (magnitude > (limit - digit) / 10)
            return false;
        magnitude = magnitude * 10 + digit;
    }
    // The negation is done unsigned because the lowest qint64 has no positive counterpart.
    Value = negative ? qint64(0 - magnitude) : qint64(magnitude);
    return true;
}

} // namespace

QStringList textLines(const QString& Text)
{
    return splitLines<QString, QString>(Text);
}

QList<QByteArray> byteLines(const QByteArray& Bytes)
{
    return splitLines<QByteArray, QByteArray>(Bytes);
}

QStringList fileLines(const QByteArray& Bytes)
{
    return textLines(DecodeUtf8OrAnsi(Bytes));
}

QByteArray utf8Lines(const QStringList& Lines)
{
    QByteArray bytes;
    for (const QString& line : Lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    return bytes;
}

qint64 unixSeconds(TDateTime Value)
{
    // A day fraction is rarely exact in a double, so rounding avoids losing a second: 25570.5
    // gives 1.5 * 86400 = 129600. The negated range test that follows also turns NaN into 0.
    const double seconds = std::round((Value - 25569.0) * 86400.0);
    // Beyond what a file could hold the value is meaningless anyway; it must not overflow.
    if (!(seconds > -9.2e18 && seconds < 9.2e18))
        return 0;
    return qint64(seconds);
}

TDateTime fromUnixSeconds(qint64 Seconds)
{
    return double(Seconds) / 86400.0 + 25569.0;
}

bool readInteger(QStringView Text, qint64& Value)
{
    QByteArray latin;
    for (const QChar c : Text) {
        // Rejected before the narrowing to char, which would turn U+0131 into 0x31, the digit 1.
        if (c.unicode() > 0x7f)
            return false;
        latin.append(char(c.unicode()));
    }
    return readDecimal(QByteArrayView(latin), Value);
}

bool readInteger(QByteArrayView Text, qint64& Value)
{
    return readDecimal(Text, Value);
}

} // namespace blog
