#include "platform/mime/GMimeHandles.h"

#include <QList>

#include <mutex>

namespace platform::mime {

namespace {

// How much of an offending header or parameter a problem quotes.
constexpr qsizetype kQuotedLength = 80;

struct ParseReport
{
    ParseScope scope;
    QStringList problems;
    bool firstLineIsNoHeader = false;
};

QString quoted(const gchar* item)
{
    QString text = fromGMime(item).simplified();
    if (text.size() > kQuotedLength)
        text = text.left(kQuotedLength) + QStringLiteral("...");
    return QStringLiteral("\"") + text + QStringLiteral("\"");
}

// What a parser warning means for the reader; empty for those that lose nothing (a header given twice, 8-bit text
// in a header, which is read anyway).
QString describe(GMimeParserWarning code, const gchar* item, ParseScope scope)
{
    const bool body = scope == ParseScope::WholeMessage;
    switch (code) {
    case GMIME_WARN_TRUNCATED_MESSAGE:
        return body ? QStringLiteral("The message is cut off: its end is missing.") : QString();
    case GMIME_WARN_MALFORMED_MESSAGE:
        return body ? QStringLiteral("The message is malformed: a part ends before its content does.") : QString();
    case GMIME_WARN_MALFORMED_MULTIPART:
        return body ? QStringLiteral("A multipart holds no parts.") : QString();
    case GMIME_CRIT_MULTIPART_WITHOUT_BOUNDARY:
        return body ? QStringLiteral("A multipart names no boundary: its parts could not be told apart.") : QString();
    case GMIME_CRIT_NESTING_OVERFLOW:
        return body ? QStringLiteral("Parts are nested too deeply: the deeper ones were read as plain content.")
                    : QString();
    case GMIME_WARN_PART_WITHOUT_CONTENT:
    case GMIME_CRIT_PART_WITHOUT_HEADERS_OR_CONTENT:
        return body ? QStringLiteral("A part has no content.") : QString();
    case GMIME_WARN_INVALID_CONTENT_TYPE:
        return QStringLiteral("The content type %1 could not be read: the part is taken as bytes.").arg(quoted(item));
    case GMIME_CRIT_INVALID_HEADER_NAME:
        return QStringLiteral("The line %1 is no header line and was skipped.").arg(quoted(item));
    case GMIME_WARN_INVALID_RFC2047_HEADER_VALUE:
        return QStringLiteral("The header text %1 holds an encoded word that could not be decoded.").arg(quoted(item));
    case GMIME_WARN_INVALID_PARAMETER:
        return QStringLiteral("The header parameter %1 could not be read.").arg(quoted(item));
    case GMIME_WARN_INVALID_ADDRESS_LIST:
        return QStringLiteral("The address list %1 could not be read in full.").arg(quoted(item));
    case GMIME_WARN_DUPLICATED_HEADER:
    case GMIME_WARN_DUPLICATED_PARAMETER:
    case GMIME_WARN_UNENCODED_8BIT_HEADER:
    case GMIME_CRIT_CONFLICTING_HEADER:
    case GMIME_CRIT_CONFLICTING_PARAMETER:
        return QString();
    }
    return QString();
}

void collectWarning(gint64 offset, GMimeParserWarning code, const gchar* item, gpointer userData)
{
    auto* report = static_cast<ParseReport*>(userData);
    if (code == GMIME_CRIT_INVALID_HEADER_NAME && offset == 0)
        report->firstLineIsNoHeader = true;
    const QString text = describe(code, item, report->scope);
    if (!text.isEmpty() && !report->problems.contains(text))
        report->problems += text;
}

struct FormatOptions
{
    FormatOptions()
        : options(g_mime_format_options_new())
    {
        g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
    }
    ~FormatOptions() { g_mime_format_options_free(options); }
    FormatOptions(const FormatOptions&) = delete;
    FormatOptions& operator=(const FormatOptions&) = delete;

    GMimeFormatOptions* options;
};

struct ParserOptions
{
    ParserOptions()
        : options(g_mime_parser_options_new())
    {
    }
    ~ParserOptions() { g_mime_parser_options_free(options); }
    ParserOptions(const ParserOptions&) = delete;
    ParserOptions& operator=(const ParserOptions&) = delete;

    GMimeParserOptions* options;
};

void mendHeaderList(GMimeHeaderList* headers)
{
    const int count = g_mime_header_list_get_count(headers);
    for (int i = 0; i < count; ++i) {
        GMimeHeader* header = g_mime_header_list_get_header_at(headers, i);
        const char* raw = g_mime_header_get_raw_value(header);
        if (raw && !g_str_has_suffix(raw, "\n")) {
            char* ended = g_strconcat(raw, "\n", nullptr);
            g_mime_header_set_raw_value(header, ended);
            g_free(ended);
        }
    }
}

// A NUL byte in a header line ends GMime's copy of that line before its line end, so writing the message out would
// join the line with the next one, or a part's last header line with its content. The line is cut at the NUL (no
// mail may carry one there) and gets its line end back, in every header of the message and of its parts.
void mendHeaders(GMimeMessage* message)
{
    QList<GMimeObject*> pending { GMIME_OBJECT(message) };
    while (!pending.isEmpty()) {
        GMimeObject* object = pending.takeLast();
        mendHeaderList(g_mime_object_get_header_list(object));
        if (GMIME_IS_MESSAGE(object)) {
            if (GMimeObject* body = g_mime_message_get_mime_part(GMIME_MESSAGE(object)))
                pending += body;
        } else if (GMIME_IS_MESSAGE_PART(object)) {
            if (GMimeMessage* attached = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object)))
                pending += GMIME_OBJECT(attached);
        } else if (GMIME_IS_MULTIPART(object)) {
            const int count = g_mime_multipart_get_count(GMIME_MULTIPART(object));
            for (int i = 0; i < count; ++i)
                pending += g_mime_multipart_get_part(GMIME_MULTIPART(object), i);
        }
    }
}

} // namespace

void ensureGMime()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

MimePart PartFactory::wrap(GMimeObject* object)
{
    MimePart part;
    if (object)
        part.d
            = std::make_shared<const MimePart::Private>(MimePart::Private { GObjectRef<GMimeObject>::share(object) });
    return part;
}

QByteArray wireBytes(GMimeObject* object)
{
    if (!object)
        return QByteArray();
    // A stream rather than a string: content may hold NUL bytes.
    GObjectRef<GMimeStream> stream(g_mime_stream_mem_new());
    FormatOptions format;
    g_mime_object_write_to_stream(object, format.options, stream.get());
    const GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
    return QByteArray(reinterpret_cast<const char*>(bytes->data), qsizetype(bytes->len));
}

GObjectRef<GMimeMessage> parseMessage(const QByteArray& bytes, ParseScope scope, QString* error, QStringList* problems)
{
    ensureGMime();
    problems->clear();
    if (bytes.isEmpty()) {
        *error = QStringLiteral("The message is empty.");
        return {};
    }
    // The stream holds its own copy of the bytes, and the parts keep the stream for their content.
    GObjectRef<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size())));
    GObjectRef<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    ParseReport report { scope, {}, false };
    ParserOptions options;
    g_mime_parser_options_set_warning_callback(options.options, collectWarning, &report);
    GObjectRef<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), options.options));
    *problems = report.problems;
    if (!message) {
        *error = report.firstLineIsNoHeader
            ? QStringLiteral("The bytes hold no message: their first line is no header line.")
            : QStringLiteral("The bytes hold no message: no header could be read.");
        return {};
    }
    mendHeaders(message.get());
    error->clear();
    return message;
}

} // namespace platform::mime
