#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Small text routines shared by the three programs: server path segments, word and list splitting, size
// texts, name and address tests, strict Boolean text and wrapping. Positions and matches are exact and
// case-sensitive unless a routine says otherwise. Plain functions without state, safe from any thread.

// Server paths (always "/").
QString LastPathSegment(const QString& S); // after the last "/"; S without one; '' for a path ending in "/"
QString ParentPath(const QString& S); // up to and with the last "/"; '' without one
QString RemoveParentSegment(const QString& Path); // "/a/b/c" gives "/a/c"
QString CollapseSlashes(const QString& S); // "//" to "/" until none is left, then two backslashes to one
QString StripTrailingSlashes(const QString& S); // every trailing "/" and "\"
QString StripPrefix(const QString& Prefix, const QString& S); // S without a leading Prefix
QString EscapeDoubleDotBlanks(const QString& S); // ".. " to ".._", then " .." to "_.."
QString LowerFileExt(const QString& FileName); // from the last "." of the name, dot included, lower case

// Text pieces. An empty separator or marker never occurs.
QString TextBeforeLast(const QString& Sep, const QString& S); // '' when Sep does not occur
QString TextAfterLast(const QString& Sep, const QString& S); // S when Sep does not occur
// After the first StartMarker up to the next EndMarker; '' without StartMarker, the rest without EndMarker.
QString TextBetween(const QString& StartMarker, const QString& EndMarker, const QString& S);
// The N-th word (from 1) of words separated by single blanks; the first for N <= 1, the last beyond.
QString GetWord(const QString& S, int N);
QString SubstituteIfEqual(const QString& A, const QString& B, const QString& Replacement);
QString ExpandLineBreakMarker(const QString& S, const QString& Marker); // Marker to line feed + carriage return
QString NormalizeAddressList(const QString& S); // ";" to ",", blanks removed
QString LineBreaksToHtml(const QString& S); // carriage-return line-feed pairs to "<br>"

// Lists: the pieces of S + Sep cut at each Sep ("a," gives "a" and '', '' gives one empty piece).
void SplitToList(QStringList& List, const QString& S, const QString& Sep);
int SplitToNewList(const QString& Sep, const QString& S, QStringList& List); // returns the number of pieces
// Each carriage-return line-feed line of S wrapped at Column (WrapText), joined again with the same pairs.
QString WrapLines(const QString& S, int Column);

// Numbers and tests.
qint64 ParseInt64Def(const QString& S, qint64 Default); // decimal, optional sign, leading blanks
qint64 ParseInt64(const QString& S); // -1 when S is no number
QString BoolToText(bool B); // "true" or "false"
bool ParseStrictBool(const QString& S, bool& Error); // "true"/"false" in any case; anything else sets Error
bool IsValidName(const QString& S); // letters, digits, "-", "." and "_" only; True for ''
bool IsEmailAddress(const QString& S); // an "@" and a "." that are both not the first character
// "%d bytes" below 1024, else two decimals with "kB", "MB" or "GB" (1024 based; a boundary belongs to
// the larger unit), with the decimal separator of the current FormatSettings.
QString FormatByteSize(qint64 Size);
// S cut to fit MaxWidth as measured by TextWidth, with "..." after the part that is kept; "..." alone
// when nothing fits, even if "..." itself is wider.
QString ShortenToWidth(const QString& S, const std::function<int(const QString&)>& TextWidth, int MaxWidth);
