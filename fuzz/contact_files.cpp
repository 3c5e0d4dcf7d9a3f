// Contact files chosen for an import, vCard and CSV. Any bytes read without a crash into clean contacts and a bounded
// list of problems, the same whatever the line breaks or a leading byte-order mark; and contacts written the ways
// mail programs write them (vCard 2.1 quoted-printable in UTF-8 or Windows-1252, 3.0 and 4.0 folded anywhere, with
// preferred addresses out of order; Thunderbird and Outlook CSV, quoted or not, with or without a mark) read back
// as they were, without a problem.
#include "fuzz/FuzzCheck.h"
#include "mail/ContactCsvReader.h"
#include "mail/ContactFile.h"
#include "mail/VCardReader.h"
#include "text/Windows1252.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

using mail::ContactFileContents;
using mail::SourceContact;
namespace contactfile = mail::contactfile;

namespace {

// Lists the nine fields in a fixed order for both sameContacts and checkClean. A field left out
// here would be neither compared nor checked for clean text.
QStringList textsOf(const SourceContact& C)
{
    return { C.FirstName, C.LastName, C.Company, C.EMail[0], C.EMail[1], C.EMail[2], C.BusinessPhone, C.HomePhone,
        C.MobilePhone };
}

// Order counts: the same contacts in another order are not the same. The sizes are compared first
// so that B[i] stays in range.
bool sameContacts(const std::vector<SourceContact>& A, const std::vector<SourceContact>& B)
{
    if (A.size() != B.size())
        return false;
    for (size_t i = 0; i < A.size(); ++i)
        if (textsOf(A[i]) != textsOf(B[i]))
            return false;
    return true;
}

// Two reads that give equal contacts but different problems count as different, so a change of
// line breaks may not add or lose a complaint either.
bool same(const ContactFileContents& A, const ContactFileContents& B)
{
    return sameContacts(A.Contacts, B.Contacts) && A.Problems == B.Problems;
}

// Whatever the input, what comes out can go into a row of the import as it is.
void checkClean(const ContactFileContents& Contents)
{
    FUZZ_CHECK(Contents.Problems.size() <= mail::kMaxContactFileProblems + 1);
    for (const SourceContact& contact : Contents.Contacts) {
        FUZZ_CHECK(contactfile::holdsAnything(contact));
        // A text passes when cleaning it again changes nothing, so this also needs cleanText to
        // leave its own results alone.
        for (const QString& text : textsOf(contact))
            FUZZ_CHECK(text == contactfile::cleanText(text));
        // Addresses fill the slots from the first, each once.
        for (size_t i = 1; i < 3; ++i) {
            // Compares two bools as 0 and 1: it fails just for an empty slot followed by a filled
            // one (1 <= 0). Slots "a", "", "" pass, while "", "a", "" fail at i = 1.
            FUZZ_CHECK(contact.EMail[i - 1].isEmpty() <= contact.EMail[i].isEmpty());
            FUZZ_CHECK(contact.EMail[i].isEmpty() || contact.EMail[i] != contact.EMail[0]);
        }
        // The loop compares slots 1 and 2 with slot 0; this covers the remaining pair.
        FUZZ_CHECK(contact.EMail[2].isEmpty() || contact.EMail[2] != contact.EMail[1]);
    }
}

// Up to three contacts made of the input's text, nine fields each, separated by "|".
std::vector<SourceContact> contactsOf(const QString& Text)
{
    // Empty parts are kept, so "a||b" leaves the last name empty and still puts "b" in the
    // company. Empty text gives one empty field and so one blank contact.
    const QStringList fields = Text.split(QLatin1Char('|'));
    std::vector<SourceContact> contacts;
    // Steps nine fields at a time: 11 fields make two contacts, the second with just a first and a
    // last name. Fields after the 27th are ignored.
    for (qsizetype at = 0; at < fields.size() && contacts.size() < 3; at += 9) {
        const auto get = [&](qsizetype i) { return at + i < fields.size() ? fields.at(at + i) : QString(); };
        SourceContact contact;
        contact.FirstName = get(0);
        contact.LastName = get(1);
        contact.Company = get(2);
        for (int e = 0; e < 3; ++e) {
            QString address = get(3 + e);
            // What the readers rightly take for a scheme or a list in one cell is no address to write.
            if (address.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
                address.prepend(QLatin1Char('x'));
            // One pass is not enough, because a replacement can leave a new separator behind: "a
            // :::  b" with two spaces on either side first becomes "a ::: b", then "a:::b". Every
            // pass shortens the text, so the loop ends.
            while (address.contains(QLatin1String(" ::: ")))
                address.replace(QLatin1String(" ::: "), QLatin1String(":::"));
            contact.EMail[size_t(e)] = address;
        }
        contact.BusinessPhone = get(6);
        contact.HomePhone = get(7);
        contact.MobilePhone = get(8);
        contacts.push_back(contact);
    }
    return contacts;
}

// Builds what the reader should return by running the written fields through cleanText, addAddress
// and holdsAnything. The round trip therefore tests how the formats are parsed, while the cleaning
// rules are taken as given.
std::vector<SourceContact> expectedOf(const std::vector<SourceContact>& Written)
{
    std::vector<SourceContact> expected;
    for (const SourceContact& contact : Written) {
        SourceContact clean;
        clean.FirstName = contactfile::cleanText(contact.FirstName);
        clean.LastName = contactfile::cleanText(contact.LastName);
        clean.Company = contactfile::cleanText(contact.Company);
        // Addresses are added in slot order, so the one from slot 0 is expected first even though
        // the vCard writers put it last.
        for (const QString& address : contact.EMail)
            contactfile::addAddress(clean, address);
        clean.BusinessPhone = contactfile::cleanText(contact.BusinessPhone);
        clean.HomePhone = contactfile::cleanText(contact.HomePhone);
        clean.MobilePhone = contactfile::cleanText(contact.MobilePhone);
        // A blank contact is still written as a card or a row, but none is expected back. The
        // reader has to pass over it without reporting a problem.
        if (contactfile::holdsAnything(clean))
            expected.push_back(clean);
    }
    return expected;
}

// --- vCard

QString escaped(const QString& Text)
{
    QString result;
    for (qsizetype at = 0; at < Text.size(); ++at) {
        const QChar c = Text.at(at);
        // The backslash itself is escaped too. Otherwise a typed backslash followed by "n" would
        // read back as a line break.
        if (c == QLatin1Char('\\') || c == QLatin1Char(',') || c == QLatin1Char(';')) {
            result += QLatin1Char('\\');
            result += c;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // Skips the LF of a CR LF pair, so the pair becomes one escaped break. A lone CR or LF
            // becomes one as well.
            if (c == QLatin1Char('\r') && at + 1 < Text.size() && Text.at(at + 1) == QLatin1Char('\n'))
                ++at;
            result += QLatin1String("\\n");
        } else {
            result += c;
        }
    }
    return result;
}

// A line folded every Width bytes, as versions 3.0 and 4.0 may fold anywhere.
QByteArray folded(const QByteArray& Line, size_t Width)
{
    QByteArray result;
    // Width counts UTF-8 bytes, so a fold may split a character or a property name, and the reader
    // must join lines before decoding. "FN:Anna" at width 3 becomes "FN:", " Ann" and " a"; the
    // added space is not counted. Width must be above zero or the loop would not advance.
    for (qsizetype at = 0; at < Line.size(); at += qsizetype(Width)) {
        if (at > 0)
            result += "\r\n ";
        result += Line.mid(at, qsizetype(Width));
    }
    return result + "\r\n";
}

// A quoted-printable value with soft line breaks after about Width characters.
QByteArray quotedPrintable(const QByteArray& Bytes, size_t Width)
{
    QByteArray result;
    qsizetype lineLength = 0;
    for (const char c : Bytes) {
        const auto byte = quint8(c);
        // Spaces, control bytes and bytes above 126 are written as "=XX", so no bare space can end
        // up before a soft break. "é" gives "=C3=A9" from UTF-8 and "=E9" from Windows-1252.
        const QByteArray piece
            = byte < 33 || byte > 126 || c == '=' ? "=" + QByteArray(1, c).toHex().toUpper() : QByteArray(1, c);
        // Breaks fall between pieces, so an "=XX" stays whole. At width 4, "a" and "=C3" share a
        // line and the next piece starts a new one. The check for a non-empty line avoids a soft
        // break with nothing before it. Neither the closing "=" nor the property name before the
        // value is counted.
        if (lineLength > 0 && lineLength + piece.size() > qsizetype(Width)) {
            result += "=\r\n";
            lineLength = 0;
        }
        result += piece;
        lineLength += piece.size();
    }
    return result;
}

// Writes one 2.1 card. Names and company are quoted-printable with a named charset; addresses and
// phones are plain UTF-8 without a charset label.
QByteArray vCard21(const SourceContact& C, size_t Width, bool Western)
{
    const QString name = escaped(C.LastName) + QLatin1Char(';') + escaped(C.FirstName) + QLatin1String(";;;");
    const QString full = escaped(C.FirstName + QLatin1Char(' ') + C.LastName);
    // Text that fits the Windows code page the way Outlook writes it, else in UTF-8 as phones do.
    const bool western = Western && text::encodeWindows1252(name + full + C.Company).ok();
    // The choice made above holds for the whole card: a single "Ł" in the company puts the names
    // in UTF-8 too, so the label in charset is true for all three encoded lines.
    const auto encode
        = [western](const QString& Text) { return western ? text::encodeWindows1252(Text).bytes : Text.toUtf8(); };
    const QByteArray charset = western ? "CHARSET=Windows-1252" : "CHARSET=UTF-8";
    QByteArray card = "BEGIN:VCARD\r\nVERSION:2.1\r\n";
    card += "N;" + charset + ";ENCODING=QUOTED-PRINTABLE:" + quotedPrintable(encode(name), Width) + "\r\n";
    card += "FN;" + charset + ";ENCODING=QUOTED-PRINTABLE:" + quotedPrintable(encode(full), Width) + "\r\n";
    // "Sales" is a second part of ORG and is not in the expected contact, so the reader must take
    // the company from the first part alone.
    card += "ORG;" + charset + ";ENCODING=QUOTED-PRINTABLE:" + quotedPrintable(encode(escaped(C.Company)), Width)
        + ";Sales\r\n";
    // The preferred address last: the reader puts it first.
    card += "EMAIL;INTERNET:" + escaped(C.EMail[1]).toUtf8() + "\r\n";
    card += "EMAIL;INTERNET:" + escaped(C.EMail[2]).toUtf8() + "\r\n";
    // Addresses a, b, c are written as b, c, a and must read back as a, b, c: the preferred one
    // moves to the front and the others keep their order.
    card += "EMAIL;PREF;INTERNET:" + escaped(C.EMail[0]).toUtf8() + "\r\n";
    card += "TEL;WORK;VOICE:" + escaped(C.BusinessPhone).toUtf8() + "\r\n";
    card += "TEL;HOME;VOICE:" + escaped(C.HomePhone).toUtf8() + "\r\n";
    card += "TEL;CELL:" + escaped(C.MobilePhone).toUtf8() + "\r\n";
    // A fax number that no expected field holds. A reader that took any WORK number as the
    // business phone would fail the comparison.
    card += "TEL;WORK;FAX:+1 555 0100\r\n";
    return card + "END:VCARD\r\n";
}

// Writes one 3.0 or 4.0 card, with the properties between VERSION and END folded at Width. The two
// versions differ in how they mark preference and type, and both give the addresses out of order.
QByteArray vCard3or4(const SourceContact& C, size_t Width, bool Four, bool Grouped)
{
    const auto line = [Width](const QString& Text) { return folded(Text.toUtf8(), Width); };
    // A group prefix put on one address line, which the reader must drop before it can recognise
    // the property name.
    const QString group = Grouped ? QStringLiteral("item1.") : QString();
    QByteArray card = "BEGIN:VCARD\r\n";
    card += Four ? "VERSION:4.0\r\n" : "VERSION:3.0\r\n";
    card += line(QLatin1String("FN:") + escaped(C.FirstName + QLatin1Char(' ') + C.LastName));
    card += line(
        QLatin1String("N:") + escaped(C.LastName) + QLatin1Char(';') + escaped(C.FirstName) + QLatin1String(";;;"));
    card += line(QLatin1String("ORG:") + escaped(C.Company) + QLatin1String(";Sales"));
    if (Four) {
        // The 4.0 addresses run backwards: no rank, then 2, then 1. The reader has to sort by the
        // PREF number and put the unranked one last; file order alone would give the reverse.
        card += line(QLatin1String("EMAIL:") + escaped(C.EMail[2]));
        card += line(group + QLatin1String("EMAIL;PREF=2:") + escaped(C.EMail[1]));
        card += line(QLatin1String("EMAIL;TYPE=\"work,internet\";PREF=1:") + escaped(C.EMail[0]));
        card += line(QLatin1String("TEL;TYPE=\"work,voice\":") + escaped(C.BusinessPhone));
        card += line(QLatin1String("TEL;TYPE=home:") + escaped(C.HomePhone));
        // The "tel:" scheme is part of the written value but not of the expected number, so the
        // reader must remove it.
        card += line(QLatin1String("TEL;VALUE=uri;TYPE=\"cell,text\":tel:") + escaped(C.MobilePhone));
    } else {
        // Names and parameters in lower case here and upper case below must be read alike.
        card += line(group + QLatin1String("email;type=INTERNET:") + escaped(C.EMail[1]));
        card += line(QLatin1String("EMAIL;TYPE=INTERNET:") + escaped(C.EMail[2]));
        card += line(QLatin1String("EMAIL;TYPE=INTERNET,PREF:") + escaped(C.EMail[0]));
        card += line(QLatin1String("TEL;TYPE=WORK;TYPE=VOICE:") + escaped(C.BusinessPhone));
        card += line(QLatin1String("TEL;TYPE=HOME:") + escaped(C.HomePhone));
        card += line(QLatin1String("TEL;TYPE=CELL:") + escaped(C.MobilePhone));
    }
    return card + "END:VCARD\r\n";
}

// --- CSV

QString csvField(const QString& Text, QChar Separator, bool AlwaysQuote)
{
    // Quotes are needed where the text holds the separator, a quote or a line break. Inner quotes
    // are doubled, so a"b is written as "a""b".
    const bool quote = AlwaysQuote || Text.contains(Separator) || Text.contains(QLatin1Char('"'))
        || Text.contains(QLatin1Char('\r')) || Text.contains(QLatin1Char('\n'));
    if (!quote)
        return Text;
    QString inner = Text;
    return QLatin1Char('"') + inner.replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
}

// Style is a set of bits: 1 picks the Outlook layout with semicolons over Thunderbird's with
// commas, 2 quotes all fields, 4 adds the byte-order mark and 8 ends lines with CR LF.
QByteArray csvFile(const std::vector<SourceContact>& Contacts, uint8_t Style)
{
    const bool outlook = Style & 1;
    const bool alwaysQuote = Style & 2;
    const bool bom = Style & 4;
    const QString lineEnd = Style & 8 ? QStringLiteral("\r\n") : QStringLiteral("\n");
    const QChar separator = outlook ? QLatin1Char(';') : QLatin1Char(',');
    // The values written below must match these headers column for column. In the Thunderbird
    // layout the company is ninth, the display name stays blank, and the last column has neither
    // name nor value, which leaves a trailing comma on unquoted lines.
    QStringList header = outlook
        ? QStringList { QStringLiteral("First Name"), QStringLiteral("Last Name"), QStringLiteral("Company"),
              QStringLiteral("E-mail Address"), QStringLiteral("E-mail 2 Address"), QStringLiteral("E-mail 3 Address"),
              QStringLiteral("Business Phone"), QStringLiteral("Home Phone"), QStringLiteral("Mobile Phone") }
        : QStringList { QStringLiteral("First Name"), QStringLiteral("Last Name"), QStringLiteral("Display Name"),
              QStringLiteral("Primary Email"), QStringLiteral("Secondary Email"), QStringLiteral("Work Phone"),
              QStringLiteral("Home Phone"), QStringLiteral("Mobile Number"), QStringLiteral("Organization"),
              QString() };
    QString text = header.join(separator) + lineEnd;
    for (const SourceContact& c : Contacts) {
        // Thunderbird has two address columns: the third address is left out of what is written and expected.
        const QStringList values = outlook ? QStringList { c.FirstName, c.LastName, c.Company, c.EMail[0], c.EMail[1],
            c.EMail[2], c.BusinessPhone, c.HomePhone, c.MobilePhone }
                                           : QStringList { c.FirstName, c.LastName, QString(), c.EMail[0], c.EMail[1],
                                                 c.BusinessPhone, c.HomePhone, c.MobilePhone, c.Company, QString() };
        QStringList fields;
        for (const QString& value : values)
            fields.append(csvField(value, separator, alwaysQuote));
        text += fields.join(separator) + lineEnd;
    }
    return (bom ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + text.toUtf8();
}

// Turns the input into contacts, writes them in one format and reads the file back through
// readContactFile, which gets no hint of the format and must recognise it from the bytes.
void checkRoundTrip(fuzz::Input& Input)
{
    const uint8_t style = Input.byte();
    // Gives widths from 3 to 80: 0 becomes 3, 77 becomes 80 and 78 starts again at 3. The least
    // width still holds one "=XX".
    const size_t width = 3 + Input.byte() % 78;
    std::vector<SourceContact> written
        = contactsOf(QString::fromUtf8(Input.rest().data(), qsizetype(Input.rest().size())));
    QByteArray file;
    // The two low bits pick 2.1, 3.0, 4.0 or CSV, and the higher bits its options. Style 6 is a
    // 4.0 card with a group prefix (6 % 4 = 2, bit 4 set); style 7 is an Outlook CSV without
    // forced quotes, mark or CR LF (7 >> 2 = 1).
    switch (style % 4) {
    case 0:
        for (const SourceContact& contact : written)
            file += vCard21(contact, width, style & 4);
        break;
    case 1:
    case 2:
        for (const SourceContact& contact : written)
            file += vCard3or4(contact, width, style % 4 == 2, style & 4);
        break;
    case 3:
        // This is the bit csvFile reads as its layout. The third address must be cleared before
        // expectedOf runs, or it would be expected from a file that has no column for it.
        if (!((style >> 2) & 1))
            for (SourceContact& contact : written)
                contact.EMail[2].clear();
        file = csvFile(written, uint8_t(style >> 2));
        break;
    }
    const ContactFileContents read = mail::readContactFile(file);
    FUZZ_CHECK(read.Problems.isEmpty());
    FUZZ_CHECK(sameContacts(read.Contacts, expectedOf(written)));
}

} // namespace

// The low bit of the first byte picks the test: odd for the round trip, even for raw bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    if (input.byte() & 1) {
        checkRoundTrip(input);
        return 0;
    }
    const QByteArray bytes(input.rest().data(), qsizetype(input.rest().size()));
    // The same bytes go through the reader that recognises the format and through both format
    // readers directly, so each of those also meets text that is not its own.
    const ContactFileContents whole = mail::readContactFile(bytes);
    const ContactFileContents cards = mail::readVCards(bytes);
    const ContactFileContents rows = mail::readContactsCsv(bytes);
    for (const ContactFileContents* contents : { &whole, &cards, &rows })
        checkClean(*contents);
    // An upper bound, since a card that holds nothing gives no contact. Upper case is used because
    // the marker may come in any case.
    FUZZ_CHECK(qsizetype(cards.Contacts.size()) <= bytes.toUpper().count("BEGIN:VCARD"));
    // The header takes the first line, so a file with one break has room for one contact. CR LF
    // counts twice, which just loosens the bound.
    FUZZ_CHECK(qsizetype(rows.Contacts.size()) <= bytes.count('\n') + bytes.count('\r'));

    // Line breaks of either kind read alike.
    if (!bytes.contains('\r')) {
        // Done for input without any CR; otherwise an existing CR LF would turn into CR CR LF and
        // no longer be the same text.
        QByteArray crlf = bytes;
        crlf.replace("\n", "\r\n");
        FUZZ_CHECK(same(mail::readVCards(crlf), cards));
        FUZZ_CHECK(same(mail::readContactsCsv(crlf), rows));
    }
    // A UTF-8 byte-order mark changes nothing.
    if (!bytes.startsWith("\xEF\xBB\xBF") && !bytes.startsWith("\xFF\xFE") && !bytes.startsWith("\xFE\xFF"))
        FUZZ_CHECK(same(mail::readContactFile("\xEF\xBB\xBF" + bytes), whole));
    return 0;
}
