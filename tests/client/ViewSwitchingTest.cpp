/*
 * Drives the view switching through its actions and keys and checks the view it ends in, the
 * folder it keeps and the FTP commands it causes. Views are plain numbers: 2 is the file list, 3
 * mail, 4 search and 6 the web files. Control runs in a loop: the switching code asks the window
 * to run an action by name, and the fake window calls the matching handler back or refreshes the
 * real listing. Tests therefore read two logs, the window's events for the order of steps and the
 * emulator's command lines for what reached the server.
 */
#include "client/ViewSwitching.h"
#include "client/FileListing.h"
#include "client/MainSession.h"
#include "foundation/ProgramObjects.h"
#include "tests/support/FakeSessionWindow.h"
#include "tests/support/LoggedInSession.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/RelayedService.h"
#include "tests/support/TestPrinters.h"
#include "tests/support/TraceCapture.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The roads between the main window's views against the emulator behind the relay, with a fake window whose file
// list lists for real and whose actions run the roads.

namespace {

using client::ViewSwitching;

const QString kHome = QStringLiteral("/users/alice");
const QString kWeb = kHome + QStringLiteral("/._mywebfiles_");

// The window of the views and of the file list, logging what the road asks ("Show 3", "FileActions off",
// "Button btnAppMail", "Run acFiles", "Open a.txt"); its actions run the road's handlers.
class FakeViewWindow : public testsupport::FakeSessionWindow, public client::ViewWindow, public client::FileListView
{
public:
    // Records the request through the base class, then performs a real listing, so the tests can
    // look for the event as well as for the LIST command.
    void RefreshList() override
    {
        FakeSessionWindow::RefreshList();
        if (listing)
            listing->RefreshList();
    }
    // Answers 0 until SetUp has connected the switching object, which is constructed after the
    // window.
    quint8 ShownView() const override { return road ? road->ActiveView : 0; }
    void SetListEnabled(bool) override { }
    void FocusList() override { }
    void PlayFiles(const QStringList& Names, const QString&) override
    {
        events.append(QStringLiteral("Play ") + Names.join(QLatin1Char(',')));
    }

    void ShowView(quint8 View) override { events.append(QStringLiteral("Show ") + QString::number(View)); }
    // Keeps the state as well as the event: one test checks the order of calls, another only where
    // the actions end up.
    void SetFileActionsSuspended(bool Suspended) override
    {
        suspended = Suspended;
        events.append(Suspended ? QStringLiteral("FileActions off") : QStringLiteral("FileActions on"));
    }
    void ShowActiveButton(const QString& Name) override { events.append(QStringLiteral("Button ") + Name); }
    void FocusFileList() override { events.append(QStringLiteral("FocusFileList")); }
    void ShowStatusText() override { events.append(QStringLiteral("ShowStatusText")); }
    bool IsSearching() const override { return searching; }
    // Logs every request, but carries out just the three actions named below; others, such as
    // acMail, leave only their event. The listing is used without a check of its own, so it has to
    // be set whenever road is.
    void RunAction(const QString& Name) override
    {
        events.append(QStringLiteral("Run ") + Name);
        if (!road || !runActions)
            return;
        if (Name == QLatin1String("acFiles"))
            road->AcFilesExecute();
        else if (Name == QLatin1String("AcSearch"))
            road->AcSearchExecute();
        else if (Name == QLatin1String("AcRefreshDir"))
            listing->AcRefreshDirExecute();
    }
    void OpenFile(const TFileFoundData& Entry) override { events.append(QStringLiteral("Open ") + Entry.Name()); }
    void AbortSingleTransfer() override { aborted = true; }

    // Neither pointer is owned. Both objects are built after the window, so they stay null until
    // SetUp.
    ViewSwitching* road = nullptr;
    client::FileListing* listing = nullptr;
    bool searching = false;
    // Stays set once an abort was asked for; a test that looks at it repeatedly has to clear it
    // itself.
    bool aborted = false;
    bool suspended = false;
    // When false, RunAction only logs, so a test can see which action was chosen without the view
    // changing.
    bool runActions = true;
};

class ViewRoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Connected before the login and the first view change, since from then on the window may
        // be called and needs both objects.
        window.road = &road;
        window.listing = &listing;
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        ASSERT_TRUE(temp.isValid());
        ASSERT_NO_FATAL_FAILURE(testsupport::logInDirectly(
            core, service, temp.filePath(QStringLiteral("Orvan")), testsupport::TransferConnection::Closed));
        // Made directly on disk below the emulator's home, and before the listing further down, so
        // that the first list already holds them.
        for (const char* folder : { "Docs", "Docs/Old", "._mywebfiles_/Pics" })
            ASSERT_TRUE(QDir().mkpath(service.server().homePath() + QLatin1Char('/') + QLatin1String(folder)));
        // Where a login leaves the window: the file list of the home folder.
        road.SetActiveView(1);
        // Coming from view 1, this also leaves PreviousView at 1, the starting point for the
        // tests.
        road.SetActiveView(2);
        listing.RefreshList();
    }

    QStringList commands() { return service.server().commandLines(QStringLiteral("alice")); }
    // Used with a count taken just before a step: with 12 lines logged earlier, mid(12) returns
    // only what the step itself sent.
    QStringList commandsSince(qsizetype Count) { return commands().mid(Count); }
    // Anchored at the start of the line, so a path that merely contains LIST is not counted.
    QStringList listings(const QStringList& Commands)
    {
        return Commands.filter(QRegularExpression(QStringLiteral("^LIST")));
    }
    // Goes to Folder in the file list as a double-click does.
    void enter(const QString& Folder) { listing.OpenItem(nullptr, Folder); }

    testsupport::ProgramFolder programFolder;
    foundation::ProgramObjects objects { foundation::Program::Client };
    testsupport::RelayedService service;
    FakeViewWindow window;
    // Before the session, which cleans the temp folder inside it at its end.
    QTemporaryDir temp;
    client::MainSession main { window, [] { return true; } };
    session::Session& core = main.Core();
    client::FileListModel model;
    client::FileListing listing { core, model, window };
    // Shared with the switching object, which writes the current web folder into it, so it must be
    // declared before road. It starts at the home folder, meaning that no web folder has been
    // visited yet.
    QString webFilesDir = kHome;
    ViewSwitching road { core, window, webFilesDir };
};

// Mail does not move the session's remote folder, so on the way back the list still fits and no
// command at all may be sent. The folder is also noted in ReturnFolder when leaving.
TEST_F(ViewRoad, TheFileListComesBackFromMailInTheFolderItLeftWithoutListingAgain)
{
    enter(kHome + QStringLiteral("/Docs"));
    ASSERT_EQ(core.session.RemoteDir, kHome + QStringLiteral("/Docs"));
    window.events.clear();

    road.AcMailExecute();

    EXPECT_EQ(road.ActiveView, 3);
    EXPECT_EQ(road.PreviousView, 2);
    EXPECT_EQ(core.files.ReturnFolder, kHome + QStringLiteral("/Docs"));
    EXPECT_EQ(window.events,
        (QStringList { QStringLiteral("Button btnAppMail"), QStringLiteral("Show 3"), QStringLiteral("FileActions off"),
            QStringLiteral("ShowStatusText") }));

    const qsizetype before = commands().size();
    window.events.clear();
    road.AcFilesExecute();

    EXPECT_EQ(road.ActiveView, 2);
    EXPECT_EQ(road.PreviousView, 3);
    EXPECT_EQ(window.events,
        (QStringList { QStringLiteral("Button btnAppFiles"), QStringLiteral("FileActions on"), QStringLiteral("Show 2"),
            QStringLiteral("FocusFileList"), QStringLiteral("ShowStatusText") }));
    // An empty list rules out a change of folder as well as a new listing.
    EXPECT_EQ(commandsSince(before), QStringList());
    EXPECT_EQ(core.session.RemoteDir, kHome + QStringLiteral("/Docs"));
}

// Files and web files share one session and one remote folder, so each switch has to store the
// folder being left and go to the other's. Here the file list keeps Docs in ReturnFolder and the
// web files keep Pics in webFilesDir; each return costs exactly one listing, because the rows on
// screen belong to the other view.
TEST_F(ViewRoad, WebFilesShowTheWebFolderFirstAndEachViewKeepsItsOwnFolder)
{
    enter(kHome + QStringLiteral("/Docs"));

    road.acWebFilesExecute();

    EXPECT_EQ(road.ActiveView, 6);
    EXPECT_EQ(webFilesDir, kWeb);
    EXPECT_EQ(core.session.RemoteDir, kWeb);
    EXPECT_EQ(core.files.ReturnFolder, kHome + QStringLiteral("/Docs"));
    QStringList rows;
    for (const client::FileListRow& row : model.Rows())
        rows.append(row.Entry.Name());
    // The list holds only the subfolder, so no row for the parent folder is shown at the top of
    // the web files.
    EXPECT_EQ(rows, QStringList { QStringLiteral("Pics") });
    enter(kWeb + QStringLiteral("/Pics"));

    qsizetype before = commands().size();
    road.AcFilesExecute();
    EXPECT_EQ(core.session.RemoteDir, kHome + QStringLiteral("/Docs"));
    EXPECT_EQ(listings(commandsSince(before)).size(), 1);
    EXPECT_EQ(webFilesDir, kWeb + QStringLiteral("/Pics"));

    before = commands().size();
    road.acWebFilesExecute();
    EXPECT_EQ(core.session.RemoteDir, kWeb + QStringLiteral("/Pics"));
    EXPECT_EQ(listings(commandsSince(before)).size(), 1);
}

// The key toggles between views 2 and 4: the first press goes to 4, the second to 2, the third to
// 4 again. With a search running, the fourth press runs the search action instead of leaving.
// Without a connection the key is not taken and nothing is run.
TEST_F(ViewRoad, F3GoesToTheSearchViewAndBackUnlessASearchRuns)
{
    const auto f3 = [&] { return road.FormKeyDown(Qt::Key_F3, Qt::NoModifier); };
    EXPECT_TRUE(f3());
    EXPECT_EQ(road.ActiveView, 4);
    EXPECT_TRUE(f3());
    EXPECT_EQ(road.ActiveView, 2);
    EXPECT_TRUE(f3());
    window.searching = true;
    window.events.clear();
    // The search action, which stays in the search view.
    EXPECT_TRUE(f3());
    EXPECT_EQ(road.ActiveView, 4);
    EXPECT_EQ(window.events.first(), QStringLiteral("Run AcSearch"));
    // Nor does the files action leave a running search.
    road.AcFilesExecute();
    EXPECT_EQ(road.ActiveView, 4);

    core.session.SessionState = TLxSessionInfo::ssNotConnected;
    window.events.clear();
    EXPECT_FALSE(f3());
    EXPECT_TRUE(window.events.isEmpty());
}

// Mail is held back only by a listing in progress, search by a transfer as well. A refused action
// leaves the view as it was, hence the 2 in the expected columns.
TEST_F(ViewRoad, MailAndSearchWaitForTheConnection)
{
    struct Case
    {
        const char* name;
        bool refreshing;
        bool transferring;
        quint8 mailView;
        quint8 searchView;
    };
    const Case cases[] = {
        { "idle", false, false, 3, 4 },
        { "listing", true, false, 2, 2 },
        { "transferring", false, true, 3, 2 },
    };
    for (const Case& c : cases) {
        road.SetActiveView(2);
        core.files.Refreshing = c.refreshing;
        core.FIsTransferring = c.transferring;
        // Created anew for each case, so that the line traced in the "listing" case cannot be
        // found in the next one.
        testsupport::TraceCapture trace;
        road.AcMailExecute();
        EXPECT_EQ(road.ActiveView, c.mailView) << c.name;
        EXPECT_EQ(trace.lines().contains(QStringLiteral("AcMailExecute: inFtpList = true -> Exiting")), c.refreshing)
            << c.name;
        // Mail may have moved to view 3, so the search starts from the file list again.
        road.SetActiveView(2);
        road.AcSearchExecute();
        EXPECT_EQ(road.ActiveView, c.searchView) << c.name;
    }
    // The last case leaves the transfer flag set; it is cleared so that the session does not end
    // while marked as busy.
    core.files.Refreshing = false;
    core.FIsTransferring = false;
}

TEST_F(ViewRoad, TheFileActionsRunOnlyInTheFileListAndTheWebFiles)
{
    // The closing 2 comes straight after 6, which checks that the actions stay on between the two
    // views that allow them.
    for (quint8 view : { 1, 2, 3, 4, 5, 6, 2 }) {
        road.SetActiveView(view);
        EXPECT_EQ(window.suspended, view != 2 && view != 6) << int(view);
    }
}

// If the second call stored the active view as the previous one, both would be 4 and going back
// would lead nowhere.
TEST_F(ViewRoad, ShowingTheActiveViewAgainKeepsWhereItCameFrom)
{
    road.SetActiveView(4);
    road.SetActiveView(4);
    EXPECT_EQ(road.PreviousView, 2);
    window.events.clear();
    road.GoToPreviousView();
    EXPECT_EQ(window.events.first(), QStringLiteral("Run acFiles"));
    EXPECT_EQ(road.ActiveView, 2);
}

// Going back works by running an action, chosen from PreviousView. A previous view of 0, when
// there has been none, falls back to the file list. Several views have no button, and 5 and 6
// share one.
TEST_F(ViewRoad, ThePreviousViewsActionRunsAndEachViewHasItsButton)
{
    // With the handlers running, each step would change the views and the expected event would no
    // longer be the only one.
    window.runActions = false;
    struct Case
    {
        quint8 view;
        const char* action;
        const char* button;
    };
    const Case cases[] = {
        { 0, "acFiles", "" },
        { 1, "acWelcome", "" },
        { 2, "acFiles", "btnAppFiles" },
        { 3, "acMail", "btnAppMail" },
        { 4, "AcSearch", "" },
        { 5, "acBlog", "btnAppMobile" },
        { 6, "acWebFiles", "btnAppMobile" },
    };
    for (const Case& c : cases) {
        road.PreviousView = c.view;
        window.events.clear();
        road.GoToPreviousView();
        EXPECT_EQ(window.events, QStringList { QStringLiteral("Run ") + QLatin1String(c.action) }) << int(c.view);
        EXPECT_EQ(ViewSwitching::ViewButton(c.view), QLatin1String(c.button)) << int(c.view);
    }
}

// A running transfer takes precedence: Esc aborts it and leaves the cut marks alone, even outside
// the file list. Otherwise the marks are cleared, but only in view 2 and while no listing runs.
// The keypad's modifier is ignored, whereas Shift or Ctrl makes the key go untaken.
TEST_F(ViewRoad, EscStopsTheSingleTransferOrTakesTheCutMarksAway)
{
    const QStringList cut { kHome + QStringLiteral("/Docs") };
    struct Case
    {
        const char* name;
        quint8 view;
        bool transferring;
        bool refreshing;
        Qt::KeyboardModifiers modifiers;
        bool taken;
        bool aborting;
        // Stands for two results that go together: the cut list is emptied and the folder is
        // listed once, so that the rows lose their marks.
        bool listed;
    };
    const Case cases[] = {
        { "during a transfer", 3, true, false, Qt::NoModifier, true, true, false },
        { "cut marks", 2, false, false, Qt::NoModifier, true, false, true },
        { "with the keypad's Esc", 2, false, false, Qt::KeypadModifier, true, false, true },
        { "with Shift", 2, false, false, Qt::ShiftModifier, false, false, false },
        { "with Ctrl", 2, true, false, Qt::ControlModifier, false, false, false },
        { "while listing", 2, false, true, Qt::NoModifier, false, false, false },
        { "in the web files", 6, false, false, Qt::NoModifier, false, false, false },
    };
    for (const Case& c : cases) {
        road.SetActiveView(c.view);
        // Filled again for every case, since a successful Esc empties it.
        core.files.CutList = cut;
        core.FIsTransferring = c.transferring;
        core.files.Refreshing = c.refreshing;
        window.aborted = false;
        // Counted after the view change, so that only commands caused by the key are compared.
        const qsizetype before = commands().size();

        EXPECT_EQ(road.FormKeyDown(Qt::Key_Escape, c.modifiers), c.taken) << c.name;

        EXPECT_EQ(window.aborted, c.aborting) << c.name;
        EXPECT_EQ(core.files.CutList.isEmpty(), c.listed) << c.name;
        EXPECT_EQ(listings(commandsSince(before)).size(), c.listed ? 1 : 0) << c.name;
        // Reset before the next case begins by switching views, which should happen in an idle
        // session.
        core.FIsTransferring = false;
        core.files.Refreshing = false;
    }
}

// With false as the last argument the file opens behind the current view: the session enters the
// folder, opens the file and returns, without a refresh. With true the file list is shown in that
// folder and listed once, and the session stays there.
TEST_F(ViewRoad, AFileOpensInItsFolderBehindTheListsBackOrWithTheFolderShown)
{
    road.SetActiveView(4);
    qsizetype before = commands().size();
    window.events.clear();

    road.OpenFileAt(QStringLiteral("a.txt"), kHome + QStringLiteral("/Docs/Old"), false);

    EXPECT_TRUE(window.events.contains(QStringLiteral("Open a.txt")));
    EXPECT_FALSE(window.events.contains(QStringLiteral("RefreshList")));
    EXPECT_EQ(road.ActiveView, 4);
    QStringList cwds = commandsSince(before).filter(QRegularExpression(QStringLiteral("^CWD")));
    // The second CWD is the return; without it the list on screen and the session's folder would
    // no longer agree.
    EXPECT_EQ(cwds, (QStringList { QStringLiteral("CWD /users/alice/Docs/Old"), QStringLiteral("CWD /users/alice") }));
    EXPECT_EQ(core.session.RemoteDir, kHome);

    // A folder that is gone: no file of that name elsewhere opens in its place.
    window.events.clear();
    road.OpenFileAt(QStringLiteral("a.txt"), kHome + QStringLiteral("/Gone"), false);
    road.OpenFileAt(QStringLiteral("a.txt"), kHome + QStringLiteral("/Gone"), true);
    EXPECT_FALSE(window.events.contains(QStringLiteral("Open a.txt")));

    before = commands().size();
    window.events.clear();
    // The folder is given from the account's root: "/Docs" ends up as /users/alice/Docs.
    road.OpenFileAt(QStringLiteral("b.txt"), QStringLiteral("/Docs"), true);

    EXPECT_EQ(road.ActiveView, 2);
    EXPECT_EQ(core.session.RemoteDir, kHome + QStringLiteral("/Docs"));
    EXPECT_EQ(listings(commandsSince(before)).size(), 1);
    EXPECT_EQ(window.events.filter(QStringLiteral("Open")), QStringList { QStringLiteral("Open b.txt") });
}

} // namespace
