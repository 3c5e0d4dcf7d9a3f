/*
 * Walks once through the parameters, collecting characters in current and closing an argument at
 * each unquoted blank or tab. Runs of backslashes are taken whole, since their meaning depends on
 * whether a quote follows.
 */
#include "platform/tasks/CommandLine.h"

namespace platform::tasks {

QStringList splitCommandLine(const QString& parameters)
{
    QStringList arguments;
    QString current;
    // Kept apart from current being empty, so that "" gives an empty argument while several blanks
    // in a row give none.
    bool inArgument = false;
    bool quoted = false;
    const qsizetype size = parameters.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = parameters.at(i);
        if (c == QLatin1Char('\\')) {
            qsizetype end = i;
            while (end < size && parameters.at(end) == QLatin1Char('\\'))
                ++end;
            const qsizetype backslashes = end - i;
            inArgument = true;
            const bool beforeQuote = end < size && parameters.at(end) == QLatin1Char('"');
            // Three backslashes and a quote give 3 / 2 = 1 backslash, and the odd one left over
            // makes the quote literal.
            current += QString(beforeQuote ? backslashes / 2 : backslashes, QLatin1Char('\\'));
            if (beforeQuote && backslashes % 2 == 1) {
                current += QLatin1Char('"');
                i = end; // the quote is taken
            } else {
                i = end - 1; // a quote after them keeps its meaning
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            inArgument = true;
            // The pair leaves the quoted part open: "a""b" is the one argument a"b.
            if (quoted && i + 1 < size && parameters.at(i + 1) == QLatin1Char('"')) {
                current += QLatin1Char('"');
                ++i;
            } else {
                quoted = !quoted;
            }
            continue;
        }
        if (!quoted && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
            if (inArgument)
                arguments.append(current);
            current.clear();
            inArgument = false;
            continue;
        }
        current += c;
        inArgument = true;
    }
    // The last argument has no blank after it to close it; a quote left open simply runs to the
    // end.
    if (inArgument)
        arguments.append(current);
    return arguments;
}

} // namespace platform::tasks
