/*
 * Breaks text by scanning for break characters instead of measuring words. The full overload
 * splits its input at the breaks already there, passes each line to wrapOneLine and joins the
 * results again. The short overload only supplies the break string and characters.
 */
#include "foundation/WrapText.h"

#include <QStringList>

namespace {

QString wrapOneLine(const QString& line, const QString& breakStr, const QString& breakChars, int maxCol)
{
    const auto isBreak = [&](qsizetype index) { return breakChars.contains(line.at(index)); };
    const auto isBlank
        = [&](qsizetype index) { return line.at(index) == QLatin1Char(' ') || line.at(index) == QLatin1Char('\t'); };

    // With a blank as break character and maxCol 5, "aaa bbb ccc" gives "aaa ", "bbb " and "ccc".
    QString result;
    qsizetype start = 0;
    while (line.size() - start > maxCol) {
        // A break at the very start of a piece would leave the piece without text.
        qsizetype breakAt = -1;
        for (qsizetype i = start + maxCol - 1; i > start; --i) {
            if (isBreak(i)) {
                breakAt = i;
                break;
            }
        }
        if (breakAt < 0) {
            // No break fits, so the piece runs on to the next one; start + 1 keeps the scan going
            // forward when maxCol is zero or negative.
            for (qsizetype i = qMax(start + 1, start + maxCol); i < line.size(); ++i) {
                if (isBreak(i)) {
                    breakAt = i;
                    break;
                }
            }
        }
        if (breakAt < 0)
            break;
        result += line.mid(start, breakAt + 1 - start);
        start = breakAt + 1;
        while (start < line.size() && isBlank(start))
            ++start;
        // The skipped blanks may have ended the line; a break here would add an empty piece.
        if (start < line.size())
            result += breakStr;
    }
    result += line.mid(start);
    return result;
}

} // namespace

QString WrapText(const QString& Line, const QString& BreakStr, const QString& BreakChars, int MaxCol)
{
    // Splitting at an empty string would yield single characters.
    if (BreakStr.isEmpty())
        return wrapOneLine(Line, BreakStr, BreakChars, MaxCol);
    QStringList lines = Line.split(BreakStr);
    for (QString& line : lines)
        line = wrapOneLine(line, BreakStr, BreakChars, MaxCol);
    return lines.join(BreakStr);
}

QString WrapText(const QString& Line, int MaxCol)
{
    return WrapText(Line, QStringLiteral("\r\n"), QStringLiteral(" -\t"), MaxCol);
}
