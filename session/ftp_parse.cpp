#include "session/ftp_parse.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

namespace {

// Positions past the end of the line read as this "character": neither a digit, nor a blank, nor any stop
// character, so every reader stops there with "no value".
constexpr int EndOfLine = -1;

constexpr qsizetype NotFound = -1;

// 1970-01-01, day 0 of EPLF times, as a TDateTime.
constexpr double UnixEpochDay = 25569.0;
constexpr qint64 SecondsPerDay = 86400;
// 9999-12-31, the last day a TDateTime can name.
constexpr double LastDay = 2958465.0;

class ListingLine
{
public:
    explicit ListingLine(QStringView line)
        : m_line(line)
    {
    }

    qsizetype size() const { return m_line.size(); }

    int at(qsizetype pos) const { return pos >= 0 && pos < m_line.size() ? m_line[pos].unicode() : EndOfLine; }

    // Decimal digits from pos up to stop: 0 when stop comes first; -1 when anything else (the end of the line
    // included) comes before stop, or when the value does not fit 64 bits.
    qint64 number(qsizetype pos, int stop) const
    {
        qint64 value = 0;
        for (;; ++pos) {
            const int c = at(pos);
            if (c == stop && c != EndOfLine)
                return value;
            if (c < '0' || c > '9')
                return -1;
            const int digit = c - '0';
            if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
                return -1;
            value = value * 10 + digit;
        }
    }

    QString text(qsizetype pos, char16_t stop) const
    {
        if (pos >= m_line.size())
            return {};
        const QStringView rest = m_line.sliced(pos);
        const qsizetype end = rest.indexOf(QChar(stop));
        return (end < 0 ? rest : rest.first(end)).toString();
    }

    QString rest(qsizetype pos) const { return pos < m_line.size() ? m_line.sliced(pos).toString() : QString(); }

    // 1 to 12 for the three letters at pos ("Jan", "JAN" and "jan" alike), else -1.
    int month(qsizetype pos) const
    {
        static constexpr std::array<const char*, 12> names
            = { "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC" };
        if (pos + 3 > m_line.size())
            return -1;
        std::array<int, 3> upper {};
        for (int k = 0; k < 3; ++k) {
            const int c = at(pos + k);
            upper[k] = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
        }
        for (int m = 0; m < 12; ++m) {
            if (upper[0] == names[m][0] && upper[1] == names[m][1] && upper[2] == names[m][2])
                return m + 1;
        }
        return -1;
    }

    // The first c at or after pos. A c that only the last character holds counts as missing: every search
    // is followed by a read after the found character, and a line that ends there is not one we understand.
    qsizetype find(qsizetype pos, char16_t c) const
    {
        for (; pos < m_line.size() - 1; ++pos) {
            if (m_line[pos] == c)
                return pos;
        }
        return NotFound;
    }

    qsizetype skipBlanks(qsizetype pos) const
    {
        while (at(pos) == ' ')
            ++pos;
        return pos;
    }

private:
    QStringView m_line;
};

struct DateParts
{
    qint64 year = 0;
    qint64 month = 0;
    qint64 day = 0;
    qint64 hour = 0;
    qint64 minute = 0;
};

// The entry's time from the parts a line gave; 0 when a part is missing or they name no real moment.
TDateTime assemble(DateParts parts, const std::optional<QDate>& today)
{
    if (std::min({ parts.year, parts.month, parts.day, parts.hour, parts.minute }) < 0)
        return 0;
    if (parts.year == 0) {
        // Listings leave out the year for entries of the last months, so a month after the current one
        // belongs to last year.
        const QDate now = today ? *today : QDate::currentDate();
        parts.year = now.year();
        if (now.month() < parts.month)
            --parts.year;
    }
    // A part beyond int belongs to no real moment, and must not wrap into one.
    if (std::max({ parts.year, parts.month, parts.day, parts.hour, parts.minute }) > std::numeric_limits<int>::max())
        return 0;
    TDateTime time = 0;
    TryEncodeDateTime(
        int(parts.year), int(parts.month), int(parts.day), int(parts.hour), int(parts.minute), 0, 0, time);
    return time;
}

// A 12-hour clock: 12 AM is midnight and 12 PM noon.
qint64 hourOfDay(qint64 hour, bool pm)
{
    if (hour < 0)
        return hour;
    if (hour == 12)
        hour = 0;
    return pm ? hour + 12 : hour;
}

// The "hh:mm" that follows, after blanks, the first blank at or after from (the end of a date): hour and minute
// into parts, the minute running up to whatever follows its two digits. The colon's position; NotFound when
// the blank or the colon is missing.
qsizetype readTime(const ListingLine& line, qsizetype from, DateParts& parts)
{
    const qsizetype dateEnd = line.find(from, u' ');
    if (dateEnd == NotFound)
        return NotFound;
    const qsizetype timeStart = line.skipBlanks(dateEnd);
    parts.hour = line.number(timeStart, ':');
    const qsizetype colon = line.find(timeStart, u':');
    if (colon == NotFound)
        return NotFound;
    parts.minute = line.number(colon + 1, line.at(colon + 3));
    return colon;
}

int takeName(TFtpParse& fp, QString name)
{
    if (name.isEmpty())
        return 0;
    fp.Name = std::move(name);
    return 1;
}

// "+i8388621.48594,m825718503,r,s280,\tdjb.html": facts after "+" or ",", the name after the TAB.
int parseEplf(TFtpParse& fp, const ListingLine& line)
{
    for (qsizetype i = 0; i < line.size(); ++i) {
        const int c = line.at(i);
        if (c == '\t')
            return takeName(fp, line.text(i + 1, u'\r'));
        if (c != ',' && c != '+')
            continue;
        switch (line.at(i + 1)) {
        case '/':
            fp.IsDir = true;
            break;
        case 'r':
            fp.IsFile = true;
            break;
        case 's':
            fp.Size = line.number(i + 2, ',');
            break;
        case 'm': {
            // Sixty-four-bit seconds reach far beyond the last day a TDateTime can name; such a time is no time.
            const qint64 seconds = line.number(i + 2, ',');
            const double time = UnixEpochDay + double(seconds) / SecondsPerDay;
            fp.Time = seconds < 0 || time >= LastDay + 1 ? 0 : time;
            break;
        }
        case 'i':
            fp.Id = line.text(i + 2, u',');
            break;
        default:
            break;
        }
    }
    return 0;
}

// "-rw-r--r--   1 owner    group        531 Jan 29 03:26 README": the fields after the permissions, by
// position, with the group optional. The name is the rest of the line after the blank that ends the time or
// year, leading blanks and a link's " -> target" included. NetWare servers send the same fields with the rights
// in brackets ("d [R----F--] supervisor   512   Jan 16 18:53    login") and pad the name column, so there the
// name starts at the first non-blank.
int parseUnix(TFtpParse& fp, const ListingLine& line, const std::optional<QDate>& today)
{
    enum class Field { LinkCount, Owner, GroupOrSize, SizeOrMonth, Day, TimeOrYear };

    switch (line.at(0)) {
    case 'd':
        fp.IsDir = true;
        break;
    case '-':
        fp.IsFile = true;
        break;
    case 'l':
        fp.IsDir = true;
        fp.IsFile = true;
        break;
    default:
        break;
    }

    const bool netWare = line.at(line.skipBlanks(1)) == '[';
    DateParts parts;
    Field state = Field::LinkCount;
    for (qsizetype i = 1; i < line.size(); ++i) {
        if (line.at(i) == ' ' || line.at(i - 1) != ' ')
            continue;
        const auto c = [&](int k) { return line.at(i + k); };
        switch (state) {
        case Field::LinkCount:
            // Some servers put a six-letter word such as "folder" where the link count belongs, and no owner.
            state = c(0) == 'f' && c(6) == ' ' ? Field::GroupOrSize : Field::Owner;
            break;
        case Field::Owner:
            state = Field::GroupOrSize;
            break;
        case Field::GroupOrSize:
            fp.Size = line.number(i, ' ');
            state = Field::SizeOrMonth;
            break;
        case Field::SizeOrMonth:
            // The last number before the month is the size, whether or not a group came first.
            parts.month = line.month(i);
            if (parts.month > 0)
                state = Field::Day;
            else
                fp.Size = line.number(i, ' ');
            break;
        case Field::Day:
            parts.day = line.number(i, ' ');
            state = Field::TimeOrYear;
            break;
        case Field::TimeOrYear: {
            qsizetype separator;
            if (c(1) == ':' && c(4) == ' ') {
                parts.hour = line.number(i, ':');
                parts.minute = line.number(i + 2, ' ');
                separator = i + 4;
            } else if (c(2) == ':' && c(5) == ' ') {
                parts.hour = line.number(i, ':');
                parts.minute = line.number(i + 3, ' ');
                separator = i + 5;
            } else if (c(4) == ' ') {
                parts.year = line.number(i, ' ');
                separator = i + 4;
            } else {
                return 0;
            }
            fp.Time = assemble(parts, today);
            // In ls -l lines one blank separates the time from the name and any further blanks are the name's
            // own; NetWare's padded column has none of the name's.
            return takeName(fp, line.rest(netWare ? line.skipBlanks(separator) : separator + 1));
        }
        }
    }
    return 0;
}

// "04-27-00  09:09PM       <DIR>          licensed": the listing of Windows servers.
int parseMsDos(TFtpParse& fp, const ListingLine& line, const std::optional<QDate>& today)
{
    DateParts parts;
    const qsizetype firstDash = line.find(0, u'-');
    if (firstDash == NotFound)
        return 0;
    parts.month = line.number(0, '-');
    parts.day = line.number(firstDash + 1, '-');
    const qsizetype secondDash = line.find(firstDash + 1, u'-');
    if (secondDash == NotFound)
        return 0;
    parts.year = line.number(secondDash + 1, ' ');
    // Servers count shorter years from 1900 ("103" is 2003), those below 1980 a century later ("00" is 2000);
    // only four digits or more mean the year as written.
    const qsizetype yearDigits = line.find(secondDash + 1, u' ') - (secondDash + 1);
    if (parts.year >= 0 && yearDigits < 4) {
        parts.year += 1900;
        if (parts.year < 1980)
            parts.year += 100;
    }

    const qsizetype colon = readTime(line, secondDash + 1, parts);
    if (colon == NotFound)
        return 0;
    const int meridiem = line.at(colon + 3);
    if (meridiem == 'A' || meridiem == 'P')
        parts.hour = hourOfDay(parts.hour, meridiem == 'P');

    const qsizetype timeEnd = line.find(colon, u' ');
    if (timeEnd == NotFound)
        return 0;
    const qsizetype sizeStart = line.skipBlanks(timeEnd);
    if (line.at(sizeStart) == '<') {
        fp.IsDir = true;
    } else {
        fp.IsFile = true;
        fp.Size = line.number(sizeStart, ' ');
    }

    const qsizetype sizeEnd = line.find(sizeStart, u' ');
    if (sizeEnd == NotFound)
        return 0;
    fp.Time = assemble(parts, today);
    return takeName(fp, line.rest(line.skipBlanks(sizeEnd)));
}

// "CORE.DIR;1          1  8-SEP-1996 16:09:46 [SYSTEM] (RWE,RWE,RE,RE)": name and version, size in blocks
// (not read), date and time.
int parseVms(TFtpParse& fp, const ListingLine& line, const std::optional<QDate>& today)
{
    const qsizetype semicolon = line.find(0, u';');
    if (semicolon == NotFound)
        return 0;
    if (semicolon >= 4 && line.at(semicolon - 4) == '.' && line.at(semicolon - 3) == 'D'
        && line.at(semicolon - 2) == 'I' && line.at(semicolon - 1) == 'R') {
        fp.Name = line.text(0, u'.');
        fp.IsDir = true;
    } else {
        fp.Name = line.text(0, u';');
        fp.IsFile = true;
    }

    const qsizetype versionEnd = line.find(semicolon, u' ');
    if (versionEnd == NotFound)
        return 0;
    const qsizetype sizeEnd = line.find(line.skipBlanks(versionEnd), u' ');
    if (sizeEnd == NotFound)
        return 0;
    const qsizetype dateStart = line.skipBlanks(sizeEnd);

    DateParts parts;
    parts.day = line.number(dateStart, '-');
    const qsizetype firstDash = line.find(dateStart, u'-');
    if (firstDash == NotFound)
        return 0;
    parts.month = line.month(firstDash + 1);
    const qsizetype secondDash = line.find(firstDash + 1, u'-');
    if (secondDash == NotFound)
        return 0;
    parts.year = line.number(secondDash + 1, ' ');

    if (readTime(line, secondDash + 1, parts) == NotFound)
        return 0;

    fp.Time = assemble(parts, today);
    return fp.Name.isEmpty() ? 0 : 1;
}

int parseLine(TFtpParse& fp, QStringView text, const std::optional<QDate>& today)
{
    fp = TFtpParse();
    const ListingLine line(text);
    if (line.size() < 2)
        return 0;
    switch (line.at(0)) {
    case '+':
        return parseEplf(fp, line);
    case 'b':
    case 'c':
    case 'd':
    case 'l':
    case 'p':
    case 's':
    case '-':
        return parseUnix(fp, line, today);
    case '0':
    case '1':
        if (line.at(1) >= '0' && line.at(1) <= '9' && line.at(2) == '-')
            return parseMsDos(fp, line, today);
        return 0;
    default:
        return parseVms(fp, line, today);
    }
}

} // namespace

int ParseFtpListLine(TFtpParse& Fp, QStringView Line, QDate Today)
{
    return parseLine(Fp, Line, Today);
}

int ParseFtpListLine(TFtpParse& Fp, QStringView Line)
{
    return parseLine(Fp, Line, std::nullopt);
}
