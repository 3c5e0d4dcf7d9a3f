// The contacts window, the contact dialog and the import, offscreen with scripted message boxes: what the rows show,
// what each action does to the book, and that OK always stores and reloads.
#include "foundation/ProgramObjects.h"
#include "mail/ui/ContactEditDlg.h"
#include "mail/ui/ContactsForm.h"
#include "mail/ui/LxContactsImportForms.h"
#include "tests/foundation/ui/WhenModalShown.h"
#include "tests/mail/FakeContactSource.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedDialogService.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPrinters.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using foundation::MsgDlgType;
using mailtest::sourceContact;
using testsupport::ScriptedDialogService;

// The ASSERT macros need a function returning void and leave just this function when they fail, so
// a picture that can't be saved marks the test as failed while the caller carries on.
void saveScreenshot(QWidget& Window, const char* Name)
{
    const QString shots = QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER);
    ASSERT_TRUE(QDir().mkpath(shots));
    ASSERT_TRUE(Window.grab().save(shots + QLatin1Char('/') + QLatin1String(Name)));
}

// Builds a contact whose state follows from its Id: a negative one gives csNew, zero or more gives
// csSynced. The tests depend on that starting state when they later expect csChanged or csDeleted.
// The phone numbers are the same for every contact built here, so they can't tell rows apart.
TLxContactRef contact(const char* First, const char* Last, const char* EMail, qint32 Id, const char* Company = "")
{
    auto result = std::make_shared<TLxContact>();
    result->FirstName = QString::fromUtf8(First);
    result->LastName = QString::fromUtf8(Last);
    result->EMail = QString::fromUtf8(EMail);
    result->Company = QString::fromUtf8(Company);
    result->WorkPhone = QStringLiteral("08-12 34");
    result->MobilePhone = QStringLiteral("070-1");
    result->Id = Id;
    result->State = Id < 0 ? csNew : csSynced;
    return result;
}

// "First [x]" per row, "[x]" only for a ticked row in select mode.
QStringList rows(const TfrmContacts& Form)
{
    QStringList shown;
    for (int row = 0; row < Form.lvContacts->topLevelItemCount(); ++row) {
        // The check state tells the modes apart: an edit mode row holds no such value and gives
        // "Ann", while a select mode row gives "Ann [ ]" or "Ann [x]".
        const QTreeWidgetItem* item = Form.lvContacts->topLevelItem(row);
        shown.append(item->text(0)
            + (item->data(0, Qt::CheckStateRole).isValid()
                    ? (item->checkState(0) == Qt::Checked ? QStringLiteral(" [x]") : QStringLiteral(" [ ]"))
                    : QString()));
    }
    return shown;
}

// Gives "first name|address [x]" per row, from columns 0 and 3. Unlike rows() it adds the tick
// mark without asking whether the row has a box: Qt reports a missing check state as unchecked, so
// a row that can't be ticked reads "[ ]" as well.
QStringList importRows(const TLxContactsImportForm& Form)
{
    QStringList shown;
    for (int row = 0; row < Form.Lv->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = Form.Lv->topLevelItem(row);
        shown.append(item->text(0) + QLatin1Char('|') + item->text(3)
            + (item->checkState(0) == Qt::Checked ? QStringLiteral(" [x]") : QStringLiteral(" [ ]")));
    }
    return shown;
}

// Makes the selection exactly the given rows by clearing the old one first. The numbers are
// positions in the list as currently sorted, counted from 0, and must exist, since the item is
// used without a null check.
void selectRows(TfrmContacts& Form, std::initializer_list<int> Rows)
{
    Form.lvContacts->clearSelection();
    for (const int row : Rows)
        Form.lvContacts->topLevelItem(row)->setSelected(true);
}

// Gives the tests a book of three live contacts and one deleted, plus a log of the book's store
// and reload calls in the order they came. The windows run modally, so a test first arranges what
// shall happen inside with whenShown and then opens the window with EditContacts or
// SelectContacts.
class ContactWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Added out of order on purpose of comparison: neither the first names, the companies nor
        // the Ids are sorted here, so a sorted list in a test shows that the window or the book
        // did the sorting.
        for (const TLxContactRef& c :
            { contact("Cy", "Ek", "cy@x.se", 3, "Acme"), contact("Ann", "Berg", "ann@x.se", 1, "Zeta"),
                contact("Bo", "Holm", "bo@x.se", 2, "Beta"), contact("Gone", "", "gone@x.se", 4) })
            book.AddOrMerge(c);
        // The argument is an index, not an Id: index 3 is Gone, while the contact with Id 3 is Cy.
        // The deleted contact stays in the book, which is why Count() is still 4 in the tests
        // below.
        book.Delete(3);
        // The log catches both whether the callbacks ran and their order: storing has to come
        // before reloading.
        book.OnStore = [this] { events.append(QStringLiteral("store")); };
        book.OnReload = [this] { events.append(QStringLiteral("reload")); };
    }

    // Runs Action once the window shows, then presses OK or Cancel.
    void whenShown(TfrmContacts& Form, std::function<void()> Action, bool Ok = true)
    {
        // Action is captured by value because it runs after this function has returned, once the
        // window is open. Form is captured by reference and must live until then. The trigger
        // comes last, as it closes the window and lets EditContacts or SelectContacts return.
        whenModalShown([&Form, Action, Ok](QDialog*) {
            Action();
            (Ok ? Form.AcOK : Form.AcCancel)->trigger();
        });
    }

    // Members are built from the top and destroyed from the bottom, so the program folder is there
    // before the program objects and outlives them.
    testsupport::ProgramFolder folder;
    foundation::ProgramObjects objects { foundation::Program::Client };
    ScriptedDialogService dialogs;
    TLxContacts book;
    QStringList events;
};

// Opens the book in edit mode, looks at the list and the actions, and presses OK without having
// changed anything.
TEST_F(ContactWindowsTest, EditModeListsTheLiveContactsSortedAndStoresOnOk)
{
    TfrmContacts form;
    whenShown(form, [&] {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Contacts"));
        EXPECT_EQ(rows(form), (QStringList { QStringLiteral("Ann"), QStringLiteral("Bo"), QStringLiteral("Cy") }));
        EXPECT_EQ(form.lvContacts->headerItem()->text(5), QStringLiteral("Home "));
        EXPECT_EQ(form.lvContacts->topLevelItem(0)->text(2), QStringLiteral("Zeta"));
        // The book's index of each row: the book was sorted too, the deleted contact last.
        EXPECT_EQ(form.lvContacts->topLevelItem(2)->data(0, Qt::UserRole).toInt(), 2);
        // Editing needs a selected row and none is selected when the window opens; selecting all
        // needs just a list.
        EXPECT_FALSE(form.AcEdit->isEnabled());
        EXPECT_TRUE(form.AcSelectAll->isEnabled());
        selectRows(form, { 1 });
        EXPECT_TRUE(form.AcEdit->isEnabled());
        saveScreenshot(form, "contacts-edit-mode.png");
    });
    form.EditContacts(book);
    // OK stores and reloads, also without a change.
    EXPECT_EQ(events, (QStringList { QStringLiteral("store"), QStringLiteral("reload") }));
    // Changed tells whether a contact was altered, not whether the book was stored, so it stays
    // false here although both callbacks ran.
    EXPECT_FALSE(form.Changed);
}

// Follows ticks through select mode: from the Ids passed in, over two refills of the list caused
// by New and Edit, to the Ids and contacts handed back.
TEST_F(ContactWindowsTest, SelectModeTicksAndReturnsTheSelection)
{
    TfrmContacts form;
    // Just "2" names a live contact, Bo. "x" is no number and "4" is the deleted Gone, so neither
    // ticks a row.
    QStringList selection { QStringLiteral("2"), QStringLiteral("x"), QStringLiteral("4") };
    whenShown(form, [&] {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Select contacts"));
        EXPECT_EQ(rows(form),
            (QStringList { QStringLiteral("Ann [ ]"), QStringLiteral("Bo [x]"), QStringLiteral("Cy [ ]") }));
        form.lvContacts->topLevelItem(2)->setCheckState(0, Qt::Checked);
        // A new contact, ticked: its tick survives the refill; it has no Id to return.
        whenModalShown([](QDialog* Dialog) {
            auto* edit = static_cast<TfrmContactEdit*>(Dialog);
            edit->edFirstName->setText(QStringLiteral("Al"));
            edit->edEmail->setText(QStringLiteral("al@x.se"));
            edit->btnOK->click();
        });
        // Returns once the contact dialog has closed, so its handler has to be arranged before.
        // The new contact lands last, in row 3, although Al would sort before Ann.
        form.AcNew->trigger();
        form.lvContacts->topLevelItem(3)->setCheckState(0, Qt::Checked);
        selectRows(form, { 0 });
        // OK is pressed with no field touched. That is enough to turn Ann from csSynced to
        // csChanged, as the end of the test checks.
        whenModalShown([](QDialog* Dialog) { static_cast<TfrmContactEdit*>(Dialog)->btnOK->click(); });
        form.AcEdit->trigger();
        EXPECT_EQ(rows(form),
            (QStringList { QStringLiteral("Ann [ ]"), QStringLiteral("Bo [x]"), QStringLiteral("Cy [x]"),
                QStringLiteral("Al [x]") }));
        saveScreenshot(form, "contacts-select-mode.png");
    });
    EXPECT_EQ(form.SelectContacts(book, selection), QDialog::Accepted);
    EXPECT_TRUE(form.Changed);
    // The list passed in is rewritten from the ticks: "2" for Bo, "3" for Cy ticked by hand, and
    // "-1" for the new Al. "x" and "4" had no row and are gone.
    EXPECT_EQ(selection, (QStringList { QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("-1") }));
    // Al is ticked too but is left out here, so three entries in the selection give two contacts.
    // They are the same objects as in the book, not copies.
    const std::unique_ptr<TLxContacts> chosen = form.GetSelectedContacts();
    ASSERT_EQ(chosen->Count(), 2);
    EXPECT_EQ(chosen->Items(0), book.FindById(2));
    EXPECT_EQ(chosen->Items(1), book.FindById(3));
    // The edited contact was synced: it is sent as changed.
    EXPECT_EQ(book.FindById(1)->State, csChanged);
}

// Drives the dialog through EditContact without showing the contacts window: first an edit that is
// refused twice and cancelled, then a new contact that is accepted.
TEST_F(ContactWindowsTest, TheContactDialogRefusesWhatCannotBeStored)
{
    TfrmContacts form;
    // EditContacts and SelectContacts, which take the book as an argument, are not called here, so
    // the form is given its book directly.
    form.Contacts = &book;
    const TLxContactRef ann = book.FindById(1);
    // One answer for each of the two refusals expected below.
    dialogs.answer(foundation::mrOk);
    dialogs.answer(foundation::mrOk);
    whenModalShown([this](QDialog* Dialog) {
        auto* edit = static_cast<TfrmContactEdit*>(Dialog);
        EXPECT_EQ(edit->windowTitle(), QStringLiteral("Edit contact"));
        // Both fields are wrong at the first click, yet the message is about the address: that
        // check comes first, and spaces alone count as no address. With an address filled in, the
        // second click reaches the check of the last name.
        edit->edEmail->setText(QStringLiteral("   "));
        edit->edLastName->setText(QStringLiteral("B\\&fname=x"));
        edit->btnOK->click();
        edit->edEmail->setText(QStringLiteral(" ann@y.se"));
        edit->btnOK->click();
        ASSERT_TRUE(edit->isVisible());
        ASSERT_EQ(dialogs.calls().size(), 2u);
        EXPECT_EQ(dialogs.calls()[0].text, QStringLiteral("You must set an email address!"));
        // The message and its argument reach the dialog service separately, so the recorded text
        // still holds its %s.
        EXPECT_EQ(dialogs.calls()[1].text, QStringLiteral("A contact can not contain the following text: %s"));
        EXPECT_EQ(dialogs.calls()[1].arg1, QStringLiteral("\\&"));
        edit->btnCancel->click();
    });
    EXPECT_FALSE(form.EditContact(false, ann));
    // The dialog writes to the contact on an accepted OK, not while typing, so two refusals and a
    // Cancel leave Ann as she was.
    EXPECT_EQ(ann->EMail, QStringLiteral("ann@x.se"));
    EXPECT_EQ(ann->LastName, QStringLiteral("Berg"));

    whenModalShown([](QDialog* Dialog) {
        auto* edit = static_cast<TfrmContactEdit*>(Dialog);
        EXPECT_EQ(edit->windowTitle(), QStringLiteral("New contact"));
        EXPECT_EQ(edit->focusWidget(), edit->edFirstName);
        edit->edFirstName->setText(QStringLiteral("Di"));
        edit->EdCompany->setText(QStringLiteral("Delta AB"));
        edit->edEmail->setText(QStringLiteral(" di@x.se"));
        saveScreenshot(*edit, "contact-dialog.png");
        edit->btnOK->click();
    });
    const auto fresh = std::make_shared<TLxContact>();
    EXPECT_TRUE(form.EditContact(true, fresh));
    // The address is kept as typed, leading space included; the blank check does not trim what is
    // stored.
    EXPECT_EQ(fresh->EMail, QStringLiteral(" di@x.se"));
    EXPECT_EQ(fresh->Company, QStringLiteral("Delta AB"));
    EXPECT_TRUE(form.Changed);
}

// Removes Ann and Cy once in each mode, answering No in edit mode and Yes in select mode, and
// leaves the window with Cancel both times.
TEST_F(ContactWindowsTest, RemoveAsksPerModeAndHidesTheRows)
{
    struct Case
    {
        bool select;
        int answer;
        const char* question;
        QStringList rowsAfter;
    };
    const QString plain = QStringLiteral("Are you sure you want to delete the selected contact(s)?");
    const Case cases[] = {
        { false, foundation::mrNo, "Are you sure you want to delete the selected contact(s)?",
            { QStringLiteral("Ann"), QStringLiteral("Bo"), QStringLiteral("Cy") } },
        { true, foundation::mrYes,
            "Are you sure you want to delete the selected contact(s)? The contact(s) won't receive any future e-mail "
            "reminders.",
            { QStringLiteral("Bo [ ]") } },
    };
    for (const Case& c : cases) {
        // SetUp has already run once for the test. Emptying the book and running it again gives
        // each round newly built contacts, so a deletion in one round can't show in the next.
        book.Clear();
        events.clear();
        SetUp();
        TfrmContacts form;
        QStringList selection;
        dialogs.answer(c.answer);
        whenShown(
            form,
            [&] {
                selectRows(form, { 0, 2 });
                form.AcRemove->trigger();
                EXPECT_EQ(rows(form), c.rowsAfter);
            },
            false);
        if (c.select)
            form.SelectContacts(book, selection);
        else
            form.EditContacts(book);
        // The recorded calls pile up over both rounds, so the last one belongs to this round.
        EXPECT_EQ(dialogs.calls().back().text, QString::fromUtf8(c.question));
        EXPECT_EQ(dialogs.calls().back().dlgType, MsgDlgType::Warning);
        EXPECT_EQ(form.Changed, c.answer == foundation::mrYes);
        // Cancel keeps the changes in the book and sends nothing.
        EXPECT_EQ(book.FindById(1)->State, c.answer == foundation::mrYes ? csDeleted : csSynced);
        EXPECT_TRUE(events.isEmpty());
    }
}

// Clicks column headers and follows both the shown rows and the field number the book sorts by.
TEST_F(ContactWindowsTest, ColumnsSortByTheirFields)
{
    TfrmContacts form;
    whenShown(form, [&] {
        // "Organization" sorts by company, the first time descending.
        form.lvContacts->header()->sectionClicked(2);
        // Zeta, Beta, Acme descending gives Ann, Bo, Cy, the same order as by first name. The rows
        // alone would not show that anything was sorted, so the book's sort field is checked as
        // well: list column 2 is field 7.
        EXPECT_EQ(rows(form), (QStringList { QStringLiteral("Ann"), QStringLiteral("Bo"), QStringLiteral("Cy") }));
        EXPECT_EQ(book.SortColumn, 7);
        form.lvContacts->header()->sectionClicked(2);
        // A second click on the same column turns the order round: Acme, Beta, Zeta.
        EXPECT_EQ(rows(form), (QStringList { QStringLiteral("Cy"), QStringLiteral("Bo"), QStringLiteral("Ann") }));
        form.lvContacts->header()->sectionClicked(1);
        // A newly chosen column starts descending again: Holm, Ek, Berg.
        EXPECT_EQ(rows(form), (QStringList { QStringLiteral("Bo"), QStringLiteral("Cy"), QStringLiteral("Ann") }));
        EXPECT_EQ(book.SortColumn, 2);
    });
    form.EditContacts(book);
}

// Cancelling the file chooser must bring the window back to its normal state: not importing, with
// OK usable.
TEST_F(ContactWindowsTest, ACancelledFileChooserImportsNothing)
{
    TfrmContacts form;
    dialogs.cancelFiles();
    whenShown(form, [&] {
        form.AcImport->trigger();
        EXPECT_FALSE(form.Importing);
        EXPECT_TRUE(form.AcOK->isEnabled());
    });
    form.EditContacts(book);
    // A single call means the chooser was the only dialog: cancelling brings up no message.
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.calls()[0].kind, ScriptedDialogService::Kind::Files);
    EXPECT_EQ(dialogs.calls()[0].caption, QStringLiteral("Import contacts"));
    EXPECT_EQ(dialogs.calls()[0].value, QStringLiteral("Contact files (*.vcf *.vcard *.csv);;All files (*)"));
    EXPECT_EQ(book.Count(), 4);
}

// The fixtures as Thunderbird and a phone wrote them, and a card cut short: the rows sorted by first name, a known
// address unchecked, the contacts the book cannot keep shown but never checked, what could not be read named.
TEST_F(ContactWindowsTest, ImportListsTheFilesContactsAndStoresTheChecked)
{
    // Gives Ann the address used in one of the fixtures, so that the import meets a known contact.
    book.FindById(1)->EMail = QStringLiteral("ann.berg@example.se");
    const QTemporaryDir dir;
    const QString broken = dir.filePath(QStringLiteral("broken.vcf"));
    // The card begins but has no END:VCARD. It is reported by its first line and adds no row, so
    // Di is missing from the nine contacts below.
    testsupport::writeFile(broken, "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Di\r\nEMAIL:di@x.se\r\n");
    dialogs.answerFiles({ QStringLiteral(CONTACT_FIXTURES_DIR "/thunderbird.csv"),
        QStringLiteral(CONTACT_FIXTURES_DIR "/android-2.1.vcf"), broken });
    TfrmContacts form;
    whenShown(form, [&] {
        whenModalShownOf<TLxContactsImportForm>([&](TLxContactsImportForm& Import) {
            TLxContactsImportForm* import = &Import;
            EXPECT_EQ(import->SB->currentMessage(), QStringLiteral("Found 9 contacts"));
            EXPECT_EQ(importRows(*import),
                (QStringList { QStringLiteral("Ann|ann.berg@example.se [ ]"),
                    QString::fromUtf8("Bj\xc3\xb6rn|bjorn@oberg.example [x]"),
                    QStringLiteral("Bo|bo.ek@example.net [x]"), QStringLiteral("Cy| [ ]"),
                    QString::fromUtf8("Hans-J\xc3\xbcrgen Mark\xc3\xbcs|hans-juergen@example.de [x]"),
                    QString::fromUtf8("J\xc3\xb6rgen|jorgen@example.se [x]"),
                    QStringLiteral("Kalle Anka|kalle@example.com [x]"),
                    QString::fromUtf8("\xc3\x85sa|asa.astrom@example.se [x]"),
                    QString::fromUtf8("\xc5\x81ukasz|lukasz@example.pl [ ]") }));
            const QTreeWidgetItem* cy = import->Lv->topLevelItem(3);
            // Cy has no address, so the row can't be ticked by hand either; the tooltip on the
            // address column gives the reason.
            EXPECT_FALSE(cy->flags() & Qt::ItemIsUserCheckable);
            EXPECT_EQ(cy->toolTip(3), QStringLiteral("This contact has no email address."));
            EXPECT_EQ(import->Lv->topLevelItem(8)->toolTip(0),
                QString::fromUtf8("A contact can not contain the following text: \xc5\x81"));
            EXPECT_TRUE(import->LblProblems->isVisible());
            EXPECT_EQ(import->LblProblems->text(),
                QStringLiteral("Not everything in the file could be read:\nbroken.vcf: line 1: the card that starts "
                               "here is not ended"));
            saveScreenshot(*import, "contacts-import.png");
            // Check All takes the known address too (it merges), never a refused row.
            import->AcCheckAll->trigger();
            EXPECT_EQ(importRows(*import).filter(QStringLiteral("[ ]")),
                (QStringList { QStringLiteral("Cy| [ ]"), QString::fromUtf8("\xc5\x81ukasz|lukasz@example.pl [ ]") }));
            import->Lv->topLevelItem(6)->setCheckState(0, Qt::Unchecked);
            import->BtnOK->click();
        });
        form.AcImport->trigger();
        // After Kalle in row 6 is unticked, six rows remain ticked. Ann merges into the existing
        // contact and the other five are added, so the three live rows become eight.
        EXPECT_EQ(rows(form).size(), 3 + 5);
    });
    form.EditContacts(book);
    // One store and one reload for the whole session: accepting the import changes the book in
    // memory, and OK in the contacts window sends it.
    EXPECT_EQ(events, (QStringList { QStringLiteral("store"), QStringLiteral("reload") }));
    ASSERT_EQ(book.Count(), 4 + 5);
    const TLxContactRef ann = book.FindById(1);
    EXPECT_EQ(ann->Company, QStringLiteral("Berg, Ek & Co"));
    EXPECT_EQ(ann->MobilePhone, QStringLiteral("070-555 11 22"));
    EXPECT_EQ(ann->State, csChanged);
    // The five new contacts follow the four old ones in the order of the import list: Björn, Bo,
    // Hans-Jürgen, Jörgen, Åsa. With nine in the book, 9 - 3 = 6 is the third of them.
    const TLxContactRef hans = book.Items(book.Count() - 3);
    EXPECT_EQ(hans->LastName, QStringLiteral("M\u00fcller-L\u00fcdenscheidt-Oberkirchner"));
    EXPECT_EQ(hans->Company, QStringLiteral("B\u00e4ckerei M\u00fcller GmbH"));
    EXPECT_EQ(hans->HomePhone, QStringLiteral("+49 30 7654321"));
    EXPECT_EQ(hans->State, csNew);
}

// Imports from a scripted source, so the chosen path is merely passed on and no such file has to
// exist. Shows which rows start ticked and what merging does to the book.
TEST_F(ContactWindowsTest, ImportFromASourceUnchecksKnownAddressesAndMerges)
{
    mailtest::FakeContactSource source(
        { sourceContact("Eva", "Lund", "eva@x.se"), sourceContact("Ann", "Berg-Ek", "ann@x.se"),
            sourceContact("Gone", "", "gone@x.se"), sourceContact("Bo", "Holm", "bo@x.se") });
    dialogs.answerFiles({ QStringLiteral("/home/u/contacts.vcf") });
    TfrmContacts form;
    whenShown(form, [&] {
        whenModalShownOf<TLxContactsImportForm>([&](TLxContactsImportForm& Import) {
            TLxContactsImportForm* import = &Import;
            EXPECT_EQ(import->SB->currentMessage(), QStringLiteral("Found 4 contacts"));
            // Ann and Bo are live in the book and start unticked. Gone is there too, but deleted,
            // so the address counts as unknown and the row starts ticked.
            EXPECT_EQ(importRows(*import),
                (QStringList { QStringLiteral("Ann|ann@x.se [ ]"), QStringLiteral("Bo|bo@x.se [ ]"),
                    QStringLiteral("Eva|eva@x.se [x]"), QStringLiteral("Gone|gone@x.se [x]") }));
            EXPECT_FALSE(import->LblProblems->isVisible());
            import->LvColumnClick(0);
            // The click on the sorted column reverses it to Gone, Eva, Bo, Ann, which puts Ann in
            // row 3 for the tick below.
            EXPECT_EQ(importRows(*import).first(), QStringLiteral("Gone|gone@x.se [x]"));
            // Ann's row ticked by hand: merged into Ann by the address.
            import->Lv->topLevelItem(3)->setCheckState(0, Qt::Checked);
            import->BtnOK->click();
        });
        form.AcImport->trigger();
        // New contacts are appended in the order the import list had when OK was pressed, so Gone
        // comes before Eva.
        EXPECT_EQ(rows(form),
            (QStringList { QStringLiteral("Ann"), QStringLiteral("Bo"), QStringLiteral("Cy"), QStringLiteral("Gone"),
                QStringLiteral("Eva") }));
    });
    form.EditContacts(book);
    EXPECT_EQ(source.files, QStringList { QStringLiteral("/home/u/contacts.vcf") });
    // Four plus Gone and Eva. The deleted Gone is not revived: it stays beside the new contact
    // with the same address.
    EXPECT_EQ(book.Count(), 6);
    EXPECT_EQ(book.FindById(1)->LastName, QStringLiteral("Berg-Ek"));
    EXPECT_EQ(book.FindById(1)->State, csChanged);
}

// A source that presses Esc in the contacts window while its second item is read.
class EscSource : public mailtest::FakeContactSource
{
public:
    using FakeContactSource::FakeContactSource;
    std::optional<mail::SourceContact> Item(int Number) override
    {
        // The key event is delivered before keyClick returns, so the window has seen Esc by the
        // time this item is handed over.
        if (Number == 2)
            QTest::keyClick(window, Qt::Key_Escape);
        return FakeContactSource::Item(Number);
    }
    // Has to be set before the import starts, since the key press is sent to it.
    QWidget* window = nullptr;
};

// Esc during the reading ends the reading, not the window, and the rows already found are still
// offered.
TEST_F(ContactWindowsTest, EscStopsTheWalkAndKeepsTheRowsFound)
{
    EscSource source({ sourceContact("Eva", "", "eva@x.se"), sourceContact("Fia", "", "fia@x.se"),
        sourceContact("Gus", "", "gus@x.se") });
    dialogs.answerFiles({ QStringLiteral("/home/u/contacts.csv") });
    TfrmContacts form;
    source.window = &form;
    whenShown(
        form,
        [&] {
            whenModalShownOf<TLxContactsImportForm>([](TLxContactsImportForm& Import) {
                TLxContactsImportForm* import = &Import;
                EXPECT_EQ(import->SB->currentMessage(), QStringLiteral("Processing aborted after 1 contacts"));
                // Eva was read before the key press. Fia was being read when it came and is
                // dropped, and Gus is never listed.
                EXPECT_EQ(importRows(*import), QStringList { QStringLiteral("Eva|eva@x.se [x]") });
                import->BtnCancel->click();
            });
            form.AcImport->trigger();
            EXPECT_TRUE(form.isVisible());
            // The flag is cleared after the walk, so an old key press can't stop a later import.
            EXPECT_FALSE(form.EscPressed);
        },
        false);
    form.EditContacts(book);
    // Both windows were left with Cancel, so the book still holds its four contacts, the deleted
    // one included.
    EXPECT_EQ(book.Count(), 4);
}

} // namespace
