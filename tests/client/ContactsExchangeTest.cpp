/*
 * Runs address book loads and stores through a relayed emulator and checks both ends: the commands
 * the server received and the book held in memory. The fixture's start seeds the server with three
 * contacts for alice, logs in and sets a mark in the server's command log, so that newLines
 * returns just what a test caused. A load asks for a file name, fetches that file, fills the book
 * and has the server file deleted. A store sends one command for each contact whose state says it
 * changed, then marks it as synced.
 */
#include "client/ContactsExchange.h"
#include "mail/LxContacts.h"
#include "session/Session.h"
#include "tests/support/FakeSessionWindow.h"
#include "tests/support/LoggedInSession.h"
#include "tests/support/RelayedService.h"
#include "tests/support/SessionTestHelpers.h"
#include "tests/support/TestPrinters.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The address book's load and store against the emulator through the relay: the commands sent, the book
// afterwards, the server's book afterwards, and what the user is told.

namespace {

using client::ContactsExchange;
using testsupport::ScriptedDialogService;

// Ids 1 to 3 are taken here, so the next contact the server adds gets 4, which the store test
// relies on.
QJsonObject seededBook()
{
    const auto contact = [](int Id, const char* First, const char* EMail) {
        return QJsonObject { { QStringLiteral("id"), Id }, { QStringLiteral("firstname"), QString::fromUtf8(First) },
            { QStringLiteral("email"), QString::fromUtf8(EMail) } };
    };
    return QJsonObject { { QStringLiteral("alice"),
        QJsonArray { contact(1, "Ann", "ann@x"), contact(2, "Bo", "bo@x"), contact(3, "Cy", "cy@x") } } };
}

// The order is id, state number, first name, last name, e-mail. An empty last name leaves two
// spaces in a row, as in "1 2 Ann  ann@x", where 1 is the id and 2 the state a contact has after a
// load or a store.
QString describe(const TLxContact& C)
{
    return QStringLiteral("%1 %2 %3 %4 %5").arg(C.Id).arg(int(C.State)).arg(C.FirstName, C.LastName, C.EMail);
}

// Keeps the book's order, so a comparison also pins the order of the contacts.
QStringList describe(const TLxContacts& Book)
{
    QStringList lines;
    for (const TLxContactRef& contact : Book.List())
        lines.append(describe(*contact));
    return lines;
}

class ContactsExchangeTest : public ::testing::Test
{
protected:
    // Wrap the call in ASSERT_NO_FATAL_FAILURE, since the assertions in here only leave start and
    // not the test. The mark is taken after the login, which keeps the login's commands out of
    // newLines.
    void start(QJsonObject Config)
    {
        Config.insert(QStringLiteral("contacts"), seededBook());
        service = std::make_unique<testsupport::RelayedService>(Config);
        ASSERT_TRUE(service->start()) << service->errorString().toStdString();
        ASSERT_NO_FATAL_FAILURE(
            testsupport::logInDirectly(core, *service, temp.path(), testsupport::TransferConnection::Closed));
        mark = service->server().commandLines().size();
    }

    // Moves the mark past what it returns, so a second call without new traffic gives an empty
    // list. Calling it and dropping the result skips the commands sent so far.
    QStringList newLines()
    {
        const QStringList lines = service->server().commandLines().mid(mark);
        mark += lines.size();
        return lines;
    }

    // The files left in the home folder and in the temporary folder.
    QStringList leftFiles() const
    {
        QStringList files;
        for (const QString& folder : { service->server().homePath(), temp.path() }) {
            QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext())
                files.append(QFileInfo(it.next()).fileName());
        }
        return files;
    }

    // The order of these members matters: core is built on window, and exchange on core and book.
    // Destruction runs the other way, so exchange goes before the objects it was given.
    QTemporaryDir temp;
    testsupport::FakeSessionWindow window;
    session::Session core { window };
    std::unique_ptr<testsupport::RelayedService> service;
    TLxContacts book;
    ContactsExchange exchange { core, book };
    qsizetype mark = 0;
};

TEST_F(ContactsExchangeTest, LoadFetchesTheNamedFileAndCleansUp)
{
    ASSERT_NO_FATAL_FAILURE(start({}));
    // This blank contact is absent from the list expected below, which shows that a load replaces
    // the book instead of adding to it.
    book.AddOrMerge(std::make_shared<TLxContact>());

    exchange.LoadContacts();

    EXPECT_EQ(describe(book),
        (QStringList {
            QStringLiteral("1 2 Ann  ann@x"), QStringLiteral("2 2 Bo  bo@x"), QStringLiteral("3 2 Cy  cy@x") }));
    const QStringList lines = newLines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), QStringLiteral("SITE GETCONTACTS"));
    const QStringList retr = lines.filter(QStringLiteral("RETR /users/alice/contacts_"));
    ASSERT_EQ(retr.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    // Cuts off "RETR " (five characters) and keeps the path, so the load's last command has to
    // delete the very file that was fetched.
    const QString remote = retr.first().mid(5);
    EXPECT_EQ(lines.last(), QStringLiteral("DELE ") + remote);
    EXPECT_EQ(leftFiles(), QStringList());
}

struct LoadCase : NamedCase
{
    const char* reply; // the emulator's answer to GETCONTACTS; none: its own
    bool cleared; // else the book stays as it was
    bool deleted; // the named file was downloaded and deleted; else nothing follows "SITE GETCONTACTS"
};

class LoadReplies : public ContactsExchangeTest, public ::testing::WithParamInterface<LoadCase>
{
};

TEST_P(LoadReplies, KeepOrClearTheBook)
{
    const LoadCase& c = GetParam();
    // With a reply in the case, the rule answers the GETCONTACTS command itself. Without one the
    // emulator names a real file and the rule refuses its RETR, which produces the failed
    // download.
    ASSERT_NO_FATAL_FAILURE(start(testsupport::replyRules(
        { c.reply ? testsupport::replyRule(QStringLiteral("SITE GETCONTACTS"), QString::fromUtf8(c.reply))
                  : testsupport::replyRule(QStringLiteral("RETR"), QStringLiteral("550 Gone")) })));
    // One contact makes the outcomes distinguishable: the count is 0 if the book was cleared and 1
    // if it was kept.
    book.AddOrMerge(std::make_shared<TLxContact>());

    exchange.LoadContacts();

    EXPECT_EQ(book.Count(), c.cleared ? 0 : 1);
    QStringList commands = newLines();
    ASSERT_FALSE(commands.isEmpty());
    EXPECT_EQ(commands.takeFirst(), QStringLiteral("SITE GETCONTACTS"));
    // The download's own steps are the download's business; what matters is whether the server file goes.
    EXPECT_EQ(commands.filter(QStringLiteral("DELE /users/alice/contacts_")).size(), c.deleted ? 1 : 0)
        << commands.join(QLatin1Char('\n')).toStdString();
    if (!c.deleted) {
        EXPECT_EQ(commands, QStringList());
    }
    EXPECT_EQ(leftFiles(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Table, LoadReplies,
    ::testing::Values(LoadCase { { "none_found" }, "201 No contacts found", true, false },
        LoadCase { { "failed" }, "202 Failed", true, false },
        LoadCase { { "other_reply" }, "500 Unknown command", false, false },
        // A name that would leave the temporary folder counts as unreadable: nothing is fetched or deleted.
        LoadCase { { "name_with_path" }, "200 ../x", false, false }, LoadCase { { "no_name" }, "200", false, false },
        // The server file goes all the same; the book keeps what it had.
        LoadCase { { "download_fails" }, nullptr, false, true }),
    ::testing::PrintToStringParamName());

TEST_F(ContactsExchangeTest, StoreSendsOneCommandPerChangedContact)
{
    ASSERT_NO_FATAL_FAILURE(start({}));
    exchange.LoadContacts();
    ASSERT_EQ(book.Count(), 3);
    newLines();
    const TLxContactRef ann = book.Items(0);
    ann->LastName = QStringLiteral("Berg");
    ann->WorkPhone = QStringLiteral("08-1");
    book.Replace(ann, ann);
    // Delete takes a position, not an id: 1 is Bo, whose id is 2.
    book.Delete(1);
    auto di = std::make_shared<TLxContact>();
    di->FirstName = QStringLiteral("Di");
    di->EMail = QStringLiteral("di@x");
    book.AddOrMerge(di);

    exchange.SaveContacts();

    // The commands follow the book's order, and the untouched Cy sends none. An add or update
    // carries empty fields too, each closed by a backslash and an ampersand; a delete carries just
    // the id.
    EXPECT_EQ(newLines(),
        (QStringList {
            QStringLiteral("SITE UPDCONTACT cid=1\\&email=ann@x\\&fname=Ann\\&lname=Berg\\&company=\\&wphone=08-1\\&"
                           "hphone=\\&mphone=\\&"),
            QStringLiteral("SITE DELCONTACT cid=2"),
            QStringLiteral(
                "SITE ADDCONTACT email=di@x\\&fname=Di\\&lname=\\&company=\\&wphone=\\&hphone=\\&mphone=\\&"),
        }));
    // Bo is still in the book after the store, now with the synced state; the next load is what
    // drops him. Di has the server's id 4 without a load in between.
    EXPECT_EQ(describe(book),
        (QStringList { QStringLiteral("1 2 Ann Berg ann@x"), QStringLiteral("2 2 Bo  bo@x"),
            QStringLiteral("3 2 Cy  cy@x"), QStringLiteral("4 2 Di  di@x") }));
    EXPECT_TRUE(window.dialogs.calls().empty());

    // Nothing left to send; the server's book is what was stored.
    exchange.SaveContacts();
    EXPECT_EQ(newLines(), QStringList());
    exchange.LoadContacts();
    EXPECT_EQ(describe(book),
        (QStringList {
            QStringLiteral("1 2 Ann Berg ann@x"), QStringLiteral("3 2 Cy  cy@x"), QStringLiteral("4 2 Di  di@x") }));
}

TEST_F(ContactsExchangeTest, ContactsThatCouldNotBeStoredAreNamed)
{
    ASSERT_NO_FATAL_FAILURE(start(testsupport::replyRules(
        { testsupport::replyRule(QStringLiteral("SITE ADDCONTACT"), QStringLiteral("550 Refused")) })));
    const auto add = [this](const char* First, const char* EMail, qint32 Id, TLxContactState State) {
        auto contact = std::make_shared<TLxContact>();
        contact->FirstName = QString::fromUtf8(First);
        contact->EMail = QString::fromUtf8(EMail);
        contact->Id = Id;
        contact->State = State;
        book.AddOrMerge(contact);
    };
    // Three outcomes in one save: the add is refused by the rule above, the delete names id 99,
    // which the seeded book lacks, and the update of id 3 succeeds. A contact without a name is
    // reported by its e-mail, hence "Di, gone@x" in a single box.
    add("Di", "di@x", -1, csNew);
    add("", "gone@x", 99, csDeleted);
    add("Cy", "cy@x", 3, csChanged);
    window.dialogs.answer(foundation::mrOk);

    exchange.SaveContacts();

    ASSERT_EQ(window.dialogs.calls().size(), 1u);
    const ScriptedDialogService::Call& call = window.dialogs.calls().front();
    EXPECT_EQ(call.text, QStringLiteral("These contacts could not be stored: %s"));
    EXPECT_EQ(call.arg1, QStringLiteral("Di, gone@x"));
    EXPECT_EQ(call.dlgType, foundation::MsgDlgType::Error);
    // Contacts the server refused end up synced as well. Di keeps the id -1, because no server id
    // came back.
    for (const TLxContactRef& contact : book.List())
        EXPECT_EQ(contact->State, csSynced) << contact->EMail.toStdString();
    EXPECT_EQ(book.Items(0)->Id, -1);
}

} // namespace
