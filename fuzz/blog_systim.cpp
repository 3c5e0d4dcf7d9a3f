// The reply to "SITE SYSTIM": any line reads without a crash; a time read is a whole minute, and the reply written
// from it in the service's form reads back the same time.
#include "blog/LxBlogTime.h"
#include "fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString reply = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    TDateTime time = 0;
    if (!TLxBlogTime::ServerTimeFromReply(reply, time)) {
        FUZZ_CHECK(time == 0);
        return 0;
    }
    const DecodedDateTime parts = DecodeDateTime(time);
    FUZZ_CHECK(parts.Second == 0 && parts.MilliSecond == 0);
    const QString again = QStringLiteral("200 %1 %2 %3 %4 %5")
                              .arg(parts.Year - 1900)
                              .arg(parts.Month - 1)
                              .arg(parts.Day)
                              .arg(parts.Hour)
                              .arg(parts.Minute);
    TDateTime timeAgain = 0;
    FUZZ_CHECK(TLxBlogTime::ServerTimeFromReply(again, timeAgain));
    FUZZ_CHECK(timeAgain == time);
    return 0;
}
