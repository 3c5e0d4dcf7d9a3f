/*
 * Expands a format text in one pass from left to right, copying plain characters and filling
 * specifiers from the argument list in order. The scan reads the optional minus, width and
 * precision, then hands the type letter and the argument to render, which returns no value when
 * the argument does not suit the letter. The specifier is then copied unchanged, so bad input
 * shows in the result and is not reported otherwise. Width and alignment are applied last, to the
 * text that render gave.
 */
#include "foundation/Format.h"

#include "foundation/FormatSettings.h"

#include <QMetaType>

#include <optional>

namespace {

// Larger widths and precisions are taken for a broken specifier rather than allocated.
constexpr int maxWidth = 1000;
constexpr int maxPrecision = 100;

// Goes by the exact type held, not by what could be converted: a QString "12" or a bool is no
// integer here, so "%d" with one is copied as written.
bool isSignedInteger(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::SChar:
        return true;
    default:
        return false;
    }
}

bool isUnsignedInteger(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isFloat(const QVariant& value)
{
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

// Keeps the sign in front of the zeros and outside the count: "-5" with precision 3 becomes
// "-005". Digits longer than the precision are not cut.
QString zeroPadded(const QString& digits, int precision)
{
    if (digits.startsWith(QLatin1Char('-')))
        return QLatin1Char('-') + digits.mid(1).rightJustified(precision, QLatin1Char('0'));
    return digits.rightJustified(precision, QLatin1Char('0'));
}

std::optional<QString> render(
    QChar type, const QVariant& value, std::optional<int> precision, const QString& decimalSeparator)
{
    switch (type.toLatin1()) {
    case 's':
    case 'S': {
        if (!value.isValid() || !value.canConvert<QString>())
            return std::nullopt;
        const QString text = value.toString();
        return precision ? text.left(*precision) : text;
    }
    case 'd':
    case 'D': {
        QString digits;
        if (isSignedInteger(value))
            digits = QString::number(value.toLongLong());
        else if (isUnsignedInteger(value))
            digits = QString::number(value.toULongLong());
        else
            return std::nullopt;
        return zeroPadded(digits, precision.value_or(0));
    }
    case 'x':
    case 'X': {
        quint64 bits = 0;
        // These types go through quint32 so that a negative int shows eight digits: -1 gives
        // "ffffffff". Through toULongLong it would be sign-extended to sixteen.
        if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::Short
            || value.typeId() == QMetaType::SChar)
            bits = quint32(value.toInt());
        else if (isSignedInteger(value) || isUnsignedInteger(value))
            bits = value.toULongLong();
        else
            return std::nullopt;
        QString digits = QString::number(bits, 16);
        if (type == QLatin1Char('X'))
            digits = digits.toUpper();
        return zeroPadded(digits, precision.value_or(0));
    }
    case 'f':
    case 'F': {
        if (!isFloat(value) && !isSignedInteger(value) && !isUnsignedInteger(value))
            return std::nullopt;
        QString text = QString::number(value.toDouble(), 'f', precision.value_or(2));
        // QString::number writes a point whatever the locale: 1234.5 is first "1234.50" and
        // becomes "1234,50" when the separator is a comma.
        text.replace(QLatin1Char('.'), decimalSeparator);
        return text;
    }
    default:
        return std::nullopt;
    }
}

// Reads the decimal number at `at`, if any; a number above `limit` makes the specifier invalid.
std::optional<int> readNumber(const QString& text, qsizetype& at, int limit, bool& invalid)
{
    const auto isDigit = [&](qsizetype index) {
        return index < text.size() && text.at(index).unicode() >= '0' && text.at(index).unicode() <= '9';
    };
    // Without a digit `at` stays put and no value comes back, which the caller turns into 0: "%.f"
    // therefore asks for no decimals, not for the default two.
    if (!isDigit(at))
        return std::nullopt;
    // Once past the limit the digits are only skipped: a run of them would overflow any integer.
    int number = 0;
    for (; isDigit(at); ++at) {
        if (invalid)
            continue;
        number = number * 10 + (text.at(at).unicode() - '0');
        // Checking after each digit stops the growth early: with limit 1000, "1234" goes 1, 12,
        // 123, 1234 and is then marked invalid.
        if (number > limit) {
            invalid = true;
            number = limit;
        }
    }
    return number;
}

} // namespace

QString Format(const QString& Fmt, const QVariantList& Args)
{
    return Format(Fmt, Args, FormatSettings::current());
}

QString Format(const QString& Fmt, const QVariantList& Args, const FormatSettings& Settings)
{
    QString result;
    result.reserve(Fmt.size());
    qsizetype argIndex = 0;
    qsizetype i = 0;
    while (i < Fmt.size()) {
        const QChar c = Fmt.at(i);
        if (c != QLatin1Char('%')) {
            result += c;
            ++i;
            continue;
        }
        qsizetype at = i + 1;
        if (at < Fmt.size() && Fmt.at(at) == QLatin1Char('%')) {
            result += QLatin1Char('%');
            i = at + 1;
            continue;
        }
        bool invalid = false;
        const bool alignLeft = at < Fmt.size() && Fmt.at(at) == QLatin1Char('-');
        if (alignLeft)
            ++at;
        const int width = readNumber(Fmt, at, maxWidth, invalid).value_or(0);
        std::optional<int> precision;
        if (at < Fmt.size() && Fmt.at(at) == QLatin1Char('.')) {
            ++at;
            precision = readNumber(Fmt, at, maxPrecision, invalid).value_or(0);
        }
        // The text ended before a type letter, as in "50%" or "%-5", so the rest is copied and the
        // scan stops.
        if (at >= Fmt.size()) {
            result += Fmt.mid(i);
            break;
        }
        const QChar type = Fmt.at(at);
        std::optional<QString> text;
        if (QStringLiteral("sSdDxXfF").contains(type)) {
            const QVariant argument = argIndex < Args.size() ? Args.at(argIndex) : QVariant();
            // A known letter uses up its argument even when the specifier is invalid or the
            // argument has the wrong kind, so the specifiers after it still get their own. An
            // unknown letter takes none.
            ++argIndex;
            if (!invalid)
                text = render(type, argument, precision, Settings.DecimalSeparator);
        }
        if (!text)
            result += Fmt.mid(i, at + 1 - i);
        else if (alignLeft)
            result += text->leftJustified(width, QLatin1Char(' '));
        else
            result += text->rightJustified(width, QLatin1Char(' '));
        i = at + 1;
    }
    return result;
}
