/*
 * Drives the search view of a logged-in main window with key presses, header clicks and menu
 * calls, then checks the hit list, the status text, the active view and the remote folder. SetUp
 * lays out files on the emulated server, writes the program's configuration, builds the window,
 * logs in and switches to the search view. The tests fill the list through searchFor, pick a hit
 * with select and read the list back with column. The steps in SetUp depend on their order: the
 * configuration is written before the window is built, and the window's connection is set to the
 * service before the login uses it.
 */
#include "client/ui/HelpForm.h"
#include "client/ui/LxMain.h"
#include "client/ui/ViewSearch.h"
#include "foundation/ui/LxLabel.h"
#include "tests/client/ui/ClientProgramFiles.h"
#include "tests/support/MainWindowSurroundings.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPrinters.h"

#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

// The search view inside the logged-in main window, offscreen, against the emulator behind the relay: typing and
// Enter, the list's keys and headers, its menu, and the roads from a hit back into the file list.

namespace {

// folder, service and dialogs come from the base class, so they outlive the window, which is a
// member here and is destroyed first.
class SearchView : public ::testing::Test, protected testsupport::MainWindowSurroundings
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(clienttest::linkProgramFiles(folder));
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        const QString home = service.server().homePath();
        // Every name contains "notes", yet the tests expect only four of these five files: the one
        // below ._myblog_ must stay out of the hits. The sizes all differ, so sorting by size has
        // one possible outcome.
        for (const auto& [path, size] : std::initializer_list<std::pair<const char*, int>> {
                 { "Report notes.pdf", 120000 }, { "_mymusic_/Notes on a scale.mp3", 4200000 },
                 { "Docs/notes.txt", 900 }, { "Docs/Old/old notes.txt", 30 }, { "._myblog_/notes.html", 5 } })
            ASSERT_NO_FATAL_FAILURE(
                testsupport::writeFile(home + QLatin1Char('/') + QLatin1String(path), QByteArray(size, 'x')));
        ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Docs/Notes")));
        folder.write("data/Orvan.ini",
            "[configuration]\nserver=storage.example\nlanguage=en\nvendor=orvan\n[vendor.orvan]\ncampaign=orvan\n");
        folder.write("data/gui.Orvan", "controlpanel.width=433\ncontrolpanel.top=80\ncontrolpanel.slidespeed=500\n");
        window = std::make_unique<TfrmMain>();
        window->frmHelp = new TfrmHelp(*window);
        window->resize(720, 460);
        window->show();
        window->activateWindow();
        // A widget has the keyboard focus only in the active window, so the later focus check on
        // the list relies on this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        service.configure(window->Core().ftp());
        quint8 reason = 99;
        ASSERT_TRUE(window->App().Login(QStringLiteral("alice"), QStringLiteral("secret"), reason));
        view = window->SearchView;
        window->App().Views().AcSearchExecute();
        ASSERT_EQ(window->App().Views().ActiveView, 4);
    }

    // Replaces the text of an earlier search, then starts the new one with Return. The tests read
    // the list straight after this call, so the search has to be complete when the key press
    // returns.
    void searchFor(const QString& Text)
    {
        view->edSearchStr->setFocus();
        view->edSearchStr->clear();
        QTest::keyClicks(view->edSearchStr, Text);
        QTest::keyClick(view->edSearchStr, Qt::Key_Return);
    }
    // Reads the top-level rows in the order shown, so a comparison checks the sorting as well as
    // the content.
    QStringList column(int Column) const
    {
        QStringList texts;
        for (int i = 0; i < view->lvSearch->topLevelItemCount(); ++i)
            texts.append(view->lvSearch->topLevelItem(i)->text(Column));
        return texts;
    }
    // The caption must match one row in full: "Notes" finds the folder but not "Notes on a
    // scale.mp3". A failed ASSERT leaves only this helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test too.
    void select(const QString& Caption)
    {
        const QList<QTreeWidgetItem*> found = view->lvSearch->findItems(Caption, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << Caption.toStdString();
        view->lvSearch->setCurrentItem(found.first());
        view->lvSearch->setFocus();
    }

    std::unique_ptr<TfrmMain> window;
    TSearchView* view = nullptr;
};

TEST_F(SearchView, EnterListsTheHitsAndTheListsKeysAndHeadersWork)
{
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->lblUsername->text(), QStringLiteral("Enter a filename or part of a filename."));
    searchFor(QStringLiteral("notes"));
    // Sorted by name without regard to case: "Report notes.pdf" comes after "old notes.txt", where
    // a case-sensitive order would put the capital R first.
    EXPECT_EQ(
        column(0), QStringList({ "Notes", "Notes on a scale.mp3", "notes.txt", "old notes.txt", "Report notes.pdf" }));
    // Folders are shown relative to the user's home, which itself appears as "/", and _mymusic_
    // appears under its display name.
    EXPECT_EQ(column(1), QStringList({ "/Docs", "/My Music", "/Docs", "/Docs/Old", "/" }));
    EXPECT_EQ(view->StatusText(), QStringLiteral("4 files and 1 directories matching \"notes\" found."));
    EXPECT_TRUE(view->lvSearch->hasFocus());
    EXPECT_FALSE(window->App().IsSearching());
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER)));
    ASSERT_TRUE(window->grab().save(QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER "/search-view.png")));

    // Size first sorts the largest first; the same header again turns the order round.
    view->lvSearch->header()->sectionClicked(client::scSize);
    EXPECT_EQ(column(0).first(), QStringLiteral("Notes on a scale.mp3"));
    view->lvSearch->header()->sectionClicked(client::scSize);
    // In ascending order the folder hit comes first, ahead of the 30-byte old notes.txt.
    EXPECT_EQ(column(0).first(), QStringLiteral("Notes"));

    // A fixed start at 10 makes the limits visible whatever the system font is. Six steps up would
    // give 16 but stop at 13; eight steps down from there would give 5 but stop at 7.
    QFont font = view->lvSearch->font();
    font.setPointSize(10);
    view->lvSearch->setFont(font);
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(view->lvSearch, '+');
    EXPECT_EQ(view->lvSearch->font().pointSize(), 13);
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(view->lvSearch, '-');
    EXPECT_EQ(view->lvSearch->font().pointSize(), 7);
}

TEST_F(SearchView, TheMenuFollowsTheSelectedHit)
{
    searchFor(QStringLiteral("notes"));
    // Nothing is selected after a search. popupPopup only brings the actions up to date here, so
    // their state can be checked without the menu on screen.
    view->popupPopup();
    EXPECT_FALSE(view->miOpen->isEnabled());
    EXPECT_FALSE(view->miGotoFolder->isVisible());
    EXPECT_FALSE(view->miStream->isVisible());

    ASSERT_NO_FATAL_FAILURE(select(QStringLiteral("Notes")));
    view->popupPopup();
    // A folder cannot be opened as a file, so going to it becomes the default action.
    EXPECT_FALSE(view->miOpen->isVisible());
    EXPECT_TRUE(view->miGotoFolder->isEnabled());
    EXPECT_EQ(view->popup->defaultAction(), view->miGotoFolder);

    ASSERT_NO_FATAL_FAILURE(select(QStringLiteral("notes.txt")));
    view->popupPopup();
    EXPECT_TRUE(view->miOpen->isVisible());
    EXPECT_TRUE(view->miOpen->isEnabled());
    EXPECT_EQ(view->popup->defaultAction(), view->miOpen);
    EXPECT_FALSE(view->miStream->isVisible());
    view->popup->popup(view->lvSearch->mapToGlobal(QPoint(40, 40)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->popup));
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER)));
    ASSERT_TRUE(view->popup->grab().save(QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER "/search-view-menu.png")));
    view->popup->close();
}

TEST_F(SearchView, AFolderHitListsThatFolderAndEscGoesBack)
{
    searchFor(QStringLiteral("notes"));
    ASSERT_NO_FATAL_FAILURE(select(QStringLiteral("Notes")));
    QTest::keyClick(view->lvSearch, Qt::Key_Return);
    EXPECT_EQ(window->App().Views().ActiveView, 2);
    // The hit's folder "/Docs" plus its name "Notes" is appended to the home folder /users/alice.
    EXPECT_EQ(window->Core().session.RemoteDir, QStringLiteral("/users/alice/Docs/Notes"));

    // Back in the search view the hits are still there; Ctrl+G goes to a file hit's folder.
    window->App().Views().AcSearchExecute();
    ASSERT_NO_FATAL_FAILURE(select(QStringLiteral("old notes.txt")));
    QTest::keyClick(view->lvSearch, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(window->App().Views().ActiveView, 2);
    EXPECT_EQ(window->Core().session.RemoteDir, QStringLiteral("/users/alice/Docs/Old"));

    window->App().Views().AcSearchExecute();
    QTest::keyClick(view->edSearchStr, Qt::Key_Escape);
    EXPECT_EQ(window->App().Views().ActiveView, 2);
}

TEST_F(SearchView, ALogoutEmptiesTheView)
{
    searchFor(QStringLiteral("notes"));
    // The answer is prepared first because the logout asks its question inside the next call.
    dialogs.answer(foundation::mrYes);
    window->App().acLogoutExecute();
    EXPECT_TRUE(view->edSearchStr->text().isEmpty());
    EXPECT_EQ(view->lvSearch->topLevelItemCount(), 0);
    EXPECT_TRUE(view->StatusText().isEmpty());
}

} // namespace
