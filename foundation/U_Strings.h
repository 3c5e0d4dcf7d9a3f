#pragma once

#include <QString>

class THashList;

// The HTML character entities that mail and blog texts use, by name with the leading "&" and without
// ";" ("&amp"), each with the character as a Unicode code point: the HTML 4 Latin-1 names (without
// "&not" and "&para"), "&amp", "&lt", "&gt", "&quot", "&nbsp" (a plain blank), "&euro" and "&trade".
// Built on first use, read-only afterwards; safe from any thread.
const THashList& EntityTable();

// Replaces the named entities of S by their characters, left to right. The shortest name in the table
// wins and the ";" after it is optional ("&ampx" gives "&x"); a name ends at the first character that is
// no letter, so numeric references, names with digits and unknown names stay as they are, and so does
// "&&amp;" (the second "&" ends the first name instead of starting one).
void DecodeHtmlEntities(QString& S);

// When Sub occurs in S: deletes S up to and with its first occurrence and returns True.
bool CutBefore(const QString& Sub, QString& S);
// When Sub occurs in S: deletes S from its first occurrence on and returns True.
bool CutFrom(const QString& Sub, QString& S);
