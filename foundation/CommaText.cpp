/*
 * Converts between comma text and string lists, with the writer quoting whatever the reader would
 * otherwise split or drop. The reader moves one index forward through the text, taking an entry
 * and then at most one comma per round. Both directions share one test for blanks, so they agree
 * on what needs quotes.
 */
#include "foundation/CommaText.h"

#include <algorithm>

namespace foundation {

namespace {

bool isBlankOrControl(QChar c)
{
    return c.unicode() <= ' ';
}

} // namespace

QStringList commaTextToList(const QString& text)
{
    QStringList list;
    const qsizetype size = text.size();
    qsizetype at = 0;
    const auto skipBlanks = [&] {
        while (at < size && isBlankOrControl(text.at(at)))
            ++at;
    };

    skipBlanks();
    while (at < size) {
        QString entry;
        if (text.at(at) == QLatin1Char('"')) {
            ++at;
            while (at < size) {
                if (text.at(at) == QLatin1Char('"')) {
                    // A doubled quote is one literal quote and the entry goes on; a single one
                    // ends it. A text that ends before the closing quote gives what was collected
                    // so far.
                    if (at + 1 < size && text.at(at + 1) == QLatin1Char('"')) {
                        entry += QLatin1Char('"');
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                entry += text.at(at);
                ++at;
            }
        } else {
            const qsizetype begin = at;
            // At a comma this takes nothing and yields an empty entry: "a,,b" gives "a", "" and
            // "b". The comma is consumed below, so the loop still advances.
            while (at < size && !isBlankOrControl(text.at(at)) && text.at(at) != QLatin1Char(','))
                ++at;
            entry = text.mid(begin, at - begin);
        }
        list << entry;
        skipBlanks();
        if (at < size && text.at(at) == QLatin1Char(',')) {
            ++at;
            // The loop ends with the text, so the empty entry after a final comma is added here.
            if (at == size)
                list << QString();
            skipBlanks();
        }
    }
    return list;
}

QString listToCommaText(const QStringList& list)
{
    QStringList written;
    written.reserve(list.size());
    for (const QString& entry : list) {
        // An empty entry needs quotes too, or a list holding one empty string would read back as
        // no entries.
        const bool needsQuotes = entry.isEmpty() || std::any_of(entry.begin(), entry.end(), [](QChar c) {
            return isBlankOrControl(c) || c == QLatin1Char(',') || c == QLatin1Char('"');
        });
        if (needsQuotes) {
            QString quoted = entry;
            quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            written << QLatin1Char('"') + quoted + QLatin1Char('"');
        } else {
            written << entry;
        }
    }
    return written.join(QLatin1Char(','));
}

} // namespace foundation
