/*
 * Runs the real main window offscreen under GoogleTest and checks it from the first welcome page
 * through login, file list, menus, dropped files and player to logout. The fixtures give it a
 * program folder and put recording or scripted objects in place of message boxes, program starts,
 * web panes and network probes; tests that need an account start a relayed FTP service whose home
 * folder they read and write directly. The order matters: the configuration is written before the
 * window is built, the service is connected to the window before Login, and dialog answers or
 * modal handlers are queued before the action that opens the dialog. Results are then read from
 * three places: the window's widgets, the recorded dialog and launcher calls, and the server's
 * command log or files.
 */
#include "blog/ui/LxBlogMain.h"
#include "client/AccountUsage.h"
#include "client/LxUserData.h"
#include "client/ui/DataModuleMain.h"
#include "client/ui/DropboxSettingsDlg.h"
#include "client/ui/HelpForm.h"
#include "client/ui/LxMain.h"
#include "client/ui/MailLinkDlg.h"
#include "client/ui/MailSharedFolderInfoDlg.h"
#include "client/ui/ReconnectDlg.h"
#include "client/ui/SharingDlgNew.h"
#include "client/ui/ViewWelcome.h"
#include "client/ui/WebAccessDlg.h"
#include "foundation/FormPlacement.h"
#include "foundation/LxConfig.h"
#include "foundation/LxSharedUtils.h"
#include "foundation/ProgramObjects.h"
#include "foundation/ui/EmbeddedPanelUnit.h"
#include "foundation/ui/LxLabel.h"
#include "foundation/ui/LxSkinSpeedButton.h"
#include "foundation/ui/LxSkinStatusbar.h"
#include "foundation/ui/LxSkinToolbars.h"
#include "foundation/ui/QtDialogService.h"
#include "foundation/ui/SkinFrame.h"
#include "foundation/ui/SkinObjects.h"
#include "mail/ui/ContactsForm.h"
#include "mail/ui/LxContactsImportForms.h"
#include "mail/ui/LxMCListFrame.h"
#include "mail/ui/ViewMail.h"
#include "platform/clipboard/DragPayload.h"
#include "player/LxPlaylist.h"
#include "player/PlayerController.h"
#include "player/ui/PlayerForm.h"
#include "player/ui/PlaylistForm.h"
#include "session/SingleTransfers.h"
#include "tests/client/ui/ClientProgramFiles.h"
#include "tests/foundation/ui/WhenModalShown.h"
#include "tests/support/AskingDialogs.h"
#include "tests/support/EventWait.h"
#include "tests/support/FakePaneFactory.h"
#include "tests/support/FakeProbes.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/RecordingLauncher.h"
#include "tests/support/RecordingPlayer.h"
#include "tests/support/RelayedService.h"
#include "tests/support/ScriptedDialogService.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPrinters.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QColor>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <thread>

// The main window offscreen, in a program folder of the test's own with the built skin.

namespace {

using foundation::MsgDlgBtn;
using foundation::MsgDlgType;

// Renders the widget itself through grab(), so it needs no real screen, but a popup menu is a
// window of its own and has to be painted into the picture separately. A failed assertion here
// only leaves this helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop the test as
// well. A second save under the same name replaces the first picture.
void saveScreenshot(QWidget& window, const char* name)
{
    // The macro has to expand to a string literal, since QStringLiteral takes nothing else. mkpath
    // also succeeds when the folder is already there, so each call may repeat it.
    const QString shots = QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER);
    ASSERT_TRUE(QDir().mkpath(shots));
    ASSERT_TRUE(window.grab().save(shots + QLatin1Char('/') + QLatin1String(name)));
}

// The mail login's header download, which shows the busy cursor while it runs, has ended.
bool MailHeadersDownloaded(TfrmMain& Window)
{
    // The download runs on the event loop, so waiting must process events instead of sleeping.
    // Callers assert the result: after 30 seconds without an end, a picture or a check of the
    // override cursor would only catch a half-finished login.
    return testsupport::processEventsUntil(
        [&] { return !Window.MailView->fmList->DownloadingHeaders; }, std::chrono::seconds(30));
}

// GoogleTest makes a new fixture object for each test, so recorded dialog and launcher calls start
// empty. A window that is local to a test body, or a member of a derived fixture, is destroyed
// before the members here, so the objects it talks to outlive it.
class MainWindow : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body. The assertion leaves only this
    // function, which is why derived fixtures wrap their call to it in ASSERT_NO_FATAL_FAILURE
    // again.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(clienttest::linkProgramFiles(folder)); }

    // Call it before building TfrmMain, whose constructor already acts on the file. The argument
    // is appended right behind the [vendor.orvan] keys, so it has to open with a section header of
    // its own, as "[main_window]\ndefault_width=3000\n" does; a bare key would land in the
    // vendor's section.
    void writeConfiguration(const QByteArray& MainWindowSection = {})
    {
        folder.write("data/Orvan.ini",
            "[configuration]\nserver=storage.example\nlanguage=en\nvendor=orvan\n[vendor.orvan]\ncampaign=orvan\n"
                + MainWindowSection);
    }

    // Declared first and therefore destroyed last, after the other members that may still use
    // files in it.
    testsupport::ProgramFolder folder;
    foundation::ProgramObjects objects { foundation::Program::Client };
    testsupport::AskingDialogs dialogs;
    testsupport::RecordingLauncher launcher;
    // Reset by the one test that shows the page with the web engine.
    std::optional<testsupport::FakePaneFactory> panes { std::in_place };
    // Holds the answers to the network checks that choose the welcome page. With serverAnswer set
    // to false the program takes the page from its own data folder. The check runs before the
    // window shows, so a test that wants another answer for the first page sets it before building
    // the window.
    testsupport::FakeProbes probes;
};

// Pins the state before any login, first in the welcome view and then in the file list: which
// panels show, the columns, the tool bar, the shortcuts and the icons. No server is started, so
// nothing here may depend on a connection.
TEST_F(MainWindow, OpensOnTheWelcomeViewOverTheFileList)
{
    writeConfiguration();
    TfrmMain window;
    // Building the window does not show it; the tests call show() themselves, which lets them set
    // sizes or attach watchers first. The frameless flag belongs with the title strip that the
    // window draws for itself, where the later tests look for its buttons.
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    window.show();

    // Views are known by number in these tests: 1 is the welcome view, 2 the file list, 5 the blog
    // and 6 the web files, which use the file list's panel too.
    EXPECT_EQ(window.App().Views().ActiveView, 1);
    EXPECT_TRUE(window.WelcomeView->isVisible());
    EXPECT_FALSE(window.pnlFiles->isVisible());
    EXPECT_EQ(window.spFilesStatusText->text(), QStringLiteral("Not connected."));
    ASSERT_NO_FATAL_FAILURE(saveScreenshot(window, "main-window.png"));

    // Switching must remember the view it left and swap the two panels. Checking only that
    // pnlFiles shows would miss a welcome view that stays visible beside it, so the hidden parts
    // are checked too.
    window.App().SetActiveView(2);
    EXPECT_EQ(window.App().Views().PreviousView, 1);
    EXPECT_TRUE(window.pnlFiles->isVisible());
    EXPECT_FALSE(window.pnlView->isVisible());
    EXPECT_FALSE(window.WelcomeView->isVisible());
    const QAbstractItemModel* columns = window.lvFiles->model();
    ASSERT_EQ(columns->columnCount(), 4);
    // The model has four columns but the view hides the Mode column, so only three titles are
    // collected. Asking the view and not the model is what makes the hidden column count.
    QStringList shown;
    for (int column = 0; column < columns->columnCount(); ++column) {
        if (!window.lvFiles->isColumnHidden(column))
            shown.append(columns->headerData(column, Qt::Horizontal).toString());
    }
    EXPECT_EQ(shown, (QStringList { QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Modified") }));
    EXPECT_EQ(window.lvFiles->header()->sectionSize(2), 70);
    // At least its 100 pixels, more where the whole date and time needs them.
    EXPECT_GE(window.lvFiles->header()->sectionSize(3), 100);
    // findChildren walks the children in the order they were added, so the comparison pins the
    // order in which the buttons are made as well as their names. Hidden buttons are included:
    // btnViewWebFilesInWB is in the list although it only shows in the web files view.
    QStringList buttons;
    for (const TLxSkinSpeedButton* button : window.tbFiles->findChildren<TLxSkinSpeedButton*>())
        buttons.append(button->objectName());
    EXPECT_EQ(buttons,
        (QStringList { QStringLiteral("btnHome"), QStringLiteral("btnParentDir"), QStringLiteral("btnRefresh"),
            QStringLiteral("btnViews"), QStringLiteral("btnSearch"), QStringLiteral("btnViewWebFilesInWB") }));
    EXPECT_EQ(window.AcHomeDir->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Home));
    EXPECT_EQ(window.AcParentDir->shortcut(), QKeySequence(Qt::Key_Backspace));
    EXPECT_EQ(window.AcRefreshDir->shortcut(), QKeySequence(Qt::Key_F5));
    // Nothing to refresh before a login.
    EXPECT_FALSE(window.AcRefreshDir->isEnabled());
    // value() gives a default-made icon for an unknown key, so the null check in the loop below
    // catches a name that was left out of the table as well as a picture that failed to load.
    EXPECT_EQ(window.FolderIcons.size(), 11);
    for (const char* name : { "_mymusic_", "folder", "file" })
        EXPECT_FALSE(window.FolderIcons.value(QLatin1String(name)).isNull()) << name;
    EXPECT_EQ(window.MailDesktopAlertHeader, QStringLiteral("Orvan Mail"));
    ASSERT_NO_FATAL_FAILURE(saveScreenshot(window, "main-window-files.png"));
}

// The shipped default size shows a listing whole: every row's date and time fits its column, and the names keep the
// rest of the width.
TEST_F(MainWindow, AtItsDefaultSizeTheListShowsTheWholeDateAndTime)
{
    testsupport::RelayedService service;
    ASSERT_TRUE(service.start()) << service.errorString().toStdString();
    const QString home = service.server().homePath();
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Documents")));
    // Twenty days back keeps the date recent: Unix-style FTP listings give a time of day for
    // recent files and a year for old ones. With a much older date the column could hold no times
    // at all, and its width would prove nothing; anyTime below guards that.
    const QDateTime afternoon(QDate::currentDate().addDays(-20), QTime(22, 58));
    for (const char* name : { "Quarterly report for the board.docx", "day-upload.bin", "holiday.jpg" }) {
        const QString path = home + QLatin1Char('/') + QLatin1String(name);
        ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(path, "content"));
        // QFile sets a time only through an open file. ReadWrite without Truncate keeps the
        // content, and the time is set after writeFile because writing would move it to the
        // present again.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(afternoon, QFileDevice::FileModificationTime));
    }
    writeConfiguration();
    TfrmMain window;
    window.show();
    // No [main_window] section was written, so this is the program's own default size. The width
    // checks below hold for this size only, which is why it is asserted and not merely expected.
    ASSERT_EQ(window.size(), QSize(610, 580));
    // Points the window's own FTP object at the test's service. That object lives inside the
    // window, so this comes after the window is built, and it must come before Login or the login
    // would go to the configured server name.
    service.configure(window.Core().ftp());
    // Login takes this variable besides returning its result. The tests judge the login by the
    // returned value and do not look at the reason afterwards.
    quint8 reason = 99;
    ASSERT_TRUE(window.App().Login(QStringLiteral("alice"), QStringLiteral("secret"), reason));
    // Three files and the Documents folder make four rows. The check is "at least" because the
    // login adds a folder to the account by itself.
    ASSERT_GE(window.App().FilesModel().rowCount(), 4);

    const int modified = client::FileListModel::colModified;
    bool anyTime = false;
    for (int row = 0; row < window.App().FilesModel().rowCount(); ++row)
        anyTime
            = anyTime || window.App().FilesModel().index(row, modified).data().toString().contains(QLatin1Char(':'));
    EXPECT_TRUE(anyTime);
    // What the column's texts need: the width the view would size it to.
    const int given = window.lvFiles->columnWidth(modified);
    // Measuring changes the column, so the given width is put back before the name column is
    // checked and the picture taken. Left at the measured width, both would show a layout that the
    // user does not get.
    window.lvFiles->resizeColumnToContents(modified);
    const int needed = window.lvFiles->columnWidth(modified);
    window.lvFiles->setColumnWidth(modified, given);
    EXPECT_GE(given, needed);
    EXPECT_GE(window.lvFiles->columnWidth(client::FileListModel::colName), 250);
    ASSERT_NO_FATAL_FAILURE(saveScreenshot(window, "main-window-default-size.png"));
}

// Covers both limits of the window's size. A configured size larger than the screen is cut to the
// work area less 40 pixels each way, so a work area of 800 by 600 would give 760 by 560. At the
// other end, QWidget::resize keeps to the minimum size, so a request for 100 by 100 ends at 451 by
// 420.
TEST_F(MainWindow, FitsTheScreenAndKeepsItsMinimumSize)
{
    // Larger than the offscreen screen in both directions.
    writeConfiguration("[main_window]\ndefault_width=3000\ndefault_height=3000\n");
    TfrmMain window;
    const QSize workArea = window.screen()->availableGeometry().size();
    EXPECT_EQ(window.size(), workArea - QSize(40, 40));

    window.show();
    window.resize(100, 100);
    EXPECT_EQ(window.size(), QSize(451, 420));
}

// Closing during a session needs a confirmation, and the question is modal, so further close
// requests can arrive while it is open. Such a request must be refused without a second question,
// a No must leave window and session as they were, and a Yes must end both.
TEST_F(MainWindow, ClosingWhileLoggedInAsksOnceAndNoKeepsTheWindow)
{
    writeConfiguration();
    TfrmMain window;
    window.show();
    // Sets the session state by hand. The close question depends on that state alone, so the test
    // needs no server and no login.
    window.Core().SetSessionState(TLxSessionInfo::ssLoggedIn);
    const QString question = QStringLiteral("Are you sure you want to log out?");

    // A second close request (the desktop's, the task bar's) while the question is open.
    dialogs.whileAsking = [&] {
        // A close event starts out accepted, so the window has to ignore it actively for the check
        // to hold. That no second question was asked shows below, where exactly one call is
        // recorded.
        QCloseEvent again;
        QCoreApplication::sendEvent(&window, &again);
        EXPECT_FALSE(again.isAccepted());
    };
    dialogs.answer(foundation::mrNo);
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.IsLoggedIn());
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.calls()[0].text, question);
    EXPECT_EQ(dialogs.calls()[0].dlgType, MsgDlgType::Warning);
    EXPECT_EQ(dialogs.calls()[0].buttons, (foundation::MsgDlgButtons { MsgDlgBtn::Yes, MsgDlgBtn::No }));

    // The count of two means one question for each close() of the test, with none added by the
    // nested close events.
    dialogs.answer(foundation::mrYes);
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.IsLoggedIn());
    EXPECT_EQ(dialogs.calls().size(), 2u);
}

// Follows one session from login to logout: title, view, buttons, folder line, status text and
// actions all change on login, and the logout has to take them back to the state before it.
TEST_F(MainWindow, ALoginShowsTheFileListWithTheUserInTheTitleAndTheAccountsUsage)
{
    testsupport::RelayedService service;
    ASSERT_TRUE(service.start()) << service.errorString().toStdString();
    writeConfiguration();
    TfrmMain window;
    window.show();
    // The keep-alive timer already runs before there is a connection, so a login does not have to
    // start it.
    EXPECT_TRUE(window.App().Timers().tmAlive.isActive());
    service.configure(window.Core().ftp());

    quint8 reason = 99;
    ASSERT_TRUE(window.App().Login(QStringLiteral("Alice"), QStringLiteral("secret"), reason));

    // The name was passed as "Alice" and is shown in lower case. The usage line further down
    // carries it the same way.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Orvan (alice)"));
    EXPECT_EQ(window.App().Views().ActiveView, 2);
    EXPECT_TRUE(window.pnlFiles->isVisible());
    EXPECT_TRUE(window.btnHome->isVisible());
    EXPECT_FALSE(window.btnViewWebFilesInWB->isVisible());
    EXPECT_TRUE(window.AcRefreshDir->isEnabled());
    EXPECT_TRUE(window.acVisitWebHome->isEnabled());
    EXPECT_EQ(window.lblDirectory->text(), QStringLiteral("Home directory"));
    EXPECT_TRUE(client::IsFtpConnected(window.Core()));
    // The folder's rights come with the listing; a writable folder shows the account's usage.
    window.Core().session.CanWrite = true;
    // The status line is worked out anew with a listing, so the changed right only shows after
    // this refresh. In the expected text the used 1024.00 MB and the available 1024.00 MB add up
    // to the quota of 2048 MB.
    window.App().RefreshList();
    EXPECT_EQ(
        window.spFilesStatusText->text(), QStringLiteral("alice: 1024.00 of 2048 MB used (1024.00 MB available)"));
    ASSERT_TRUE(MailHeadersDownloaded(window));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_NO_FATAL_FAILURE(saveScreenshot(window, "main-window-logged-in.png"));

    // The logout asks first, so its answer has to be queued before the call. The checks after it
    // expect the title without the name and the status text of a window that was never connected.
    dialogs.answer(foundation::mrYes);
    window.App().acLogoutExecute();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Orvan"));
    EXPECT_EQ(window.App().Views().ActiveView, 1);
    EXPECT_EQ(window.spFilesStatusText->text(), QStringLiteral("Not connected."));
    EXPECT_FALSE(window.acVisitWebHome->isEnabled());
}

// Walks one folder through both presentations of the same model: details with columns and colours,
// then thumbnails, then back. Both views read App().FilesModel(), so rows, marks and pictures are
// checked on the model and only visibility on the views.
TEST_F(MainWindow, TheFileListInDetailsAndInThumbnails)
{
    testsupport::RelayedService service;
    ASSERT_TRUE(service.start()) << service.errorString().toStdString();
    const QString home = service.server().homePath();
    for (const char* name : { "_mymusic_", "_myphotoalbum_", "Team", "Pictures" })
        ASSERT_TRUE(QDir().mkpath(home + QLatin1Char('/') + QLatin1String(name)));
    for (const char* name : { "Pictures/beach.jpg", "Pictures/notes.txt", "Pictures/song.mp3", "Pictures/report.pdf" })
        ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(home + QLatin1Char('/') + QLatin1String(name), "picture"));
    // The service is told which folders count as shared and which paths have a web address. It has
    // to know this before the login, because the client receives it from the server and marks the
    // rows from it.
    ASSERT_TRUE(
        service.server().setConfig(QJsonObject { { QStringLiteral("shared"), QJsonArray { QStringLiteral("Team") } },
            { QStringLiteral("weblinks"),
                QJsonObject { { QStringLiteral("Pictures/beach.jpg"), QStringLiteral("http://h/alice/beach") } } } }));
    writeConfiguration();
    TfrmMain window;
    window.resize(640, 420);
    window.show();
    service.configure(window.Core().ftp());
    quint8 reason = 99;
    ASSERT_TRUE(window.App().Login(QStringLiteral("alice"), QStringLiteral("secret"), reason));

    // With the postslot folder that the login made.
    EXPECT_EQ(window.App().FilesModel().rowCount(), 5);
    EXPECT_FALSE(window.AcParentDir->isEnabled());
    ASSERT_NO_FATAL_FAILURE(saveScreenshot(window, "file-list-home.png"));

    // Row 3 is asserted to be Pictures before it is opened, so a change in sorting fails here with
    // a clear message and not later in the wrong folder. EntryRole gives the entry's name on the
    // server; the display text can differ, as for "..", which reads "Up one directory".
    const QModelIndex pictures = window.App().FilesModel().index(3, 0);
    ASSERT_EQ(pictures.data(client::FileListModel::EntryRole).toString(), QStringLiteral("Pictures"));
    // Calls the window's double-click handler directly with the index, which saves working out a
    // point inside the row.
    window.lvFilesDblClick(pictures);

    EXPECT_EQ(window.lblDirectory->text(), QStringLiteral("Pictures"));
    // Five rows: the way up in row 0, then the four files by name, so beach.jpg is row 1 and
    // notes.txt row 2. The checks below use these row numbers.
    EXPECT_EQ(window.App().FilesModel().rowCount(), 5);
    EXPECT_TRUE(window.AcParentDir->isEnabled());
    EXPECT_EQ(window.App().FilesModel().index(0, 0).data().toString(), QStringLiteral("Up one directory"));
    // The web-linked picture is marked in the hidden Mode column and drawn on the web colour.
    EXPECT_EQ(
        window.App().FilesModel().index(1, client::FileListModel::colMode).data().toString(), QStringLiteral("Web"));
    EXPECT_EQ(window.App().FilesModel().index(1, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(0xB1, 0xDF, 0xE4));
    // Every row but ".." selected: the entries come in the list's order; the focus stays on the first row.
    window.lvFiles->selectAll();
    // selectAll also marks the ".." row, but SelectedEntries leaves it out: five rows selected
    // give four entries. Commands that work on the selection depend on this, since ".." is not an
    // entry of the folder.
    QStringList selected;
    for (const TFileFoundData& entry : window.App().SelectedEntries())
        selected.append(entry.Name());
    EXPECT_EQ(selected,
        (QStringList { QStringLiteral("beach.jpg"), QStringLiteral("notes.txt"), QStringLiteral("report.pdf"),
            QStringLiteral("song.mp3") }));
    // The current row is the way up, so there is no focused entry although the view does have a
    // current index. Callers have to test the optional before they use it; moving to row 2 then
    // gives notes.txt.
    EXPECT_FALSE(window.App().FocusedEntry().has_value());
    window.lvFiles->setCurrentIndex(window.App().FilesModel().index(2, 0));
    ASSERT_TRUE(window.App().FocusedEntry().has_value());
    EXPECT_EQ(window.App().FocusedEntry()->Name(), QStringLiteral("notes.txt"));
    window.lvFiles->clearSelection();
    ASSERT_NO_FATAL_FAILURE(saveScreenshot(window, "file-list-details.png"));

    // Switching to thumbnails makes the client ask the server for pictures. Four commands are
    // expected for the four files in the folder, so the ".." row causes none, and the model then
    // hands out a picture of 96 by 96 pixels.
    window.AcThumbnails->trigger();

    EXPECT_TRUE(window.lvThumbnails->isVisible());
    EXPECT_FALSE(window.lvFiles->isVisible());
    EXPECT_TRUE(window.AcThumbnails->isChecked());
    const QStringList thumbs
        = service.server().commandLines(QStringLiteral("alice")).filter(QStringLiteral("CREATETHUMB"));
    EXPECT_EQ(thumbs.size(), 4);
    const QImage beach = window.App().FilesModel().index(1, 0).data(Qt::DecorationRole).value<QImage>();
    EXPECT_EQ(beach.size(), QSize(96, 96));
    // The login's mail download shows the busy cursor until it ends. Without this wait the check
    // for no override cursor would depend on how fast that download was.
    ASSERT_TRUE(MailHeadersDownloaded(window));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_NO_FATAL_FAILURE(saveScreenshot(window, "file-list-thumbnails.png"));

    window.AcFilelistView->trigger();
    EXPECT_TRUE(window.lvFiles->isVisible());
    EXPECT_FALSE(window.lvThumbnails->isVisible());
    window.AcHomeDir->trigger();
    EXPECT_EQ(window.lblDirectory->text(), QStringLiteral("Home directory"));
}

// The file list offers a desktop shortcut for one selected file only; the shortcut names the folder in server form.
TEST_F(MainWindow, TheDesktopShortcutActionFollowsTheSelection)
{
    testsupport::RelayedService service;
    ASSERT_TRUE(service.start()) << service.errorString().toStdString();
    const QString home = service.server().homePath();
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/_mymusic_/sub/Folder")));
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(home + QStringLiteral("/_mymusic_/sub/notes.txt"), "notes"));
    writeConfiguration();
    // Declared before the window, so it is destroyed after it and the window can still reach it
    // while closing.
    TLxUserData userData;
    TfrmMain window;
    window.show();
    service.configure(window.Core().ftp());
    quint8 reason = 99;
    ASSERT_TRUE(window.App().Login(QStringLiteral("alice"), QStringLiteral("secret"), reason));
    ASSERT_TRUE(window.App().OpenFolder(QStringLiteral("/_mymusic_/sub"), client::ViewSwitching::ofShow));
    // Selects a whole row by the entry's name. clear() also drops the current index, so each use
    // starts with nothing selected and no focus from the step before. A name that is not listed
    // leaves the selection empty.
    const auto select = [&window](const QString& Name) {
        QItemSelectionModel& selection = *window.lvFiles->selectionModel();
        selection.clear();
        for (int row = 0; row < window.App().FilesModel().rowCount(); ++row) {
            const QModelIndex index = window.App().FilesModel().index(row, 0);
            if (index.data(client::FileListModel::EntryRole).toString() == Name)
                selection.select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    };
    EXPECT_FALSE(window.AcDesktopShortcut->isEnabled());

    select(QStringLiteral("notes.txt"));
    EXPECT_TRUE(window.AcDesktopShortcut->isEnabled());
    EXPECT_TRUE(window.AcDesktopShortcut->isVisible());
    EXPECT_EQ(window.AcDesktopShortcut->text(), QStringLiteral("Create desktop shortcut"));
    window.AcDesktopShortcut->trigger();
    // The file is named after the entry with ".nsc" added and lies on the desktop of the process's
    // home folder. The folder was opened as "/_mymusic_/sub" and is stored without the leading
    // slash, which is the form pinned here.
    EXPECT_EQ(testsupport::readFile(qEnvironmentVariable("HOME") + QStringLiteral("/Desktop/notes.txt.nsc")),
        "[shortcut]\nusername=alice\nfilename=notes.txt\npath=_mymusic_/sub\n");

    // A folder and the way up are single selections too, so these cases show that the kind of
    // entry counts and not only the number of rows. The action must be both disabled and hidden,
    // since a hidden item alone could still be set off.
    for (const char* other : { "Folder", ".." }) {
        select(QLatin1String(other));
        EXPECT_FALSE(window.AcDesktopShortcut->isEnabled()) << other;
        EXPECT_FALSE(window.AcDesktopShortcut->isVisible()) << other;
    }
    // Several rows are selected now, with notes.txt among them, and the action stays off. One
    // suitable file in a larger selection is not enough.
    window.lvFiles->selectAll();
    EXPECT_FALSE(window.AcDesktopShortcut->isEnabled());
    EXPECT_TRUE(dialogs.calls().empty());
}

// The login loads the address book; the contacts action shows it for choosing, and a removal confirmed with OK
// reaches the server.
TEST_F(MainWindow, TheContactsActionShowsTheLoadedBookForChoosing)
{
    // Builds one address book record as the server keeps it. For contact(1, "Ann") the address
    // becomes "Ann@x".
    const auto contact = [](int Id, const char* First) {
        return QJsonObject { { QStringLiteral("id"), Id }, { QStringLiteral("firstname"), QString::fromUtf8(First) },
            { QStringLiteral("email"), QString::fromUtf8(First) + QStringLiteral("@x") } };
    };
    testsupport::RelayedService service(QJsonObject { { QStringLiteral("contacts"),
        QJsonObject { { QStringLiteral("alice"), QJsonArray { contact(1, "Ann"), contact(2, "Bo") } } } } });
    ASSERT_TRUE(service.start()) << service.errorString().toStdString();
    writeConfiguration();
    TLxUserData userData;
    {
        TfrmMain window;
        window.show();
        service.configure(window.Core().ftp());
        quint8 reason = 99;
        ASSERT_TRUE(window.App().Login(QStringLiteral("alice"), QStringLiteral("secret"), reason));
        ASSERT_EQ(userData.Contacts.Count(), 2);

        // Answers the question that AcRemove asks inside the contacts window. It is queued here
        // because AcContactsExecute does not return until that window has closed.
        dialogs.answer(foundation::mrYes);
        // Registers what to do once the window is up. The action below runs the dialog modally and
        // blocks, so the handler has to be in place before it and has to close the window itself,
        // here with AcOK.
        whenModalShownOf<TfrmContacts>([](TfrmContacts& Form) {
            EXPECT_EQ(Form.windowTitle(), QStringLiteral("Select contacts"));
            ASSERT_EQ(Form.lvContacts->topLevelItemCount(), 2);
            for (int row = 0; row < 2; ++row)
                EXPECT_EQ(Form.lvContacts->topLevelItem(row)->checkState(0), Qt::Unchecked);
            // Row 1 is Bo with id 2, which gives the expected "DELCONTACT cid=2" and leaves Ann as
            // the only contact. The removal takes the selected row, while the check mark set on
            // row 0 afterwards is for choosing; the two are independent.
            Form.lvContacts->topLevelItem(1)->setSelected(true);
            Form.AcRemove->trigger();
            Form.lvContacts->topLevelItem(0)->setCheckState(0, Qt::Checked);
            Form.AcOK->trigger();
        });
        window.AcContactsExecute();

        EXPECT_EQ(service.server().commandLines().filter(QStringLiteral("DELCONTACT")),
            QStringList { QStringLiteral("SITE DELCONTACT cid=2") });
        ASSERT_EQ(userData.Contacts.Count(), 1);
        EXPECT_EQ(userData.Contacts.Items(0)->FirstName, QStringLiteral("Ann"));
        // The handler is called directly, as a part of the program that needs recipients would do.
        // The window is cancelled, and what comes back is the contact with id 1 that was passed
        // in, not an empty list. The last comparison shows that the result refers to the same
        // contact object as the book, not to a copy.
        QStringList selection { QStringLiteral("1") };
        whenModalShownOf<TfrmContacts>([](TfrmContacts& Form) { Form.AcCancel->trigger(); });
        const std::unique_ptr<TLxContacts> chosen = userData.Contacts.OnSelectContacts(selection);
        ASSERT_EQ(chosen->Count(), 1);
        EXPECT_EQ(chosen->Items(0), userData.Contacts.Items(0));
    }
    // The book outlives the window, which takes its handlers along.
    EXPECT_FALSE(userData.Contacts.OnReload);
    EXPECT_FALSE(userData.Contacts.OnStore);
    EXPECT_FALSE(userData.Contacts.OnSelectContacts);
}

// Contacts that Thunderbird and a phone exported, imported in the contacts window: its OK stores the checked ones in
// the account's address book on the server, and the book loaded back from the server holds them whole.
TEST_F(MainWindow, ImportedContactsReachTheServersAddressBook)
{
    testsupport::RelayedService service(QJsonObject { { QStringLiteral("contacts"),
        QJsonObject { { QStringLiteral("alice"),
            QJsonArray {
                QJsonObject { { QStringLiteral("id"), 1 }, { QStringLiteral("firstname"), QStringLiteral("Ann") },
                    { QStringLiteral("email"), QStringLiteral("ann.berg@example.se") } } } } } } });
    ASSERT_TRUE(service.start()) << service.errorString().toStdString();
    writeConfiguration();
    TLxUserData userData;
    TfrmMain window;
    window.show();
    service.configure(window.Core().ftp());
    quint8 reason = 99;
    ASSERT_TRUE(window.App().Login(QStringLiteral("alice"), QStringLiteral("secret"), reason));
    ASSERT_EQ(userData.Contacts.Count(), 1);

    // The two paths are what the import's file dialog will return, so both files are read in a
    // single import.
    dialogs.answerFiles({ QStringLiteral(CONTACT_FIXTURES_DIR "/thunderbird.csv"),
        QStringLiteral(CONTACT_FIXTURES_DIR "/android-2.1.vcf") });
    // Two modal windows are nested here: the import window opens from inside the contacts window.
    // Its handler is therefore registered within the outer one, before AcImport is triggered,
    // since that call only returns when the import window is closed.
    whenModalShownOf<TfrmContacts>([](TfrmContacts& Form) {
        whenModalShownOf<TLxContactsImportForm>([](TLxContactsImportForm& Import) {
            // Ann is known; Cy has no address and Lukasz a letter the server cannot take.
            EXPECT_EQ(Import.Lv->topLevelItemCount(), 9);
            Import.BtnOK->click();
        });
        Form.AcImport->trigger();
        Form.AcOK->trigger();
    });
    window.AcContactsExecute();

    // Six of the nine contacts listed in the import go to the server, one command each. Together
    // with Ann, who was there from the start, that makes the seven lines expected below, with ids
    // 1 to 7.
    EXPECT_EQ(service.server().commandLines().filter(QStringLiteral("SITE ADDCONTACT")).size(), 6);
    // Writes each contact as one line so that a difference shows whole. The arg() call with
    // several values fills its places in a single pass, so a percent sign inside a name or company
    // cannot be mistaken for a later place. Empty fields leave the bars standing next to each
    // other, as in "|||" for Ann.
    QStringList book;
    for (const TLxContactRef& contact : userData.Contacts.List())
        book.append(QStringLiteral("%1 %2 <%3> %4|%5|%6|%7")
                        .arg(contact->Id)
                        .arg(contact->DisplayName(), contact->EMail, contact->Company, contact->WorkPhone,
                            contact->HomePhone, contact->MobilePhone));
    EXPECT_EQ(book,
        (QStringList { QStringLiteral("1 Ann <ann.berg@example.se> |||"),
            QStringLiteral("2 Bj\u00f6rn \u00d6berg <bjorn@oberg.example> \u00d6berg & S\u00f6ner AB|031-55 55 55||"),
            QStringLiteral("3 Bo Ek <bo.ek@example.net> |||"),
            QStringLiteral(
                "4 Hans-J\u00fcrgen Mark\u00fcs M\u00fcller-L\u00fcdenscheidt-Oberkirchner <hans-juergen@example.de> "
                "B\u00e4ckerei M\u00fcller GmbH||+49 30 7654321|"),
            QStringLiteral("5 J\u00f6rgen Str\u00f6m <jorgen@example.se> |||"),
            QStringLiteral("6 Kalle Anka <kalle@example.com> |||"),
            QStringLiteral("7 \u00c5sa \u00c5str\u00f6m <asa.astrom@example.se> |08-123 456||+46 70 123 45 67") }));
}

// A download on the main connection shows its progress in the status bar and keeps the list from input meanwhile.
TEST_F(MainWindow, ADownloadShowsItsGaugeAndTheBytesReceived)
{
    // The transfer is slowed down so that it lasts for several ticks of the watching timer. At
    // full speed it could be over before the gauge was ever seen.
    testsupport::RelayedService service(QJsonObject { { QStringLiteral("throttle_bps"), 400000 } });
    ASSERT_TRUE(service.start()) << service.errorString().toStdString();
    // 1000 times 1000 bytes divided by 1024 is 976.5625, which gives the "976.56 kB" expected in
    // the status text. Another size here needs another number there.
    const QByteArray content(1000 * 1000, 'd');
    ASSERT_TRUE(QDir().mkpath(service.server().homePath()));
    QFile served(service.server().homePath() + QStringLiteral("/holiday.avi"));
    ASSERT_TRUE(served.open(QIODevice::WriteOnly) && served.write(content) == content.size());
    served.close();
    writeConfiguration();
    TfrmMain window;
    window.show();
    service.configure(window.Core().ftp());
    quint8 reason = 99;
    ASSERT_TRUE(window.App().Login(QStringLiteral("alice"), QStringLiteral("secret"), reason));
    QTemporaryDir local;

    // Set by the timer's check and asserted at the end. Without it the test would pass even if the
    // gauge never appeared, because the checks inside the timer would simply not run.
    bool seen = false;
    QTimer watch;
    // ProtectedDownload blocks until the transfer ends but lets events through, so what shows
    // meanwhile can only be looked at from a timer. The check waits until the gauge has moved and
    // the status text is there, and then runs once.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (seen || window.sgProgress->value() <= 0 || window.spFilesStatusText->text().isEmpty())
            return;
        seen = true;
        EXPECT_TRUE(window.sgProgress->isVisible());
        EXPECT_FALSE(window.lvFiles->isEnabled());
        EXPECT_EQ(window.lblDirectory->text(), QStringLiteral("Downloading \"holiday.avi\"..."));
        EXPECT_TRUE(window.spFilesStatusText->text().endsWith(
            QStringLiteral(" of 976.56 kB sent/received (Press Esc to cancel)")))
            << window.spFilesStatusText->text().toStdString();
        ASSERT_NO_FATAL_FAILURE(saveScreenshot(window, "main-window-download-gauge.png"));
    });
    watch.start(50);

    EXPECT_TRUE(window.Core().Single().ProtectedDownload(
        QStringLiteral("/users/alice/holiday.avi"), local.filePath(QStringLiteral("holiday.avi")), false));

    EXPECT_TRUE(seen);
    // The call returns only when the display has been put back: gauge hidden, list open to input
    // and progress timer stopped. A list left disabled here would lock the user out after each
    // download.
    EXPECT_FALSE(window.sgProgress->isVisible());
    EXPECT_TRUE(window.lvFiles->isEnabled());
    EXPECT_FALSE(window.App().tmProgress->isActive());
    QFile received(local.filePath(QStringLiteral("holiday.avi")));
    ASSERT_TRUE(received.open(QIODevice::ReadOnly));
    EXPECT_EQ(received.readAll(), content);
}

// The self-answering question as the program shows it, every other dialog scripted.
class CountdownQuestions : public testsupport::ScriptedDialogService
{
public:
    // Only the self-answering question goes to the real Qt dialog, because the test needs its
    // window and its timer. The other kinds of dialog stay with the scripted base class, so they
    // open no window. The counter lets the test wait for the question and check that it came once.
    int autoDialog(QObject* Form, const QString& Text, foundation::MsgDlgType DlgType,
        foundation::MsgDlgButtons Buttons, int DefaultButton, int Seconds) override
    {
        ++asked;
        return foundation::QtDialogService().autoDialog(Form, Text, DlgType, Buttons, DefaultButton, Seconds);
    }

    int asked = 0;
};

// A keep-alive finds both connections gone, the program asks with a countdown whether to
// reconnect, the countdown answers Yes, and the reconnect logs in both connections and returns to
// the folder that was open. Question, reconnect window and server log are each caught by a handler
// or timer set up beforehand.
TEST_F(MainWindow, ALostConnectionAsksWithACountdownAndTheReconnectWindowBringsTheListBack)
{
    testsupport::RelayedService service;
    ASSERT_TRUE(service.start()) << service.errorString().toStdString();
    const QString music = service.server().homePath() + QStringLiteral("/Music");
    ASSERT_TRUE(QDir().mkpath(music));
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(music + QStringLiteral("/song.mp3"), "mp3"));
    writeConfiguration();
    TfrmMain window;
    window.show();
    service.configure(window.Core().ftp());
    quint8 reason = 99;
    ASSERT_TRUE(window.App().Login(QStringLiteral("alice"), QStringLiteral("secret"), reason));
    window.Core().session.CanWrite = true;
    // Looks a row up by the entry's name and gives -1 when it is not there, so callers compare
    // with 0 before they use it as a row.
    const auto rowNamed = [&window](const QString& Name) {
        for (int row = 0; row < window.App().FilesModel().rowCount(); ++row) {
            if (window.App().FilesModel().Row(row).Entry.Name() == Name)
                return row;
        }
        return -1;
    };
    ASSERT_GE(rowNamed(QStringLiteral("Music")), 0);
    window.lvFilesDblClick(window.App().FilesModel().index(rowNamed(QStringLiteral("Music")), 0));
    ASSERT_GE(rowNamed(QStringLiteral("song.mp3")), 0);
    // Both connections go with the next keep-alive; the attempt's logins take a moment, so the window can be seen.
    ASSERT_TRUE(service.server().setConfig(QJsonObject {
        { QStringLiteral("drop_on"), QJsonArray { QJsonObject { { QStringLiteral("command"), "keepalive" } } } },
        { QStringLiteral("delays"),
            QJsonArray { QJsonObject { { QStringLiteral("command"), "PASS" }, { QStringLiteral("ms"), 700 } } } } }));

    CountdownQuestions questions;
    QString countdown;
    whenModalShown([&](QDialog* dialog) {
        // The countdown's timer is found by its object name and its signal is sent by hand, so ten
        // seconds do not have to pass. Three ticks give "&Yes (7)" as the caption, counted down
        // from 10.
        auto* timer = dialog->findChild<QTimer*>(QStringLiteral("FTimer"));
        ASSERT_TRUE(timer);
        for (int tick = 0; tick < 3; ++tick)
            QMetaObject::invokeMethod(timer, "timeout");
        for (const QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->text().startsWith(QLatin1String("&Yes")))
                countdown = button->text();
        }
        ASSERT_NO_FATAL_FAILURE(saveScreenshot(*dialog, "connection-lost-question.png"));
        // Further ticks run the countdown to its end, where the question answers itself and
        // closes. Nobody presses a button, which is the case under test: an unattended program
        // reconnects.
        while (dialog->isVisible())
            QMetaObject::invokeMethod(timer, "timeout");
    });
    bool reconnectSeen = false;
    QTimer watch;
    // The reconnect window is only open while the attempt runs, so it too has to be caught by a
    // timer. The delay put on the PASS commands keeps it open long enough for the 20 ms ticks.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (reconnectSeen || !window.frmReconnect || !window.frmReconnect->isVisible())
            return;
        reconnectSeen = true;
        // The keep-alive runs again after the reconnect; it must not lose the connections a second time.
        EXPECT_TRUE(service.server().setConfig({}));
        EXPECT_EQ(window.frmReconnect->windowTitle(), QStringLiteral("Connection lost"));
        // The button sits in the middle of the window: 97 pixels on its left, 80 of its own and 97
        // on its right make the width of 274.
        EXPECT_EQ(window.frmReconnect->size(), QSize(274, 75));
        EXPECT_EQ(window.frmReconnect->lblMessage->text(), QStringLiteral("Reconnecting..."));
        EXPECT_EQ(window.frmReconnect->btnCancel->geometry(), QRect(97, 40, 80, 25));
        EXPECT_EQ(QApplication::activeModalWidget(), window.frmReconnect.data());
        ASSERT_NO_FATAL_FAILURE(saveScreenshot(*window.frmReconnect, "reconnect-window.png"));
    });
    watch.start(20);
    // The log already holds the first login. Remembering its length here lets the check below look
    // only at what was sent after the connection was lost.
    const qsizetype before = service.server().commandLog().size();

    ClientConfig().KeepAliveEnabled = true;
    ClientConfig().KeepAliveInterval = 5;
    // The keep-alive runs on a thread of its own with the command lock held, and both end with the
    // lambda. While join() blocks this thread no window can open, so the question and the
    // reconnect only begin in the event loop below, after the lock has been given back.
    std::thread keepAlive([&window] {
        const auto lock = window.Core().LockCommand();
        window.App().Timers().DoFtpConnectionKeepAlive(5000, true);
    });
    keepAlive.join();
    // Both conditions are needed. IsReconnecting is also false before anything has happened, so on
    // its own it would end the wait at once; the question must have been asked first.
    ASSERT_TRUE(testsupport::processEventsUntil(
        [&] { return questions.asked > 0 && !window.Core().IsReconnecting; }, std::chrono::seconds(60)));

    EXPECT_EQ(questions.asked, 1);
    EXPECT_EQ(countdown, QStringLiteral("&Yes (7)"));
    EXPECT_TRUE(reconnectSeen);
    EXPECT_FALSE(window.frmReconnect->isVisible());
    EXPECT_TRUE(window.App().Timers().tmAlive.isActive());
    // Joins user and command so the two connections can be told apart. The PASS from alice_FTRANS
    // shows that the transfer connection was logged in again, and the CWD from alice that the main
    // connection went back to Music and not to the home folder.
    QStringList after;
    for (const QJsonObject& entry : service.server().commandLog().mid(before))
        after.append(entry.value(QStringLiteral("user")).toString() + QStringLiteral(": ")
            + entry.value(QStringLiteral("line")).toString());
    EXPECT_TRUE(after.contains(QStringLiteral("alice_FTRANS: PASS ***")));
    EXPECT_TRUE(after.contains(QStringLiteral("alice: CWD /users/alice/Music")));

    window.App().RefreshList();
    EXPECT_GE(rowNamed(QStringLiteral("song.mp3")), 0);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Orvan (alice)"));
}

TEST_F(MainWindow, TheWelcomeViewShowsTheLocalPageWithTheWebEngine)
{
    // Removes the fake pane factory before the window is built, so the window makes a real web
    // engine pane. The next line makes the server look unreachable, which sends the program to its
    // local page, so the test loads nothing from the network.
    panes.reset();
    probes.serverAnswer = false;
    writeConfiguration();
    // Each place here that makes a TfrmHelp writes this file first, so that the control panel
    // settings are there when the panel is built.
    folder.write("data/gui.Orvan", "controlpanel.width=433\ncontrolpanel.top=80\ncontrolpanel.slidespeed=500\n");
    TfrmMain window;
    // The help panel becomes a child of the window, where another test finds it with findChild, so
    // Qt deletes it along with the window.
    window.frmHelp = new TfrmHelp(window);
    // Connected before show(), so the signal cannot be missed however early the load ends. Its
    // first argument, checked below, tells whether the load succeeded.
    QSignalSpy loaded(&window.WelcomeView->WebPane, &platform::web::WebPane::loadFinished);
    window.show();
    // The engine's first start takes seconds on a loaded machine.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !loaded.isEmpty(); }, std::chrono::seconds(30)));
    EXPECT_TRUE(loaded.first().first().toBool());
    // The engine draws the loaded page a moment later; the page is drawn once the pane shows more than one colour.
    QWidget* browser = window.WelcomeView->findChild<QWidget*>(QStringLiteral("WebBrowserPane"));
    ASSERT_NE(browser, nullptr);
    // Compares every fourth pixel in both directions, a sixteenth of the picture, with the corner
    // pixel. That keeps the test cheap enough to repeat while waiting. A pane of one colour, as
    // before the engine's first drawing, gives false.
    const auto drawn = [&] {
        const QImage shot = browser->grab().toImage();
        for (int y = 0; y < shot.height(); y += 4) {
            for (int x = 0; x < shot.width(); x += 4) {
                if (shot.pixel(x, y) != shot.pixel(0, 0))
                    return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(testsupport::processEventsUntil(drawn, std::chrono::seconds(30)));
    ASSERT_NO_FATAL_FAILURE(saveScreenshot(window, "welcome-view.png"));
    EXPECT_TRUE(dialogs.calls().empty());

    // F1 inside the page opens the help.
    window.WelcomeView->WebPane.focusPage();
    // The web view passes its focus to an inner widget, which is the one that receives keys. The
    // key press has to go there to take the same way as one typed in the page.
    ASSERT_NE(browser->focusProxy(), nullptr);
    EXPECT_FALSE(window.HelpShown);
    QTest::keyClick(browser->focusProxy(), Qt::Key_F1);
    EXPECT_TRUE(window.HelpShown);
}

TEST_F(MainWindow, AConfigurationThatCannotBeReadEndsTheProgram)
{
    // Makes a folder where the configuration file should be. The path exists, yet it cannot be
    // opened as a file, and this works whatever rights the user running the tests has.
    ASSERT_TRUE(QDir().mkpath(folder.filePath("data/Orvan.ini")));
    {
        // The window lives in a block of its own so that the checks after it also cover its
        // destruction: neither building nor tearing down may show a dialog or start a program.
        TfrmMain window;
        EXPECT_TRUE(foundation::terminateRequested());
        EXPECT_FALSE(window.isVisible());
    }
    EXPECT_TRUE(dialogs.calls().empty());
    EXPECT_TRUE(launcher.calls().empty());
}

// --- the welcome view and its login strip

class WelcomeView : public MainWindow
{
protected:
    // The files are written before the window is built because it reads them then. The window has
    // to become active before a test types, since key and focus checks mean nothing in an inactive
    // window. The service is connected last, which is early enough because no login runs by
    // itself.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MainWindow::SetUp());
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        folder.write("data/Orvan.ini",
            "[configuration]\nserver=storage.example\nlanguage=en\nvendor=orvan\n[vendor.orvan]\ncampaign=orvan\n"
            "url.welcome=https://www.orvan.example/client/welcome.%LANG.html\n");
        folder.write("data/gui.Orvan", "controlpanel.width=433\ncontrolpanel.top=80\ncontrolpanel.slidespeed=500\n");
        window = std::make_unique<TfrmMain>();
        window->frmHelp = new TfrmHelp(*window);
        view = window->WelcomeView;
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        service.configure(window->Core().ftp());
    }

    // Types into the login strip as the user would, after whatever the edits held.
    void type(const QString& user, const QString& password)
    {
        view->edUsername->clear();
        view->edPassword->clear();
        QTest::keyClicks(view->edUsername, user);
        QTest::keyClicks(view->edPassword, password);
    }

    // Counts login attempts by the passwords that reached the server. The pattern is tied to the
    // start of the line and to the whole word, so a command that merely contains those letters is
    // not counted.
    QStringList passwordsSent()
    {
        return service.server().commandLines().filter(QRegularExpression(QStringLiteral("^PASS\\b")));
    }

    // The order decides the destruction: the window goes first, then the service it is connected
    // to. The pointer view is only borrowed from the window and is not valid after it.
    testsupport::RelayedService service;
    std::unique_ptr<TfrmMain> window;
    TWelcomeView* view = nullptr;
};

// Runs a table of name and password pairs through CheckLoginFields. A row with a message must
// return false, show that message once and put the focus in the named field; a row without one
// must return true and ask nothing.
TEST_F(WelcomeView, CheckLoginFieldsRefusesWhatCannotBeSentAndFocusesTheField)
{
    struct Case
    {
        const char* user;
        const char* password;
        const char* message; // null: may be sent
        const char* focus;
    };
    // The limit for passwords lies between the rows "abcd", refused with four characters, and
    // "abcde", accepted with five. A name with an at sign gets a message of its own, so the user
    // learns what was wrong and does not just see the login fail.
    const Case cases[] = {
        { "", "secret", "You must enter a username.", "edUsername" },
        { "", "", "You must enter a username.", "edUsername" }, // the name is checked first
        { "alice@orvan.example", "secret", "You have entered an email address instead of a username.", "edUsername" },
        { "alice", "abcd", "You must enter a valid password.", "edPassword" },
        { "alice", "abcde", nullptr, nullptr },
        // As typed: blanks count, and go before sending.
        { "alice", "     ", nullptr, nullptr },
        { " ", "secret", nullptr, nullptr },
    };
    for (const Case& c : cases) {
        type(QString::fromUtf8(c.user), QString::fromUtf8(c.password));
        // Moves the focus away from both fields first. Otherwise a field that still had it from
        // the typing would pass the focus check without any action by the code.
        view->btnLogin->setFocus();
        if (c.message)
            dialogs.answer(foundation::mrOk);
        const size_t before = dialogs.calls().size();

        EXPECT_EQ(view->CheckLoginFields(), c.message == nullptr) << c.user << "/" << c.password;
        if (!c.message) {
            EXPECT_EQ(dialogs.calls().size(), before) << c.user << "/" << c.password;
            continue;
        }
        ASSERT_EQ(dialogs.calls().size(), before + 1) << c.user << "/" << c.password;
        EXPECT_EQ(dialogs.calls().back().text, QString::fromUtf8(c.message));
        EXPECT_EQ(dialogs.calls().back().dlgType, MsgDlgType::Error);
        EXPECT_EQ(dialogs.calls().back().buttons, foundation::MsgDlgButtons { MsgDlgBtn::OK });
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QLatin1String(c.focus)) << c.user << "/" << c.password;
    }
    // The check only decides whether a login may start. Even the accepted rows send nothing to the
    // server.
    EXPECT_TRUE(passwordsSent().isEmpty());
}

// Return in the name field only moves on to the password, and Enter there starts the login. Blanks
// are taken out everywhere and not just at the ends: " al ice " becomes "alice" and "sec ret"
// becomes "secret", and the fields show the cleaned values afterwards. The logout must empty both,
// so that the next user does not find them filled in.
TEST_F(WelcomeView, EnterKeysLogInWithTheBlanksRemovedAndALogoutEmptiesTheStrip)
{
    type(QStringLiteral(" al ice "), QStringLiteral("sec ret"));
    view->edUsername->setFocus();
    QTest::keyClick(view->edUsername, Qt::Key_Return);
    EXPECT_TRUE(view->edPassword->hasFocus());
    EXPECT_TRUE(passwordsSent().isEmpty());

    QTest::keyClick(view->edPassword, Qt::Key_Enter);
    EXPECT_EQ(window->App().Views().ActiveView, 2);
    EXPECT_TRUE(window->IsLoggedIn());
    EXPECT_EQ(view->edUsername->text(), QStringLiteral("alice"));
    EXPECT_EQ(view->edPassword->text(), QStringLiteral("secret"));
    EXPECT_EQ(view->StatusText(), QStringLiteral("Logging in..."));
    EXPECT_TRUE(view->acLogin->isEnabled());
    // One USER command on this connection shows that the two key presses together started a single
    // login.
    EXPECT_EQ(service.server().commandLines(QStringLiteral("alice")).filter(QStringLiteral("USER")).size(), 1);

    dialogs.answer(foundation::mrYes);
    window->App().acLogoutExecute();
    EXPECT_EQ(window->App().Views().ActiveView, 1);
    EXPECT_TRUE(view->edUsername->text().isEmpty());
    EXPECT_TRUE(view->edPassword->text().isEmpty());
    EXPECT_EQ(view->StatusText(), QStringLiteral("Not connected."));
    EXPECT_EQ(view->spStatusText->text(), QStringLiteral("Not connected."));
}

TEST_F(WelcomeView, ARefusedPasswordIsEmptiedAndFocusedAndNoSecondLoginRunsMeanwhile)
{
    // The server will refuse with 530, the FTP reply for "not logged in", which the client must
    // turn into the message about a wrong name or password.
    ASSERT_TRUE(service.server().setConfig(
        QJsonObject { { QStringLiteral("refuse_login"), QJsonObject { { QStringLiteral("code"), 530 } } } }));
    // Five blanks pass the check and are sent as an empty password.
    type(QStringLiteral("alice"), QStringLiteral("     "));
    // Starts as true, so the expectation of false further down also proves that the handler ran
    // while the message was open.
    bool enabledWhileRunning = true;
    // While the error message is open, both ways to start a login are tried again, the action and
    // the Return key. The single PASS command counted below shows that neither got through.
    dialogs.whileAsking = [&] {
        enabledWhileRunning = view->acLogin->isEnabled();
        view->acLogin->trigger();
        QTest::keyClick(view->edPassword, Qt::Key_Return);
    };
    dialogs.answer(foundation::mrOk);

    view->acLoginExecute();

    EXPECT_FALSE(enabledWhileRunning);
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.calls()[0].text,
        QStringLiteral("You have entered an incorrect username or password. Please check that you have entered them "
                       "correctly (they are case sensitive)."));
    EXPECT_EQ(passwordsSent().size(), 1);
    // The refused password must not stay behind in the FTP object, where a later reconnect could
    // send it again. The name stays in its field, so only the password has to be typed anew.
    EXPECT_EQ(window->Core().ftp().PassWord(), QString());
    EXPECT_EQ(view->edUsername->text(), QStringLiteral("alice"));
    EXPECT_TRUE(view->edPassword->text().isEmpty());
    EXPECT_TRUE(view->edPassword->hasFocus());
    EXPECT_TRUE(view->acLogin->isEnabled());
    EXPECT_FALSE(window->IsLoggedIn());
}

TEST_F(WelcomeView, ThePageChosenBeforeTheWindowShowsReachesThePaneMadeAfterAndF1OpensTheHelp)
{
    // The set-up's road ran before the window showed, in the configured language.
    const QUrl welcome(QStringLiteral("https://www.orvan.example/client/welcome.en.html"));
    // Two checks were made, in this order: first whether the server answers, then whether the
    // welcome page does. In the page's address %LANG has become "en", the configured language.
    ASSERT_EQ(probes.calls().size(), 2u);
    EXPECT_EQ(probes.calls()[0].server, QStringLiteral("storage.example"));
    EXPECT_EQ(probes.calls()[1].page, welcome);
    EXPECT_TRUE(window->App().WelcomePageLoaded());
    // The pane is made after the window shows, on a later turn of the event loop, while the page
    // was chosen before that. A single navigation in its log means the choice was kept and handed
    // over exactly once.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !panes->panes().isEmpty(); }));
    ASSERT_EQ(panes->panes().size(), 1);
    testsupport::FakeWebPane& pane = *panes->panes().first();
    EXPECT_EQ(pane.navigations(), (std::vector<testsupport::FakeWebPane::Navigation> { { welcome, {} } }));

    probes.serverAnswer = false;
    // The same road with an unreachable server ends at a file from the program's data folder,
    // picked by vendor and language, and without an error dialog.
    window->App().LoadWelcomePage();
    EXPECT_EQ(pane.lastUrl(), QUrl::fromLocalFile(folder.filePath("data/welcome/orvan/server_unreachable.en.html")));
    EXPECT_TRUE(dialogs.calls().empty());

    auto* help = window->findChild<QWidget*>(QStringLiteral("frmHelp"));
    ASSERT_NE(help, nullptr);
    EXPECT_FALSE(help->isVisible());
    EXPECT_TRUE(pane.pressKey(QKeyCombination(Qt::Key_F1)));
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(window->HelpShown);
}

// --- the title strip, the view actions and the window's keys

// A window as a login leaves it, active, with its help panel and data module, over an account with a folder "Docs".
class LoggedInWindow : public MainWindow
{
protected:
    // Folders and files come first: the login lists the account, so Docs and the web folder must
    // exist by then, and the window reads its configuration when built. The help panel and data
    // module are attached before the window shows. Only then does the service get connected and
    // the login run, so each test starts in view 2, in the home folder.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MainWindow::SetUp());
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        for (const char* name : { "/Docs", "/._mywebfiles_" })
            ASSERT_TRUE(QDir().mkpath(service.server().homePath() + QLatin1String(name)));
        folder.write("data/Orvan.ini",
            "[configuration]\nserver=storage.example\nlanguage=en\nvendor=orvan\n[vendor.orvan]\ncampaign=orvan\n"
            "url.web.files=https://web.example/files/%s/\nurl.web.home=https://web.example/%s/home\n");
        folder.write("data/gui.Orvan", "controlpanel.width=433\ncontrolpanel.top=80\ncontrolpanel.slidespeed=500\n");
        window = std::make_unique<TfrmMain>();
        window->frmHelp = new TfrmHelp(*window);
        window->dmMain = &dataModule;
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        service.configure(window->Core().ftp());
        quint8 reason = 99;
        ASSERT_TRUE(window->App().Login(QStringLiteral("alice"), QStringLiteral("secret"), reason));
    }

    // Gives null when the strip has no button of that name. The test of the hints checks each name
    // for that before it uses the result.
    QPushButton* titleButton(const char* name) const
    {
        return window->Frame->TitleStrip()->findChild<QPushButton*>(QLatin1String(name));
    }
    // Counts listings on the main connection. Transfers are logged under the user alice_FTRANS and
    // do not add to it, so a difference of one means the list was fetched once more.
    QStringList listings()
    {
        return service.server()
            .commandLines(QStringLiteral("alice"))
            .filter(QRegularExpression(QStringLiteral("^LIST")));
    }

    // Members are destroyed from the last to the first: the window goes before the data module and
    // the service, both of which it still points to.
    testsupport::RelayedService service;
    TdmMain dataModule;
    std::unique_ptr<TfrmMain> window;
};

TEST_F(LoggedInWindow, TheTitleStripButtonsCarryTheirHintsAndFollowTheSession)
{
    // The hints also document the keys, so a changed shortcut needs its text changed here as well.
    // The last three are the frame's own buttons and have no key.
    const std::pair<const char*, const char*> hints[] = { { "btnAppFiles", "Files (Ctrl+F1)" },
        { "btnAppMail", "Mail (Ctrl+F2)" }, { "btnAppMobile", "Web Files / Blog" }, { "btnPlayer", "Player (Ctrl+1)" },
        { "btnBackup", "Backup (Ctrl+2)" }, { "btnNewWindow", "Open a new window (Ctrl+3)" },
        { "btnHelp", "Help (Ctrl+4 or F1)" }, { "btnLogout", "Logout (Ctrl+5)" }, { "Minimize", "Minimize" },
        { "Maximize", "Maximize" }, { "Close", "Close" } };
    for (const auto& [name, hint] : hints) {
        ASSERT_NE(titleButton(name), nullptr) << name;
        EXPECT_EQ(titleButton(name)->toolTip(), QString::fromUtf8(hint)) << name;
    }
    // The mail view logged in to the emulator's quiet mail stand-in.
    for (const char* name : { "btnAppFiles", "btnAppMail", "btnAppMobile", "btnPlayer", "btnLogout", "btnHelp" })
        EXPECT_TRUE(titleButton(name)->isEnabled()) << name;
    EXPECT_TRUE(window->DSF->IsButtonDown(QStringLiteral("btnAppFiles")));
    ASSERT_NO_FATAL_FAILURE(saveScreenshot(*window, "main-window-title-buttons.png"));

    // A press runs the button's action: the files button in the file list stays there without listing again.
    const qsizetype before = listings().size();
    // A button in the strip acts on the press, not on the release. Choosing the view that is
    // already open must not list the folder again, so the number of listings stays as it was.
    QTest::mousePress(titleButton("btnAppFiles"), Qt::LeftButton);
    QTest::mouseRelease(titleButton("btnAppFiles"), Qt::LeftButton);
    EXPECT_EQ(window->App().Views().ActiveView, 2);
    EXPECT_EQ(listings().size(), before);

    dialogs.answer(foundation::mrYes);
    QTest::mousePress(titleButton("btnLogout"), Qt::LeftButton);
    // The click ends, so that no later test in this process starts with the button held.
    QTest::mouseRelease(titleButton("btnLogout"), Qt::LeftButton);
    EXPECT_FALSE(window->IsLoggedIn());
    // After the logout the buttons that need a session are off and the files button is no longer
    // held down. The help button was enabled above and is not in this list, since help is not tied
    // to a session.
    for (const char* name : { "btnAppFiles", "btnAppMail", "btnAppMobile", "btnPlayer", "btnLogout" })
        EXPECT_FALSE(titleButton(name)->isEnabled()) << name;
    EXPECT_FALSE(window->DSF->IsButtonDown(QStringLiteral("btnAppFiles")));
}

// Names by which assistive technology finds each accessible object below Node, by the widget it stands for.
void collectAccessibleNames(QAccessibleInterface* Node, std::map<QObject*, QString>& Names)
{
    // Goes depth first through the whole tree. The check of Node inside the condition lets the
    // function be called with a null interface, as for an object without accessibility support,
    // and then does nothing.
    for (int i = 0; Node && i < Node->childCount(); ++i) {
        QAccessibleInterface* child = Node->child(i);
        if (!child)
            continue;
        // Children that stand for no object of their own, such as cells of a list, may report a
        // null object. They share a single key in the map, which does no harm because callers look
        // up widgets only.
        Names[child->object()] = child->text(QAccessible::Name);
        collectAccessibleNames(child, Names);
    }
}

// The client driven by a screen reader through Qt's accessibility interfaces: every button of the title strip and of
// the tool bars is found in the window's tree by its hint, and the popup menus are listed with their items.
TEST_F(LoggedInWindow, AssistiveTechnologyFindsEveryButtonByNameAndReachesThePopupMenus)
{
    std::map<QObject*, QString> names;
    collectAccessibleNames(QAccessible::queryAccessibleInterface(window.get()), names);
    QList<QAbstractButton*> buttons = window->Frame->TitleStrip()->findChildren<QAbstractButton*>();
    for (const QToolBar* toolbar : window->findChildren<QToolBar*>())
        buttons += toolbar->findChildren<QAbstractButton*>();
    // Counts the buttons that were really compared, so the loop cannot pass by skipping them all.
    // Eleven in the title strip and five of the file list's six, with the web files button hidden
    // in this view, make the minimum of 16.
    int checked = 0;
    for (QAbstractButton* button : buttons) {
        // Hidden buttons are skipped because they need not appear in the accessible tree.
        // isVisibleTo asks about the button in relation to the window, whether or not the window
        // itself is on screen.
        if (!button->isVisibleTo(window.get()))
            continue;
        SCOPED_TRACE(button->objectName().toStdString());
        ASSERT_TRUE(names.contains(button));
        EXPECT_FALSE(names[button].isEmpty());
        EXPECT_EQ(names[button], button->toolTip());
        ++checked;
    }
    // The eight buttons of the title strip, its three frame buttons, and the file list's tool bar.
    EXPECT_GE(checked, 11 + 5);

    // The popup menus open through the buttons' accessible actions, as a screen reader presses them, and through the
    // menu key; each says what it is and names its items, and the arrow keys walk them (the focus a bridge passes on).
    const auto itemNames = [](QAccessibleInterface* Menu) {
        // Only children with the role of a menu item are named. Separators have another role and
        // are left out, so the lists compared below hold captions alone.
        QStringList items;
        for (int i = 0; i < Menu->childCount(); ++i) {
            if (Menu->child(i)->role() == QAccessible::MenuItem)
                items.append(Menu->child(i)->text(QAccessible::Name));
        }
        return items;
    };
    // Presses through the accessible interface, as a screen reader does, without mouse or key
    // events. The action has to be offered by name first. The assertions leave only this lambda,
    // so its callers wrap it again.
    const auto press = [](QWidget* Button, const QString& Action) {
        QAccessibleActionInterface* actions = QAccessible::queryAccessibleInterface(Button)->actionInterface();
        ASSERT_NE(actions, nullptr);
        ASSERT_TRUE(actions->actionNames().contains(Action));
        actions->doAction(Action);
    };

    ASSERT_NO_FATAL_FAILURE(press(titleButton("btnAppMobile"), QAccessibleActionInterface::pressAction()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->pmMobile->isVisible(); }, 5000));
    QAccessibleInterface* mobile = QAccessible::queryAccessibleInterface(window->pmMobile);
    EXPECT_EQ(mobile->role(), QAccessible::PopupMenu);
    EXPECT_EQ(mobile->text(QAccessible::Name), QStringLiteral("Web Files / Blog"));
    EXPECT_EQ(itemNames(mobile),
        (QStringList {
            QStringLiteral("Web Files"), QStringLiteral("Blog"), QStringLiteral("Visit My Orvan Web Home") }));
    window->pmMobile->hide();

    EXPECT_EQ(QAccessible::queryAccessibleInterface(window->btnViews)->role(), QAccessible::ButtonMenu);
    // The view button's menu runs its own loop while it shows.
    QStringList viewItems;
    // This menu blocks its caller until it closes, so a timer started beforehand reads it and then
    // closes it. Without the close() in the handler the press below would not return. The result
    // holds the menu's own name first, then its items.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, window.get(), [&] {
        if (!window->pmViews->isVisible())
            return;
        poll.stop();
        QAccessibleInterface* views = QAccessible::queryAccessibleInterface(window->pmViews);
        viewItems = QStringList { views->text(QAccessible::Name) } + itemNames(views);
        window->pmViews->close();
    });
    poll.start(5);
    ASSERT_NO_FATAL_FAILURE(press(window->btnViews, QAccessibleActionInterface::showMenuAction()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewItems.isEmpty(); }, 5000));
    EXPECT_EQ(
        viewItems, (QStringList { QStringLiteral("View"), QStringLiteral("Thumbnails"), QStringLiteral("Details") }));

    window->lvFiles->setFocus();
    const QPoint center = window->lvFiles->viewport()->rect().center();
    // Built with the reason Keyboard, as for the menu key, and sent to the viewport, which is the
    // widget that receives such events in an item view.
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, center, window->lvFiles->viewport()->mapToGlobal(center));
    QApplication::sendEvent(window->lvFiles->viewport(), &menuKey);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->pmFiles->isVisible(); }, 5000));
    QAccessibleInterface* files = QAccessible::queryAccessibleInterface(window->pmFiles);
    EXPECT_EQ(files->role(), QAccessible::PopupMenu);
    EXPECT_EQ(files->text(QAccessible::Name), QStringLiteral("Files"));
    EXPECT_TRUE(itemNames(files).contains(QStringLiteral("Download to...")));
    QTest::keyClick(window->pmFiles, Qt::Key_Down);
    ASSERT_NE(window->pmFiles->activeAction(), nullptr);
    EXPECT_FALSE(window->pmFiles->activeAction()->text().isEmpty());
    window->pmFiles->hide();
}

// Covers the button whose menu leads to two other views. While the menu is open this button is
// shown pressed and the current view's button is not; closing it without a choice must give the
// mark back to the files button, and choosing an item keeps it on this one.
TEST_F(LoggedInWindow, TheWebFilesBlogButtonOpensItsMenuBelowItselfAndClosingItShowsTheViewsButton)
{
    QPushButton* mobile = titleButton("btnAppMobile");
    QTest::mousePress(mobile, Qt::LeftButton);

    ASSERT_TRUE(window->pmMobile->isVisible());
    // The expected place is the button's lower left corner in screen coordinates, so the menu
    // hangs directly below it wherever the window stands.
    EXPECT_EQ(window->pmMobile->pos(), mobile->mapToGlobal(QPoint(0, mobile->height())));
    EXPECT_TRUE(window->MobileMenuOpen);
    EXPECT_TRUE(window->DSF->IsButtonDown(QStringLiteral("btnAppMobile")));
    EXPECT_FALSE(window->DSF->IsButtonDown(QStringLiteral("btnAppFiles")));
    QStringList items;
    for (const QAction* item : window->pmMobile->actions())
        items.append(item->text() + QLatin1Char('\t') + item->shortcut().toString());
    EXPECT_EQ(items,
        (QStringList { QStringLiteral("Web Files\tCtrl+F3"), QStringLiteral("Blog\tCtrl+F4"),
            QStringLiteral("Visit My Orvan Web Home\tCtrl+F5") }));
    // The menu is a window of its own: drawn into the picture of the main window where it stands.
    QPixmap shot = window->grab();
    {
        // The painter is limited to this block because it has to be finished before the picture is
        // saved.
        QPainter painter(&shot);
        painter.drawPixmap(window->mapFromGlobal(window->pmMobile->pos()), window->pmMobile->grab());
    }
    ASSERT_TRUE(shot.save(QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER "/main-window-mobile-menu.png")));

    window->pmMobile->hide();
    // The click ends, so that no later test in this process starts with the button held.
    QTest::mouseRelease(mobile, Qt::LeftButton);
    EXPECT_FALSE(window->MobileMenuOpen);
    EXPECT_TRUE(window->DSF->IsButtonDown(QStringLiteral("btnAppFiles")));
    EXPECT_FALSE(window->DSF->IsButtonDown(QStringLiteral("btnAppMobile")));

    window->acBlog->trigger();
    EXPECT_EQ(window->App().Views().ActiveView, 5);
    EXPECT_TRUE(window->BlogView->isVisible());
    EXPECT_TRUE(window->DSF->IsButtonDown(QStringLiteral("btnAppMobile")));
    EXPECT_FALSE(window->DSF->IsButtonDown(QStringLiteral("btnAppFiles")));

    // The web files: the file list in the web folder, with its own button instead of Home.
    window->acWebFiles->trigger();
    EXPECT_EQ(window->App().Views().ActiveView, 6);
    EXPECT_TRUE(window->pnlFiles->isVisible());
    EXPECT_FALSE(window->BlogView->isVisible());
    // The web files live in a folder of the account and use the same list panel as view 2. What
    // differs is the folder on show and which of the two buttons, Home or the one for the browser,
    // is visible.
    EXPECT_EQ(window->Core().session.RemoteDir, QStringLiteral("/users/alice/._mywebfiles_"));
    EXPECT_TRUE(window->btnViewWebFilesInWB->isVisible());
    EXPECT_TRUE(window->acViewWebFilesInWB->isEnabled());
    EXPECT_FALSE(window->btnHome->isVisible());
    EXPECT_TRUE(window->DSF->IsButtonDown(QStringLiteral("btnAppMobile")));
}

TEST_F(MainWindow, TheHelpHintReadsInTheUsersLanguage)
{
    // Puts the built translations where the program looks for them, in its data folder, before the
    // language is chosen.
    ASSERT_TRUE(QFile::link(QStringLiteral(ORVAN_TEST_LOCALE_FOLDER), folder.filePath("data/locale")));
    writeConfiguration();
    ASSERT_TRUE(InitLanguage(QStringLiteral("sv")));
    // The language holds for the whole process, so the guard sets it back even when an assertion
    // ends the test early. It is declared before the window and therefore runs after the window is
    // gone, and later tests do not start in Swedish.
    const auto english = qScopeGuard([] { InitLanguage(QString()); });
    TfrmMain window;
    const auto* help = window.Frame->TitleStrip()->findChild<QPushButton*>(QStringLiteral("btnHelp"));
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->toolTip(), QStringLiteral("Hjälp (Ctrl+4 eller F1)"));
}

// Presses the keys one after another in the same window, so each step starts from the state the
// last one left: the folder opened by Enter is the one that Esc lists again.
TEST_F(LoggedInWindow, TheWindowsKeys)
{
    // F1 brings the help panel out.
    QTest::keyClick(window->lvFiles, Qt::Key_F1);
    EXPECT_TRUE(window->HelpShown);

    // Enter opens the focused row, which becomes the selected one.
    const QModelIndex docs = window->App().FilesModel().index(0, 0);
    ASSERT_EQ(docs.data(client::FileListModel::EntryRole).toString(), QStringLiteral("Docs"));
    window->lvFiles->setFocus();
    // NoUpdate moves the current row without selecting it. That leaves it to the Enter handler to
    // select the row before it opens it, which is the case being checked.
    window->lvFiles->selectionModel()->setCurrentIndex(docs, QItemSelectionModel::NoUpdate);
    QTest::keyClick(window->lvFiles, Qt::Key_Return);
    EXPECT_EQ(window->lblDirectory->text(), QStringLiteral("Docs"));
    EXPECT_EQ(window->Core().session.RemoteDir, QStringLiteral("/users/alice/Docs"));

    // "+" and "-" size the list's font between 7 and 13 points.
    QFont font = window->lvFiles->font();
    font.setPointSize(10);
    window->lvFiles->setFont(font);
    // Presses one key several times and gives the resulting size. From 10 points five "+" would
    // give 15 and stop at 13; from there ten "-" would give 3 and stop at 7. The thumbnail view
    // has to follow to the same size.
    const auto press = [&](const char* key, int times) {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(window->lvFiles, key[0]);
        return window->lvFiles->font().pointSize();
    };
    EXPECT_EQ(press("+", 5), 13);
    EXPECT_EQ(press("-", 10), 7);
    EXPECT_EQ(window->lvThumbnails->font().pointSize(), 7);

    // Esc after a cut takes the marks away by listing again.
    window->Core().files.CutList = QStringList { QStringLiteral("/users/alice/Docs/a.txt") };
    // The cut mark was put in by hand, so no file of that name needs to exist. One more listing
    // than before shows that Esc both emptied the list of cut files and drew the rows anew.
    const qsizetype before = listings().size();
    QTest::keyClick(window->lvFiles, Qt::Key_Escape);
    EXPECT_TRUE(window->Core().files.CutList.isEmpty());
    EXPECT_EQ(listings().size(), before + 1);

    // Shift+Alt+V tells the version.
    dialogs.answer(foundation::mrOk);
    QTest::keyClick(window->lvFiles, Qt::Key_V, Qt::ShiftModifier | Qt::AltModifier);
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.calls()[0].text,
        QStringLiteral("Version number: ") + dataModule.GetVersionString(false) + QLatin1Char(' '));
    EXPECT_EQ(dialogs.calls()[0].dlgType, MsgDlgType::Information);
}

// Ctrl+1 starts the closed player from the server's playlist; Enter on an MP3 row plays it; the selection goes to
// the player's list without playing.
TEST_F(LoggedInWindow, ThePlayerKeyAnOpenedMp3RowAndAnEnqueuedSelectionReachThePlayer)
{
    testsupport::RecordingPlayer player;
    // From here on the window's player commands go to the recorder, which notes the calls in order
    // and plays nothing.
    window->App().Main().Player().SetPlayer(player);
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(service.server().homePath() + QStringLiteral("/song.mp3"), "x"));
    window->App().RefreshList();

    window->lvFiles->setFocus();
    QTest::keySequence(window->lvFiles, QKeySequence(Qt::CTRL | Qt::Key_1));
    EXPECT_EQ(player.events,
        (QStringList { QStringLiteral("LoadFromServer"), QStringLiteral("PlayCurrentTrack"), QStringLiteral("Show") }));

    player.events.clear();
    // Finds the row by its name on the server and stops at the first match, so the test does not
    // depend on where song.mp3 is sorted.
    const QModelIndexList songs = window->App().FilesModel().match(window->App().FilesModel().index(0, 0),
        client::FileListModel::EntryRole, QStringLiteral("song.mp3"), 1, Qt::MatchExactly);
    ASSERT_EQ(songs.size(), 1);
    window->lvFiles->selectionModel()->setCurrentIndex(songs.first(), QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(window->lvFiles, Qt::Key_Return);
    EXPECT_EQ(player.events, (QStringList { QStringLiteral("SetPlaylist play"), QStringLiteral("Show") }));
    EXPECT_EQ(player.tracks(), QStringList { QStringLiteral("/users/alice/song.mp3|song.mp3") });

    // The same file is sent in both cases; only the mode differs. Opening the row gives "play" and
    // brings the player up, while enqueueing gives "keep" and leaves out the Show, so what is
    // playing goes on undisturbed.
    player.events.clear();
    window->miEnqueueClick();
    EXPECT_EQ(player.events, QStringList { QStringLiteral("SetPlaylist keep") });
    EXPECT_EQ(player.tracks(), QStringList { QStringLiteral("/users/alice/song.mp3|song.mp3") });
}

// The player and the playlist window are made with the window; the playlist is stored as the session ends, only
// when the player was used since the login.
TEST_F(LoggedInWindow, LogoutStoresThePlaylistOnlyWhenThePlayerWasUsed)
{
    // Both windows have no parent, so they are top-level windows of their own and Qt does not
    // delete them with the main window; the main window holds them itself. They start with equal
    // widths.
    ASSERT_NE(window->frmPlayer, nullptr);
    ASSERT_NE(window->frmPlaylist, nullptr);
    EXPECT_EQ(window->frmPlayer->parent(), nullptr);
    EXPECT_EQ(window->frmPlaylist->parent(), nullptr);
    EXPECT_EQ(window->App().Main().Player().Player(), window->frmPlayer.get());
    EXPECT_EQ(window->frmPlaylist->width(), window->frmPlayer->width());

    const QString stored = service.server().homePath() + QStringLiteral("/.playlist");
    // The bytes are compared whole after the logout. Since uploading an equal list would leave the
    // file looking untouched, the command log is searched for a STOR of it as well.
    const QByteArray before = "[playlist]\r\nCount=1\r\nCurrentTrack=0\r\n[item0]\r\nFilename=/users/alice/old.mp3\r\n";
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(stored, before));
    dialogs.answer(foundation::mrYes);
    window->App().acLogoutExecute();
    ASSERT_FALSE(window->IsLoggedIn());
    EXPECT_EQ(testsupport::readFile(stored), before);
    EXPECT_TRUE(service.server()
                    .commandLines(QStringLiteral("alice"))
                    .filter(QStringLiteral("/.playlist"))
                    .filter(QStringLiteral("STOR"))
                    .isEmpty());

    quint8 reason = 99;
    ASSERT_TRUE(window->App().Login(QStringLiteral("alice"), QStringLiteral("secret"), reason));
    // Passing true leaves the player hidden, whereas the test without a stream passes false and
    // sees it open. Hidden or not, this counts as using the player, so the logout now stores the
    // list. The stored name is the folder and the file joined: /users/alice/Music/new.mp3.
    window->App().PlayFiles({ QStringLiteral("new.mp3") }, QStringLiteral("/users/alice/Music"), true);
    EXPECT_FALSE(window->frmPlayer->isVisible());
    dialogs.answer(foundation::mrYes);
    window->App().acLogoutExecute();
    ASSERT_FALSE(window->IsLoggedIn());
    TLxPlaylist back;
    ASSERT_TRUE(back.LoadFromFile(stored));
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(back.GetItem(0).FileName, QStringLiteral("/users/alice/Music/new.mp3"));
}

// This emulator serves no streams, so the proxy refused "STARTMP3" at the login: play says so at once, and no stream
// request goes to the FTP server in its place (nor anywhere else).
TEST_F(LoggedInWindow, WithoutAStreamPortThePlayerSaysSoAndSendsNoStreamRequest)
{
    EXPECT_EQ(window->Core().session.StreamPort, 0);
    ASSERT_NO_FATAL_FAILURE(
        testsupport::writeFile(service.server().homePath() + QStringLiteral("/Music/song.mp3"), "x"));
    window->App().PlayFiles({ QStringLiteral("song.mp3") }, QStringLiteral("/users/alice/Music"), false);
    ASSERT_TRUE(window->frmPlayer->isVisible());
    EXPECT_EQ(window->frmPlayer->Controller().PlayState(), player::PlayerController::psStopped);
    EXPECT_EQ(window->frmPlayer->lblTrackInfo->toolTip(), QStringLiteral("Can't play: the server offers no stream."));
    ASSERT_NO_FATAL_FAILURE(saveScreenshot(*window->frmPlayer, "player-no-stream-port.png"));

    // Whatever was on its way has arrived by the reply to the next command.
    QString reply;
    window->Core().SiteCommand(QStringLiteral("GETID3"), QStringLiteral("/users/alice/Music/song.mp3"), reply);
    const QStringList lines = service.server().commandLines();
    // Looks for the stream command and also for the lines of an HTTP request, because a request
    // sent to the FTP port by mistake would be logged as odd command lines. On failure the whole
    // log is printed.
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^(SITE STREAM|GET|HEAD|Host:|User-Agent:)"),
                  QRegularExpression::CaseInsensitiveOption)),
        QStringList())
        << lines.join(QLatin1Char('\n')).toStdString();
    window->frmPlayer->close();
}

TEST_F(LoggedInWindow, EscDuringASingleDownloadAbortsIt)
{
    // Slows the transfer so that Esc arrives while it still runs. The file of two million bytes is
    // large enough that the timer sees the gauge move long before the end.
    ASSERT_TRUE(service.server().setConfig(QJsonObject { { QStringLiteral("throttle_bps"), 200000 } }));
    QFile served(service.server().homePath() + QStringLiteral("/holiday.avi"));
    ASSERT_TRUE(served.open(QIODevice::WriteOnly) && served.write(QByteArray(2000 * 1000, 'd')) == 2000 * 1000);
    served.close();
    QTemporaryDir local;
    bool aborting = false;
    QTimer watch;
    // The download blocks this thread, so the key has to be pressed from a timer inside its event
    // loop. The check of the gauge makes sure data is already flowing, and once the abort has been
    // taken up the key is not pressed again.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (aborting || window->sgProgress->value() <= 0)
            return;
        QTest::keyClick(window.get(), Qt::Key_Escape);
        aborting = window->Core().IsAborting;
    });
    watch.start(20);

    EXPECT_FALSE(window->Core().Single().ProtectedDownload(
        QStringLiteral("/users/alice/holiday.avi"), local.filePath(QStringLiteral("holiday.avi")), false));

    // An abort has three results: the call returns false, no partly filled file stays on the disk,
    // and the server has been told with ABOR.
    EXPECT_TRUE(aborting);
    EXPECT_FALSE(QFile::exists(local.filePath(QStringLiteral("holiday.avi"))));
    EXPECT_FALSE(service.server().commandLines(QStringLiteral("alice")).filter(QStringLiteral("ABOR")).isEmpty());
}

// Each action with a key is triggered by it exactly once, and by no key while another window is the active one.
TEST_F(LoggedInWindow, EveryShortcutTriggersItsActionOnceAndOnlyInTheActiveWindow)
{
    // The file list's actions hold their keys in the file list.
    ASSERT_EQ(window->App().Views().ActiveView, 2);
    // Pairs each action with its own counter. The list has to be complete before the counters are
    // connected below, because the handlers hold references into it and a later insertion could
    // move the elements.
    std::vector<std::pair<QAction*, int>> counted;
    // Only the window's direct children are taken, which is where it keeps its actions. Those of
    // nested widgets are not part of the list being compared.
    for (QAction* action : window->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (action->shortcuts().isEmpty())
            continue;
        // Only the key's road is under test here, not what the actions do.
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
        counted.emplace_back(action, 0);
    }
    for (auto& [action, count] : counted)
        QObject::connect(action, &QAction::triggered, [&count = count] { ++count; });
    QStringList names;
    for (const auto& [action, count] : counted)
        names.append(action->objectName());
    // Sorted because the order in which the actions are made does not matter here. An action added
    // with a key, or one that loses its key, changes this list and has to be entered below.
    names.sort();
    EXPECT_EQ(names,
        (QStringList { QStringLiteral("AcContacts"), QStringLiteral("AcHomeDir"), QStringLiteral("AcParentDir"),
            QStringLiteral("AcRefreshDir"), QStringLiteral("acBackup"), QStringLiteral("acBlog"),
            QStringLiteral("acCalcFolderSize"), QStringLiteral("acFiles"), QStringLiteral("acHelp"),
            QStringLiteral("acLogout"), QStringLiteral("acMail"), QStringLiteral("acNewWindow"),
            QStringLiteral("acPlayer"), QStringLiteral("acShowVersionNumber"), QStringLiteral("acToggleView"),
            QStringLiteral("acUploadFolder"), QStringLiteral("acViewWebFilesInWB"), QStringLiteral("acVisitWebHome"),
            QStringLiteral("acWebFiles"), QStringLiteral("miCopy"), QStringLiteral("miCut"), QStringLiteral("miDelete"),
            QStringLiteral("miDownload"), QStringLiteral("miEnqueue"), QStringLiteral("miMailFilesTo"),
            QStringLiteral("miNewDirectory"), QStringLiteral("miOpen"), QStringLiteral("miPaste"),
            QStringLiteral("miRename"), QStringLiteral("miSelectAll"), QStringLiteral("miStreamFile"),
            QStringLiteral("miUpload") }));

    const auto pressAll = [&] {
        // A disabled or hidden action does not react to its shortcut, so each is switched on right
        // before its key. The key always goes to the file list, in both rounds, so the only
        // difference between them is which window is active.
        for (auto& [action, count] : counted) {
            for (const QKeySequence& key : action->shortcuts()) {
                action->setEnabled(true);
                // The file list's items follow its selection: shown for the key alone.
                action->setVisible(true);
                QTest::keySequence(window->lvFiles, key);
            }
        }
    };
    window->lvFiles->setFocus();
    pressAll();
    for (const auto& [action, count] : counted)
        EXPECT_EQ(count, int(action->shortcuts().size())) << action->objectName().toStdString();

    // With another window active, the same keys sent to the same list must trigger nothing. This
    // fails for an action whose shortcut was made to work in the whole application.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    for (auto& [action, count] : counted)
        count = 0;
    pressAll();
    for (const auto& [action, count] : counted)
        EXPECT_EQ(count, 0) << action->objectName().toStdString();
}

// The launcher remembers, for each start, whether the main window's placement was already stored.
TEST_F(MainWindow, TheFileListsMenuAndItsRefusalsReadInTheUsersLanguage)
{
    ASSERT_TRUE(QFile::link(QStringLiteral(ORVAN_TEST_LOCALE_FOLDER), folder.filePath("data/locale")));
    writeConfiguration();
    ASSERT_TRUE(InitLanguage(QStringLiteral("sv")));
    // Declared before the window, so the language changes back only after the window is gone, also
    // when an assertion ends the test early.
    const auto english = qScopeGuard([] { InitLanguage(QString()); });
    TfrmMain window;
    // A caption may carry its key after a tab, as in "Uppdatera mappen\tF5"; the menu shows that
    // part in the column for shortcuts, and it is not translated.
    EXPECT_EQ(window.miDelete->text(), QStringLiteral("Ta bort"));
    EXPECT_EQ(window.miRefreshDir->text(), QStringLiteral("Uppdatera mappen\tF5"));
    EXPECT_EQ(window.miSharing->text(), QStringLiteral("Dela..."));
    EXPECT_EQ(QCoreApplication::translate("", "Filename can't contain a slash (/)."),
        QStringLiteral("Filnamnet kan inte innehålla ett snedstreck (/)."));
}

// The row of Name in the file list.
QModelIndex rowOf(TfrmMain& Window, const QString& Name)
{
    // Compares the name of the entry and not the display text, so ".." can be looked up too. A
    // name that is not listed gives an invalid index.
    for (int row = 0; row < Window.App().FilesModel().rowCount(); ++row) {
        if (Window.App().FilesModel().Row(row).Entry.Name() == Name)
            return Window.App().FilesModel().index(row, 0);
    }
    return {};
}

// The visible items of a menu as "caption<tab>key", "-" for a separator.
QStringList shownItems(const QMenu& Menu)
{
    // Hidden items are left out, while separators are listed whether shown or not. The part of a
    // caption behind a tab is cut off and the action's real shortcut put in its place, so "Open"
    // with Ctrl+O gives "Open\tCtrl+O". A visible but disabled item gets " (off)" at the end.
    QStringList items;
    for (const QAction* action : Menu.actions()) {
        if (action->isSeparator())
            items.append(QStringLiteral("-"));
        else if (action->isVisible())
            items.append(action->text().section(QLatin1Char('\t'), 0, 0) + QLatin1Char('\t')
                + action->shortcut().toString() + (action->isEnabled() ? QString() : QStringLiteral(" (off)")));
    }
    return items;
}

// Opening the popup records the rows it was opened for, and a command chosen from it works on that
// record even if the selection has moved since. Afterwards the record must be gone, or a key
// pressed later would act on the earlier rows.
TEST_F(LoggedInWindow, ThePopupOverTheListOffersItsItemsAndItsRowsServeOnlyItsCommand)
{
    const QString home = service.server().homePath();
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(home + QStringLiteral("/a.txt"), "a"));
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(home + QStringLiteral("/b.txt"), "b"));
    window->AcRefreshDir->trigger();
    QTreeView* list = window->lvFiles;
    const QModelIndex a = rowOf(*window, QStringLiteral("a.txt"));
    ASSERT_TRUE(a.isValid());

    // Every item of the menu, in order, whatever is shown now.
    QStringList names;
    for (const QAction* action : window->pmFiles->actions())
        names.append(action->isSeparator() ? QStringLiteral("-") : action->objectName());
    EXPECT_EQ(names.join(QLatin1Char(' ')),
        QStringLiteral(
            "miOpen AcOpenWith miDownload miStreamFile miEnqueue miMailFilesTo miSharing acWebAccess acDropboxSettings "
            "miSendSharingInfo acCalcFolderSize - miUpload acUploadFolder miRefreshDir miNewDirectory - miCut "
            "miCopy miPaste miSelectAll - miDelete miRename AcDesktopShortcut"));

    // Emptied so that Paste is known to be off. Whatever an earlier test or the desktop had left
    // there could switch it on.
    QGuiApplication::clipboard()->clear();
    // A right click on a.txt selects it and opens the menu there.
    const QPoint at = list->visualRect(a).center();
    // The click does the selecting; the event that opens the menu is sent separately afterwards,
    // in the order the desktop would use.
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent menuKey(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &menuKey);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->pmFiles->isVisible(); }, 5000));
    // The record holds row numbers as text, not names. It is only good for as long as the listing
    // it was made from stays the same.
    EXPECT_EQ(window->Core().files.SelectionList, QStringList { QString::number(a.row()) });
    EXPECT_EQ(window->pmFiles->defaultAction(), window->miOpen);
    // The items of later work (the player) wait hidden for their handlers; Paste waits for something on the
    // clipboard.
    EXPECT_EQ(shownItems(*window->pmFiles),
        (QStringList { QStringLiteral("Open\tCtrl+O"), QStringLiteral("Open with...\t"),
            QStringLiteral("Download to...\tCtrl+D"), QStringLiteral("E-mail a link to this file...\tCtrl+M"),
            QStringLiteral("Web access...\t"), QStringLiteral("-"), QStringLiteral("Upload file(s)...\tCtrl+U"),
            QStringLiteral("Upload a folder...\tCtrl+Shift+U"), QStringLiteral("Make new directory\tF7"),
            QStringLiteral("-"), QStringLiteral("Cut\tCtrl+X"), QStringLiteral("Copy\tCtrl+C"),
            QStringLiteral("Paste\tCtrl+V (off)"), QStringLiteral("Select All\tCtrl+A"), QStringLiteral("-"),
            QStringLiteral("Delete\tDel"), QStringLiteral("Rename\tF2"),
            QStringLiteral("Create desktop shortcut\t") }));
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER)));
    QPixmap shot = window->grab();
    {
        QPainter painter(&shot);
        painter.drawPixmap(window->mapFromGlobal(window->pmFiles->pos()), window->pmFiles->grab());
    }
    ASSERT_TRUE(shot.save(QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER "/file-list-popup.png")));
    ASSERT_TRUE(window->pmFiles->grab().save(QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER "/file-list-popup-menu.png")));

    // The selection moves while the menu is open: its Delete still takes a.txt, and asks by name.
    list->selectionModel()->select(
        rowOf(*window, QStringLiteral("b.txt")), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    dialogs.answer(foundation::mrNo);
    // Hiding the menu does not drop the record at once; that happens when events are next
    // processed. So the command triggered right after it still takes a.txt although b.txt is
    // selected now. Processing events between these two lines, or clearing the record while
    // hiding, would make Delete ask about b.txt.
    window->pmFiles->hide();
    window->miDelete->trigger();
    ASSERT_FALSE(dialogs.calls().empty());
    EXPECT_EQ(dialogs.calls().back().arg1, QStringLiteral("a.txt"));
    // After the menu: the record is gone, and the key takes the row selected now.
    QCoreApplication::processEvents();
    // With the record empty, commands fall back to the selection on show. The Delete key below
    // therefore asks about b.txt, and both questions are answered with No, so the files stay.
    EXPECT_TRUE(window->Core().files.SelectionList.isEmpty());
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The menu's window gives the focus back on its own time.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        list->setFocus();
        return list->hasFocus();
    }));
    dialogs.answer(foundation::mrNo);
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(dialogs.calls().back().arg1, QStringLiteral("b.txt"));
    EXPECT_TRUE(QFileInfo::exists(home + QStringLiteral("/a.txt")));

    // Copied by key, the entry makes Paste an offer at once.
    EXPECT_FALSE(window->miPaste->isEnabled());
    // The answer to a clipboard change comes through an event, so the test waits for Paste instead
    // of checking it straight after the key.
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->miPaste->isEnabled(); }, 5000));
}

TEST_F(LoggedInWindow, TheListsKeysFollowTheSelectionAndNothingOfAnEarlierOneStays)
{
    const QString home = service.server().homePath();
    // Sub holds a single file with the two letters "bb", which gives the 2 bytes in the size
    // message below.
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(home + QStringLiteral("/Docs/a.txt"), "a"));
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(home + QStringLiteral("/Docs/Sub/b.txt"), "bb"));
    window->lvFilesDblClick(rowOf(*window, QStringLiteral("Docs")));
    QTreeView* list = window->lvFiles;
    list->setFocus();
    const auto select = [&](const char* Name) {
        list->selectionModel()->select(
            rowOf(*window, QLatin1String(Name)), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    };

    // A folder: its size on Alt+Enter; then a file: no size, no question.
    select("Sub");
    EXPECT_TRUE(window->acCalcFolderSize->isEnabled());
    EXPECT_EQ(window->miSharing->text(), QStringLiteral("Share..."));
    dialogs.answer(foundation::mrOk);
    QTest::keyClick(list, Qt::Key_Return, Qt::AltModifier);
    ASSERT_FALSE(dialogs.calls().empty());
    EXPECT_EQ(dialogs.calls().back().text, QStringLiteral("The size of \"Sub\" is 2 bytes."));
    // Remembers how many dialogs there were so far. Keys that must do nothing are then checked by
    // this number staying the same.
    const size_t asked = dialogs.calls().size();
    select("a.txt");
    EXPECT_FALSE(window->acCalcFolderSize->isEnabled());
    EXPECT_FALSE(window->acCalcFolderSize->isVisible());
    QTest::keyClick(list, Qt::Key_Return, Qt::AltModifier);
    EXPECT_EQ(dialogs.calls().size(), asked);
    EXPECT_EQ(window->lblDirectory->text(), QStringLiteral("Docs")) << "nor is the focused row opened";

    // The ".." row alone: no delete, rename or copy by key either.
    select("..");
    // The way up is a row like the others in the view but not an entry that can be changed. Its
    // commands have to be disabled and not only hidden, because a key could still reach them.
    for (QAction* item : { window->miDelete, window->miRename, window->miCopy, window->miOpen })
        EXPECT_FALSE(item->isEnabled()) << item->objectName().toStdString();
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(dialogs.calls().size(), asked);

    // Ctrl+A is the menu's Select All, which leaves ".."; the list's own never runs.
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    // With only the way up selected, Ctrl+A leaves it at that one row. From a.txt it selects all
    // rows but the first: the folder has "..", Sub and a.txt, so two of three rows. Rename then
    // goes off because it needs exactly one.
    EXPECT_EQ(list->selectionModel()->selectedRows().size(), 1);
    select("a.txt");
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(list->selectionModel()->isRowSelected(0));
    EXPECT_EQ(list->selectionModel()->selectedRows().size(), window->App().FilesModel().rowCount() - 1);
    EXPECT_FALSE(window->miRename->isEnabled()) << "two rows";
}

// Notes at the moment of each program start whether the main window's place on the screen has
// already been stored. A new instance reads it when it opens, so storing it after the start would
// come too late.
class PlacementCheckingLauncher : public testsupport::RecordingLauncher
{
public:
    platform::shell::Launch startProgram(
        const QString& program, const QStringList& arguments, const QString& workingFolder) override
    {
        // The store is read before the call is passed on, so the entry tells what the started
        // program would find. An empty width means nothing has been stored yet.
        placementStored.push_back(
            foundation::PlacementStore().read(QStringLiteral("TfrmMain"), false).width.has_value());
        return RecordingLauncher::startProgram(program, arguments, workingFolder);
    }

    std::vector<bool> placementStored;
};

TEST_F(LoggedInWindow, TheBackupProgramANewWindowAndTheAccountsPagesStartFromTheirActions)
{
    // Made inside the test, this launcher takes over from the fixture's: the calls below are
    // recorded here.
    PlacementCheckingLauncher starts;
    using Kind = testsupport::RecordingLauncher::Kind;
    // Ends with a separator, since the program's name is joined to it without one. Both programs
    // also get it as their working folder.
    const QString programs = ExeFolder();

    window->acBackupExecute();
    window->acNewWindowExecute();
    window->acViewWebFilesInWBExecute();
    window->acVisitWebHomeExecute();

    // In both web addresses the %s of the configuration has become the user's name: files/%s/
    // gives files/alice/. The new window is this same program, started with an argument that
    // leaves out the splash screen.
    EXPECT_EQ(starts.calls(),
        (std::vector<testsupport::RecordingLauncher::Call> { { .kind = Kind::StartProgram,
                                                                 .program = programs + QStringLiteral("OrvanBackup"),
                                                                 .workingFolder = programs },
            { .kind = Kind::StartProgram,
                .program = QCoreApplication::applicationFilePath(),
                .arguments = { QStringLiteral("/nosplash") },
                .workingFolder = programs },
            { .kind = Kind::OpenUrl, .url = QUrl(QStringLiteral("https://web.example/files/alice/")) },
            { .kind = Kind::OpenUrl, .url = QUrl(QStringLiteral("https://web.example/alice/home")) } }));
    // Only program starts make an entry, so there are two for the four actions. The backup starts
    // without storing the window's place, while the new window's action stores it first.
    EXPECT_EQ(starts.placementStored, (std::vector<bool> { false, true }));
    EXPECT_TRUE(dialogs.calls().empty());

    // A program that does not start says so.
    starts.startAnswer.outcome = platform::shell::Launch::Outcome::Failed;
    dialogs.answer(foundation::mrOk);
    window->acBackupExecute();
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.calls()[0].text, QStringLiteral("Could not start %s."));
    EXPECT_EQ(dialogs.calls()[0].arg1, programs + QStringLiteral("OrvanBackup"));
    EXPECT_EQ(dialogs.calls()[0].dlgType, MsgDlgType::Error);
}

TEST_F(LoggedInWindow, TheFolderLineShowsAToolBarButtonsHintWhileTheMouseIsOverIt)
{
    // Enter and leave events are sent by hand because no pointer moves offscreen. The position
    // does not matter to the checks; only the change between inside and outside does.
    const auto enter = [](QWidget* button) {
        QEnterEvent event(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(button, &event);
    };
    const auto leave = [](QWidget* button) {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(button, &event);
    };
    const QString home = QStringLiteral("Home directory");
    ASSERT_EQ(window->lblDirectory->text(), home);

    // While the pointer is over a button, the folder line lends its place to the button's hint and
    // takes it back on leaving. A disabled button does not change the line.
    enter(window->btnRefresh);
    EXPECT_EQ(window->lblDirectory->text(), QStringLiteral("Refresh"));
    leave(window->btnRefresh);
    EXPECT_EQ(window->lblDirectory->text(), home);
    enter(window->btnViews);
    EXPECT_EQ(window->lblDirectory->text(), QStringLiteral("View"));
    leave(window->btnViews);
    // Up is disabled in the home folder.
    enter(window->btnParentDir);
    EXPECT_EQ(window->lblDirectory->text(), home);
    leave(window->btnParentDir);

    window->App().Listing().OpenItem(nullptr, QStringLiteral("/users/alice/Docs"));
    ASSERT_EQ(window->lblDirectory->text(), QStringLiteral("Docs"));
    enter(window->btnParentDir);
    EXPECT_EQ(window->lblDirectory->text(), QStringLiteral("Up one directory"));
    // Clicked: the list goes up meanwhile, and leaving shows where it is now.
    window->AcParentDir->trigger();
    leave(window->btnParentDir);
    EXPECT_EQ(window->lblDirectory->text(), home);
}

TEST_F(LoggedInWindow, TheVersionBox)
{
    foundation::QtDialogService real;
    // Swaps the scripted dialogs for the real ones, since this test wants to see the box itself.
    // The guard is made after the real service and so runs before it is destroyed, which keeps the
    // program from holding a pointer to a service that is gone.
    foundation::DialogService::setInstance(&real);
    const auto scripted = qScopeGuard([this] { foundation::DialogService::setInstance(&dialogs); });
    QString text;
    // Reads the text of all labels because the box decides how to spread its text over them.
    // Closing it with done() is needed, as the trigger below waits for the box.
    whenModalShown([&](QDialog* box) {
        for (const QLabel* label : box->findChildren<QLabel*>())
            text += label->text();
        ASSERT_TRUE(box->grab().save(QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER "/version-box.png")));
        box->done(QDialog::Accepted);
    });
    window->acShowVersionNumber->trigger();
    EXPECT_TRUE(text.contains(QStringLiteral("Version number: ") + dataModule.GetVersionString(false)))
        << text.toStdString();
}

// A cut only marks the rows; the files move when they are pasted. The marks have to show in the
// model's Cut flag and in the grey text, and the list of cut files must be empty after the paste,
// so that a second paste does not try to move them again.
TEST_F(LoggedInWindow, CutRowsShowGhostedUntilTheyArePastedIntoAnotherFolder)
{
    for (const char* name : { "/a.txt", "/b.txt", "/c.txt" })
        ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(service.server().homePath() + QLatin1String(name), "text"));
    window->AcRefreshDir->trigger();
    // Adds each matching row to the selection after clearing it once. With ClearAndSelect in the
    // loop only the last name would stay selected.
    const auto select = [&](const QStringList& Names) {
        window->lvFiles->clearSelection();
        for (int row = 0; row < window->App().FilesModel().rowCount(); ++row)
            if (Names.contains(window->App().FilesModel().Row(row).Entry.Name()))
                window->lvFiles->selectionModel()->select(
                    window->App().FilesModel().index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    const auto cutRows = [&] {
        QStringList cut;
        for (const client::FileListRow& row : window->App().FilesModel().Rows())
            if (row.Cut)
                cut.append(row.Entry.Name());
        return cut;
    };
    select({ QStringLiteral("a.txt"), QStringLiteral("c.txt") });
    window->miCutClick();
    EXPECT_EQ(cutRows(), QStringList({ QStringLiteral("a.txt"), QStringLiteral("c.txt") }));
    for (int row = 0; row < window->App().FilesModel().rowCount(); ++row) {
        const QModelIndex size = window->App().FilesModel().index(row, client::FileListModel::colSize);
        // A text colour is given for cut rows alone; the other rows return nothing and keep the
        // view's own colour.
        EXPECT_EQ(size.data(Qt::ForegroundRole).isValid(), window->App().FilesModel().Row(row).Cut) << row;
    }
    window->lvFiles->clearSelection();
    ASSERT_NO_FATAL_FAILURE(saveScreenshot(*window, "file-list-cut-rows.png"));

    window->App().Listing().OpenItem(nullptr, QStringLiteral("/users/alice/Docs"));
    window->miPasteClick();
    // Moving inside the account is done by renaming on the server, one RNFR and RNTO pair for each
    // file and in the order of the list. No content passes through the client.
    EXPECT_EQ(service.server().commandLines(QStringLiteral("alice")).filter(QRegularExpression(QStringLiteral("^RN"))),
        QStringList({ QStringLiteral("RNFR /users/alice/a.txt"), QStringLiteral("RNTO /users/alice/Docs/a.txt"),
            QStringLiteral("RNFR /users/alice/c.txt"), QStringLiteral("RNTO /users/alice/Docs/c.txt") }));
    EXPECT_TRUE(window->Core().files.CutList.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(service.server().homePath() + QStringLiteral("/Docs/c.txt")));
}

// Files of a file manager dragged over a folder row mark it and, dropped, go up into that folder after the drop event
// returned; beside the rows they go into the folder on show. The events go straight to the list's handler: offscreen,
// no drag is running that would deliver them.
TEST_F(LoggedInWindow, FilesDroppedOnTheListGoUpIntoTheFolderUnderThePointer)
{
    QTemporaryDir local;
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(local.filePath(QStringLiteral("p.txt")), "p"));
    QMimeData files;
    files.setUrls({ QUrl::fromLocalFile(local.filePath(QStringLiteral("p.txt"))) });
    const QModelIndex docs = rowOf(*window, QStringLiteral("Docs"));
    ASSERT_TRUE(docs.isValid());
    QWidget* viewport = window->lvFiles->viewport();
    const QPoint onDocs = window->lvFiles->visualRect(docs).center();

    // The file manager offers copy and move. The list has to choose copy, because after an
    // accepted move the source program may delete the user's file.
    QDragMoveEvent over(onDocs, Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(window->Dragging().lvFilesDragEvent(*window->lvFiles, over));
    EXPECT_TRUE(over.isAccepted());
    EXPECT_EQ(over.dropAction(), Qt::CopyAction);
    EXPECT_EQ(window->Dragging().DropHighlightRow(), docs.row());
    ASSERT_NO_FATAL_FAILURE(saveScreenshot(*window, "file-list-drop-highlight.png"));

    QDropEvent drop(onDocs, Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(window->Dragging().lvFilesDragEvent(*window->lvFiles, drop));
    EXPECT_TRUE(drop.isAccepted());
    // No row is marked any more, which is reported as -1. The mark must go with the drop, as no
    // leave event follows it.
    EXPECT_EQ(window->Dragging().DropHighlightRow(), -1);
    EXPECT_TRUE(service.server().commandLines(QStringLiteral("alice")).filter(QStringLiteral("STOR")).isEmpty());
    const QString served = service.server().homePath();
    EXPECT_TRUE(testsupport::processEventsUntil(
        [&] { return testsupport::readFile(served + QStringLiteral("/Docs/p.txt")) == "p"; },
        std::chrono::seconds(20)));

    // A point near the lower edge, asserted to lie under the last row. If the list ever filled the
    // view, the drop would land on a row and the test would check the wrong case.
    const QPoint beside(5, viewport->height() - 5);
    ASSERT_FALSE(window->lvFiles->indexAt(beside).isValid());
    QDropEvent besideDrop(beside, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(window->Dragging().lvFilesDragEvent(*window->lvFiles, besideDrop));
    EXPECT_TRUE(testsupport::processEventsUntil(
        [&] { return testsupport::readFile(served + QStringLiteral("/p.txt")) == "p"; }, std::chrono::seconds(20)));
}

// Open with, from the window's action: the selected file comes down and goes to the program the user chooses.
TEST_F(LoggedInWindow, OpenWithHandsTheSelectedFileToTheChosenProgram)
{
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(service.server().homePath() + QStringLiteral("/a.txt"), "ay"));
    window->AcRefreshDir->trigger();
    const QModelIndex a = rowOf(*window, QStringLiteral("a.txt"));
    ASSERT_TRUE(a.isValid());
    window->lvFiles->selectionModel()->setCurrentIndex(
        a, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ASSERT_TRUE(window->AcOpenWith->isEnabled());
    // The list the user gets to choose from. The choice is an index counted from zero, so the 1
    // queued below means the viewer, which is the program id expected in the recorded call.
    launcher.programsAnswer = { { QStringLiteral("editor.desktop"), QStringLiteral("Editor"), QString() },
        { QStringLiteral("viewer.desktop"), QStringLiteral("Viewer"), QString() } };
    launcher.programAnswer = { platform::shell::Launch::Outcome::Started, 0, {}, {} };
    dialogs.answerChoice(1);

    window->AcOpenWith->trigger();

    ASSERT_FALSE(launcher.calls().empty());
    const testsupport::RecordingLauncher::Call& started = launcher.calls().back();
    EXPECT_EQ(started.kind, testsupport::RecordingLauncher::Kind::OpenWithProgram);
    EXPECT_EQ(started.programId, QStringLiteral("viewer.desktop"));
    // The program gets a local copy, whose content shows that the download was complete before the
    // program was started.
    EXPECT_EQ(testsupport::readFile(started.filePath), "ay");
}

// The thumbnail view takes files dropped from a file manager as the details view does (the events reach it through
// its viewport, as a drag delivers them); the web files view takes no upload, in either view.
TEST_F(LoggedInWindow, TheThumbnailViewTakesDroppedFilesAndTheWebFilesViewRefusesThem)
{
    QTemporaryDir local;
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(local.filePath(QStringLiteral("t.txt")), "t"));
    QMimeData files;
    files.setUrls({ QUrl::fromLocalFile(local.filePath(QStringLiteral("t.txt"))) });
    window->AcThumbnails->trigger();
    ASSERT_TRUE(window->lvThumbnails->isVisible());
    const QModelIndex docs = rowOf(*window, QStringLiteral("Docs"));
    ASSERT_TRUE(docs.isValid());
    QWidget* viewport = window->lvThumbnails->viewport();
    const QPoint onDocs = window->lvThumbnails->visualRect(docs).center();

    // Unlike in the details view's test, the events go to the viewport, so this also checks that
    // the view hands them on to the window's handler.
    QDragEnterEvent enter(onDocs, Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    EXPECT_EQ(window->Dragging().DropHighlightRow(), docs.row());
    ASSERT_NO_FATAL_FAILURE(saveScreenshot(*window, "thumbnails-drop-highlight.png"));
    QDropEvent drop(onDocs, Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    EXPECT_TRUE(drop.isAccepted());
    const QString served = service.server().homePath();
    EXPECT_TRUE(testsupport::processEventsUntil(
        [&] { return testsupport::readFile(served + QStringLiteral("/Docs/t.txt")) == "t"; },
        std::chrono::seconds(20)));

    window->acWebFiles->trigger();
    ASSERT_EQ(window->App().Views().ActiveView, 6);
    // Both views are tried, although only one of them is on show. The handler returns true because
    // it has dealt with the event, and the event stays unaccepted, which is how the drag's source
    // learns that nothing is taken.
    for (QAbstractItemView* view :
        { static_cast<QAbstractItemView*>(window->lvThumbnails), static_cast<QAbstractItemView*>(window->lvFiles) }) {
        const QPoint inside(5, 5);
        QDragEnterEvent refusedEnter(inside, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        EXPECT_TRUE(window->Dragging().lvFilesDragEvent(*view, refusedEnter));
        EXPECT_FALSE(refusedEnter.isAccepted());
        QDropEvent refused(inside, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        EXPECT_TRUE(window->Dragging().lvFilesDragEvent(*view, refused));
        EXPECT_FALSE(refused.isAccepted());
    }
    // No upload is waiting for its turn after the refused drops.
    EXPECT_FALSE(window->App().Drop()->tmDropUpload.isActive());
    // Exactly one upload in the transfer connection's log: the t.txt dropped on Docs. A refused
    // drop that was queued after all would add a second.
    EXPECT_EQ(service.server()
                  .commandLines(QStringLiteral("alice_FTRANS"))
                  .filter(QRegularExpression(QStringLiteral("^STOR ")))
                  .size(),
        1);
}

// A drop target may ask for a drag's files after the window it came from was closed: it gets nothing, and nothing is
// fetched.
TEST_F(LoggedInWindow, ADragsFilesAskedForAfterItsWindowClosedAreNothing)
{
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(service.server().homePath() + QStringLiteral("/a.txt"), "a"));
    window->AcRefreshDir->trigger();
    // The payload promises files without fetching them: hasUrls() is true at once, and the
    // download would only start when a target asks for urls().
    std::unique_ptr<platform::clipboard::DragPayload> payload
        = window->Dragging().MakeDragPayload({ TFileFoundData(QStringLiteral("a.txt"), false, 1, 0) });
    EXPECT_TRUE(payload->hasUrls());
    window.reset();

    EXPECT_TRUE(payload->urls().isEmpty());
    // The request was counted although the window was gone and the answer was empty, so the
    // attempt ends in the payload itself. The server's log confirms that no file of the list was
    // fetched.
    EXPECT_EQ(payload->fetchCount(), 1);
    // The mail settings file is the only one fetched.
    EXPECT_EQ(service.server().commandLines(QStringLiteral("alice")).filter(QStringLiteral("RETR")),
        QStringList { QStringLiteral("RETR /users/alice/.mailconfig") });
}

// Selects the rows of Names in the file list, and only those.
void selectRows(TfrmMain& Window, const QStringList& Names)
{
    Window.lvFiles->clearSelection();
    for (const QString& name : Names)
        Window.lvFiles->selectionModel()->select(
            rowOf(Window, name), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Follows sharing through its whole chain: the popup's item, the dialog with the password, the
// question about sending the login, the dialog for the mail and the command to the server. Each of
// these opens from within the trigger of miSharing, so all handlers and answers are prepared
// beforehand, the answers in the order they will be asked for.
TEST_F(LoggedInWindow, SharingAFolderFromThePopupMailsItsLoginInformation)
{
    window->AcRefreshDir->trigger();
    // A right click on Docs and "Share...".
    const QPoint at = window->lvFiles->visualRect(rowOf(*window, QStringLiteral("Docs"))).center();
    QTest::mouseClick(window->lvFiles->viewport(), Qt::RightButton, {}, at);
    window->pmFilesPopup();
    ASSERT_TRUE(window->miSharing->isVisible());
    EXPECT_EQ(window->miSharing->text(), QStringLiteral("Share..."));

    whenModalShownOf<TfrmSharingNew>([](TfrmSharingNew& Dialog) {
        Dialog.cbShare->click();
        Dialog.edPassword->setText(QStringLiteral("docs12"));
        Dialog.btnOK->click();
    });
    whenModalShownOf<TdlgMailSharedFolderInfo>([](TdlgMailSharedFolderInfo& Dialog) {
        EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("E-mail login info for \"Docs\""));
        Dialog.edEmail->setText(QStringLiteral("a@b.se; c@d.se"));
        Dialog.memMessage->setPlainText(QStringLiteral("Hej"));
        Dialog.btnOK->click();
    });
    dialogs.answer(foundation::mrOk); // "The folder is now shared."
    dialogs.answer(foundation::mrYes); // the question
    dialogs.answer(foundation::mrOk); // the mail went
    const qsizetype listed = listings().size();
    window->miSharing->trigger();

    ASSERT_EQ(dialogs.calls().size(), 3u);
    EXPECT_EQ(dialogs.calls()[1].text,
        QStringLiteral("Do you want to send login information for this shared folder to someone?"));
    // The addresses were typed with a semicolon and a blank between them. The confirmation lists
    // them one to a line, and the command carries them joined by a comma.
    EXPECT_EQ(dialogs.calls()[2].arg2, QStringLiteral("a@b.se\nc@d.se"));
    EXPECT_EQ(service.server()
                  .commandLines(QStringLiteral("alice"))
                  .filter(QRegularExpression(QStringLiteral("^SITE MARKETING"))),
        QStringList {
            QStringLiteral("SITE MARKETING email=a@b.se,c@d.se\\&path=/users/alice/Docs\\&fname=Docs\\&lang=en") });
    // The message is stored in the account with a line ending added, separately from the command,
    // which only carries addresses, path, name and language.
    EXPECT_EQ(testsupport::readFile(service.server().homePath() + QStringLiteral("/.shared_folder_info_message")),
        QByteArray("Hej\r\n"));
    // Listed again: the folder now counts as shared, and its item says so.
    EXPECT_GT(listings().size(), listed);
    EXPECT_TRUE(window->Core().SharedFolders.contains(QStringLiteral("Docs")));
    selectRows(*window, { QStringLiteral("Docs") });
    window->pmFilesPopup();
    EXPECT_EQ(window->miSharing->text(), QStringLiteral("Sharing..."));
    // The popup's handler was called directly and filled this record, but no menu was opened whose
    // closing would empty it again, so the test does it.
    window->Core().files.SelectionList.clear();
}

TEST_F(LoggedInWindow, WebAccessAndPostslotOpenFromTheirItems)
{
    ASSERT_TRUE(QDir().mkpath(service.server().homePath() + QStringLiteral("/_mydropbox_")));
    window->AcRefreshDir->trigger();
    // Names and addresses are two lists that belong together by position, so an entry has to be
    // added to both. The dialog takes the web name from the end of the address:
    // .../alice/docs-online gives docs-online.
    TLxWebLinks& links = window->Core().session.WebLinks;
    links.Names.append(QStringLiteral("/users/alice/Docs"));
    links.Urls.append(QStringLiteral("http://localhost/alice/docs-online"));

    selectRows(*window, { QStringLiteral("Docs") });
    // Brings the items in line with the selection just made. Their visibility is asserted before
    // the trigger, because triggering a disabled action does nothing and the dialog would not
    // open.
    window->UpdateFilesMenu();
    ASSERT_TRUE(window->acWebAccess->isVisible() && window->acWebAccess->isEnabled());
    whenModalShownOf<TfrmWebAccess>([](TfrmWebAccess& Dialog) {
        EXPECT_TRUE(Dialog.cbEnableWebAccess->isChecked());
        EXPECT_EQ(Dialog.WebName(), QStringLiteral("docs-online"));
        Dialog.btnCancel->click();
    });
    window->acWebAccess->trigger();

    selectRows(*window, { QStringLiteral("_mydropbox_") });
    window->UpdateFilesMenu();
    ASSERT_TRUE(window->acDropboxSettings->isVisible() && window->acDropboxSettings->isEnabled());
    EXPECT_EQ(window->acDropboxSettings->text(), QStringLiteral("Postslot settings..."));
    // Proves that the dialog really opened. The checks inside the handler would otherwise be
    // skipped without notice if it did not.
    bool shown = false;
    whenModalShownOf<TfrmDropboxSettings>([&](TfrmDropboxSettings& Dialog) {
        shown = true;
        EXPECT_EQ(Dialog.seQuota->value(), 200);
        Dialog.btnCancel->click();
    });
    window->acDropboxSettings->trigger();
    EXPECT_TRUE(shown);
}

TEST_F(LoggedInWindow, MailingALinkToTwoFilesSendsOneCommandEach)
{
    const QString home = service.server().homePath();
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(home + QStringLiteral("/a.txt"), "a"));
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(home + QStringLiteral("/b.txt"), "b"));
    window->AcRefreshDir->trigger();
    selectRows(*window, { QStringLiteral("a.txt"), QStringLiteral("b.txt") });
    window->UpdateFilesMenu();
    ASSERT_TRUE(window->miMailFilesTo->isVisible() && window->miMailFilesTo->isEnabled());
    // Reads the log anew at each use, so it can be called again after a later step.
    const auto mailed = [&] {
        return service.server()
            .commandLines(QStringLiteral("alice"))
            .filter(QRegularExpression(QStringLiteral("^MAILALINK")));
    };

    // Cancel sends nothing after the quota question.
    const qsizetype before = service.server().commandLines(QStringLiteral("alice")).size();
    whenModalShownOf<TdlgMailLink>([](TdlgMailLink& Dialog) { Dialog.btnCancel->click(); });
    window->miMailFilesTo->trigger();
    EXPECT_EQ(service.server().commandLines(QStringLiteral("alice")).mid(before),
        QStringList { QStringLiteral("SITE getsp") });

    whenModalShownOf<TdlgMailLink>([](TdlgMailLink& Dialog) {
        Dialog.edEmail->setText(QStringLiteral("a@b.se,c@d.se"));
        Dialog.memMessage->setPlainText(QStringLiteral("Rad ett\nåäö€"));
        Dialog.btnOK->click();
    });
    // One confirmation comes for each file, so two answers are queued. They are recorded in the
    // order of the list, a.txt before b.txt.
    dialogs.answer(foundation::mrOk);
    dialogs.answer(foundation::mrOk);
    window->miMailFilesTo->trigger();
    EXPECT_EQ(mailed().size(), 2);
    ASSERT_EQ(dialogs.calls().size(), 2u);
    EXPECT_EQ(dialogs.calls()[0].arg1, QStringLiteral("a.txt"));
    EXPECT_EQ(dialogs.calls()[1].arg1, QStringLiteral("b.txt"));
    // The line break of the message is stored as "<br>", the letters and the euro sign as UTF-8,
    // and one line ending closes the file.
    EXPECT_EQ(testsupport::readFile(home + QStringLiteral("/.mail_message")), QByteArray("Rad ett<br>åäö€\r\n"));
}

} // namespace
