#pragma once

#include <QCoreApplication>
#include <QString>

// The user's-language form of an English text of the programs, from the catalog that InitLanguage loaded; the
// text itself when the catalog has none. Every user-visible text passes through here with a string literal, so
// that `xgettext --keyword=_` finds it for the translators' template.
inline QString _(const char* text)
{
    return QCoreApplication::translate("", text);
}
