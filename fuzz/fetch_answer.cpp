// What an IMAP server answers to a FETCH of flags, UID, size and header for a batch of messages: any bytes end in
// the messages of the batch or in one of the download's error texts, and no message marked deleted is made.
#include "fuzz/FuzzCheck.h"
#include "mail/LxIMAPIdentity.h"
#include "mail/LxMessage.h"
#include "mail/LxMessageList.h"

#include <QByteArray>
#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const quint32 first = input.byte() % 4 + 1;
    const quint32 last = first + input.byte() % 25;
    const std::string_view bytes = input.rest();

    TLxMessageList list;
    const QString error
        = TLxIMAPIdentity::ParseFetchResponse(QByteArray(bytes.data(), qsizetype(bytes.size())), first, last, list);
    static const QRegularExpression known(QStringLiteral("^Fetch error (10|[1-9])$"));
    FUZZ_CHECK(error.isEmpty() || known.match(error).hasMatch());
    FUZZ_CHECK(list.Count() <= int(last - first + 1));
    for (int i = 0; i < list.Count(); ++i) {
        FUZZ_CHECK(list.Items(i)->Owner() == &list);
        FUZZ_CHECK(!(list.Items(i)->Flags() & mfDeleted));
    }
    return 0;
}
