/*
 * Turns the bytes or the path of a contact file into contacts and problem lines. The bytes are
 * brought to eight-bit text, their start or the file's suffix picks the vCard or the CSV reader,
 * and that reader's result is handed back. The path overload adds the checks on the file and puts
 * its name into the problems. The helpers in contactfile fill a SourceContact with cleaned text;
 * e-mail and telephone slots are written only while empty, whereas setNames replaces the names
 * outright.
 */
#include "mail/ContactFile.h"

#include "foundation/Format.h"
#include "foundation/Translate.h"
#include "mail/ContactCsvReader.h"
#include "mail/VCardReader.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace mail {

namespace {

// Text in UTF-16 (a byte-order mark says so) as UTF-8, which both readers take; other bytes as they are.
QByteArray asEightBit(const QByteArray& Bytes)
{
    // The two bytes of the mark are cut off before decoding, so the result starts with the text
    // itself.
    if (Bytes.startsWith("\xFF\xFE"))
        return QString(QStringDecoder(QStringConverter::Utf16LE).decode(Bytes.mid(2))).toUtf8();
    if (Bytes.startsWith("\xFE\xFF"))
        return QString(QStringDecoder(QStringConverter::Utf16BE).decode(Bytes.mid(2))).toUtf8();
    return Bytes;
}

// The first line with text begins a card: no CSV export starts so.
bool isVCard(const QByteArray& Bytes)
{
    // A UTF-8 mark, then blanks and empty lines, are passed over, so a mark, CR LF and
    // "begin:vcard" still count as a card. Only this test skips them: the reader gets the bytes
    // whole.
    qsizetype at = Bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (at < Bytes.size()
        && (Bytes.at(at) == ' ' || Bytes.at(at) == '\t' || Bytes.at(at) == '\r' || Bytes.at(at) == '\n'))
        ++at;
    return Bytes.mid(at, 11).toUpper() == "BEGIN:VCARD";
}

} // namespace

ContactFileContents readContactFile(const QByteArray& Bytes)
{
    // Converted before the test, since UTF-16 spends two bytes on each of these letters and
    // "BEGIN:VCARD" would not be found.
    const QByteArray bytes = asEightBit(Bytes);
    return isVCard(bytes) ? readVCards(bytes) : readContactsCsv(bytes);
}

ContactFileContents readContactFile(const QString& Path)
{
    const QString name = QFileInfo(Path).fileName();
    QFile file(Path);
    // The early returns put the name into their own text; only the reader's problems get it as a
    // prefix further down.
    if (!file.open(QIODevice::ReadOnly))
        return { {}, { Format(_("%s could not be read: %s"), { name, file.errorString() }) } };
    // Tested before readAll, so that an oversized file is not loaded into memory.
    if (file.size() > kMaxContactFileSize)
        return { {}, { Format(_("%s is too large for a contact file"), { name }) } };
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return { {}, { Format(_("%s could not be read: %s"), { name, file.errorString() }) } };
    // A file named as cards is read as cards, also when something stands before its first one.
    const QString suffix = QFileInfo(Path).suffix().toLower();
    // The suffix branch goes round the bytes overload, so it has to convert UTF-16 itself.
    ContactFileContents contents = suffix == QLatin1String("vcf") || suffix == QLatin1String("vcard")
        ? readVCards(asEightBit(bytes))
        : readContactFile(bytes);
    for (QString& problem : contents.Problems)
        problem = name + QStringLiteral(": ") + problem;
    return contents;
}

namespace contactfile {

QString cleanText(const QString& Text)
{
    QString result;
    result.reserve(Text.size());
    for (qsizetype at = 0; at < Text.size(); ++at) {
        const QChar c = Text.at(at);
        // The CR of a CR LF is dropped and the LF then gives the one blank: "a\r\nb" becomes "a
        // b". A lone CR is a control character and gives a blank of its own.
        if (c == QLatin1Char('\r') && at + 1 < Text.size() && Text.at(at + 1) == QLatin1Char('\n'))
            continue;
        result += c.category() == QChar::Other_Control ? QChar(u' ') : c;
    }
    return result.trimmed();
}

void addAddress(SourceContact& Contact, const QString& Address)
{
    const QString address = cleanText(Address);
    if (address.isEmpty())
        return;
    // Slots fill from the front, so the first empty one ends the search with no duplicate behind
    // it. The comparison minds letter case: two spellings of an address take two slots. A fourth
    // address is dropped.
    for (QString& slot : Contact.EMail) {
        if (slot == address)
            return;
        if (slot.isEmpty()) {
            slot = address;
            return;
        }
    }
}

void setNames(
    SourceContact& Contact, const QString& Given, const QString& Middle, const QString& Family, const QString& Whole)
{
    const QString given = cleanText(Given);
    const QString middle = cleanText(Middle);
    // With either part empty the sum is just the other one, without a stray blank.
    Contact.FirstName = given.isEmpty() || middle.isEmpty() ? given + middle : given + QLatin1Char(' ') + middle;
    Contact.LastName = cleanText(Family);
    if (Contact.FirstName.isEmpty() && Contact.LastName.isEmpty())
        Contact.FirstName = cleanText(Whole);
}

void placePhones(SourceContact& Contact, const std::vector<PhoneNumber>& Numbers)
{
    const auto slotOf = [&Contact](PhoneKind Kind) -> QString* {
        switch (Kind) {
        case PhoneKind::Work:
            return &Contact.BusinessPhone;
        case PhoneKind::Home:
            return &Contact.HomePhone;
        case PhoneKind::Mobile:
            return &Contact.MobilePhone;
        case PhoneKind::Other:
        case PhoneKind::None:
            break;
        }
        return nullptr;
    };
    // Two passes, so that a number of unknown kind cannot take a slot that a later known one
    // needs: from Other 111 and then Work 222, 222 becomes the business phone and 111 the home
    // phone. A second Work number is dropped, not moved to another slot.
    for (const PhoneNumber& phone : Numbers) {
        QString* slot = slotOf(phone.kind);
        if (slot && slot->isEmpty())
            *slot = cleanText(phone.number);
    }
    for (const PhoneNumber& phone : Numbers) {
        if (phone.kind != PhoneKind::Other)
            continue;
        for (QString* slot : { &Contact.BusinessPhone, &Contact.HomePhone, &Contact.MobilePhone }) {
            if (slot->isEmpty()) {
                *slot = cleanText(phone.number);
                break;
            }
        }
    }
}

bool holdsAnything(const SourceContact& Contact)
{
    // The first e-mail slot stands for all three, because addAddress fills it before the others.
    for (const QString* text : { &Contact.FirstName, &Contact.LastName, &Contact.Company, &Contact.EMail[0],
             &Contact.BusinessPhone, &Contact.HomePhone, &Contact.MobilePhone })
        if (!text->isEmpty())
            return true;
    return false;
}

void ProblemList::add(const QString& Problem)
{
    if (m_problems.size() < kMaxContactFileProblems)
        m_problems.append(Problem);
    else
        m_more = true;
}

QStringList ProblemList::take()
{
    QStringList problems = std::move(m_problems);
    if (std::exchange(m_more, false))
        problems.append(_("and more that could not be read"));
    // A moved-from list has no promised content; clearing it leaves the collector empty for
    // further use.
    m_problems.clear();
    return problems;
}

} // namespace contactfile

} // namespace mail
