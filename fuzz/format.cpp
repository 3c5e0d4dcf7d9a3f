// Translated and server texts used as Format's pattern, with arguments of every kind.
#include "foundation/Format.h"
#include "foundation/FormatSettings.h"
#include "fuzz/FuzzCheck.h"

#include <QLocale>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString pattern = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    static const FormatSettings settings = FormatSettings::fromLocale(QLocale::c());
    const QVariantList arguments = { QStringLiteral("text"), 42, -7.25, qint64(-9223372036854775807LL - 1),
        quint64(18446744073709551615ULL), QVariant(), 1.0e300 };
    const QString result = Format(pattern, arguments, settings);
    if (!pattern.contains(QLatin1Char('%')))
        FUZZ_CHECK(result == pattern);
    // Widths and precisions are bounded, so each specifier adds a bounded amount.
    FUZZ_CHECK(result.size() <= pattern.size() * 1400 + 1400);
    // Without arguments every specifier stays as written.
    FUZZ_CHECK(Format(pattern, {}, settings).size() <= pattern.size());
    return 0;
}
