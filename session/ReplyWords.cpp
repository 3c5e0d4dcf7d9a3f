/*
 * Reads one number from a reply line; doubled blanks yield an empty word that still counts.
 */
#include "session/ReplyWords.h"

#include "foundation/LxStrUtils.h"

#include <QStringList>

namespace session {

qint64 replyNumber(const QString& Line, int Word, qint64 Fallback)
{
    const QStringList words = Line.split(QLatin1Char(' '));
    if (Word < 1 || Word > words.size())
        return Fallback;
    return ParseInt64Def(words.at(Word - 1), Fallback);
}

} // namespace session
