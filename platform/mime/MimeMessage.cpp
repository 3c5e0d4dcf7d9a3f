#include "platform/mime/GMimeHandles.h"

#include "platform/mime/MimeMessage.h"

#include <QMimeDatabase>
#include <QRegularExpression>

namespace platform::mime {

namespace {

GObjectRef<GMimeMessage> newMessage()
{
    ensureGMime();
    return GObjectRef<GMimeMessage>(g_mime_message_new(TRUE));
}

// Where the header ends: just after its first empty line, or at the end of the bytes.
qsizetype headerEnd(const QByteArray& bytes)
{
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype newline = bytes.indexOf('\n', start);
        if (newline < 0)
            break;
        const qsizetype length = newline - start;
        if (length == 0 || (length == 1 && bytes.at(start) == '\r'))
            return newline + 1;
        start = newline + 1;
    }
    return bytes.size();
}

// A header's text with its folds undone: a line end and the blanks around it were one blank where the sender
// folded the line (RFC 5322 2.2.3), and GMime keeps them in display names.
QString unfolded(const QString& text)
{
    static const QRegularExpression fold(QStringLiteral("[ \t]*\r?\n[ \t]*"));
    return text.contains(QLatin1Char('\n')) ? QString(text).replace(fold, QStringLiteral(" ")) : text;
}

void addMailboxTexts(InternetAddressList* list, QStringList* texts)
{
    const int count = list ? internet_address_list_length(list) : 0;
    for (int i = 0; i < count; ++i) {
        InternetAddress* address = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_GROUP(address)) {
            addMailboxTexts(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)), texts);
            continue;
        }
        char* text = internet_address_to_string(address, nullptr, FALSE);
        *texts += unfolded(fromGMime(text));
        g_free(text);
    }
}

QStringList mailboxTexts(InternetAddressList* list)
{
    QStringList texts;
    addMailboxTexts(list, &texts);
    return texts;
}

QString unquoted(const QString& name)
{
    if (name.size() < 2 || !name.startsWith(QLatin1Char('"')) || !name.endsWith(QLatin1Char('"')))
        return name;
    QString text;
    for (qsizetype i = 1; i < name.size() - 1; ++i) {
        if (name.at(i) == QLatin1Char('\\') && i + 1 < name.size() - 1)
            ++i;
        text += name.at(i);
    }
    return text;
}

// One line as one mailbox: "name <address>" (the name quoted or not, commas and all) or a bare address.
GObjectRef<InternetAddress> mailbox(const QString& line)
{
    const QString text = line.trimmed();
    QString name;
    QString address = text;
    const qsizetype open = text.lastIndexOf(QLatin1Char('<'));
    if (open >= 0 && text.endsWith(QLatin1Char('>'))) {
        address = text.mid(open + 1, text.size() - open - 2).trimmed();
        name = unquoted(text.left(open).trimmed());
    }
    return GObjectRef<InternetAddress>(
        internet_address_mailbox_new(name.toUtf8().constData(), address.toUtf8().constData()));
}

GMimeHeader* headerNamed(GMimeObject* object, const char* name)
{
    return g_mime_header_list_get_header(g_mime_object_get_header_list(object), name);
}

// Text as RFC 2047 encoded words (UTF-8, "Q" encoding), folded between them: what every reader decodes to the text
// itself, whatever it holds. A word ends on a character's end, and stays short enough for a line of 78 characters.
// Not base64: GMime joins the data of adjacent words before decoding it, so a word's padding would end the text.
QByteArray encodedWords(const QString& text)
{
    constexpr qsizetype maxData = 57;
    const auto encodedChar = [](const QByteArray& utf8) {
        QByteArray data;
        for (const char byte : utf8) {
            const uchar c = uchar(byte);
            if (c == ' ')
                data += '_';
            else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '!' || c == '*'
                || c == '+' || c == '-' || c == '/')
                data += char(c);
            else
                data += '=' + QByteArray::number(c, 16).toUpper().rightJustified(2, '0');
        }
        return data;
    };
    QByteArray words;
    QByteArray data;
    const auto endWord = [&] {
        if (!words.isEmpty())
            words += "\n ";
        words += "=?UTF-8?Q?" + data + "?=";
        data.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A character outside the BMP is one code point in two UTF-16 units.
        const qsizetype units = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray encoded = encodedChar(text.mid(i, units).toUtf8());
        i += units - 1;
        if (!data.isEmpty() && data.size() + encoded.size() > maxData)
            endWord();
        data += encoded;
    }
    if (!data.isEmpty())
        endWord();
    return words;
}

// Gives the header the raw value Value (without its leading blank and line end).
void setRawValue(GMimeHeader* header, const QByteArray& value)
{
    g_mime_header_set_raw_value(header, (" " + value + "\n").constData());
}

// What a reader takes from a header's raw value as text: unfolded, encoded words decoded.
QString readBackText(const char* raw)
{
    char* unfoldedRaw = g_mime_utils_header_unfold(raw ? raw : "");
    char* decoded = g_mime_utils_header_decode_text(nullptr, unfoldedRaw);
    const QString text = fromGMime(decoded);
    g_free(decoded);
    g_free(unfoldedRaw);
    return text;
}

// The mailboxes as a reader takes them from a header's raw value.
QStringList readBackMailboxes(const char* raw)
{
    InternetAddressList* parsed = internet_address_list_parse(nullptr, raw ? raw : "");
    const QStringList texts = mailboxTexts(parsed);
    if (parsed)
        g_object_unref(parsed);
    return texts;
}

// Each line as one mailbox of the field Name. GMime writes names as they are where they need no encoding, so a
// name typed to look like an encoded word ("=?utf-8?q?x?=") would be decoded by every reader; the field's names
// are then written as encoded words, which read back as typed.
void setMailboxes(GMimeMessage* message, GMimeAddressType type, const char* name, const QStringList& lines)
{
    InternetAddressList* list = g_mime_message_get_addresses(message, type);
    internet_address_list_clear(list);
    QList<std::pair<QString, QString>> mailboxes;
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        const GObjectRef<InternetAddress> address = mailbox(line);
        internet_address_list_add(list, address.get());
        mailboxes.append({ fromGMime(internet_address_get_name(address.get())),
            fromGMime(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address.get()))) });
    }
    GMimeHeader* header = headerNamed(GMIME_OBJECT(message), name);
    if (!header || readBackMailboxes(g_mime_header_get_raw_value(header)) == mailboxTexts(list))
        return;
    QByteArray value;
    for (const auto& [displayName, address] : mailboxes) {
        if (!value.isEmpty())
            value += ",\n ";
        value += displayName.isEmpty() ? address.toUtf8() : encodedWords(displayName) + " <" + address.toUtf8() + ">";
    }
    setRawValue(header, value);
}

// What the getters of a header-only message answer, decoded once when the header is read.
struct HeaderFields
{
    QString from;
    QStringList to;
    QStringList cc;
    QString replyTo;
    QString subject;
    QDateTime date;
    QString contentType;
};

QString fromOf(GMimeMessage* message)
{
    return mailboxTexts(g_mime_message_get_from(message)).join(QStringLiteral(", "));
}

QStringList toOf(GMimeMessage* message)
{
    return mailboxTexts(g_mime_message_get_to(message));
}

QStringList ccOf(GMimeMessage* message)
{
    return mailboxTexts(g_mime_message_get_cc(message));
}

QString subjectOf(GMimeMessage* message)
{
    return fromGMime(g_mime_message_get_subject(message));
}

QString replyToOf(GMimeMessage* message)
{
    return mailboxTexts(g_mime_message_get_reply_to(message)).join(QStringLiteral(", "));
}

QDateTime dateOf(GMimeMessage* message)
{
    GDateTime* date = g_mime_message_get_date(message);
    if (!date)
        return QDateTime();
    const auto offset = int(g_date_time_get_utc_offset(date) / G_TIME_SPAN_SECOND);
    return QDateTime::fromSecsSinceEpoch(g_date_time_to_unix(date), Qt::OffsetFromUTC, offset);
}

QString contentTypeOf(GMimeMessage* message)
{
    return PartFactory::wrap(GMIME_OBJECT(message)).mimeType();
}

HeaderFields fieldsOf(GMimeMessage* message)
{
    return HeaderFields { fromOf(message), toOf(message), ccOf(message), replyToOf(message), subjectOf(message),
        dateOf(message), contentTypeOf(message) };
}

// What an empty message answers.
const HeaderFields& emptyFields()
{
    static const HeaderFields fields = fieldsOf(newMessage().get());
    return fields;
}

} // namespace

// A folder's list holds thousands of header-only messages, and a GMime message costs some ten kilobytes each. So a
// message read by parseHeaders, or still empty, is kept compact: its header bytes (none for an empty one) and the
// decoded fields, without the GMime message, which is made again from the bytes for anything else, and kept from the
// first change on.
struct MimeMessage::Private
{
    // Null while the message is compact.
    GObjectRef<GMimeMessage> message;
    QByteArray headerBytes;
    HeaderFields fields = emptyFields();
    bool headerOnly = false;
    QString error;
    QStringList problems;

    bool compact() const { return !message; }

    // The GMime message; a compact message's is a fresh one that the message does not keep.
    GObjectRef<GMimeMessage> current() const
    {
        if (message)
            return message;
        if (headerBytes.isEmpty())
            return newMessage();
        // The same bytes were read before, so they read again, with the same problems.
        QString ignoredError;
        QStringList ignoredProblems;
        return parseMessage(headerBytes, ParseScope::HeaderOnly, &ignoredError, &ignoredProblems);
    }

    // The GMime message, kept from now on: for changes.
    GMimeMessage* live()
    {
        if (!message) {
            message = current();
            headerBytes.clear();
            fields = {};
        }
        return message.get();
    }

    void setBody(GMimeObject* body)
    {
        g_mime_message_set_mime_part(live(), body);
        headerOnly = false;
    }

    // Adds the part to the message's multipart/mixed body, which the body becomes first when it is something else.
    void attach(GMimeObject* part)
    {
        GMimeObject* body = g_mime_message_get_mime_part(live());
        if (body && GMIME_IS_MULTIPART(body)
            && g_mime_content_type_is_type(g_mime_object_get_content_type(body), "multipart", "mixed")) {
            g_mime_multipart_add(GMIME_MULTIPART(body), part);
            headerOnly = false;
            return;
        }
        GObjectRef<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
        if (body)
            g_mime_multipart_add(mixed.get(), body);
        g_mime_multipart_add(mixed.get(), part);
        setBody(GMIME_OBJECT(mixed.get()));
    }
};

MimeMessage::MimeMessage()
    : d(std::make_unique<Private>())
{
}

MimeMessage::~MimeMessage() = default;
MimeMessage::MimeMessage(MimeMessage&& other) noexcept = default;
MimeMessage& MimeMessage::operator=(MimeMessage&& other) noexcept = default;

bool MimeMessage::parse(const QByteArray& bytes)
{
    GObjectRef<GMimeMessage> parsed = parseMessage(bytes, ParseScope::WholeMessage, &d->error, &d->problems);
    d->headerOnly = false;
    d->headerBytes.clear();
    d->fields = parsed ? HeaderFields() : emptyFields();
    d->message = parsed;
    return bool(parsed);
}

bool MimeMessage::parseHeaders(const QByteArray& bytes)
{
    const QByteArray header = bytes.left(headerEnd(bytes));
    GObjectRef<GMimeMessage> parsed = parseMessage(header, ParseScope::HeaderOnly, &d->error, &d->problems);
    d->headerOnly = bool(parsed);
    d->headerBytes = parsed ? header : QByteArray();
    d->fields = parsed ? fieldsOf(parsed.get()) : emptyFields();
    d->message = {};
    return bool(parsed);
}

QString MimeMessage::errorString() const
{
    return d->error;
}

QStringList MimeMessage::problems() const
{
    return d->problems;
}

QString MimeMessage::from() const
{
    return d->compact() ? d->fields.from : fromOf(d->message.get());
}

QStringList MimeMessage::to() const
{
    return d->compact() ? d->fields.to : toOf(d->message.get());
}

QStringList MimeMessage::cc() const
{
    return d->compact() ? d->fields.cc : ccOf(d->message.get());
}

QString MimeMessage::replyTo() const
{
    return d->compact() ? d->fields.replyTo : replyToOf(d->message.get());
}

QString MimeMessage::subject() const
{
    return d->compact() ? d->fields.subject : subjectOf(d->message.get());
}

QDateTime MimeMessage::date() const
{
    return d->compact() ? d->fields.date : dateOf(d->message.get());
}

QString MimeMessage::contentType() const
{
    return d->compact() ? d->fields.contentType : contentTypeOf(d->message.get());
}

QString MimeMessage::header(const QString& name) const
{
    return fromGMime(g_mime_object_get_header(GMIME_OBJECT(d->current().get()), name.toUtf8().constData()));
}

QString MimeMessage::messageId() const
{
    return fromGMime(g_mime_message_get_message_id(d->current().get()));
}

void MimeMessage::setFrom(const QString& mailbox)
{
    setMailboxes(d->live(), GMIME_ADDRESS_TYPE_FROM, "From", QStringList { mailbox });
}

void MimeMessage::setTo(const QStringList& mailboxes)
{
    setMailboxes(d->live(), GMIME_ADDRESS_TYPE_TO, "To", mailboxes);
}

void MimeMessage::setCc(const QStringList& mailboxes)
{
    setMailboxes(d->live(), GMIME_ADDRESS_TYPE_CC, "Cc", mailboxes);
}

void MimeMessage::setSubject(const QString& subject)
{
    GMimeMessage* message = d->live();
    g_mime_message_set_subject(message, subject.toUtf8().constData(), nullptr);
    // GMime leaves text that looks like an encoded word as it is, and trims blanks at its start: such a subject
    // goes as encoded words, which read back as typed.
    GMimeHeader* header = headerNamed(GMIME_OBJECT(message), "Subject");
    if (header && readBackText(g_mime_header_get_raw_value(header)) != subject)
        setRawValue(header, encodedWords(subject));
}

void MimeMessage::setDate(const QDateTime& date)
{
    GMimeObject* message = GMIME_OBJECT(d->live());
    if (!date.isValid()) {
        g_mime_object_remove_header(message, "Date");
        return;
    }
    GTimeZone* zone = g_time_zone_new_offset(date.offsetFromUtc());
    GDateTime* utc = g_date_time_new_from_unix_utc(date.toSecsSinceEpoch());
    GDateTime* zoned = g_date_time_to_timezone(utc, zone);
    char* text = g_mime_utils_header_format_date(zoned);
    g_mime_object_set_header(message, "Date", text, nullptr);
    g_free(text);
    g_date_time_unref(zoned);
    g_date_time_unref(utc);
    g_time_zone_unref(zone);
}

void MimeMessage::setHeader(const QString& name, const QString& value)
{
    g_mime_object_set_header(GMIME_OBJECT(d->live()), name.toUtf8().constData(), value.toUtf8().constData(), nullptr);
}

void MimeMessage::setMessageId(const QString& id)
{
    g_mime_message_set_message_id(d->live(), id.toUtf8().constData());
}

QList<MimePart> MimeMessage::parts() const
{
    QList<MimePart> parts;
    if (d->headerOnly)
        return parts;
    const GObjectRef<GMimeMessage> message = d->current();
    GMimeObject* body = g_mime_message_get_mime_part(message.get());
    if (!body)
        return parts;
    // Depth first without recursion: nesting is as deep as the sender made it.
    QList<MimePart> pending { PartFactory::wrap(body) };
    while (!pending.isEmpty()) {
        const MimePart part = pending.takeLast();
        parts += part;
        if (part.primary() != MimePrimary::Multipart)
            continue;
        const QList<MimePart> children = part.subParts();
        for (auto child = children.crbegin(); child != children.crend(); ++child)
            pending += *child;
    }
    return parts;
}

void MimeMessage::composeText(const QString& text)
{
    QString unixText = text;
    unixText.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    GObjectRef<GMimeTextPart> part(g_mime_text_part_new_with_subtype("plain"));
    // GMime picks the smallest charset that holds the text, and a transfer encoding that keeps the message 7-bit.
    g_mime_text_part_set_text(part.get(), unixText.toUtf8().constData());
    g_mime_object_encode(GMIME_OBJECT(part.get()), GMIME_ENCODING_CONSTRAINT_7BIT);
    d->setBody(GMIME_OBJECT(part.get()));
    if (!g_mime_message_get_date(d->live()))
        setDate(QDateTime::currentDateTime());
}

namespace {

void setAttachmentName(GMimeObject* part, const QString& fileName)
{
    GObjectRef<GMimeContentDisposition> disposition(g_mime_content_disposition_new());
    g_mime_content_disposition_set_disposition(disposition.get(), GMIME_DISPOSITION_ATTACHMENT);
    if (!fileName.isEmpty())
        g_mime_content_disposition_set_parameter(disposition.get(), "filename", fileName.toUtf8().constData());
    g_mime_object_set_content_disposition(part, disposition.get());
}

// The type a file's name suggests. Types whose content GMime would read as parts of their own (a message, a
// multipart) would not survive base64, so such files go as plain bytes.
QByteArray contentTypeFor(const QString& fileName)
{
    static const QMimeDatabase database;
    const QString type = database.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension).name();
    if (type.startsWith(QLatin1String("message/")) || type.startsWith(QLatin1String("multipart/"))
        || !type.contains(QLatin1Char('/')))
        return QByteArrayLiteral("application/octet-stream");
    return type.toLatin1();
}

} // namespace

bool MimeMessage::addMessage(const QByteArray& message, const QString& fileName)
{
    QString error;
    QStringList problems;
    GObjectRef<GMimeMessage> attached = parseMessage(message, ParseScope::WholeMessage, &error, &problems);
    if (!attached) {
        d->error = QStringLiteral("The message to attach could not be read. ") + error;
        return false;
    }
    GObjectRef<GMimeMessagePart> part(g_mime_message_part_new_with_message("rfc822", attached.get()));
    setAttachmentName(GMIME_OBJECT(part.get()), fileName);
    d->attach(GMIME_OBJECT(part.get()));
    return true;
}

void MimeMessage::addBinary(const QString& fileName, const QByteArray& data)
{
    const QByteArray type = contentTypeFor(fileName);
    const qsizetype slash = type.indexOf('/');
    GObjectRef<GMimePart> part(
        g_mime_part_new_with_type(type.left(slash).constData(), type.mid(slash + 1).constData()));
    GObjectRef<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(data.constData(), size_t(data.size())));
    GObjectRef<GMimeDataWrapper> content(
        g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part.get(), content.get());
    // Base64 whatever the bytes: any other encoding would let line ends be rewritten on the way.
    g_mime_part_set_content_encoding(part.get(), GMIME_CONTENT_ENCODING_BASE64);
    setAttachmentName(GMIME_OBJECT(part.get()), fileName);
    if (!fileName.isEmpty())
        g_mime_object_set_content_type_parameter(GMIME_OBJECT(part.get()), "name", fileName.toUtf8().constData());
    d->attach(GMIME_OBJECT(part.get()));
}

bool MimeMessage::addPart(const MimePart& part)
{
    // A copy of its own, so that the two messages never share a GMime object (nor the thread it belongs to).
    const QByteArray bytes = part.lines();
    GObjectRef<GMimeObject> copy;
    if (!bytes.isEmpty()) {
        GObjectRef<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size())));
        GObjectRef<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
        copy = GObjectRef<GMimeObject>(g_mime_parser_construct_part(parser.get(), nullptr));
    }
    if (!copy) {
        d->error = QStringLiteral("The part to attach could not be read.");
        return false;
    }
    if (GMIME_IS_PART(copy.get())) {
        // The content again from the decoded bytes, in base64 as addBinary has it: the lines above have the line
        // ends of the message, which in any other encoding would become part of the content.
        const QByteArray data = part.bytes();
        GObjectRef<GMimeStream> content(g_mime_stream_mem_new_with_buffer(data.constData(), size_t(data.size())));
        GObjectRef<GMimeDataWrapper> wrapper(
            g_mime_data_wrapper_new_with_stream(content.get(), GMIME_CONTENT_ENCODING_DEFAULT));
        g_mime_part_set_content(GMIME_PART(copy.get()), wrapper.get());
        g_mime_part_set_content_encoding(GMIME_PART(copy.get()), GMIME_CONTENT_ENCODING_BASE64);
    } else {
        g_mime_object_encode(copy.get(), GMIME_ENCODING_CONSTRAINT_7BIT);
    }
    d->attach(copy.get());
    return true;
}

QByteArray MimeMessage::lines() const
{
    return wireBytes(GMIME_OBJECT(d->current().get()));
}

} // namespace platform::mime
