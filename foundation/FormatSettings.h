#pragma once

#include <QString>
#include <QStringList>

class QLocale;

// The user's number and date conventions as the text routines of the programs read them: separators,
// date and time formats, names of months and days, AM/PM texts.
//
// The date and time formats use the programs' own token syntax, not Qt's: "yyyy", "yy", "m" .. "mmmm"
// (month), "d" .. "dddd", "h", "hh", "n", "nn" (minute), "s", "ss", "z", "zzz", "ampm" (the AM/PM texts
// below), "am/pm", "a/p", "/" and ":" (the date and time separators), text in double quotes. Letters are
// read without regard to case.
//
// `current()` starts as the system locale's settings; tests replace it with `setCurrent()`. Both are safe
// from any thread.
struct FormatSettings
{
    QString DecimalSeparator;
    QString DateSeparator;
    QString TimeSeparator;
    QString ShortDateFormat;
    QString LongDateFormat;
    QString ShortTimeFormat;
    QString LongTimeFormat;
    QStringList ShortMonthNames; // 12, January first
    QStringList LongMonthNames;
    QStringList ShortDayNames; // 7, Sunday first
    QStringList LongDayNames;
    QString TimeAMString;
    QString TimePMString;

    static FormatSettings fromLocale(const QLocale& locale);
    // English names and the separators "." (decimal), "-" (date) and ":" (time), whatever the user's
    // locale: for texts in fixed layouts that come from the server.
    static FormatSettings invariant();

    static FormatSettings current();
    static void setCurrent(const FormatSettings& settings);

    // A blank, a control character or a punctuation mark that stands for itself in a format of the token syntax;
    // "/" and ":" are tokens, letters and quotes begin tokens or quoted text.
    static bool isLiteralCharacter(QChar c);

    // A Qt date or time format ("HH:mm", "dd.MM.yyyy", "h:mm AP") in the token syntax above. Qt's time
    // zone ("t") has no token and is left out; every other literal letter or character is quoted.
    static QString convertQtFormat(const QString& qtFormat);
};
