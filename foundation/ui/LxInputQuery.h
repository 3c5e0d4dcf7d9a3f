#pragma once

#include <QChar>
#include <QSize>
#include <QString>

class QFontMetrics;

// The input dialog of the three programs: one line of text, at most 255 characters, optionally hidden behind a
// password character. Main thread only; modal. Nothing but the Qt DialogService calls these: logic code asks the
// installed service.

// Asks for one line, preset with Value (kept whole when it is longer), centred on the active window when there
// is one. OK (or Enter): Value becomes the text and the result is true. Cancel, Escape or closing the window:
// Value is unchanged and the result is false. A null PasswordChar shows the text as typed.
bool InputQueryEx(const QString& Caption, const QString& Prompt, QString& Value, QChar PasswordChar);
bool InputQueryText(const QString& Caption, const QString& Prompt, QString& Value);
// Shows "*" for every character.
bool InputQueryPassword(const QString& Caption, const QString& Prompt, QString& Value);

// The average width of a letter and the height of a line in the font: the dialog's unit of layout.
QSize GetAveCharSize(const QFontMetrics& Metrics);
