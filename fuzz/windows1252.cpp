// Names and commands in Windows-1252: bytes from a server survive a round trip, and text from the user
// either encodes to bytes that decode to it again or is refused.
#include "text/Windows1252.h"
#include "fuzz/FuzzCheck.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString decoded = text::decodeWindows1252(bytes);
    FUZZ_CHECK(decoded.size() == bytes.size());
    const text::Windows1252Text back = text::encodeWindows1252(decoded);
    FUZZ_CHECK(back.ok() && back.bytes == bytes);

    // The same bytes as UTF-16 text, lone surrogates and all.
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(text.data(), data, size_t(text.size()) * sizeof(QChar));
    const text::Windows1252Text encoded = text::encodeWindows1252(text);
    if (encoded.ok())
        FUZZ_CHECK(text::decodeWindows1252(encoded.bytes) == text);
    else
        FUZZ_CHECK(encoded.bytes.isEmpty());
    return 0;
}
