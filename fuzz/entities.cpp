// Mail and blog texts with HTML entities, decoded once.
#include "foundation/U_Strings.h"
#include "fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString original = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QString text = original;
    DecodeHtmlEntities(text);
    // Every entity is longer than its character, and text without one stays as it is.
    FUZZ_CHECK(text.size() <= original.size());
    if (!original.contains(QLatin1Char('&')))
        FUZZ_CHECK(text == original);
    // An "&" that stands for itself decodes to one.
    QString escaped = original;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    DecodeHtmlEntities(escaped);
    FUZZ_CHECK(escaped == original);
    return 0;
}
