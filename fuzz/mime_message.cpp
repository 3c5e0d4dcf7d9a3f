// A mail message as a server hands it over: read whole and as a header alone, every part walked and every field
// of it read, and the message written out again; and the same bytes as text typed into a message's header.
#include "fuzz/FuzzCheck.h"
#include "platform/mime/MimeMessage.h"

using platform::mime::MimeMessage;
using platform::mime::MimePart;
using platform::mime::MimePrimary;

namespace {

struct HeaderFields
{
    QString from;
    QStringList to;
    QStringList cc;
    QString replyTo;
    QString subject;
    QDateTime date;

    bool operator==(const HeaderFields&) const = default;
};

HeaderFields headerFields(const MimeMessage& message)
{
    return { message.from(), message.to(), message.cc(), message.replyTo(), message.subject(), message.date() };
}

// Reads every field of every part; returns the parts' types in walk order.
QList<MimePrimary> walk(const MimeMessage& message)
{
    QList<MimePrimary> kinds;
    for (const MimePart& part : message.parts()) {
        FUZZ_CHECK(!part.isNull());
        kinds += part.primary();
        FUZZ_CHECK(part.mimeType().contains(QLatin1Char('/')));
        const QString name = part.fileName();
        FUZZ_CHECK(
            !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && name != QLatin1String(".."));
        part.disposition();
        part.description();
        part.contentId();
        const QString text = part.text();
        if (part.primary() != MimePrimary::Text)
            FUZZ_CHECK(text.isEmpty());
        part.bytes();
        part.lines();
        const QList<MimePart> sub = part.subParts();
        if (part.primary() == MimePrimary::Message)
            FUZZ_CHECK(sub.size() <= 1);
        if (part.primary() == MimePrimary::Text || part.primary() == MimePrimary::Binary)
            FUZZ_CHECK(sub.isEmpty());
    }
    return kinds;
}

// The bytes as text typed into a compose window (one line, no control characters): written as a subject and as a
// display name, it reads back as it was.
void checkTypedHeaders(const QByteArray& bytes)
{
    QString typed = QString::fromUtf8(bytes);
    typed.removeIf([](QChar c) { return c.category() == QChar::Other_Control || c.isSurrogate(); });
    MimeMessage message;
    message.setSubject(typed);
    const QString mailbox = typed + QStringLiteral(" <ann@x.test>");
    message.setTo({ mailbox });
    message.composeText(QStringLiteral("Text"));
    MimeMessage read;
    FUZZ_CHECK(read.parse(message.lines()));
    FUZZ_CHECK(read.subject() == typed);
    FUZZ_CHECK(read.to() == message.to());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    checkTypedHeaders(bytes);

    MimeMessage message;
    if (!message.parse(bytes)) {
        FUZZ_CHECK(!message.errorString().isEmpty());
        FUZZ_CHECK(message.parts().isEmpty());
        return 0;
    }
    const QList<MimePrimary> kinds = walk(message);
    FUZZ_CHECK(!kinds.isEmpty());

    // The header alone reads as it does in the whole message.
    MimeMessage header;
    FUZZ_CHECK(header.parseHeaders(bytes));
    FUZZ_CHECK(header.parts().isEmpty());
    FUZZ_CHECK(headerFields(header) == headerFields(message));

    // What is written out reads again.
    MimeMessage again;
    FUZZ_CHECK(again.parse(message.lines()));
    walk(again);
    return 0;
}
