#pragma once

#include <QString>

namespace session {

// The Word-th blank-separated word (from 1) of a reply line read as a decimal number; Fallback when the
// line has fewer words or the word is no number. Unlike GetWord, a missing word never stands in for
// another, so "200" alone carries no number.
qint64 replyNumber(const QString& Line, int Word, qint64 Fallback);

} // namespace session
