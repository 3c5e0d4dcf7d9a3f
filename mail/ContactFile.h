#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

// Contact files that mail programs and web mail export (vCard and CSV), read into the contacts an import offers.
// Window-free and thread-free: the readers take any bytes, never fail as a whole, and say what they could not read.
namespace mail {

// One contact found for an import, with up to three e-mail addresses, the first the one it is known by.
struct SourceContact
{
    QString FirstName;
    QString LastName;
    QString Company;
    std::array<QString, 3> EMail;
    QString BusinessPhone;
    QString HomePhone;
    QString MobilePhone;
};

// What a reader found: the contacts in the file's order, and one line per part it could not read, for the user
// ("line 12: ..."). Problems are kept up to kMaxContactFileProblems, then one last line says that more followed.
struct ContactFileContents
{
    std::vector<SourceContact> Contacts;
    QStringList Problems;
};

constexpr int kMaxContactFileProblems = 50;

// A file larger than this is refused unread: no exported address book comes near it.
constexpr qint64 kMaxContactFileSize = 256 * 1024 * 1024;

// Bytes of a vCard file (the first line with text is "BEGIN:VCARD") or else of a CSV file.
ContactFileContents readContactFile(const QByteArray& Bytes);
// The file at Path, read as cards when its name ends in ".vcf" or ".vcard", else as its bytes say; its problems
// start with its name. A file that cannot be opened, or is too large, gives no contacts and says so.
ContactFileContents readContactFile(const QString& Path);

// The helpers the readers share.
namespace contactfile {

// A text as the address book can hold it: each line break (CR LF, CR or LF) and every other control character
// becomes a blank, and blanks at either end go.
QString cleanText(const QString& Text);

// Adds Address (cleaned) to the first free e-mail slot of Contact, unless it is empty, already there or no slot is
// free.
void addAddress(SourceContact& Contact, const QString& Address);

// The names of Contact, cleaned: Given with Middle after it as the first name, Family as the last; Whole (the name
// written as one) as the first name when neither is there.
void setNames(
    SourceContact& Contact, const QString& Given, const QString& Middle, const QString& Family, const QString& Whole);

// The kinds of telephone number the book has a slot for; None for the kinds it leaves out (fax, pager).
enum class PhoneKind { Work, Home, Mobile, Other, None };

struct PhoneNumber
{
    PhoneKind kind = PhoneKind::Other;
    QString number;
};

// Each number (cleaned) into the slot of its kind while that is free, then the numbers of no known kind into the
// slots left free, work first.
void placePhones(SourceContact& Contact, const std::vector<PhoneNumber>& Numbers);

// Whether a reader found anything of a contact at all.
bool holdsAnything(const SourceContact& Contact);

// Collects problems up to the limit.
class ProblemList
{
public:
    void add(const QString& Problem);
    QStringList take();

private:
    QStringList m_problems;
    bool m_more = false;
};

} // namespace contactfile

} // namespace mail
