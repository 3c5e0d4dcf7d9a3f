#pragma once

#include <QString>
#include <QStringList>

namespace foundation {

// Lists written as comma text, the form that list values take in the programs' settings and files.
//
// Reading: entries are separated by "," or by any character up to a blank (control characters included);
// blanks around an entry are skipped; an entry that starts with a double quote runs to the closing quote,
// where "" stands for one quote, and may hold commas and blanks. Two commas in a row give an empty entry,
// and so does a comma at the end. An empty text gives no entries.
QStringList commaTextToList(const QString& text);

// Writing: entries joined with ","; an entry that holds a character up to a blank, a comma or a double
// quote, or that is empty, is written in double quotes with its quotes doubled, so that reading gives
// the same list back.
QString listToCommaText(const QStringList& list);

} // namespace foundation
