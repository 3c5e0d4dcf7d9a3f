/*
 * Reads contacts from vCard bytes in stages: physical lines, logical lines with their folds
 * joined, a parsed head, a decoded value, and a contact once the card ends. VCardParser drives
 * this and cuts a logical line only after the one before it was handled, because a card's VERSION
 * decides how its later folds are joined. Values stay bytes until their encoding and character set
 * are known, and backslash escapes are resolved last. A malformed line does not stop the reading;
 * contacts and problems are returned together.
 */
#include "mail/VCardReader.h"

#include "foundation/Format.h"
#include "foundation/Translate.h"
#include "text/Windows1252.h"

#include <QStringDecoder>

#include <algorithm>
#include <climits>
#include <optional>
#include <utility>

namespace mail {

namespace {

using contactfile::ProblemList;

// The bytes without their line ending, and the number, counted from 1, of the physical line they
// start on. Problems are reported with that number.
struct Line
{
    QByteArray text;
    int number = 0;
};

// Physical lines, ended by CR LF, LF or a lone CR.
std::vector<Line> physicalLines(const QByteArray& Bytes)
{
    std::vector<Line> lines;
    qsizetype start = 0;
    int number = 1;
    const qsizetype size = Bytes.size();
    for (qsizetype at = 0; at < size; ++at) {
        const char c = Bytes.at(at);
        if (c != '\n' && c != '\r')
            continue;
        // Empty lines are stored too: they count in the numbering, and one of them ends binary
        // data.
        lines.push_back({ Bytes.mid(start, at - start), number++ });
        // CR LF is one ending; without this step the LF would add an empty line and shift all
        // later numbers.
        if (c == '\r' && at + 1 < size && Bytes.at(at + 1) == '\n')
            ++at;
        start = at + 1;
    }
    // A last line without an ending still counts, while input that ends in a line break adds no
    // empty line.
    if (start < size)
        lines.push_back({ Bytes.mid(start), number });
    return lines;
}

bool startsWithBlank(const QByteArray& Text)
{
    return !Text.isEmpty() && (Text.at(0) == ' ' || Text.at(0) == '\t');
}

// The position of the first Separator that is not inside double quotes (parameter values may quote ":" and ";");
// -1 for none.
qsizetype indexOutsideQuotes(const QByteArray& Text, char Separator, qsizetype From = 0)
{
    // The scan takes From to be outside quotes. A quote left open hides all later separators,
    // which gives -1.
    bool quoted = false;
    for (qsizetype at = From; at < Text.size(); ++at) {
        const char c = Text.at(at);
        if (c == '"')
            quoted = !quoted;
        else if (c == Separator && !quoted)
            return at;
    }
    return -1;
}

// Gives at least one part, also for empty text, so parseHead may call first() unchecked. "A;;B"
// gives "A", "" and "B".
QList<QByteArray> splitOutsideQuotes(const QByteArray& Text, char Separator)
{
    QList<QByteArray> parts;
    qsizetype start = 0;
    // Each search restarts right after a separator found outside quotes, so beginning unquoted is
    // correct.
    for (qsizetype at = indexOutsideQuotes(Text, Separator); at >= 0; at = indexOutsideQuotes(Text, Separator, start)) {
        parts.append(Text.mid(start, at - start));
        start = at + 1;
    }
    parts.append(Text.mid(start));
    return parts;
}

QByteArray unquoted(QByteArray Text)
{
    Text = Text.trimmed();
    // The size check keeps a single quote character from serving as both the opening and the
    // closing one.
    if (Text.size() >= 2 && Text.startsWith('"') && Text.endsWith('"'))
        return Text.mid(1, Text.size() - 2);
    return Text;
}

enum class Encoding { Plain, QuotedPrintable, Base64 };

// One logical line taken apart. parseHead fills everything but the value, which handle() adds. An
// empty charset means that the line named none.
struct Property
{
    QByteArray name; // upper case, without its group
    Encoding encoding = Encoding::Plain;
    QByteArray charset;
    QList<QByteArray> types; // upper case: TYPE values and the bare parameters of version 2.1
    // INT_MAX stands for no stated preference, so such entries sort behind all ranked ones.
    int rank = INT_MAX; // lower is more preferred
    bool uri = false; // VALUE=uri
    QByteArray value; // as written, still encoded
};

// The name and parameters of a property line: everything before the first ":" outside quotes. None for a line
// without one or without a name.
std::optional<Property> parseHead(const QByteArray& Line, qsizetype& ValueStart)
{
    const qsizetype colon = indexOutsideQuotes(Line, ':');
    if (colon < 0)
        return std::nullopt;
    // "item1.TEL;TYPE=work;PREF=2:123" has its colon at 26 and three pieces before it. They give
    // the name TEL, the type WORK and rank 2, and ValueStart becomes 27.
    const QList<QByteArray> pieces = splitOutsideQuotes(Line.left(colon), ';');
    Property property;
    property.name = pieces.first().trimmed().toUpper();
    // A group such as the "item1." in "item1.EMAIL" is cut off, so that the name compares equal
    // with and without one.
    const qsizetype dot = property.name.lastIndexOf('.');
    if (dot >= 0)
        property.name = property.name.mid(dot + 1);
    if (property.name.isEmpty())
        return std::nullopt;
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QByteArray& piece = pieces.at(i);
        const qsizetype equals = piece.indexOf('=');
        // A parameter without "=" gets an empty key, which marks the bare form. The value keeps
        // its quotes here, and each use below removes them.
        const QByteArray key = equals < 0 ? QByteArray() : piece.left(equals).trimmed().toUpper();
        const QByteArray value = equals < 0 ? piece.trimmed() : piece.mid(equals + 1);
        const QByteArray upper = unquoted(value).toUpper();
        // The encoding may also stand bare, without its key. Under ENCODING, a name other than the
        // ones below leaves the value Plain.
        if (key == "ENCODING" || (key.isEmpty() && (upper == "QUOTED-PRINTABLE" || upper == "BASE64"))) {
            if (upper == "QUOTED-PRINTABLE")
                property.encoding = Encoding::QuotedPrintable;
            else if (upper == "BASE64" || upper == "B")
                property.encoding = Encoding::Base64;
        } else if (key == "CHARSET") {
            property.charset = unquoted(value);
        } else if (key == "PREF") {
            bool ok = false;
            const int rank = unquoted(value).toInt(&ok);
            // "PREF=3" gives 3, a negative number gives 0, and a value that is no number still
            // counts as a preference, with rank 1.
            property.rank = ok ? std::max(rank, 0) : 1;
        } else if (key == "VALUE") {
            property.uri = upper == "URI";
        } else if (key == "TYPE" || key.isEmpty()) {
            // "TYPE=work,voice", TYPE="work,voice" and the bare "WORK;VOICE" of version 2.1 alike.
            for (const QByteArray& type : splitOutsideQuotes(unquoted(value), ','))
                property.types.append(unquoted(type).toUpper());
        }
    }
    // PREF as a type carries no number and counts as rank 1; a rank of 0 from a PREF parameter
    // stays.
    if (property.types.contains("PREF"))
        property.rank = std::min(property.rank, 1);
    // Set only on success; for a line without a head the caller's value is left as it was.
    ValueStart = colon + 1;
    return property;
}

// The value of a hexadecimal digit; -1 for another character.
int hexValue(char C)
{
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}

// "=XX" escapes decoded; an "=" that starts none is kept as it is.
QByteArray decodeQuotedPrintable(const QByteArray& Text)
{
    QByteArray bytes;
    bytes.reserve(Text.size());
    for (qsizetype at = 0; at < Text.size(); ++at) {
        const char c = Text.at(at);
        // Both digits must lie within the text: "=41" becomes "A", while "=4" at the end and "=4G"
        // stay as written.
        const int high = c == '=' && at + 2 < Text.size() ? hexValue(Text.at(at + 1)) : -1;
        const int low = high >= 0 ? hexValue(Text.at(at + 2)) : -1;
        if (low >= 0) {
            bytes.append(char(high * 16 + low));
            at += 2;
        } else {
            bytes.append(c);
        }
    }
    return bytes;
}

QString decodeText(const QByteArray& Bytes, const QByteArray& Charset, int LineNumber, ProblemList& Problems)
{
    const QByteArray name = Charset.trimmed().toLower();
    // Without a stated character set the bytes themselves decide between UTF-8 and Windows-1252.
    if (name.isEmpty() || name == "utf-8" || name == "utf8")
        return text::decodeUtf8OrWindows1252(Bytes);
    // Programs that say Latin-1 or ASCII mostly mean their Windows code page, which holds both.
    static const QByteArray westernNames[]
        = { "windows-1252", "cp1252", "iso-8859-1", "iso8859-1", "iso_8859-1", "latin1", "us-ascii", "ascii" };
    if (std::find(std::begin(westernNames), std::end(westernNames), name) != std::end(westernNames))
        return text::decodeWindows1252(Bytes);
    QStringDecoder decoder(name.constData());
    // An unknown name is reported, but the value is still decoded as if none had been given, so
    // the property is not lost.
    if (!decoder.isValid()) {
        Problems.add(Format(_("line %d: unknown character set \"%s\""), { LineNumber, QString::fromLatin1(Charset) }));
        return text::decodeUtf8OrWindows1252(Bytes);
    }
    return decoder.decode(Bytes);
}

// Splits at the Separators that no backslash escapes; the parts keep their escapes.
QStringList splitEscaped(const QString& Text, QChar Separator)
{
    QStringList parts;
    QString part;
    for (qsizetype at = 0; at < Text.size(); ++at) {
        const QChar c = Text.at(at);
        // The escaped pair is copied whole, so its second character cannot separate: "a\;b;c"
        // gives "a\;b" and "c". A backslash at the very end is an ordinary character.
        if (c == QLatin1Char('\\') && at + 1 < Text.size()) {
            part += c;
            part += Text.at(++at);
        } else if (c == Separator) {
            parts.append(std::exchange(part, QString()));
        } else {
            part += c;
        }
    }
    parts.append(part);
    return parts;
}

// "\n" and "\N" are line breaks, "\\", "\,", "\;" and "\:" their character; any other backslash stays.
QString unescape(const QString& Text)
{
    QString result;
    result.reserve(Text.size());
    for (qsizetype at = 0; at < Text.size(); ++at) {
        const QChar c = Text.at(at);
        if (c != QLatin1Char('\\') || at + 1 == Text.size()) {
            result += c;
            continue;
        }
        // Pairs are taken from left to right, so two backslashes and an "n" give a backslash and
        // an "n", not a line break.
        const QChar next = Text.at(at + 1);
        if (next == QLatin1Char('n') || next == QLatin1Char('N')) {
            result += QLatin1Char('\n');
            ++at;
        } else if (next == QLatin1Char('\\') || next == QLatin1Char(',') || next == QLatin1Char(';')
            || next == QLatin1Char(':')) {
            result += next;
            ++at;
        } else {
            // Only the backslash is taken here; the character after it is handled in the next
            // round.
            result += c;
        }
    }
    return result;
}

// A structured value's component: its comma-separated values joined by blanks.
QString component(const QStringList& Components, qsizetype Index)
{
    // Trailing components may be left out, so a missing one is empty and not an error.
    if (Index >= Components.size())
        return QString();
    QStringList values;
    // Split first and unescaped afterwards, so that an escaped comma stays inside its value:
    // "A\,B,C" gives "A,B C".
    for (const QString& value : splitEscaped(Components.at(Index), QLatin1Char(',')))
        values.append(unescape(value));
    return values.join(QLatin1Char(' ')).trimmed();
}

QString withoutScheme(const QString& Text, QLatin1String Scheme)
{
    return Text.startsWith(Scheme, Qt::CaseInsensitive) ? Text.mid(Scheme.size()) : Text;
}

// One card's properties until its END.
class CardBuilder
{
public:
    explicit CardBuilder(int FirstLine)
        : firstLine(FirstLine)
    {
    }

    // Value is decoded text that still has its backslash escapes: N and ORG must be split before
    // unescaping, or an escaped semicolon would cut a component in two. Properties with other
    // names are ignored.
    void add(const Property& Property, const QString& Value)
    {
        if (Property.name == "N") {
            // "Doe;Jane;Q.,R.;Dr." gives the family name "Doe", the given name "Jane" and the
            // middle name "Q. R."; later components are not used. A second N replaces the first.
            const QStringList parts = splitEscaped(Value, QLatin1Char(';'));
            family = component(parts, 0);
            given = component(parts, 1);
            middle = component(parts, 2);
        } else if (Property.name == "FN") {
            formatted = unescape(Value);
        } else if (Property.name == "ORG") {
            // The first ORG that yields a name wins, and only its first component is taken.
            if (company.isEmpty())
                company = component(splitEscaped(Value, QLatin1Char(';')), 0);
        } else if (Property.name == "EMAIL") {
            addresses.push_back({ Property.rank, withoutScheme(unescape(Value), QLatin1String("mailto:")) });
        } else if (Property.name == "TEL") {
            addPhone(Property, unescape(Value));
        }
    }

    // Sorts copies, so the builder itself is left unchanged.
    SourceContact contact() const
    {
        SourceContact result;
        contactfile::setNames(result, given, middle, family, formatted);
        result.Company = contactfile::cleanText(company);
        std::vector<std::pair<int, QString>> sorted = addresses;
        // Stable, so equal ranks keep the order of the file: with ranks INT_MAX, 1, INT_MAX the
        // second address comes first, then the first and the third.
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
        for (const auto& address : sorted)
            contactfile::addAddress(result, address.second);
        std::vector<std::pair<int, contactfile::PhoneNumber>> numbers = phones;
        std::stable_sort(
            numbers.begin(), numbers.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
        // From here on the order alone carries the preference; the ranks are dropped.
        std::vector<contactfile::PhoneNumber> placed;
        for (const auto& number : numbers)
            placed.push_back(number.second);
        contactfile::placePhones(result, placed);
        return result;
    }

    // Where the card's BEGIN stands, for the report on a card that is never ended.
    const int firstLine;

private:
    void addPhone(const Property& Property, const QString& Value)
    {
        using contactfile::PhoneKind;
        const auto has = [&Property](const char* Type) { return Property.types.contains(QByteArray(Type)); };
        // The first match decides, so the order matters: WORK with FAX is None, CELL with WORK is
        // Mobile, and a number with none of these types is Other.
        const PhoneKind kind = has("FAX") || has("PAGER") ? PhoneKind::None
            : has("CELL") || has("MOBILE")                ? PhoneKind::Mobile
            : has("WORK")                                 ? PhoneKind::Work
            : has("HOME")                                 ? PhoneKind::Home
                                                          : PhoneKind::Other;
        // The "tel:" prefix is removed only when the line declared its value a URI.
        phones.push_back(
            { Property.rank, { kind, Property.uri ? withoutScheme(Value, QLatin1String("tel:")) : Value } });
    }

    QString family;
    QString given;
    QString middle;
    QString formatted;
    QString company;
    std::vector<std::pair<int, QString>> addresses;
    std::vector<std::pair<int, contactfile::PhoneNumber>> phones;
};

// Walks the lines once and serves for one run(), which moves the results out.
class VCardParser
{
public:
    explicit VCardParser(const QByteArray& Bytes)
        : lines(physicalLines(Bytes))
    {
    }

    ContactFileContents run()
    {
        // Each line is handled before the next is joined: handle() sets version21, which
        // nextLogicalLine() reads for the folds that follow.
        while (at < lines.size())
            handle(nextLogicalLine());
        // The properties of a card still open at the end of the input are dropped; only the
        // problem remains.
        if (card)
            problems.add(Format(_("line %d: the card that starts here is not ended"), { card->firstLine }));
        return { std::move(contacts), problems.take() };
    }

private:
    // The next line with what continues it. After a quoted-printable value that ends with "=" (a soft line break)
    // the next line goes on as it is. A line that starts with a blank or tab continues a folded one: version 2.1
    // folds where a blank is and keeps it, the later versions drop the one blank that folding added.
    Line nextLogicalLine()
    {
        Line line = lines[at++];
        qsizetype valueStart = 0;
        // The head is parsed here just to learn the encoding; handle() parses the joined line
        // again.
        const std::optional<Property> head = parseHead(line.text, valueStart);
        const bool quotedPrintable = head && head->encoding == Encoding::QuotedPrintable;
        while (at < lines.size()) {
            const QByteArray& next = lines[at].text;
            // Tested before the fold, because after a soft break a leading blank belongs to the
            // value. It looks at the text joined so far, so several soft breaks in a row are
            // followed.
            if (quotedPrintable && line.text.endsWith('=')) {
                line.text.chop(1);
                line.text += next;
            } else if (startsWithBlank(next)) {
                // "foo" followed by " bar" becomes "foo bar" in version 2.1 and "foobar"
                // otherwise.
                line.text += version21 ? next : next.mid(1);
            } else {
                break;
            }
            ++at;
        }
        return line;
    }

    void handle(const Line& Line)
    {
        qsizetype valueStart = 0;
        const std::optional<Property> head = parseHead(Line.text, valueStart);
        // Base64 text holds no colon, so unindented lines of binary data end up here and are
        // passed over silently while inBinary is set.
        if (!head) {
            if (Line.text.trimmed().isEmpty())
                inBinary = false;
            else if (depth == 0)
                problems.add(Format(_("line %d: this line is outside a card"), { Line.number }));
            else if (!inBinary)
                problems.add(Format(_("line %d: this line holds no vCard property"), { Line.number }));
            return;
        }
        // A line with a head is a new property, so it ends binary data even without an empty line.
        inBinary = false;
        Property property = *head;
        property.value = Line.text.mid(valueStart);
        // Trimmed and upper case only for comparing the markers and the version; the value itself
        // stays as written.
        const QByteArray word = property.value.trimmed().toUpper();
        if (property.name == "BEGIN" && word == "VCARD") {
            // Only the outermost BEGIN opens a builder. A nested one just raises depth, so that
            // its END does not close the outer card.
            if (depth++ == 0) {
                card.emplace(Line.number);
                // The version of the card before must not carry over; until its own VERSION line a
                // card is folded like the later versions.
                version21 = false;
            }
            return;
        }
        // The VERSION of a nested card is not taken, so it cannot change how the outer card's
        // folds are joined.
        if (property.name == "VERSION" && depth == 1) {
            version21 = word == "2.1";
            return;
        }
        if (property.name == "END" && word == "VCARD") {
            if (depth == 0) {
                problems.add(Format(_("line %d: a card ends here that never started"), { Line.number }));
                return;
            }
            if (--depth == 0) {
                const SourceContact contact = card->contact();
                // A card without usable content is left out and not reported as a problem.
                if (contactfile::holdsAnything(contact))
                    contacts.push_back(contact);
                card.reset();
            }
            return;
        }
        // Comes after the BEGIN and END checks, since a BEGIN is valid outside a card and a stray
        // END has its own message.
        if (depth == 0) {
            problems.add(Format(_("line %d: this line is outside a card"), { Line.number }));
            return;
        }
        if (property.encoding == Encoding::Base64) {
            // Binary data (a photo); version 2.1 may go on with unindented lines until an empty one.
            inBinary = true;
            return;
        }
        // A nested card (the AGENT of version 2.1) is another person.
        if (depth > 1)
            return;
        // Escapes are undone before the character set is applied, because one character may span
        // several of them: "=C3=A9" is a single letter in UTF-8.
        const QByteArray bytes
            = property.encoding == Encoding::QuotedPrintable ? decodeQuotedPrintable(property.value) : property.value;
        // The depth is 1 here, so card holds a builder.
        card->add(property, decodeText(bytes, property.charset, Line.number, problems));
    }

    const std::vector<Line> lines;
    // Index of the next physical line not yet taken.
    size_t at = 0;
    // Number of BEGINs still open; card holds a builder exactly while this is above 0.
    int depth = 0;
    bool version21 = false;
    // Set after a Base64 property, until the next property or empty line.
    bool inBinary = false;
    std::optional<CardBuilder> card;
    std::vector<SourceContact> contacts;
    ProblemList problems;
};

} // namespace

ContactFileContents readVCards(const QByteArray& Bytes)
{
    // A UTF-8 byte order mark is cut off first; left in place, it would become part of the first
    // property name, and the first BEGIN would not be recognised.
    return VCardParser(Bytes.startsWith("\xEF\xBB\xBF") ? Bytes.mid(3) : Bytes).run();
}

} // namespace mail
