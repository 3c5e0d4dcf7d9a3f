// An entry's ".metaData": any bytes read without a crash into an integer within 32 bits (or -1), and what was
// read is written and read back unchanged.
#include "blog/BlogText.h"
#include "blog/LxBlogEntryMetaData.h"
#include "fuzz/FuzzCheck.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray file(reinterpret_cast<const char*>(data), qsizetype(size));
    TLxBlogEntryMetaData meta;
    meta.Read(file);
    FUZZ_CHECK(meta.Value >= -2147483648LL && meta.Value <= 2147483647LL);
    FUZZ_CHECK(!meta.ListA.contains(QStringLiteral("----")));

    TLxBlogEntryMetaData again;
    again.Read(meta.FileBytes());
    FUZZ_CHECK(again.Value == meta.Value);
    FUZZ_CHECK(again.ListA == meta.ListA);
    FUZZ_CHECK(again.ListB == meta.ListB);
    if (std::abs(meta.Time - 25569) < 1e6)
        FUZZ_CHECK(blog::unixSeconds(again.Time) == blog::unixSeconds(meta.Time));
    return 0;
}
