/*
 * Turns the bytes of a CSV address book into contacts. The text is decoded, its separator taken
 * from the first line, and RecordReader then hands out one record at a time. The first record with
 * any text gives each column a role, and the later records are read into contacts by those roles.
 * One problem list goes through all the reading and is returned beside the contacts, so a file
 * whose end cannot be read still yields the contacts before it.
 */
#include "mail/ContactCsvReader.h"

#include "foundation/Format.h"
#include "foundation/Translate.h"
#include "text/Windows1252.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <map>
#include <optional>
#include <utility>

namespace mail {

namespace {

using contactfile::ProblemList;

// A byte order mark decides the encoding and is cut off, since left in place it would become part
// of the first column's name and that name would match nothing. Without a mark the text is taken
// as UTF-8 or Windows-1252.
QString decodeText(const QByteArray& Bytes)
{
    if (Bytes.startsWith("\xEF\xBB\xBF"))
        return text::decodeUtf8OrWindows1252(Bytes.mid(3));
    if (Bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringConverter::Utf16LE).decode(Bytes.mid(2));
    if (Bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringConverter::Utf16BE).decode(Bytes.mid(2));
    return text::decodeUtf8OrWindows1252(Bytes);
}

bool isLineBreak(QChar C)
{
    return C == QLatin1Char('\n') || C == QLatin1Char('\r');
}

// The separator the first line uses most, outside quotes; a comma when it has none.
QChar separatorOf(const QString& Text)
{
    // Only these three can be separators. A quoted name such as "Phone; home" adds nothing to the
    // counts, and a doubled quote flips the flag twice and so changes nothing.
    std::map<char16_t, int> counts { { u',', 0 }, { u';', 0 }, { u'\t', 0 } };
    bool quoted = false;
    for (const QChar c : Text) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && isLineBreak(c))
            break;
        else if (!quoted && counts.count(c.unicode()))
            ++counts[c.unicode()];
    }
    char16_t best = u',';
    // Strictly more is needed to win, so a tie goes to the earlier one: with one comma and one
    // semicolon the comma stays, with two semicolons and two tabs the semicolon does.
    for (const char16_t candidate : { u';', u'\t' })
        if (counts[candidate] > counts[best])
            best = candidate;
    return QChar(best);
}

struct Record
{
    QStringList fields;
    // The line the record starts on, counted from 1, for the problem texts.
    int line = 0;
};

// RFC 4180 records: a field that starts with a quote runs to the lone quote that closes it, with doubled quotes,
// separators and line breaks inside it; text after the closing quote is kept (as spreadsheets do).
class RecordReader
{
public:
    RecordReader(const QString& Text, QChar Separator)
        : text(Text)
        , separator(Separator)
    {
    }

    // The next record; none at the end. A record whose quote is never closed is a problem and is left out.
    std::optional<Record> next(ProblemList& Problems)
    {
        // Text that ends with a line break ends here, without an empty record after it.
        if (at >= text.size())
            return std::nullopt;
        enum class State { FieldStart, Unquoted, Quoted, AfterQuote };
        State state = State::FieldStart;
        Record record;
        record.line = line;
        QString field;
        while (at < text.size()) {
            const QChar c = text.at(at++);
            if (state == State::Quoted) {
                if (c == QLatin1Char('"')) {
                    // The position is already past c, so this looks at the character after the
                    // quote. A second quote makes the pair one literal quote: "a ""b"" c" reads as
                    // a "b" c. Anything else, or the end of the text, closes the field.
                    if (at < text.size() && text.at(at) == QLatin1Char('"')) {
                        field += c;
                        ++at;
                    } else {
                        state = State::AfterQuote;
                    }
                } else {
                    field += c;
                    if (isLineBreak(c))
                        countLineBreak(c);
                }
                continue;
            }
            if (isLineBreak(c)) {
                ++line;
                // Takes the LF of a CR LF pair along; left behind, it would give an empty record
                // after every line.
                if (at < text.size() && c == QLatin1Char('\r') && text.at(at) == QLatin1Char('\n'))
                    ++at;
                // The field before the break is added even when empty: "a,b," gives three fields
                // and a blank line one empty field. Columns are matched by position, so none may
                // be dropped.
                record.fields.append(field);
                return record;
            }
            // A separator puts the reader back at FieldStart, the one state in which a quote opens
            // a quoted field. In 5" pipe the quote comes after other text and is kept as a
            // character.
            if (c == separator) {
                record.fields.append(std::exchange(field, QString()));
                state = State::FieldStart;
            } else if (state == State::FieldStart && c == QLatin1Char('"')) {
                state = State::Quoted;
            } else {
                field += c;
                if (state == State::FieldStart)
                    state = State::Unquoted;
            }
        }
        // The open quote has taken in everything up to the end of the text, so no record can
        // follow, and the caller may treat this like the end.
        if (state == State::Quoted) {
            Problems.add(Format(_("line %d: a quoted field is not closed"), { record.line }));
            return std::nullopt;
        }
        // The last record of a text that does not end with a line break.
        record.fields.append(field);
        return record;
    }

private:
    // A line break inside quotes; a CR LF pair counts once, at its LF.
    void countLineBreak(QChar C)
    {
        // At a CR with an LF behind it nothing is counted, as that LF comes here next. A CR alone,
        // or one that ends the text, counts itself.
        if (C == QLatin1Char('\n') || at >= text.size() || text.at(at) != QLatin1Char('\n'))
            ++line;
    }

    // A reference, not a copy: the text must outlive the reader.
    const QString& text;
    const QChar separator;
    qsizetype at = 0;
    int line = 1;
};

// What a column holds. Several columns may share a role; None marks a column that is passed over.
// PhoneType and PhoneValue columns belong together by their group number.
enum class Role { None, First, Middle, Last, Display, EMail, Work, Home, Mobile, Company, PhoneType, PhoneValue };

struct Column
{
    Role role = Role::None;
    int group = 0; // the number of a "Phone n - Type" / "Phone n - Value" pair
};

// The column names of Thunderbird, Outlook, Outlook.com, Google Contacts (both of its layouts) and Yahoo.
Column columnOf(const QString& Name)
{
    // Built once, on the first call. The keys are compared with a simplified, lower-case name, so
    // a new one must be written in lower case with single blanks, or it is never found.
    static const std::map<QString, Role> names = [] {
        // One list per role: a pair holding an initializer list would leave it dangling.
        const auto add = [](std::map<QString, Role>& Map, Role Kind, std::initializer_list<const char*> Texts) {
            for (const char* text : Texts)
                Map.emplace(QString::fromLatin1(text), Kind);
        };
        std::map<QString, Role> map;
        add(map, Role::First, { "first name", "given name", "firstname", "first" });
        add(map, Role::Middle, { "middle name", "additional name", "middlename", "middle" });
        add(map, Role::Last, { "last name", "family name", "surname", "lastname", "last" });
        add(map, Role::Display, { "display name", "name", "full name", "displayname", "fullname" });
        add(map, Role::EMail,
            { "primary email", "secondary email", "email", "e-mail", "email address", "e-mail address",
                "email 2 address", "e-mail 2 address", "email 3 address", "e-mail 3 address", "email 2", "email 3",
                "alternate email 1", "alternate email 2", "other email" });
        add(map, Role::Work, { "work phone", "business phone", "business phone 2", "work phone 2" });
        add(map, Role::Home, { "home phone", "home phone 2" });
        add(map, Role::Mobile, { "mobile number", "mobile phone", "cell phone", "mobile", "cellular phone" });
        add(map, Role::Company,
            { "organization", "organisation", "company", "organization name", "organization 1 - name",
                "company name" });
        return map;
    }();
    // Makes case and spacing irrelevant: "  E-mail   Address" becomes "e-mail address".
    const QString name = Name.simplified().toLower();
    const auto known = names.find(name);
    if (known != names.end())
        return { known->second, 0 };
    // Google's numbered pairs: "E-mail 1 - Value", "Phone 2 - Type" (or "- Label" in its newer layout).
    static const QRegularExpression numbered(QStringLiteral("^(e-mail|email|phone) (\\d{1,3}) - (type|label|value)$"));
    const QRegularExpressionMatch match = numbered.match(name);
    if (!match.hasMatch())
        return {};
    const bool value = match.captured(3) == QLatin1String("value");
    if (match.captured(1) != QLatin1String("phone"))
        return { value ? Role::EMail : Role::None, 0 };
    // "Phone 2 - Value" gives PhoneValue with group 2, and "Phone 2 - Label" gives PhoneType with
    // the same group. The pattern allows at most three digits, so the number fits an int. E-mail
    // columns need no group because their type is ignored.
    return { value ? Role::PhoneValue : Role::PhoneType, match.captured(2).toInt() };
}

// Google puts several values of one kind into one cell.
QStringList cellValues(const QString& Cell)
{
    // "a@b ::: c@d" gives two values. A cell without the mark gives itself, and an empty cell one
    // empty text, so callers pass empty values on.
    return Cell.split(QStringLiteral(" ::: "));
}

// The order of the tests decides when a type names two things: "Home Fax" is None because fax is
// asked first, and "Work Mobile" is Mobile. An empty or unknown type is Other.
contactfile::PhoneKind phoneKindOf(QString Type)
{
    using contactfile::PhoneKind;
    Type = Type.trimmed().toLower();
    if (Type.startsWith(QLatin1String("* ")))
        Type = Type.mid(2);
    if (Type.contains(QLatin1String("fax")) || Type.contains(QLatin1String("pager")))
        return PhoneKind::None;
    if (Type.contains(QLatin1String("mobile")) || Type.contains(QLatin1String("cell")))
        return PhoneKind::Mobile;
    if (Type.contains(QLatin1String("work")) || Type.contains(QLatin1String("business")))
        return PhoneKind::Work;
    if (Type.contains(QLatin1String("home")))
        return PhoneKind::Home;
    return PhoneKind::Other;
}

// Reads one record by the roles of its columns. A record shorter than the header leaves the
// missing columns unset, and fields beyond the last column are ignored.
SourceContact contactOf(const std::vector<Column>& Columns, const QStringList& Fields)
{
    using contactfile::PhoneKind;
    QString first, middle, last, display, company;
    std::vector<contactfile::PhoneNumber> phones;
    SourceContact contact;
    std::map<int, QString> phoneTypes;
    // The types are gathered in a pass of their own, since a value column may stand before its
    // type column.
    for (size_t i = 0; i < Columns.size() && qsizetype(i) < Fields.size(); ++i)
        if (Columns[i].role == Role::PhoneType)
            phoneTypes[Columns[i].group] = Fields.at(qsizetype(i));
    // Of several columns with the same role the first that gives text wins: with "Display Name"
    // empty and "Name" filled, the second is used. A cell that cleans to nothing does not block
    // the later ones.
    const auto takeFirst = [](QString& Into, const QString& Value) {
        if (Into.isEmpty())
            Into = contactfile::cleanText(Value);
    };
    for (size_t i = 0; i < Columns.size() && qsizetype(i) < Fields.size(); ++i) {
        const QString& field = Fields.at(qsizetype(i));
        switch (Columns[i].role) {
        case Role::First:
            takeFirst(first, field);
            break;
        case Role::Middle:
            takeFirst(middle, field);
            break;
        case Role::Last:
            takeFirst(last, field);
            break;
        case Role::Display:
            takeFirst(display, field);
            break;
        case Role::Company:
            takeFirst(company, field);
            break;
        case Role::EMail:
            for (const QString& address : cellValues(field))
                contactfile::addAddress(contact, address);
            break;
        case Role::Work:
            phones.push_back({ PhoneKind::Work, field });
            break;
        case Role::Home:
            phones.push_back({ PhoneKind::Home, field });
            break;
        case Role::Mobile:
            phones.push_back({ PhoneKind::Mobile, field });
            break;
        case Role::PhoneValue: {
            // A value column without a type column finds an empty type here, which makes its kind
            // Other.
            const PhoneKind kind = phoneKindOf(phoneTypes[Columns[i].group]);
            for (const QString& number : cellValues(field))
                phones.push_back({ kind, number });
            break;
        }
        case Role::PhoneType:
        case Role::None:
            break;
        }
    }
    // Names and phones are set only after all columns are read, because each depends on several of
    // them and not on the column order.
    contactfile::setNames(contact, first, middle, last, display);
    contact.Company = company;
    contactfile::placePhones(contact, phones);
    return contact;
}

} // namespace

// Failures of the whole file come back as problems with an empty contact list. An unclosed quote
// in the header gives two: the quote itself and the missing list.
ContactFileContents readContactsCsv(const QByteArray& Bytes)
{
    const QString text = decodeText(Bytes);
    RecordReader reader(text, separatorOf(text));
    ProblemList problems;
    std::optional<Record> header;
    // The first record with any text is the header.
    while ((header = reader.next(problems)) && header->fields.join(QString()).trimmed().isEmpty()) { }
    if (!header) {
        problems.add(_("the file holds no contact list"));
        return { {}, problems.take() };
    }
    std::vector<Column> columns;
    bool named = false;
    for (const QString& name : header->fields) {
        columns.push_back(columnOf(name));
        const Role role = columns.back().role;
        // One name or address column is enough. Middle name, company and phone columns do not
        // count, so a list of phone numbers alone is refused.
        named = named || role == Role::First || role == Role::Last || role == Role::Display || role == Role::EMail;
    }
    if (!named) {
        problems.add(Format(_("line %d: no column holds a name or an e-mail address"), { header->line }));
        return { {}, problems.take() };
    }
    ContactFileContents contents;
    // Ends at the end of the text or at a record whose quote is not closed; the contacts collected
    // up to then are kept either way.
    while (const std::optional<Record> record = reader.next(problems)) {
        const SourceContact contact = contactOf(columns, record->fields);
        // Blank lines and records with nothing usable in the known columns are left out without a
        // problem being noted.
        if (contactfile::holdsAnything(contact))
            contents.Contacts.push_back(contact);
    }
    contents.Problems = problems.take();
    return contents;
}

} // namespace mail
