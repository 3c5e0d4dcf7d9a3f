/*
 * Builds number and date conventions from a Qt locale and keeps one process-wide set of them
 * behind a mutex. fromLocale takes the separators out of the raw Qt short formats and rewrites the
 * formats into the token syntax with convertQtFormat; invariant starts from the C locale and
 * overwrites what must be fixed. current fills the shared set from the system locale on first use
 * unless setCurrent has stored one before. Callers get copies, so changing one has no effect until
 * it is passed to setCurrent.
 */
#include "foundation/FormatSettings.h"

#include <QLocale>

#include <mutex>
#include <optional>

namespace {

std::mutex currentMutex;
// Empty until the first current() or setCurrent(); read and written only with currentMutex held.
std::optional<FormatSettings> currentSettings;

int runLength(const QString& text, qsizetype at)
{
    qsizetype end = at;
    while (end < text.size() && text.at(end) == text.at(at))
        ++end;
    return int(end - at);
}

// The character that follows the first run of one of the letters in `letters`: how a Qt format separates
// its date (or time) parts.
QString separatorAfter(const QString& qtFormat, const QString& letters, const QString& fallback)
{
    bool quoted = false;
    for (qsizetype i = 0; i < qtFormat.size(); ++i) {
        const QChar c = qtFormat.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            continue;
        }
        if (quoted || !letters.contains(c))
            continue;
        const qsizetype next = i + runLength(qtFormat, i);
        // Only the first run counts: "dd.MM.yyyy" gives ".", while a letter, a quote or the end
        // right after the run gives the fallback.
        if (next < qtFormat.size() && !qtFormat.at(next).isLetter() && qtFormat.at(next) != QLatin1Char('\''))
            return qtFormat.at(next);
        return fallback;
    }
    return fallback;
}

QStringList monthNames(const QLocale& locale, QLocale::FormatType type)
{
    QStringList names;
    for (int month = 1; month <= 12; ++month)
        names << locale.monthName(month, type);
    return names;
}

QStringList dayNames(const QLocale& locale, QLocale::FormatType type)
{
    // Qt numbers the days from Monday 1 to Sunday 7, while the lists here begin with Sunday, so
    // day 7 goes first.
    QStringList names { locale.dayName(7, type) };
    for (int day = 1; day <= 6; ++day)
        names << locale.dayName(day, type);
    return names;
}

} // namespace

FormatSettings FormatSettings::fromLocale(const QLocale& locale)
{
    FormatSettings settings;
    settings.DecimalSeparator = locale.decimalPoint();
    const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    const QString shortTime = locale.timeFormat(QLocale::ShortFormat);
    // The separators come from the Qt text, not from the converted one, where "/" and ":" are
    // already wrapped in double quotes.
    settings.DateSeparator = separatorAfter(shortDate, QStringLiteral("dMy"), QStringLiteral("/"));
    settings.TimeSeparator = separatorAfter(shortTime, QStringLiteral("hH"), QStringLiteral(":"));
    settings.ShortDateFormat = convertQtFormat(shortDate);
    settings.LongDateFormat = convertQtFormat(locale.dateFormat(QLocale::LongFormat));
    settings.ShortTimeFormat = convertQtFormat(shortTime);
    settings.LongTimeFormat = convertQtFormat(locale.timeFormat(QLocale::LongFormat));
    settings.ShortMonthNames = monthNames(locale, QLocale::ShortFormat);
    settings.LongMonthNames = monthNames(locale, QLocale::LongFormat);
    settings.ShortDayNames = dayNames(locale, QLocale::ShortFormat);
    settings.LongDayNames = dayNames(locale, QLocale::LongFormat);
    settings.TimeAMString = locale.amText();
    settings.TimePMString = locale.pmText();
    return settings;
}

FormatSettings FormatSettings::invariant()
{
    FormatSettings settings = fromLocale(QLocale::c());
    settings.DecimalSeparator = QStringLiteral(".");
    settings.DateSeparator = QStringLiteral("-");
    settings.TimeSeparator = QStringLiteral(":");
    settings.ShortDateFormat = QStringLiteral("yyyy-mm-dd");
    settings.LongDateFormat = QStringLiteral("yyyy-mm-dd");
    settings.ShortTimeFormat = QStringLiteral("hh:nn");
    settings.LongTimeFormat = QStringLiteral("hh:nn:ss");
    settings.TimeAMString = QStringLiteral("AM");
    settings.TimePMString = QStringLiteral("PM");
    return settings;
}

FormatSettings FormatSettings::current()
{
    const std::lock_guard lock(currentMutex);
    if (!currentSettings)
        currentSettings = fromLocale(QLocale::system());
    // The copy is made while the lock is held, so a setCurrent from another thread cannot change
    // it halfway.
    return *currentSettings;
}

void FormatSettings::setCurrent(const FormatSettings& settings)
{
    const std::lock_guard lock(currentMutex);
    currentSettings = settings;
}

bool FormatSettings::isLiteralCharacter(QChar c)
{
    static const QString literals = QStringLiteral("\t\n\r `.,~!@#$%^&*()_-=+\\|]}[{?;");
    return literals.contains(c);
}

// Walks the Qt format run by run: letters with a meaning become tokens at once, while other text
// gathers in `literal` until the next token or plain mark puts it out in quotes. "h:mm AP" gives
// h, holds back the colon, writes it in quotes before nn, then adds a blank and ampm: h":"nn ampm.
QString FormatSettings::convertQtFormat(const QString& qtFormat)
{
    QString result;
    QString literal;
    qsizetype i = 0;
    const auto flushLiteral = [&] {
        if (!literal.isEmpty())
            result += QLatin1Char('"') + literal + QLatin1Char('"');
        literal.clear();
    };
    const auto token = [&](const QString& text) {
        flushLiteral();
        result += text;
    };
    // Takes the next Count letters of the Qt format as a token of as many Letters.
    const auto tokenRun = [&](char letter, int count) {
        token(QString(count, QLatin1Char(letter)));
        i += count;
    };

    while (i < qtFormat.size()) {
        const QChar c = qtFormat.at(i);
        const int run = runLength(qtFormat, i);
        // Characters outside Latin-1 give 0 here and so reach the default branch, where they are
        // gathered as literal text.
        const char letter = c.toLatin1();
        if (c == QLatin1Char('\'')) {
            // Qt's quoted text: '' inside or outside quotes stands for one single quote.
            if (run >= 2) {
                literal += QLatin1Char('\'');
                i += 2;
                continue;
            }
            qsizetype j = i + 1;
            while (j < qtFormat.size()) {
                if (qtFormat.at(j) == QLatin1Char('\'')) {
                    if (j + 1 < qtFormat.size() && qtFormat.at(j + 1) == QLatin1Char('\'')) {
                        literal += QLatin1Char('\'');
                        j += 2;
                        continue;
                    }
                    break;
                }
                // A double quote cannot be written inside a quoted text of the token syntax.
                if (qtFormat.at(j) != QLatin1Char('"'))
                    literal += qtFormat.at(j);
                ++j;
            }
            // An unclosed quote takes the text up to the end; `i` then lies one past the size,
            // which ends the loop.
            i = j + 1;
            continue;
        }
        switch (letter) {
        case 'd':
            tokenRun('d', qMin(run, 4));
            continue;
        case 'M':
            // Token letters are read without regard to case, so Qt's M and m need different
            // letters: M, the month, becomes m, and m, the minute, becomes n.
            tokenRun('m', qMin(run, 4));
            continue;
        case 'y':
            if (run >= 2) {
                tokenRun('y', run >= 4 ? 4 : 2);
                continue;
            }
            // A single y is no year in Qt and leaves the switch to be quoted as literal text.
            break;
        case 'h':
        case 'H':
            tokenRun('h', qMin(run, 2));
            continue;
        case 'm':
            tokenRun('n', qMin(run, 2));
            continue;
        case 's':
            tokenRun('s', qMin(run, 2));
            continue;
        case 'z':
            tokenRun('z', run >= 3 ? 3 : 1);
            continue;
        case 'A':
        case 'a':
            token(QStringLiteral("ampm"));
            // "AP" and "ap" are one marker of two letters, a lone "A" or "a" one of a single
            // letter; both give the same token.
            i += (i + 1 < qtFormat.size() && qtFormat.at(i + 1).toLower() == QLatin1Char('p')) ? 2 : 1;
            continue;
        case 't':
            flushLiteral();
            i += run;
            continue;
        default:
            break;
        }
        // "/" and ":" of a Qt format are the characters themselves, while in the token syntax they stand
        // for the separators, which a locale may set otherwise: they are quoted like letters.
        if (isLiteralCharacter(c)) {
            flushLiteral();
            result += c;
        } else if (c != QLatin1Char('"')) {
            literal += c;
        }
        ++i;
    }
    flushLiteral();
    // Dropping the time zone may leave a blank at the end: "HH:mm t" would otherwise keep the one
    // before the t.
    return result.trimmed();
}
