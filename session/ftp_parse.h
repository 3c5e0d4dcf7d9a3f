#pragma once

#include "foundation/DateTime.h"

#include <QDate>
#include <QString>
#include <QStringView>

// One LIST line taken apart. The file list, the transfer engine and the blog each turn every line of a
// listing into one of these and keep what they need as a TFileFoundData.
struct TFtpParse
{
    QString Name;
    // A UNIX link sets both flags: it may lead to a folder or to a file, and the listing does not say which.
    bool IsDir = false;
    bool IsFile = false;
    // 0 when the line carries no size, -1 when its size field is not a number or does not fit 64 bits.
    qint64 Size = 0;
    // 0 when the line carries no time or an impossible one.
    TDateTime Time = 0;
    // The EPLF identifier; empty in the other styles.
    QString Id;
};

// Reads one listing line in the EPLF, UNIX long listing, MS-DOS or VMS style into Fp, which is reset first.
// Returns 1 when the line was understood and a non-empty name taken, else 0; after a 0, Fp may still hold
// what was read before the line turned out unreadable. Any text is accepted without harm.
//
// UNIX lines of recent files carry no year: it is taken from Today (the year before, when the entry's month
// lies after Today's). Callers that parse a whole listing pass one Today for all its lines; the overload
// without it asks the clock, and only for such lines. Keeps no state between calls; safe on any thread.
int ParseFtpListLine(TFtpParse& Fp, QStringView Line, QDate Today);
int ParseFtpListLine(TFtpParse& Fp, QStringView Line);
