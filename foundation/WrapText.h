#pragma once

#include <QString>

// Wraps Line so that no piece is longer than MaxCol characters where that can be helped: each piece ends
// after the last of BreakChars that still fits; a word longer than MaxCol stays whole and the piece ends
// at the first break character after it. The pieces are joined with BreakStr; blanks and tabs that open
// a new piece are dropped. Breaks already in Line (BreakStr) are kept and start a new count.
QString WrapText(const QString& Line, const QString& BreakStr, const QString& BreakChars, int MaxCol);

// Breaks after a blank, a hyphen or a tab, with carriage-return line-feed pairs.
QString WrapText(const QString& Line, int MaxCol);
