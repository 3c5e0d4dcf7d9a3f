// Mailbox names in modified UTF-7: any text goes to printable ASCII and back unchanged, and any name a server
// sends decodes without harm, a valid one to text whose wire form decodes to it again.
#include "fuzz/FuzzCheck.h"
#include "platform/imap/ImapUtf7.h"

#include <cstring>

using platform::imap::ImapUtf7::decode;
using platform::imap::ImapUtf7::encode;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The bytes as UTF-16 text, lone surrogates and all.
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(text.data(), data, size_t(text.size()) * sizeof(QChar));
    const QString wire = encode(text);
    for (const QChar c : wire)
        FUZZ_CHECK(c.unicode() >= 0x20 && c.unicode() <= 0x7e);
    bool ok = false;
    FUZZ_CHECK(decode(wire, &ok) == text);
    FUZZ_CHECK(ok);

    // The bytes as a name from a server.
    const QString received = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString name = decode(received, &ok);
    if (ok) {
        bool again = false;
        FUZZ_CHECK(decode(encode(name), &again) == name && again);
    } else {
        // Kept, not dropped: what could not be read stays in the name as it came.
        FUZZ_CHECK(!name.isEmpty());
    }
    return 0;
}
