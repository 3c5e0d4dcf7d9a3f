// The address book without a server: its file, merge, replace, lookups, sorting and the store's events.
#include "mail/ContactImport.h"
#include "mail/ContactWire.h"
#include "mail/LxContacts.h"
#include "tests/mail/FakeContactSource.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPrinters.h"
#include "tests/support/TraceCapture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// "Id State First|Last|EMail|Work|Home|Mobile|Company".
QString describe(const TLxContact& C)
{
    // State is printed as its number: the expected texts below show csNew as 0, csDeleted as 1,
    // csSynced as 2 and csChanged as 3. The text fields are joined on after the arg calls, so a
    // percent sign in a name can't be taken for a place marker.
    return QStringLiteral("%1 %2 ").arg(C.Id).arg(int(C.State))
        + QStringList { C.FirstName, C.LastName, C.EMail, C.WorkPhone, C.HomePhone, C.MobilePhone, C.Company }.join(
            QLatin1Char('|'));
}

// Lines follow the book's own order and include contacts marked deleted, so one comparison checks
// texts, state and place at once.
QStringList describe(const TLxContacts& Book)
{
    QStringList lines;
    for (const TLxContactRef& contact : Book.List())
        lines.append(describe(*contact));
    return lines;
}

// The defaults give a contact that has no server Id yet: -1 and csNew. Each call makes a separate
// object, so a test that compares references can tell the object itself from another one with
// equal texts.
TLxContactRef contact(
    const QString& First, const QString& Last, const QString& EMail, qint32 Id = -1, TLxContactState State = csNew)
{
    auto result = std::make_shared<TLxContact>();
    result->FirstName = First;
    result->LastName = Last;
    result->EMail = EMail;
    result->Id = Id;
    result->State = State;
    return result;
}

// --- the contacts file

struct FileCase : NamedCase
{
    QByteArray file; // empty: no file at all
    QStringList book;
};

class ContactsFile : public ::testing::TestWithParam<FileCase>
{
};

// The book starts with one contact in state csChanged, so the cases with an empty expected book
// also show that a load drops what was there, even when the file is missing or gives nothing.
TEST_P(ContactsFile, LoadReplacesTheBook)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("contacts.ini"));
    // Without this write the path names a file that does not exist, which is what no_file needs.
    if (!GetParam().file.isEmpty())
        testsupport::writeFile(path, GetParam().file);
    TLxContacts book;
    const TLxContactRef old = contact(QStringLiteral("Old"), QString(), QStringLiteral("old@x"), 9, csChanged);
    book.AddOrMerge(old);

    book.LoadFromIniFile(path);

    EXPECT_EQ(describe(book), GetParam().book);
    // The dropped contact is not stored, and it is still there for whoever holds it.
    EXPECT_EQ(describe(*old), QStringLiteral("9 3 Old||old@x||||"));
}

// The second section leaves out last name, phones and company, which must come out empty, and has
// blanks around "Bo", which must stay. Line ends are CR LF here and plain LF in the other cases.
const QByteArray kFull = "[general]\r\ncount=2\r\n[0]\r\ncontactid=17\r\nfirstname=Ann\r\nlastname=Berg\r\n"
                         "email=ann@x.se\r\nworkphone=1\r\nhomephone=2\r\nmobilephone=3\r\ncompany=Acme AB\r\n"
                         "[1]\r\ncontactid=18\r\nfirstname= Bo \r\nemail=bo@x.se\r\n";

// Contacts read from a file come out in state 2, csSynced. Their number comes from "count" alone:
// if it is missing, zero or no number, the sections are ignored. In windows_1252 the byte F6
// followed by "r" is not valid UTF-8, so it has to be read as "ö"; 80 gives "€" there, where
// Latin-1 would give a control character.
INSTANTIATE_TEST_SUITE_P(Table, ContactsFile,
    ::testing::Values(
        FileCase { { "full_and_partial" }, kFull,
            { QStringLiteral("17 2 Ann|Berg|ann@x.se|1|2|3|Acme AB"), QStringLiteral("18 2  Bo ||bo@x.se||||") } },
        FileCase { { "no_file" }, {}, {} }, FileCase { { "count_zero" }, "[general]\ncount=0\n[0]\ncontactid=1\n", {} },
        FileCase { { "no_general_section" }, "[0]\ncontactid=1\nemail=a@b\n", {} },
        FileCase { { "count_no_number" }, "[general]\ncount=two\n[0]\ncontactid=1\n", {} },
        // A section below "count" that is missing still gives a contact, empty and without an Id.
        FileCase { { "missing_section" }, "[general]\ncount=2\n[0]\ncontactid=5\nemail=a@b\n",
            { QStringLiteral("5 2 ||a@b||||"), QStringLiteral("-1 2 ||||||") } },
        FileCase { { "id_no_number" }, "[general]\ncount=1\n[0]\ncontactid=x1\nemail=a@b\n",
            { QStringLiteral("-1 2 ||a@b||||") } },
        // The server writes its code page; a file in UTF-8 is read as such.
        FileCase { { "windows_1252" }, "[general]\ncount=1\n[0]\ncontactid=1\nfirstname=J\xf6rgen\nemail=\x80@x\n",
            { QString::fromUtf8("1 2 Jörgen||€@x||||") } },
        FileCase { { "utf8" }, "[general]\ncount=1\n[0]\ncontactid=1\nfirstname=J\xc3\xb6rgen\n",
            { QString::fromUtf8("1 2 Jörgen||||||") } }),
    ::testing::PrintToStringParamName());

// A number below "count" gives a contact even without a section, so the count decides how much
// memory a load takes. 2147483647, the largest qint32, would mean over two thousand million empty
// contacts; the book stops at 100000.
TEST(Contacts, AnOverlargeCountIsCapped)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("contacts.ini"));
    testsupport::writeFile(path, "[general]\ncount=2147483647\n");
    TLxContacts book;
    book.LoadFromIniFile(path);
    EXPECT_EQ(book.Count(), 100000);
}

// --- merge

struct MergeCase : NamedCase
{
    TLxContactRef added;
    QStringList book;
};

class Merge : public ::testing::TestWithParam<MergeCase>
{
};

// The start book holds one contact in each of three states: synced with Id 1, deleted with Id 2,
// and new without an Id. The whole book is compared afterwards, so a change to a contact that
// should have been left alone shows too.
TEST_P(Merge, AddOrMerge)
{
    TLxContacts book;
    for (const TLxContactRef& c :
        { contact(QStringLiteral("Ann"), QStringLiteral("Berg"), QStringLiteral("ann@x"), 1, csSynced),
            contact(QStringLiteral("Bo"), QStringLiteral("Ek"), QStringLiteral("bo@x"), 2, csDeleted),
            contact(QStringLiteral("Cy"), QString(), QStringLiteral("cy@x"), -1, csNew) })
        book.AddOrMerge(c);
    // Stops here if the setup has already merged two of them, as the expected books rest on these
    // three.
    ASSERT_EQ(book.Count(), 3);

    book.AddOrMerge(GetParam().added);

    EXPECT_EQ(describe(book), GetParam().book);
}

// The start contacts as describe prints them, for the cases that leave them as they were. Bo has
// state 1: a deleted contact keeps its place in the list.
const QString kAnn = QStringLiteral("1 2 Ann|Berg|ann@x||||");
const QString kBo = QStringLiteral("2 1 Bo|Ek|bo@x||||");
const QString kCy = QStringLiteral("-1 0 Cy||cy@x||||");

// A merge goes by the address, and case counts: "ANN@x" does not match "ann@x" and becomes a
// fourth contact. A match that brings new texts moves csSynced to csChanged (2 to 3), while csNew
// stays 0. The check in findContacts ignores case, so the two do not always agree on what is
// known.
INSTANTIATE_TEST_SUITE_P(Table, Merge,
    ::testing::Values(
        MergeCase { { "equal_texts_add_nothing" },
            contact(QStringLiteral("Ann"), QStringLiteral("Berg"), QStringLiteral("ann@x")), { kAnn, kBo, kCy } },
        // The synced contact takes the texts, keeps its Id and place, and is sent at the next store.
        MergeCase { { "same_address_merges" },
            contact(QStringLiteral("Ann"), QStringLiteral("Holm"), QStringLiteral("ann@x")),
            { QStringLiteral("1 3 Ann|Holm|ann@x||||"), kBo, kCy } },
        MergeCase { { "new_contact_stays_new" }, contact(QStringLiteral("Cyd"), QString(), QStringLiteral("cy@x")),
            { kAnn, kBo, QStringLiteral("-1 0 Cyd||cy@x||||") } },
        MergeCase { { "address_case_differs" },
            contact(QStringLiteral("Ann"), QStringLiteral("Berg"), QStringLiteral("ANN@x")),
            { kAnn, kBo, kCy, QStringLiteral("-1 0 Ann|Berg|ANN@x||||") } },
        // A deleted contact takes no part: the equal one is added as new, the old one still goes at the store.
        MergeCase { { "equal_to_deleted" }, contact(QStringLiteral("Bo"), QStringLiteral("Ek"), QStringLiteral("bo@x")),
            { kAnn, kBo, kCy, QStringLiteral("-1 0 Bo|Ek|bo@x||||") } }),
    ::testing::PrintToStringParamName());

// --- replace, update, lookups, texts

TEST(Contacts, ReplaceKeepsIdAndPlace)
{
    TLxContacts book;
    const TLxContactRef synced = contact(QStringLiteral("Ann"), QString(), QStringLiteral("ann@x"), 4, csSynced);
    const TLxContactRef fresh = contact(QStringLiteral("Cy"), QString(), QStringLiteral("cy@x"));
    book.AddOrMerge(synced);
    book.AddOrMerge(fresh);

    // Edited in place, as the contacts window does.
    synced->LastName = QStringLiteral("Holm");
    // Old and new are the same object here, so there is no earlier text to compare the edit with;
    // the call itself has to turn state 2 into 3.
    EXPECT_EQ(book.Replace(synced, synced), &book);
    // Another object takes the old one's place and Id.
    const TLxContactRef other = contact(QStringLiteral("Cyd"), QString(), QStringLiteral("cy@x"), 77, csSynced);
    // The new object comes with Id 77 and csSynced, yet the book then shows "-1 0 Cyd": Id and
    // state are those of the replaced contact, the texts those of the new one.
    EXPECT_EQ(book.Replace(fresh, other), &book);
    EXPECT_EQ(describe(book),
        (QStringList { QStringLiteral("4 3 Ann|Holm|ann@x||||"), QStringLiteral("-1 0 Cyd||cy@x||||") }));
    // The replaced contact is not in the book: nothing changes.
    EXPECT_EQ(book.Replace(fresh, contact(QStringLiteral("X"), QString(), QString())), nullptr);
    // The null result means that nothing was replaced; the unknown contact must not be appended
    // instead.
    EXPECT_EQ(book.Count(), 2);
}

TEST(Contacts, UpdateFindAndStateTakeOnlyTheirIndexes)
{
    testsupport::TraceCapture trace;
    TLxContacts book;
    book.AddOrMerge(contact(QStringLiteral("Ann"), QString(), QStringLiteral("ann@x"), 4, csSynced));
    book.AddOrMerge(contact(QStringLiteral("Cy"), QString(), QStringLiteral("cy@x")));

    const TLxContactRef added = contact(QStringLiteral("Cy"), QString(), QStringLiteral("cy@x"), 12, csNew);
    // Unlike Replace, UpdateContact takes the new contact as it comes: Id 12 stands in the book
    // afterwards, not the -1 of the contact it displaced.
    book.UpdateContact(1, added);
    EXPECT_EQ(book.Items(1), added);
    // With two contacts, 2 is the first index past the end and -1 the one before the start. Both
    // calls leave the book alone and write a trace line each.
    book.UpdateContact(2, contact(QStringLiteral("X"), QString(), QString()));
    book.UpdateContact(-1, contact(QStringLiteral("X"), QString(), QString()));
    // An index out of range is ignored here without a trace line, as the exact list of lines at
    // the end shows.
    book.SetState(2, csDeleted);
    // Delete only marks: contact 0 stays in place with state 1, so the index of the other contact
    // does not move.
    book.Delete(0);
    EXPECT_EQ(
        describe(book), (QStringList { QStringLiteral("4 1 Ann||ann@x||||"), QStringLiteral("12 0 Cy||cy@x||||") }));

    // Deleted contacts are found too; a missing Id gives a new contact that the book does not hold.
    EXPECT_EQ(book.FindById(4), book.Items(0));
    // The result of a miss can be dereferenced, so a caller can't detect the miss by testing for
    // null.
    const TLxContactRef missing = book.FindById(99);
    EXPECT_EQ(describe(*missing), QStringLiteral("-1 0 ||||||"));
    EXPECT_FALSE(book.List().contains(missing));
    EXPECT_EQ(trace.lines(),
        (QStringList { QStringLiteral("UpdateContact: contact not found!"),
            QStringLiteral("UpdateContact: contact not found!"), QStringLiteral("Contact with id = 99 not found!.") }));
}

// Several contacts can share the Id -1, here Cy at index 1 and Di at index 2. The first in list
// order is returned, so -1 does not identify a contact.
TEST(Contacts, FindByIdOfMinusOneFindsTheFirstWithoutServerId)
{
    TLxContacts book;
    book.AddOrMerge(contact(QStringLiteral("Ann"), QString(), QStringLiteral("ann@x"), 4, csSynced));
    book.AddOrMerge(contact(QStringLiteral("Cy"), QString(), QStringLiteral("cy@x")));
    book.AddOrMerge(contact(QStringLiteral("Di"), QString(), QStringLiteral("di@x")));
    EXPECT_EQ(book.FindById(-1), book.Items(1));
}

// Address puts a blank between the names and another before the "<", and trims nothing, so two
// empty names leave two blanks in front. DisplayName drops white space at the outer ends: "\tAnn"
// and "Berg " give "Ann Berg".
TEST(Contacts, DisplayNameAndAddress)
{
    const struct
    {
        const char* first;
        const char* last;
        const char* display;
        const char* address;
    } cases[] = {
        { "", "", "", "  <a@x>" },
        { "", "Berg", "Berg", " Berg <a@x>" },
        { "\tAnn", "Berg ", "Ann Berg", "\tAnn Berg  <a@x>" },
    };
    for (const auto& c : cases) {
        TLxContact contact;
        contact.FirstName = QString::fromUtf8(c.first);
        contact.LastName = QString::fromUtf8(c.last);
        contact.EMail = QStringLiteral("a@x");
        EXPECT_EQ(contact.DisplayName(), QString::fromUtf8(c.display)) << c.display;
        EXPECT_EQ(contact.Address(), QString::fromUtf8(c.address)) << c.address;
    }
}

// --- sorting

QStringList firstNames(const TLxContacts& Book)
{
    QStringList names;
    for (const TLxContactRef& contact : Book.List())
        names.append(contact->FirstName);
    return names;
}

// The directions start at -1, and SortBy turns the sign of its column before it sorts, so the
// first sort by a column is descending (1) and the second ascending (-1). Column 1 goes -1, 1, -1
// and column 2 goes -1, 1, which gives the array compared below.
TEST(Contacts, SortByColumnsKeepsADirectionEach)
{
    TLxContacts book;
    for (const char* first : { "bo", "Ann", "cy", "\xc3\x89va", "Bo" }) {
        // Last name and address are built from the first name, with the same prefix or suffix for
        // each contact, so they sort alike and the same expected lists serve for both columns.
        auto c = contact(QString::fromUtf8(first), QStringLiteral("L") + QString::fromUtf8(first),
            QString::fromUtf8(first) + QStringLiteral("@x"));
        c->Company = QString::fromUtf8(first).toUpper();
        book.AddOrMerge(c);
    }
    // Bytes of the code page, case counting: upper case first, "É" (0xC9) after every ASCII letter.
    const QStringList ascending { QStringLiteral("Ann"), QStringLiteral("Bo"), QStringLiteral("bo"),
        QStringLiteral("cy"), QString::fromUtf8("\xc3\x89va") };
    // No two first names are equal, so the descending order is exactly the reverse.
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());

    // Column 0 sets SortColumn to 1 but moves no contact. It does not turn the direction of column
    // 1 either, or the next call would sort ascending.
    book.SortBy(0);
    EXPECT_EQ(book.SortColumn, 1);
    EXPECT_EQ(firstNames(book),
        (QStringList { QStringLiteral("bo"), QStringLiteral("Ann"), QStringLiteral("cy"),
            QString::fromUtf8("\xc3\x89va"), QStringLiteral("Bo") }));
    book.SortBy(1);
    EXPECT_EQ(firstNames(book), descending);
    // This variable is read without naming a book and holds the direction of the sort just made,
    // whereas SortDirections belongs to one book.
    EXPECT_EQ(ContactSortDirection, 1);
    // Another column in between leaves the first column's direction as it was.
    book.SortBy(2);
    EXPECT_EQ(book.SortColumn, 2);
    EXPECT_EQ(firstNames(book), descending);
    book.SortBy(1);
    EXPECT_EQ(firstNames(book), ascending);
    EXPECT_EQ(ContactSortDirection, -1);
    EXPECT_EQ(book.SortDirections, (std::array<qint32, 8> { -1, -1, 1, -1, -1, -1, -1, -1 }));

    // The default order: first name, then last name, then address, ascending; the directions stay.
    TLxContacts other;
    // Neither the order of adding (2, 1, 3, 0) nor a sort by address alone (0, 1, 2, 3) gives the
    // expected 0, 3, 1, 2: first Al, then Ann A, then the two Ann B by address.
    for (const auto& [first, last, email] :
        { std::tuple { "Ann", "B", "2" }, { "Ann", "B", "1" }, { "Ann", "A", "3" }, { "Al", "Z", "0" } })
        other.AddOrMerge(contact(QString::fromLatin1(first), QString::fromLatin1(last), QString::fromLatin1(email)));
    // Turns column 3 to descending first, so that there is a direction which SortDefault must
    // neither follow nor reset.
    other.SortBy(3);
    other.SortDefault();
    QStringList emails;
    for (const TLxContactRef& c : other.List())
        emails.append(c->EMail);
    EXPECT_EQ(
        emails, (QStringList { QStringLiteral("0"), QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("2") }));
    EXPECT_EQ(other.SortDirections[3], 1);
}

// --- store and reload events

TEST(Contacts, StoreRaisesItsEventsInOrderAndHoldsTheOrderMeanwhile)
{
    TLxContacts book;
    book.AddOrMerge(contact(QStringLiteral("b"), QString(), QStringLiteral("b@x")));
    book.AddOrMerge(contact(QStringLiteral("a"), QString(), QStringLiteral("a@x")));
    QStringList events;
    // No handler is set yet, so both calls have to cope with empty events; they leave nothing in
    // the list compared below.
    book.StoreChanges();
    book.Reload();
    book.OnBeforeStore = [&](TLxContacts& Sender) {
        EXPECT_EQ(&Sender, &book);
        events.append(QStringLiteral("before"));
    };
    // Both sorts are called while Storing is true and must do nothing, so the entry reads "store
    // b,a" and not "store a,b". A handler that goes through the book by index can rely on its
    // positions despite such calls.
    book.OnStore = [&] {
        EXPECT_TRUE(book.Storing());
        book.SortDefault();
        book.SortBy(1);
        events.append(QStringLiteral("store ") + firstNames(book).join(QLatin1Char(',')));
    };
    book.OnAfterStore = [&](TLxContacts&) { events.append(QStringLiteral("after")); };
    book.OnReload = [&] { events.append(QStringLiteral("reload")); };

    book.StoreChanges();
    book.Reload();

    EXPECT_EQ(events,
        (QStringList { QStringLiteral("before"), QStringLiteral("store b,a"), QStringLiteral("after"),
            QStringLiteral("reload") }));
    // The flag has to be down again on return, or later sorts would stay without effect.
    EXPECT_FALSE(book.Storing());
    // A SortBy that had only kept the list still, but turned the direction, would leave 1 here.
    EXPECT_EQ(book.SortDirections[1], -1);
}

TEST(Contacts, ADroppedContactStaysUsable)
{
    TLxContacts book;
    book.AddOrMerge(contact(QStringLiteral("Ann"), QString(), QStringLiteral("ann@x"), 4, csSynced));
    // Taken before Clear, as the book has no item 0 afterwards. The reference shares ownership, so
    // the contact lives on and can be edited, but the edit no longer reaches the book.
    const TLxContactRef held = book.Items(0);
    book.Clear();
    held->LastName = QStringLiteral("Berg");
    EXPECT_EQ(held->Address(), QStringLiteral("Ann Berg <ann@x>"));
    EXPECT_EQ(book.Count(), 0);
}

// --- the wire

TEST(ContactWire, FieldsInTheServersOrder)
{
    // The fields have different values, so two that were swapped would show.
    TLxContact c;
    c.FirstName = QStringLiteral("Ann");
    c.LastName = QStringLiteral("Berg");
    c.EMail = QStringLiteral("ann@x");
    c.WorkPhone = QStringLiteral("1");
    c.HomePhone = QStringLiteral("2");
    c.MobilePhone = QStringLiteral("3");
    c.Company = QStringLiteral("Acme = AB");
    // Each field, the last one too, ends in a backslash and an ampersand. Company stands before
    // the phones, unlike in describe, and the "=" within its value goes out unchanged.
    EXPECT_EQ(mail::contactFields(c),
        QStringLiteral("email=ann@x\\&fname=Ann\\&lname=Berg\\&company=Acme = AB\\&wphone=1\\&hphone=2\\&mphone=3\\&"));
    // Empty fields are sent with their names and not left out.
    EXPECT_EQ(mail::contactFields(TLxContact()),
        QStringLiteral("email=\\&fname=\\&lname=\\&company=\\&wphone=\\&hphone=\\&mphone=\\&"));
}

// The result is the part that can't be sent, or an empty text if there is none. The pair "\&" is
// what contactFields puts after a field, so inside a name it would end that field early and make
// "fname=evil" look like another one. Characters outside the code page come back together: "☺ ok
// Ж" gives "☺Ж", while "ö" and "€" pass.
TEST(ContactWire, UnsendableTexts)
{
    const std::pair<QString, QString> cases[] = {
        { QStringLiteral(" ann@x "), QString() },
        { QString::fromUtf8("J\xc3\xb6rgen \xe2\x82\xac"), QString() },
        // A single backslash or ampersand is an ordinary character.
        { QStringLiteral("a\\b & c"), QString() },
        { QStringLiteral("a\\&fname=evil"), QStringLiteral("\\&") },
        { QStringLiteral("a\nb"), QStringLiteral("line break") },
        { QStringLiteral("a\rb"), QStringLiteral("line break") },
        { QString::fromUtf8("\xe2\x98\xba ok \xd0\x96"), QString::fromUtf8("\xe2\x98\xba\xd0\x96") },
    };
    for (const auto& [text, problem] : cases)
        EXPECT_EQ(mail::unsendableContactText(text), problem) << text.toStdString();
}

// --- the import

TEST(ContactImport, TheFilesSourceReadsEveryFileInOrderAndNamesWhatItCouldNot)
{
    const QTemporaryDir dir;
    const QString cards = dir.filePath(QStringLiteral("cards.vcf"));
    const QString list = dir.filePath(QStringLiteral("list.csv"));
    testsupport::writeFile(
        cards, "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Berg;Ann\r\nEMAIL:ann@x\r\nEND:VCARD\r\nBEGIN:VCARD\r\n");
    testsupport::writeFile(list, "Name,E-mail\nBo Ek,bo@x\n");
    // The missing file stands between two readable ones, which shows that reading goes on after a
    // failure.
    const std::unique_ptr<mail::ContactSource> source
        = mail::makeContactSource({ cards, dir.filePath(QStringLiteral("gone.csv")), list });
    // Numbers start at 1 and run on across the files: item 1 is from cards.vcf, item 2 from
    // list.csv. What could not be read takes up no number.
    ASSERT_EQ(source->Count(), 2);
    // A vCard's N puts the family name first, so "Berg;Ann" gives Berg as the last name.
    EXPECT_EQ(source->Item(1)->LastName, QStringLiteral("Berg"));
    // The text of a single "Name" column is not split; all of it becomes the first name.
    EXPECT_EQ(source->Item(2)->FirstName, QStringLiteral("Bo Ek"));
    EXPECT_EQ(source->Item(2)->EMail[0], QStringLiteral("bo@x"));
    const QStringList problems = source->Problems();
    ASSERT_EQ(problems.size(), 2) << problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(problems[0], QStringLiteral("cards.vcf: line 6: the card that starts here is not ended"));
    EXPECT_TRUE(problems[1].startsWith(QStringLiteral("gone.csv could not be read: "))) << problems[1].toStdString();
}

TEST(ContactImport, WalkChecksOnlyUnknownFirstAddresses)
{
    using mailtest::sourceContact;
    TLxContacts book;
    book.AddOrMerge(contact(QStringLiteral("Ann"), QString(), QStringLiteral("ann@x.se"), 1, csSynced));
    book.AddOrMerge(contact(QStringLiteral("Bo"), QString(), QStringLiteral("bo@x.se"), 2, csDeleted));
    mailtest::FakeContactSource source(
        { sourceContact("Ann", "Berg", "ANN@X.se"), std::nullopt, sourceContact("Bo", "Ek", "bo@x.se"),
            sourceContact("Cy", "", "", "ann@x.se"), sourceContact("Di", "", ""), sourceContact("Ed", "", ""),
            sourceContact("\xc5\x81ukasz", "", "l@x.pl"), sourceContact("Fi", "B\\&x", "fi@x") });
    // items counts from 0 and Item from 1, so this is Di, the fifth item. With the first two
    // addresses empty, the row has to take the third.
    source.items[4]->EMail[2] = QStringLiteral("di@third");
    QStringList progress;
    std::vector<mail::ImportRow> rows;

    const bool cancelled = mail::findContacts(
        source, book, [&](const QString& Text, bool&) { progress.append(Text); }, [] {}, rows);

    EXPECT_FALSE(cancelled);
    // Values holds first name, last name, company, address and the three phones; company is third
    // here but last in describe.
    QStringList shown;
    for (const mail::ImportRow& row : rows)
        shown.append(QStringList(row.Values.begin(), row.Values.end()).join(QLatin1Char('|'))
            + (row.Checked ? QStringLiteral(" +") : QStringLiteral(" -"))
            + (row.Refusal.isEmpty() ? QString() : QStringLiteral(" ") + row.Refusal));
    // Known in another case: unchecked. Known only as deleted, or only by a second address: checked. Without an
    // address, or with what the server's fields cannot carry: refused.
    EXPECT_EQ(shown,
        (QStringList { QStringLiteral("Ann|Berg|Co Ann|ANN@X.se|1|2|3 -"),
            QStringLiteral("Bo|Ek|Co Bo|bo@x.se|1|2|3 +"), QStringLiteral("Cy||Co Cy|ann@x.se|1|2|3 +"),
            QStringLiteral("Di||Co Di|di@third|1|2|3 +"),
            QStringLiteral("Ed||Co Ed||1|2|3 - This contact has no email address."),
            QString::fromUtf8("\xc5\x81ukasz||Co \xc5\x81ukasz|l@x.pl|1|2|3 - A contact can not contain the following "
                              "text: \xc5\x81"),
            QStringLiteral("Fi|B\\&x|Co Fi|fi@x|1|2|3 - A contact can not contain the following text: \\&") }));
    // The total of 8 is the source's Count, which includes the item without a contact.
    EXPECT_EQ(progress.first(), QStringLiteral("Processing contact 1 of 8, press ESC to cancel"));
    EXPECT_EQ(progress.size(), 7);
}

TEST(ContactImport, ACancelStopsTheWalkAndKeepsTheRows)
{
    mailtest::FakeContactSource source({ mailtest::sourceContact("A", "", "a@x"),
        mailtest::sourceContact("B", "", "b@x"), mailtest::sourceContact("C", "", "c@x") });
    TLxContacts book;
    std::vector<mail::ImportRow> rows;
    QStringList progress;
    const bool cancelled = mail::findContacts(
        source, book,
        [&](const QString& Text, bool& Cancel) {
            progress.append(Text);
            // Set anew on each call, so a call after the second would put it back to false; the
            // walk must still report the cancel.
            Cancel = progress.size() == 2;
        },
        [] {}, rows);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(rows.size(), 1u);
    // The last text is empty, so a caller that shows each one ends with a cleared display.
    EXPECT_EQ(progress.last(), QString());
}

TEST(ContactImport, StoreCheckedMergesIntoTheBook)
{
    TLxContacts book;
    book.AddOrMerge(contact(QStringLiteral("Ann"), QString(), QStringLiteral("ann@x"), 1, csSynced));
    book.AddOrMerge(contact(QStringLiteral("Cy"), QString(), QStringLiteral("cy@x"), 3, csSynced));
    const std::vector<mail::ImportRow> rows {
        { { QStringLiteral("Ann"), QStringLiteral("Berg"), QString(), QStringLiteral("ann@x") }, true },
        { { QStringLiteral("Bo"), QString(), QString(), QStringLiteral("bo@x") }, false },
        { { QStringLiteral("Cy"), QString(), QString(), QStringLiteral("cy@x") }, true },
        { { QStringLiteral("Di"), QString(), QStringLiteral("Co"), QStringLiteral("di@x"), QStringLiteral("1") },
            true },
        // Checked by mistake, refused all the same.
        { { QStringLiteral("Ed") }, true, QStringLiteral("This contact has no email address.") },
    };
    // Ann brings a new last name and becomes csChanged; Cy brings nothing new and stays csSynced.
    // Bo is unchecked and left out. A refusal outweighs the check mark, so Ed does not get into
    // the book.
    mail::storeChecked(rows, book);
    EXPECT_EQ(describe(book),
        (QStringList { QStringLiteral("1 3 Ann|Berg|ann@x||||"), QStringLiteral("3 2 Cy||cy@x||||"),
            QStringLiteral("-1 0 Di||di@x|1|||Co") }));
}

} // namespace
