/*
 * Reads one GMime object: its type, names, text, bytes and children. The field accessors first ask
 * contentOf() which object to look at, so an attached message answers with the fields of its body,
 * while bytes() and lines() start from the object itself and give the whole message. A null
 * handle, or a message without a body, answers like an empty text part: Text, "text/plain" and
 * empty strings. Text passes through three steps: decodedContent() undoes the transfer encoding,
 * convertedToUtf8() applies the charset, and a last decoding chooses between UTF-8 and
 * Windows-1252.
 */
#include "platform/mime/GMimeHandles.h"
#include "text/Windows1252.h"

#include <algorithm>

namespace platform::mime {

namespace {

// What holds a part's fields: the part itself, or for an attached message the body of that message (null when the
// message has none).
GMimeObject* contentOf(GMimeObject* object)
{
    return GMIME_IS_MESSAGE(object) ? g_mime_message_get_mime_part(GMIME_MESSAGE(object)) : object;
}

// Copies the stream's buffer, so the result outlives the stream, which the callers release on
// return.
QByteArray memoryBytes(GMimeStream* stream)
{
    const GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
    return QByteArray(reinterpret_cast<const char*>(bytes->data), qsizetype(bytes->len));
}

// The content with its transfer encoding (base64, quoted-printable...) undone.
QByteArray decodedContent(GMimePart* part)
{
    // The wrapper still belongs to the part, so it is not put in a GObjectRef as the new stream
    // below is.
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content)
        return QByteArray();
    GObjectRef<GMimeStream> stream(g_mime_stream_mem_new());
    g_mime_data_wrapper_write_to_stream(content, stream.get());
    return memoryBytes(stream.get());
}

// The bytes in UTF-8, or unchanged when there is no converter from charset.
QByteArray convertedToUtf8(const QByteArray& bytes, const char* charset)
{
    GObjectRef<GMimeFilter> filter(g_mime_filter_charset_new(charset, "UTF-8"));
    if (!filter)
        return bytes;
    GObjectRef<GMimeStream> output(g_mime_stream_mem_new());
    GObjectRef<GMimeStream> filtered(g_mime_stream_filter_new(output.get()));
    g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtered.get()), filter.get());
    g_mime_stream_write(filtered.get(), bytes.constData(), size_t(bytes.size()));
    // The filter may hold back the tail of its input until it is flushed; reading output before
    // this could lose the last characters.
    g_mime_stream_flush(filtered.get());
    return memoryBytes(output.get());
}

// A charset without a canonical name counts as true, so text() then does without the converter.
bool isUtf8OrAscii(const char* charset)
{
    const char* canonical = g_mime_charset_canon_name(charset);
    return !canonical || g_ascii_strcasecmp(canonical, "utf-8") == 0 || g_ascii_strcasecmp(canonical, "us-ascii") == 0;
}

} // namespace

MimePart::MimePart() = default;

bool MimePart::isNull() const
{
    return !d;
}

MimePrimary MimePart::primary() const
{
    GMimeObject* content = d ? contentOf(d->object.get()) : nullptr;
    // A missing body counts as text, to agree with the "text/plain" that mimeType() gives for it.
    if (!content || GMIME_IS_TEXT_PART(content))
        return MimePrimary::Text;
    if (GMIME_IS_MULTIPART(content))
        return MimePrimary::Multipart;
    if (GMIME_IS_MESSAGE_PART(content))
        return MimePrimary::Message;
    return MimePrimary::Binary;
}

QString MimePart::mimeType() const
{
    GMimeObject* content = d ? contentOf(d->object.get()) : nullptr;
    if (!content)
        return QStringLiteral("text/plain");
    // GMime hands over a newly allocated string here, unlike the getters used elsewhere in this
    // class; it is copied into the QString before it is freed.
    char* type = g_mime_content_type_get_mime_type(g_mime_object_get_content_type(content));
    const QString text = fromGMime(type).toLower();
    g_free(type);
    return text;
}

QString MimePart::disposition() const
{
    GMimeObject* content = d ? contentOf(d->object.get()) : nullptr;
    return content ? fromGMime(g_mime_object_get_disposition(content)).toLower() : QString();
}

QString MimePart::fileName() const
{
    GMimeObject* content = d ? contentOf(d->object.get()) : nullptr;
    if (!content)
        return QString();
    const char* name = g_mime_object_get_content_disposition_parameter(content, "filename");
    // A "filename" that is present but empty also falls back to the content type's "name".
    if (!name || !*name)
        name = g_mime_object_get_content_type_parameter(content, "name");
    QString text = fromGMime(name);
    // Mail programs on Windows send "C:\folder\name.pdf"; a hostile one sends "../../name".
    const qsizetype separator = std::max(text.lastIndexOf(QLatin1Char('/')), text.lastIndexOf(QLatin1Char('\\')));
    // In "C:\folder\name.pdf" the last separator is at 9, so the text from 10 on, "name.pdf",
    // stays. Without a separator lastIndexOf() gives -1 and the whole name stays; a name that ends
    // in a separator becomes empty.
    text = text.mid(separator + 1);
    if (text == QLatin1String(".") || text == QLatin1String(".."))
        return QString();
    return text;
}

QString MimePart::description() const
{
    GMimeObject* content = d ? contentOf(d->object.get()) : nullptr;
    return content ? fromGMime(g_mime_object_get_header(content, "Content-Description")) : QString();
}

QString MimePart::contentId() const
{
    GMimeObject* content = d ? contentOf(d->object.get()) : nullptr;
    return content ? fromGMime(g_mime_object_get_content_id(content)) : QString();
}

QString MimePart::text() const
{
    GMimeObject* content = d ? contentOf(d->object.get()) : nullptr;
    if (!content || !GMIME_IS_TEXT_PART(content))
        return QString();
    const QByteArray bytes = decodedContent(GMIME_PART(content));
    const char* charset = g_mime_object_get_content_type_parameter(content, "charset");
    // Text that claims to be ASCII or UTF-8, or that no converter could read, is Windows-1252 when it is not valid
    // UTF-8: the usual case of mail from Windows programs that name no charset or a wrong one.
    if (!charset || isUtf8OrAscii(charset))
        return text::decodeUtf8OrWindows1252(bytes);
    // A byte E9 in ISO-8859-1 becomes C3 A9 and is then read as UTF-8. If there was no converter
    // the bytes arrive here unchanged, and a lone E9, not being valid UTF-8, is read as
    // Windows-1252.
    return text::decodeUtf8OrWindows1252(convertedToUtf8(bytes, charset));
}

QByteArray MimePart::bytes() const
{
    if (!d)
        return QByteArray();
    // Works on the object and not on contentOf(), which would reduce an attached message to its
    // body and lose its headers.
    GMimeObject* object = d->object.get();
    if (GMIME_IS_MESSAGE(object))
        return wireBytes(object);
    if (GMIME_IS_MESSAGE_PART(object))
        return wireBytes(GMIME_OBJECT(g_mime_message_part_get_message(GMIME_MESSAGE_PART(object))));
    // Covers text parts too, since GMime derives them from GMimePart; a multipart is not one and
    // falls through to the empty result.
    if (GMIME_IS_PART(object))
        return decodedContent(GMIME_PART(object));
    return QByteArray();
}

QByteArray MimePart::lines() const
{
    return d ? wireBytes(d->object.get()) : QByteArray();
}

QList<MimePart> MimePart::subParts() const
{
    // For an attached message whose body is a multipart, this lists the parts of that body
    // directly; the multipart itself does not appear as a level of its own.
    GMimeObject* content = d ? contentOf(d->object.get()) : nullptr;
    QList<MimePart> parts;
    if (content && GMIME_IS_MULTIPART(content)) {
        GMimeMultipart* multipart = GMIME_MULTIPART(content);
        const int count = g_mime_multipart_get_count(multipart);
        for (int i = 0; i < count; ++i)
            parts += PartFactory::wrap(g_mime_multipart_get_part(multipart, i));
    } else if (content && GMIME_IS_MESSAGE_PART(content)) {
        if (GMimeMessage* message = g_mime_message_part_get_message(GMIME_MESSAGE_PART(content)))
            parts += PartFactory::wrap(GMIME_OBJECT(message));
    }
    return parts;
}

} // namespace platform::mime
