/*
 * Turns date-time texts into TDateTime values and back, by formats that tokenAt cuts into tokens,
 * one per call. To read, StrToDateTimeFmt lets expandFormat replace the tokens that stand for
 * locale formats, then runs a Reader, which walks format and input side by side, gathers the
 * fields and encodes them at the end. To write, FormatDateTime decodes the value once and write
 * walks the format alone, calling itself one level deep for a locale format. The functions that
 * read server texts use fixed settings and turn a failed read into 0.
 */
#include "foundation/LxDateUtils.h"

#include "foundation/Exception.h"

#include <QDate>
#include <QStringList>

#include <cmath>

namespace {

// What a token means, shared by reading and writing. None covers both the end of the format and
// characters that form no token: the Reader refuses it, while write copies its characters.
enum class Code {
    None,
    ShortDateLongTime, // "c"
    Day,
    Day2,
    ShortDayName,
    LongDayName,
    ShortDate, // "ddddd"
    LongDate, // "dddddd"
    Month,
    Month2,
    ShortMonthName,
    LongMonthName,
    Year2,
    Year4,
    Hour,
    Hour2,
    Minute,
    Minute2,
    Second,
    Second2,
    MilliSecond,
    MilliSecond3,
    ShortTime, // "t"
    LongTime, // "tt"
    AmPmFixed, // "am/pm"
    AP, // "a/p"
    AmPmLocale, // "ampm"
    DateSeparator,
    TimeSeparator,
    Literal,
};

struct Token
{
    Code code = Code::None;
    // For a quoted literal this counts the quotes too, so it can exceed the size of text. It is 0
    // only at the end of the format.
    qsizetype length = 0; // characters of the format the token takes
    QString text; // the characters a Literal stands for
};

// The token at `at`; letters are read without regard to case. The end of the format is a None token of
// length 0.
Token tokenAt(const QString& format, qsizetype at)
{
    if (at >= format.size())
        return {};
    const QChar c = format.at(at);
    // Asked first, so a character that the settings class counts as literal never reaches the
    // separator, quote or letter rules below.
    if (FormatSettings::isLiteralCharacter(c))
        return { Code::Literal, 1, QString(c) };
    if (c == QLatin1Char('/'))
        return { Code::DateSeparator, 1, {} };
    if (c == QLatin1Char(':'))
        return { Code::TimeSeparator, 1, {} };
    // Single quotes are read like double quotes, so that no format can leave the reader stuck.
    if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
        const qsizetype close = format.indexOf(c, at + 1);
        // A quote that is never closed takes the whole rest of the format as its text. With a
        // closing quote, "at" in quotes gives length 4 and the two characters between.
        if (close < 0)
            return { Code::Literal, format.size() - at, format.mid(at + 1) };
        return { Code::Literal, close + 1 - at, format.mid(at + 1, close - at - 1) };
    }

    const QChar upper = c.toUpper();
    // Counts equal letters without regard to case, so "dD" is a run of 2. The cases below decide
    // how much of the run one token takes; the rest is read as the next token.
    qsizetype run = 1;
    while (at + run < format.size() && format.at(at + run).toUpper() == upper)
        ++run;
    const auto startsWith
        = [&](QLatin1StringView text) { return QStringView(format).mid(at).startsWith(text, Qt::CaseInsensitive); };
    // A character outside Latin-1 becomes 0 here and so falls to the default case.
    switch (upper.toLatin1()) {
    case 'C':
        return { Code::ShortDateLongTime, 1, {} };
    case 'D': {
        static const Code days[]
            = { Code::Day, Code::Day2, Code::ShortDayName, Code::LongDayName, Code::ShortDate, Code::LongDate };
        // At most six letters belong to one token: seven d's are a LongDate followed by a Day. The
        // cap also keeps the index inside the table of six.
        const qsizetype length = qMin<qsizetype>(run, 6);
        return { days[length - 1], length, {} };
    }
    case 'M': {
        static const Code months[] = { Code::Month, Code::Month2, Code::ShortMonthName, Code::LongMonthName };
        // Unlike days, a month run that is too long is not split: five m's are no token at all,
        // which also keeps the index within the four entries.
        if (run > 4)
            return { Code::None, run, {} };
        return { months[run - 1], run, {} };
    }
    case 'Y':
        // Only runs of two, or of four and more, mean a year. Six y's are a Year4 followed by a
        // Year2; one or three are no token.
        if (run == 2)
            return { Code::Year2, 2, {} };
        if (run >= 4)
            return { Code::Year4, 4, {} };
        return { Code::None, run, {} };
    case 'H':
        return run >= 2 ? Token { Code::Hour2, 2, {} } : Token { Code::Hour, 1, {} };
    case 'N':
        return run >= 2 ? Token { Code::Minute2, 2, {} } : Token { Code::Minute, 1, {} };
    case 'S':
        return run >= 2 ? Token { Code::Second2, 2, {} } : Token { Code::Second, 1, {} };
    case 'Z':
        // One z or at least three are milliseconds; exactly two are no token.
        if (run == 1)
            return { Code::MilliSecond, 1, {} };
        if (run >= 3)
            return { Code::MilliSecond3, 3, {} };
        return { Code::None, run, {} };
    case 'T':
        return run >= 2 ? Token { Code::LongTime, 2, {} } : Token { Code::ShortTime, 1, {} };
    case 'A':
        // The mark must be spelled out whole. In a bare "am" only the "a" is a None token, and the
        // "m" after it is then read as a month.
        if (startsWith(QLatin1StringView("AM/PM")))
            return { Code::AmPmFixed, 5, {} };
        if (startsWith(QLatin1StringView("A/P")))
            return { Code::AP, 3, {} };
        if (startsWith(QLatin1StringView("AMPM")))
            return { Code::AmPmLocale, 4, {} };
        return { Code::None, run, {} };
    default:
        // An unknown letter takes its whole run, any other unknown character just itself, so the
        // length is at least 1 and callers move on.
        return { Code::None, c.isLetter() ? run : 1, {} };
    }
}

// The locale format that an expansion token stands for; the token's own text for any other token.
QString expansion(const Token& token, const QString& format, qsizetype at, const FormatSettings& settings)
{
    // For a non-expansion token the source characters are returned with their quotes, so that the
    // Reader can cut the expanded format into tokens again.
    switch (token.code) {
    case Code::ShortDateLongTime:
        return settings.ShortDateFormat + QLatin1Char(' ') + settings.LongTimeFormat;
    case Code::ShortDate:
        return settings.ShortDateFormat;
    case Code::LongDate:
        return settings.LongDateFormat;
    case Code::ShortTime:
        return settings.ShortTimeFormat;
    case Code::LongTime:
        return settings.LongTimeFormat;
    default:
        return format.mid(at, token.length);
    }
}

// Rewrites the expansion tokens into the locale's formats, up to the first position that is no token.
QString expandFormat(const QString& format, const FormatSettings& settings)
{
    QString expanded;
    qsizetype at = 0;
    while (at < format.size()) {
        const Token token = tokenAt(format, at);
        // The rest of the format is dropped here, so reading simply ends at an unknown token. If
        // it is the first one, the result is empty and the Reader reports a mismatch.
        if (token.code == Code::None)
            break;
        expanded += expansion(token, format, at, settings);
        at += token.length;
    }
    return expanded.toUpper();
}

// Reads one input by one expanded format. Both positions only move forward, so an object serves a
// single read.
class Reader
{
public:
    Reader(const QString& format, const QString& input)
        : m_format(format)
        , m_input(input)
    {
    }

    TDateTime read(const FormatSettings& settings)
    {
        // The body runs at least once, so an empty input or an empty format raises an error
        // instead of giving a default date. After that the loop ends as soon as either side is
        // used up.
        do {
            const Token token = tokenAt(m_format, m_formatAt);
            // Moved on before the token is applied: a mismatch text therefore shows the format
            // after the failing token, but the input from the characters that did not match.
            m_formatAt += token.length;
            apply(token, settings);
        } while (m_formatAt < m_format.size() && m_inputAt < m_input.size());

        // Converts the 12-hour clock: 5 PM becomes 17, 12 PM stays 12 and 12 AM becomes 0. An hour
        // already above 12 is left alone. If the input ends before its mark, neither flag is set
        // and the hour counts as written.
        if (m_pm && m_fields.Hour < 12)
            m_fields.Hour += 12;
        else if (m_am && m_fields.Hour == 12)
            m_fields.Hour = 0;
        return EncodeDateTime(m_fields.Year, m_fields.Month, m_fields.Day, m_fields.Hour, m_fields.Minute,
            m_fields.Second, m_fields.MilliSecond);
    }

private:
    [[noreturn]] void mismatch() const
    {
        throw EConvertError(QStringLiteral("On format: ") + m_format.mid(m_formatAt) + QStringLiteral(" string: ")
            + m_input.mid(m_inputAt));
    }

    // Takes up to maxDigits ASCII digits and stops at the first other character, so "5" and "05"
    // both read as 5. From "305" a two-digit field takes 30 and leaves the 5 for the next token.
    // With at most four digits asked for, the value cannot overflow.
    int digits(int maxDigits)
    {
        int value = 0;
        int count = 0;
        while (count < maxDigits && m_inputAt < m_input.size() && m_input.at(m_inputAt).unicode() >= '0'
            && m_input.at(m_inputAt).unicode() <= '9') {
            value = value * 10 + (m_input.at(m_inputAt).unicode() - '0');
            ++m_inputAt;
            ++count;
        }
        if (count == 0)
            throw EConvertError(QStringLiteral("'' is not a valid integer value"));
        return value;
    }

    // Moves past expected only when the input continues with it; on failure the position stays, so
    // another candidate can be tried. Case is ignored because the input is upper-cased while names
    // and separators from the settings are not.
    bool skip(const QString& expected)
    {
        if (QStringView(m_input).mid(m_inputAt, expected.size()).compare(expected, Qt::CaseInsensitive) != 0)
            return false;
        m_inputAt += expected.size();
        return true;
    }

    // An empty name in the settings would match any text, so it never does.
    bool skipName(const QString& expected) { return !expected.isEmpty() && skip(expected); }

    // Returns the 1-based place of the first name, in list order, that the input continues with;
    // for month lists that is the month number.
    int name(const QStringList& names)
    {
        for (int i = 0; i < names.size(); ++i) {
            if (skipName(names.at(i)))
                return i + 1;
        }
        mismatch();
    }

    void apply(const Token& token, const FormatSettings& settings)
    {
        switch (token.code) {
        case Code::None:
            mismatch();
        case Code::Day:
        case Code::Day2:
            m_fields.Day = digits(2);
            break;
        case Code::ShortDayName:
            // The weekday is only stepped over: its number is dropped and it is not checked
            // against the date.
            name(settings.ShortDayNames);
            break;
        case Code::LongDayName:
            name(settings.LongDayNames);
            break;
        case Code::Month:
        case Code::Month2:
            m_fields.Month = digits(2);
            break;
        case Code::ShortMonthName:
            m_fields.Month = name(settings.ShortMonthNames);
            break;
        case Code::LongMonthName:
            m_fields.Month = name(settings.LongMonthNames);
            break;
        case Code::Year2: {
            const int year = digits(2);
            // Two-digit years fall between 1950 and 2049: 49 gives 2049 and 50 gives 1950.
            m_fields.Year = year < 50 ? year + 2000 : year + 1900;
            break;
        }
        case Code::Year4:
            // Fewer digits are taken at face value: "24" is the year 24, not 2024.
            m_fields.Year = digits(4);
            break;
        case Code::Hour:
        case Code::Hour2:
            m_fields.Hour = digits(2);
            break;
        case Code::Minute:
        case Code::Minute2:
            m_fields.Minute = digits(2);
            break;
        case Code::Second:
        case Code::Second2:
            m_fields.Second = digits(2);
            break;
        case Code::MilliSecond:
        case Code::MilliSecond3:
            // The digits are a count of milliseconds, not a decimal fraction: "5" is 5 ms, not
            // 500.
            m_fields.MilliSecond = digits(3);
            break;
        case Code::AmPmFixed:
            readAmPm(QStringLiteral("AM"), QStringLiteral("PM"));
            break;
        case Code::AP:
            readAmPm(QStringLiteral("A"), QStringLiteral("P"));
            break;
        case Code::AmPmLocale:
            readAmPm(settings.TimeAMString, settings.TimePMString);
            break;
        case Code::DateSeparator:
            // An empty separator in the settings counts as a mismatch, because skipName refuses
            // it.
            if (!skipName(settings.DateSeparator))
                mismatch();
            break;
        case Code::TimeSeparator:
            if (!skipName(settings.TimeSeparator))
                mismatch();
            break;
        case Code::Literal:
            // Uses skip rather than skipName, because an empty pair of quotes in the format is
            // allowed and matches nothing.
            if (!skip(token.text))
                mismatch();
            break;
        case Code::ShortDateLongTime:
        case Code::ShortDate:
        case Code::LongDate:
        case Code::ShortTime:
        case Code::LongTime:
            // Already replaced by the locale's formats.
            break;
        }
    }

    // The AM/PM mark may come before the hour, so it takes effect once the whole text is read.
    void readAmPm(const QString& am, const QString& pm)
    {
        // Each mark sets one flag and clears the other, so both are never set and the last mark in
        // the text wins.
        if (skipName(pm)) {
            m_pm = true;
            m_am = false;
        } else if (skipName(am)) {
            m_am = true;
            m_pm = false;
        } else {
            mismatch();
        }
    }

    const QString m_format;
    const QString m_input;
    qsizetype m_formatAt = 0;
    qsizetype m_inputAt = 0;
    DecodedDateTime m_fields;
    bool m_am = false;
    bool m_pm = false;
};

// The server's texts have fixed separators and English names, whatever the user's locale.
const FormatSettings& serverSettings()
{
    static const FormatSettings settings = FormatSettings::invariant();
    return settings;
}

// A whole day number: the time is 00:00:00.000, which the "c" format and the server times leave out.
bool isMidnight(TDateTime value)
{
    // Only an exact zero fraction counts, so even one millisecond past midnight is shown with its
    // time.
    double whole = 0;
    return std::modf(value, &whole) == 0;
}

// Walks whole tokens instead of searching the text, so an "am/pm" inside quotes does not count.
// Marks inside a locale format that the format merely refers to are not seen here; the nested
// write of that format looks for them itself.
bool hasAmPmToken(const QString& format)
{
    qsizetype at = 0;
    while (at < format.size()) {
        const Token token = tokenAt(format, at);
        if (token.code == Code::AmPmFixed || token.code == Code::AP || token.code == Code::AmPmLocale)
            return true;
        at += qMax<qsizetype>(token.length, 1);
    }
    return false;
}

QString twoDigits(int value)
{
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

// Builds the text token by token from parts; value serves only the midnight test of "c". expand is
// true for the caller's format and false for a locale format written inside it.
QString write(
    const QString& format, TDateTime value, const DecodedDateTime& parts, const FormatSettings& settings, bool expand)
{
    const bool twelveHours = hasAmPmToken(format);
    // On the 12-hour clock 0 and 12 both show as 12, and 13 shows as 1.
    const int hour = twelveHours ? (parts.Hour % 12 == 0 ? 12 : parts.Hour % 12) : parts.Hour;
    const bool pm = parts.Hour >= 12;
    // QDate counts Monday as 1 to Sunday as 7; the remainder turns Sunday into 0, the first index
    // of the name lists.
    const int dayOfWeek = QDate(parts.Year, parts.Month, parts.Day).dayOfWeek() % 7; // Sunday first
    // A name list that is too short yields an empty text instead of an access out of range.
    const auto pick = [](const QStringList& names, int index) {
        return index >= 0 && index < names.size() ? names.at(index) : QString();
    };
    const auto nested = [&](const QString& subFormat) {
        // Inside a locale format, tokens that name a locale format write nothing. Without this
        // stop, a short date format that itself contained "ddddd" would recurse without end.
        return expand ? write(subFormat, value, parts, settings, false) : QString();
    };

    QString result;
    qsizetype at = 0;
    while (at < format.size()) {
        const Token token = tokenAt(format, at);
        switch (token.code) {
        case Code::None:
            // Characters that form no token are copied unchanged, so writing never fails on a
            // format, unlike reading.
            result += format.mid(at, token.length);
            break;
        case Code::ShortDateLongTime:
            // Chosen here and not through expansion, which always includes the time.
            result += nested(isMidnight(value) ? settings.ShortDateFormat
                                               : settings.ShortDateFormat + QLatin1Char(' ') + settings.LongTimeFormat);
            break;
        case Code::Day:
            result += QString::number(parts.Day);
            break;
        case Code::Day2:
            result += twoDigits(parts.Day);
            break;
        case Code::ShortDayName:
            result += pick(settings.ShortDayNames, dayOfWeek);
            break;
        case Code::LongDayName:
            result += pick(settings.LongDayNames, dayOfWeek);
            break;
        case Code::ShortDate:
        case Code::LongDate:
        case Code::ShortTime:
        case Code::LongTime:
            result += nested(expansion(token, format, at, settings));
            break;
        case Code::Month:
            result += QString::number(parts.Month);
            break;
        case Code::Month2:
            result += twoDigits(parts.Month);
            break;
        case Code::ShortMonthName:
            result += pick(settings.ShortMonthNames, parts.Month - 1);
            break;
        case Code::LongMonthName:
            result += pick(settings.LongMonthNames, parts.Month - 1);
            break;
        case Code::Year2:
            result += twoDigits(parts.Year % 100);
            break;
        case Code::Year4:
            result += QString::number(parts.Year).rightJustified(4, QLatin1Char('0'));
            break;
        case Code::Hour:
            result += QString::number(hour);
            break;
        case Code::Hour2:
            result += twoDigits(hour);
            break;
        case Code::Minute:
            result += QString::number(parts.Minute);
            break;
        case Code::Minute2:
            result += twoDigits(parts.Minute);
            break;
        case Code::Second:
            result += QString::number(parts.Second);
            break;
        case Code::Second2:
            result += twoDigits(parts.Second);
            break;
        case Code::MilliSecond:
            result += QString::number(parts.MilliSecond);
            break;
        case Code::MilliSecond3:
            result += QString::number(parts.MilliSecond).rightJustified(3, QLatin1Char('0'));
            break;
        case Code::AmPmFixed:
            result += pm ? QStringLiteral("PM") : QStringLiteral("AM");
            break;
        case Code::AP:
            result += pm ? QStringLiteral("P") : QStringLiteral("A");
            break;
        case Code::AmPmLocale:
            result += pm ? settings.TimePMString : settings.TimeAMString;
            break;
        case Code::DateSeparator:
            result += settings.DateSeparator;
            break;
        case Code::TimeSeparator:
            result += settings.TimeSeparator;
            break;
        case Code::Literal:
            result += token.text;
            break;
        }
        at += qMax<qsizetype>(token.length, 1);
    }
    return result;
}

} // namespace

TDateTime StrToDateTimeFmt(const QString& Format, const QString& S, const FormatSettings& Settings)
{
    // Upper-casing the format changes no token, as tokenAt ignores case, and brings quoted text
    // into line with the upper-cased input.
    const QString format = Format.isEmpty() ? QStringLiteral("C") : Format;
    Reader reader(expandFormat(format.toUpper(), Settings), S.toUpper());
    return reader.read(Settings);
}

TDateTime ServerDateTimeToLocal(const QString& S, TDateTime Delta)
{
    try {
        // Seconds are rounded away, so a result moved back with LocalToServerTime need not equal
        // the server's original time.
        return AddRoundToMinute(StrToDateTimeFmt(QStringLiteral("yyyy-mm-dd hh:nn:ss"), S, serverSettings()), Delta);
    } catch (const Exception&) {
        return 0;
    }
}

TDateTime CTimeToDateTime(const QString& S)
{
    static const QStringList months
        = QStringLiteral("Jan,Feb,Mar,Apr,May,Jun,Jul,Aug,Sep,Oct,Nov,Dec").split(QLatin1Char(','));
    QString text = S;
    // One pass only halves a longer run of blanks, so it repeats until single blanks remain, as
    // the format below has them.
    while (text.contains(QStringLiteral("  ")))
        text.replace(QStringLiteral("  "), QStringLiteral(" "));
    // Drops the three-letter weekday and its blank, unchecked. "Sat Mar  4 17:08:29 2006" is now
    // "Mar 4 17:08:29 2006".
    text.remove(0, 4);
    const QString month = text.left(3);
    int number = 0;
    for (int i = 0; i < months.size() && number == 0; ++i) {
        if (month.compare(months.at(i), Qt::CaseInsensitive) == 0)
            number = i + 1;
    }
    if (number == 0)
        return 0;
    // The month becomes a number for the "m" token: "3 4 17:08:29 2006". The "dd" token accepts
    // the single-digit day.
    text.replace(0, month.size(), QString::number(number));
    try {
        return StrToDateTimeFmt(QStringLiteral("m dd hh:nn:ss yyyy"), text, serverSettings());
    } catch (const Exception&) {
        return 0;
    }
}

TDateTime AddRoundToMinute(TDateTime A, TDateTime B)
{
    // A tenth of a second as a fraction of a day. Without it, exactly 30 s would be a half and go
    // to the even minute: 10:00:30 down to 10:00, but 10:01:30 up to 10:02.
    constexpr double tenthOfSecond = 0.1 / 86400;
    // nearbyint rounds halves to even, as the rest of the programs' arithmetic does.
    return std::nearbyint((A + B + tenthOfSecond) * 1440) / 1440;
}

TDateTime LocalToServerTime(TDateTime LocalTime, TDateTime Delta)
{
    return LocalTime - Delta;
}

QString ServerTimeToLocalText(TDateTime ServerTime, TDateTime Delta, const FormatSettings& Settings)
{
    // 0 means no time, which is also what the reading functions above return for a text they
    // cannot read.
    if (ServerTime == 0)
        return QString();
    const TDateTime local = ServerTime + Delta;
    // The test is made on the moved time, so local midnight hides the clock part, not the
    // server's: server noon with a Delta of 0.5 shows the date alone.
    return FormatDateTime(isMidnight(local) ? Settings.ShortDateFormat
                                            : Settings.ShortDateFormat + QLatin1Char(' ') + Settings.ShortTimeFormat,
        local, Settings);
}

QString FormatDateTime(const QString& Format, TDateTime Value, const FormatSettings& Settings)
{
    return write(Format, Value, DecodeDateTime(Value), Settings, true);
}
