// Command lines for the control connection: bytes a server sent go back unchanged, and a line is either sent
// as exactly its characters or refused.
#include "fuzz/FuzzCheck.h"

#include "platform/ftp/WireCodec.h"
#include <cstring>

using platform::ftp::WireCodec;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString decoded = WireCodec::decode(bytes);
    QString error;
    const std::optional<QByteArray> sent = WireCodec::encodeCommand(decoded, &error);
    const bool breaksTheLine = bytes.contains('\r') || bytes.contains('\n') || bytes.contains('\0');
    FUZZ_CHECK(sent.has_value() != breaksTheLine);
    if (sent)
        FUZZ_CHECK(*sent == bytes && error.isEmpty());
    else
        FUZZ_CHECK(!error.isEmpty());

    QString text(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(text.data(), data, size_t(text.size()) * sizeof(QChar));
    error.clear();
    const std::optional<QByteArray> line = WireCodec::encodeCommand(text, &error);
    if (line)
        FUZZ_CHECK(WireCodec::decode(*line) == text);
    else
        FUZZ_CHECK(!error.isEmpty());
    return 0;
}
