#pragma once

#include <QString>
#include <QVariantList>

struct FormatSettings;

// Fills the specifiers of Fmt with Args, in order: "%s" (any argument as text), "%d" (an integer),
// "%x" (an integer in lower-case hexadecimal), "%f" (a number, two decimals by default, with the
// decimal separator of the settings) and "%%" (a percent sign). A specifier may carry "-" (align left),
// a width and a precision: "%.2d" pads an integer with zeros to two digits, "%.1f" gives one decimal,
// "%.3s" keeps three characters.
//
// Translated and server texts reach this routine as Fmt, so it never trusts them: a specifier without an
// argument, with an argument of the wrong kind, or that it does not know is copied to the result as
// written, and the result is always returned. Safe from any thread.
QString Format(const QString& Fmt, const QVariantList& Args);
QString Format(const QString& Fmt, const QVariantList& Args, const FormatSettings& Settings);
