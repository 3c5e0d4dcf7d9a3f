// Lists in settings files as comma text: any text reads, and a written list reads back as it was.
#include "foundation/CommaText.h"
#include "fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    const QStringList read = foundation::commaTextToList(text);
    FUZZ_CHECK(foundation::commaTextToList(foundation::listToCommaText(read)) == read);

    // The text cut at every line break as a list of entries of any content.
    const QStringList list = text.split(QLatin1Char('\n'));
    FUZZ_CHECK(foundation::commaTextToList(foundation::listToCommaText(list)) == list);
    return 0;
}
