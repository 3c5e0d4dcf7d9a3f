// The contact files an import reads: vCard 2.1, 3.0 and 4.0 and the CSV exports of the common mail programs and web
// mail, as tables of what each writer puts into a file; the fixtures as Thunderbird and a phone export them; and
// what a file that cannot be read (wholly or in part) is told as.
#include "mail/ContactFile.h"
#include "mail/ContactCsvReader.h"
#include "mail/VCardReader.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPrinters.h"

#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using mail::ContactFileContents;

// "First|Last|Company|address,address|work|home|mobile".
QStringList describe(const ContactFileContents& Contents)
{
    QStringList lines;
    for (const mail::SourceContact& c : Contents.Contacts) {
        QStringList addresses;
        for (const QString& address : c.EMail)
            if (!address.isEmpty())
                addresses.append(address);
        lines.append(QStringList { c.FirstName, c.LastName, c.Company, addresses.join(QLatin1Char(',')),
            c.BusinessPhone, c.HomePhone, c.MobilePhone }
                         .join(QLatin1Char('|')));
    }
    return lines;
}

QStringList utf8List(std::initializer_list<const char*> Texts)
{
    QStringList list;
    for (const char* text : Texts)
        list.append(QString::fromUtf8(text));
    return list;
}

struct ReadCase : NamedCase
{
    QByteArray file;
    QStringList contacts;
    QStringList problems;
};

class ReadContactFile : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(ReadContactFile, ContactsAndProblems)
{
    const ReadCase& c = GetParam();
    const ContactFileContents contents = mail::readContactFile(c.file);
    EXPECT_EQ(describe(contents), c.contacts);
    EXPECT_EQ(contents.Problems, c.problems);
}

QByteArray utf16le(const char* Text)
{
    return "\xFF\xFE" + QByteArray(QStringEncoder(QStringConverter::Utf16LE).encode(QString::fromUtf8(Text)));
}

INSTANTIATE_TEST_SUITE_P(VCard, ReadContactFile,
    ::testing::Values(
        // Escaped separators, a folded line (one blank dropped), the preferred address first, numbers by kind
        // (the fax left out), a middle name with the first.
        ReadCase { { "version_3" },
            "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Berg;Ann;Maria;Dr.;\r\nFN:Dr. Ann Berg\r\n"
            "ORG:Berg\\, Ek & Co;Sales\r\nEMAIL;TYPE=INTERNET:ann@work.exa\r\n mple\r\n"
            "EMAIL;TYPE=INTERNET,PREF:ann@home.se\r\nTEL;TYPE=CELL:070-1\r\nTEL;TYPE=WORK,VOICE:08-2\r\n"
            "TEL;TYPE=FAX:08-9\r\nTEL;TYPE=HOME:08-3\r\nNOTE:one\\ntwo\r\nEND:VCARD\r\n",
            { QStringLiteral("Ann Maria|Berg|Berg, Ek & Co|ann@home.se,ann@work.example|08-2|08-3|070-1") }, {} },
        // Quoted parameter lists, PREF numbers, a telephone URI, no N: the formatted name is the first name.
        ReadCase { { "version_4" },
            "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Acme Support\r\nEMAIL;PREF=2:two@acme.example\r\n"
            "EMAIL;TYPE=\"work,internet\";PREF=1:one@acme.example\r\nEMAIL:three@acme.example\r\n"
            "EMAIL:four@acme.example\r\nTEL;VALUE=uri;TYPE=\"cell,text\":tel:+46-70-1\r\nTEL:+46-8-2\r\n"
            "END:VCARD\r\n",
            { QStringLiteral("Acme Support|||one@acme.example,two@acme.example,three@acme.example|+46-8-2||+46-70-1") },
            {} },
        // Quoted-printable as a bare parameter, with a soft line break, in Latin-1; version 2.1 folds at a blank and
        // keeps it.
        ReadCase { { "version_2_1" },
            "BEGIN:VCARD\r\nVERSION:2.1\r\nN;QUOTED-PRINTABLE;CHARSET=ISO-8859-1:M=FCller;J=F6=\r\nrg\r\n"
            "ORG:Beispiel\r\n GmbH\r\nTEL;WORK;VOICE:+49 30 1\r\nEMAIL;INTERNET:j@x.de\r\nEND:VCARD\r\n",
            utf8List({ "J\xc3\xb6rg|M\xc3\xbcller|Beispiel GmbH|j@x.de|+49 30 1||" }), {} },
        // A charset other than the western ones, through the system's converters.
        ReadCase { { "shift_jis" }, "BEGIN:VCARD\r\nVERSION:3.0\r\nFN;CHARSET=Shift_JIS:\x8eR\x93\x63\r\nEND:VCARD\r\n",
            utf8List({ "\xe5\xb1\xb1\xe7\x94\xb0||||||" }), {} },
        // Several cards, lower case, groups, lone CRs; a nested card is another person's; a card holding nothing
        // of a contact is left out.
        ReadCase { { "several_cards" },
            "begin:vcard\rversion:3.0\rfn:Ann\ritem1.email:ann@x\ragent:\rBEGIN:VCARD\rFN:Agent\r"
            "EMAIL:agent@x\rEND:VCARD\rend:vcard\rBEGIN:VCARD\rVERSION:3.0\rEND:VCARD\r"
            "BEGIN:VCARD\rVERSION:3.0\rN:;Bo\rEND:VCARD\r",
            { QStringLiteral("Ann|||ann@x|||"), QStringLiteral("Bo||||||") }, {} },
        // A phone's photo: unindented base64 lines up to the empty line that ends them.
        ReadCase { { "photo_2_1" },
            "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Ek;Bo\r\nPHOTO;ENCODING=BASE64;TYPE=JPEG:/9j/4AAQ\r\nSkZJRgAB\r\n"
            "AQAAAQAB\r\n\r\nEMAIL:bo@x\r\nEND:VCARD\r\n",
            { QStringLiteral("Bo|Ek||bo@x|||") }, {} },
        ReadCase { { "utf16_with_mark" },
            utf16le("BEGIN:VCARD\r\nVERSION:3.0\r\nN:\303\226berg;\303\205sa\r\nEND:VCARD\r\n"),
            { QStringLiteral("\u00c5sa|\u00d6berg|||||") }, {} },
        // What is not read is named with its line; the card cut short at the end is left out.
        ReadCase { { "problems" },
            "BEGIN:VCARD\r\nFN;CHARSET=x-nothing:Ann\r\nno property here\r\nEMAIL:ann@x\r\nEND:VCARD\r\n"
            "stray text\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:Cut\r\n",
            { QStringLiteral("Ann|||ann@x|||") },
            { QStringLiteral("line 2: unknown character set \"x-nothing\""),
                QStringLiteral("line 3: this line holds no vCard property"),
                QStringLiteral("line 6: this line is outside a card"),
                QStringLiteral("line 7: a card ends here that never started"),
                QStringLiteral("line 8: the card that starts here is not ended") } }),
    ::testing::PrintToStringParamName());

INSTANTIATE_TEST_SUITE_P(Csv, ReadContactFile,
    ::testing::Values(
        // Outlook in a European locale: semicolons, a byte-order mark, CR LF, a quoted separator.
        ReadCase { { "outlook_semicolons" },
            "\xEF\xBB\xBF"
            "First Name;Middle Name;Last Name;Company;E-mail Address;E-mail 2 Address;Business Phone;Home Phone;"
            "Mobile Phone\r\nJ\xc3\xb6rg;;M\xc3\xbcller;\"Beispiel; GmbH\";j@x.de;;+49 1;;\r\n",
            utf8List({ "J\xc3\xb6rg|M\xc3\xbcller|Beispiel; GmbH|j@x.de|+49 1||" }), {} },
        // Outlook's desktop export in the Windows code page, without a mark.
        ReadCase { { "outlook_windows_1252" },
            "\"First Name\",\"Last Name\",\"E-mail Address\",\"Mobile "
            "Phone\"\r\n\"Bj\366rn\",\"\326berg\",\"b@x\",\"070\"\r\n",
            { QStringLiteral("Bj\u00f6rn|\u00d6berg||b@x|||070") }, {} },
        // Outlook.com: three address columns, two of each phone.
        ReadCase { { "outlook_com" },
            "First Name,Middle Name,Last Name,Title,Suffix,Nickname,Given Yomi,Surname Yomi,E-mail Address,"
            "E-mail 2 Address,E-mail 3 Address,Home Phone,Home Phone 2,Business Phone,Business Phone 2,Mobile Phone,"
            "Car Phone,Other Phone,Primary Phone,Pager,Business Fax,Home Fax,Other Fax,Company Main Phone,Callback,"
            "Radio Phone,Telex,TTY/TDD Phone,IMAddress,Job Title,Department,Company,Office Location\r\n"
            "Ann,,Berg,,,,,,a1@x,a2@x,a3@x,,08-2,,08-3,070,,,,,,,,,,,,,,,,Acme,\r\n",
            { QStringLiteral("Ann|Berg|Acme|a1@x,a2@x,a3@x|08-3|08-2|070") }, {} },
        // Google Contacts today: labelled pairs, several values in one cell, the primary marked with "* ".
        ReadCase { { "google" },
            "First Name,Middle Name,Last Name,Organization Name,E-mail 1 - Label,E-mail 1 - Value,Phone 1 - Label,"
            "Phone 1 - Value,Phone 2 - Label,Phone 2 - Value,Phone 3 - Label,Phone 3 - Value\n"
            "Ann,Maria,Berg,Acme,* Home,ann@x ::: ann@y,Mobile,070-1 ::: 070-2,Work Fax,08-9,* Other,08-1\n"
            ",,,,,,Mobile,070-3,,,,\n",
            { QStringLiteral("Ann Maria|Berg|Acme|ann@x,ann@y|08-1||070-1"), QStringLiteral("||||||070-3") }, {} },
        // Google's older layout: a whole name, typed pairs, an organisation pair.
        ReadCase { { "google_older" },
            "Name,Given Name,Additional Name,Family Name,E-mail 1 - Type,E-mail 1 - Value,Phone 1 - Type,"
            "Phone 1 - Value,Organization 1 - Type,Organization 1 - Name\n"
            "Support Desk,,,,* Work,help@acme.example,Work,08-1,,Acme\n",
            { QStringLiteral("Support Desk||Acme|help@acme.example|08-1||") }, {} },
        // Tabs, a line break inside quotes (one line further for what follows), rows with nothing skipped.
        ReadCase { { "tabs_and_breaks" },
            "Display Name\tEmail\tNotes\n\t\t\n\"Cy \"\"C\"\" Ek\"\tcy@x\t\"a\r\nb\"\nDi\tdi@x\t\n",
            { QStringLiteral("Cy \"C\" Ek|||cy@x|||"), QStringLiteral("Di|||di@x|||") }, {} },
        ReadCase { { "utf16_with_mark" }, utf16le("Name,E-mail\r\n\xc3\x85sa,a@x\r\n"),
            utf8List({ "\xc3\x85sa|||a@x|||" }), {} },
        ReadCase { { "quote_left_open" }, "Name,Email\n\"Ann\nBerg\",ann@x\nBo,\"bo@x\n",
            { QStringLiteral("Ann Berg|||ann@x|||") }, { QStringLiteral("line 4: a quoted field is not closed") } },
        ReadCase { { "no_contact_columns" }, "Date,Amount\n2024-01-01,12\n", {},
            { QStringLiteral("line 1: no column holds a name or an e-mail address") } },
        ReadCase { { "empty" }, "\n\n", {}, { QStringLiteral("the file holds no contact list") } }),
    ::testing::PrintToStringParamName());

QByteArray fixture(const char* Name)
{
    QFile file(QStringLiteral(CONTACT_FIXTURES_DIR "/") + QLatin1String(Name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << Name;
    return file.readAll();
}

TEST(ContactFile, ThunderbirdsExport)
{
    const ContactFileContents contents = mail::readContactFile(QStringLiteral(CONTACT_FIXTURES_DIR "/thunderbird.csv"));
    EXPECT_EQ(describe(contents),
        utf8List({ "Ann|Berg|Berg, Ek & Co|ann.berg@example.se|08-555 12 34|08-555 43 21|070-555 11 22",
            "J\xc3\xb6rgen|Str\xc3\xb6m||jorgen@example.se,jorgen.strom@work.example|||",
            "Kalle Anka|||kalle@example.com|||", "Bo|Ek||bo.ek@example.net|||",
            "\xc5\x81ukasz|W\xc3\xb3jcik||lukasz@example.pl|||", "Cy|Holm|||||073-555 00 00" }));
    EXPECT_EQ(contents.Problems, QStringList());
}

TEST(ContactFile, APhonesAndOutlooksVCards)
{
    const ContactFileContents contents = mail::readContactFile(QStringLiteral(CONTACT_FIXTURES_DIR "/android-2.1.vcf"));
    EXPECT_EQ(describe(contents),
        (QStringList { QStringLiteral("\u00c5sa|\u00c5str\u00f6m||asa.astrom@example.se|08-123 456||+46 70 123 45 67"),
            QStringLiteral("Hans-J\u00fcrgen Mark\u00fcs|M\u00fcller-L\u00fcdenscheidt-Oberkirchner|B\u00e4ckerei "
                           "M\u00fcller GmbH|hans-juergen@example.de,hj@example.com||+49 30 7654321|"),
            QStringLiteral("Bj\u00f6rn|\u00d6berg|\u00d6berg & S\u00f6ner AB|bjorn@oberg.example|031-55 55 55||") }));
    EXPECT_EQ(contents.Problems, QStringList());
}

// Cut anywhere, as a broken download would leave them: read without a crash, never into more contacts.
TEST(ContactFile, CutFixturesReadIntoNoMoreContacts)
{
    for (const char* name : { "thunderbird.csv", "android-2.1.vcf" }) {
        const QByteArray whole = fixture(name);
        const size_t all = mail::readContactFile(whole).Contacts.size();
        for (qsizetype length = 0; length < whole.size(); ++length)
            ASSERT_LE(mail::readContactFile(whole.left(length)).Contacts.size(), all) << name << " " << length;
    }
}

TEST(ContactFile, ProblemsAreCountedNoFurtherThanTheLimit)
{
    const ContactFileContents contents = mail::readVCards(QByteArray("junk\n").repeated(200));
    ASSERT_EQ(contents.Problems.size(), mail::kMaxContactFileProblems + 1);
    EXPECT_EQ(contents.Problems.last(), QStringLiteral("and more that could not be read"));
}

// The file's name decides when its first line does not: a card file with a stray line before its cards.
TEST(ContactFile, FilesByName)
{
    const QTemporaryDir dir;
    const QByteArray cards = "Exported by a phone\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nEND:VCARD\r\n";
    for (const char* name : { "cards.vcf", "cards.VCARD", "cards.txt" })
        testsupport::writeFile(dir.filePath(QLatin1String(name)), cards);
    for (const char* name : { "cards.vcf", "cards.VCARD" }) {
        const ContactFileContents contents = mail::readContactFile(dir.filePath(QLatin1String(name)));
        EXPECT_EQ(describe(contents), QStringList { QStringLiteral("Ann||||||") }) << name;
        EXPECT_EQ(contents.Problems,
            QStringList { QLatin1String(name) + QStringLiteral(": line 1: this line is outside a card") });
    }
    EXPECT_EQ(mail::readContactFile(dir.filePath(QStringLiteral("cards.txt"))).Problems,
        QStringList { QStringLiteral("cards.txt: line 1: no column holds a name or an e-mail address") });

    const ContactFileContents gone = mail::readContactFile(dir.filePath(QStringLiteral("gone.vcf")));
    EXPECT_TRUE(gone.Contacts.empty());
    ASSERT_EQ(gone.Problems.size(), 1);
    EXPECT_TRUE(gone.Problems[0].startsWith(QStringLiteral("gone.vcf could not be read: ")));
}

} // namespace
