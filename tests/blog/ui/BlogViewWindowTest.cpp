/*
 * Runs the blog view in a host window and checks what a showing loads and which actions work
 * afterwards. The fixture's constructor embeds the view and registers it with a view manager.
 * startView then fills the blog folder, starts the server, connects and shows the window; it has
 * to come before showView, which activates the view and waits for its load. The tests recognise a
 * load by the LIST commands in the server's log.
 */
#include "blog/BlogEntryModel.h"
#include "blog/ui/LxBlogMain.h"
#include "foundation/ui/ActionList.h"
#include "foundation/ui/EmbeddedPanelUnit.h"
#include "foundation/ui/LxLabel.h"
#include "foundation/ui/LxSkinSpeedButton.h"
#include "tests/blog/BlogTestSupport.h"
#include "tests/support/TestPrinters.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// The blog view as the user meets it, offscreen, on the service emulator through the proxy relay: the list after
// each showing, the top label's hints, the popup menu, and the keys after a failed load.
namespace {

using blogtest::BlogServerTest;

// A failed assertion leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
// stop as well.
void saveScreenshot(QWidget& Window, const char* Name)
{
    const QString shots = QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER);
    ASSERT_TRUE(QDir().mkpath(shots));
    ASSERT_TRUE(Window.grab().save(shots + QLatin1Char('/') + QLatin1String(Name)));
}

class BlogViewWindowTest : public BlogServerTest
{
protected:
    BlogViewWindowTest()
    {
        // The sort direction is static and outlives a test, so it is set here to give each test
        // the same row order.
        TLxBlogEntryList::CurrentSortDirection = 1;
        host.resize(760, 420);
        // The look of the main window, whose style sheet reaches its views.
        QFile skin(QStringLiteral(ORVAN_TEST_SKINS_FOLDER "/Orvan/main.skn"));
        // If the skin cannot be opened, the tests run with the default look.
        if (skin.open(QIODevice::ReadOnly))
            host.setStyleSheet(QString::fromUtf8(skin.readAll()));
        auto* layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(panel);
        views.Add(view);
    }

    // The emulator with Config, a logged-in session whose blog holds Titles (the first the oldest), the view's
    // blog, and the window shown and active.
    void startView(const QStringList& Titles, const QJsonObject& Config = {})
    {
        QByteArray index;
        for (qsizetype i = 0; i < Titles.size(); ++i) {
            const QByteArray title = Titles[i].toUtf8();
            // Each entry is one line. For the second title it reads "1700000000|1700003600|1|" and
            // the title: one hour later than the first and published. Only the first entry has the
            // flag 0.
            index += "1700000000|" + QByteArray::number(1700000000 + i * 3600) + (i == 0 ? "|0|" : "|1|") + title
                + "\r\n";
            // The bodies differ in length: 200 bytes for the first entry, 400 for the second, 600
            // for the third.
            writeBlogFile(Titles[i] + QStringLiteral("/bodyText.txt"), QByteArray(int(200 * (i + 1)), 'x'));
        }
        writeBlogFile(QStringLiteral(".blogIndex"), index);
        ASSERT_NO_FATAL_FAILURE(setConfig(Config));
        ASSERT_TRUE(service->start()) << service->errorString().toStdString();
        testsupport::LoadStartState(core, blogtest::kHome);
        service->configure(core.ftp());
        core.session.SessionState = 2;
        // The view is given this connection in InitBlog below, so it must be open by then.
        ASSERT_TRUE(core.ftp().Connect());
        view->InitBlog(core.ftp());
        BlogServerNotifier->SetTransport(std::make_unique<blogtest::RecordingTransport>(notifications));
        host.show();
        host.activateWindow();
        // Key presses in the tests need an active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    }

    // The view shown through the view manager, and the load it starts over.
    void showView()
    {
        // Counted before the view is activated, so that an earlier load cannot end the wait.
        const qsizetype listed = listCommands();
        views.SetActiveView(view);
        // A new LIST shows only that the load has begun; the enabled interface shows that it is
        // over, whether it succeeded or failed.
        ASSERT_TRUE(QTest::qWaitFor([&] { return listCommands() > listed && view->UIEnabled(); }, 10000));
    }

    // Counts over the server's whole log, so tests compare against a number taken earlier.
    qsizetype listCommands() const { return service->server().commandLines().count(QStringLiteral("LIST ._myblog_")); }

    // Declared before the panel and the view, whose initialisers use it.
    QWidget host;
    TEmbeddedFormPanel* panel = new TEmbeddedFormPanel(&host);
    TBlogView* view = new TBlogView(
        panel, core, QStringLiteral("Orvan"), [] { return blogtest::kWebBlog; }, clock);
    TLxViewManager views;
};

TEST_F(BlogViewWindowTest, EachShowingListsTheEntriesAndTheButtonsHintsShowInTheTopLabel)
{
    ASSERT_NO_FATAL_FAILURE(startView({ "Draft", "Summer in <b>Lund", "First snow" }));
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Orvan Blog"));
    ASSERT_NO_FATAL_FAILURE(showView());
    // The newest entry comes first: "First snow" was given last and is in row 0, and the
    // unpublished "Draft" is in row 2 with "No" in column 2.
    ASSERT_EQ(view->LV->model()->rowCount(), 3);
    EXPECT_EQ(view->LV->model()->index(0, 0).data().toString(), QStringLiteral("First snow"));
    EXPECT_EQ(view->LV->model()->index(2, 2).data().toString(), QStringLiteral("No"));
    EXPECT_EQ(view->lblTopStatus->text(), QStringLiteral("Blog"));
    EXPECT_EQ(view->lblTopStatus->textFormat(), Qt::PlainText);
    QStringList menu;
    for (const QAction* item : view->PM->actions())
        menu.append(item->isSeparator() ? QStringLiteral("-") : item->objectName());
    EXPECT_EQ(menu,
        (QStringList {
            "AcEntryNew", "-", "AcEntryEdit", "AcEntryCommentsEdit", "AcEntryDelete", "-", "AcBlogRefresh" }));
    // Row 1 is a published entry, so unpublishing is offered and publishing is not.
    view->LV->selectRow(1);
    EXPECT_TRUE(view->AcEntryEdit->isEnabled());
    EXPECT_TRUE(view->AcEntryPublish->isEnabled() == false && view->AcEntryUnPublish->isEnabled());
    ASSERT_NO_FATAL_FAILURE(saveScreenshot(host, "blog-view.png"));

    // An enabled button's hint replaces the caption while the mouse is over it; a disabled one's does not.
    QEvent enter(QEvent::Enter);
    // sendEvent delivers at once, so the label can be checked on the next line without waiting.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view->btnNew, &enter);
    EXPECT_EQ(view->lblTopStatus->text(), QStringLiteral("Create new blog entry"));
    ASSERT_NO_FATAL_FAILURE(saveScreenshot(host, "blog-view-hint.png"));
    QApplication::sendEvent(view->btnNew, &leave);
    EXPECT_EQ(view->lblTopStatus->text(), QStringLiteral("Blog"));
    // Without a selection the edit button is disabled, which the last hint check needs.
    view->LV->clearSelection();
    ASSERT_FALSE(view->btnEdit->isEnabled());
    QApplication::sendEvent(view->btnEdit, &enter);
    EXPECT_EQ(view->lblTopStatus->text(), QStringLiteral("Blog"));

    // Shown again, the view loads again.
    const qsizetype listed = listCommands();
    // With no active view the action list is suspended, so its shortcuts rest until the next
    // showing.
    views.SetActiveView(nullptr);
    EXPECT_TRUE(view->alBlog->Suspended());
    ASSERT_NO_FATAL_FAILURE(showView());
    EXPECT_EQ(listCommands(), listed + 1);
}

// After a failed load the list is empty and the actions stay suspended, so F5 sends nothing.
// Hiding and showing the view loads again and brings the key back.
TEST_F(BlogViewWindowTest, AfterAFailedLoadF5DoesNothingUntilTheViewIsShownAgain)
{
    const QJsonObject refusedList { { QStringLiteral("replies"),
        QJsonArray { QJsonObject { { QStringLiteral("command"), QStringLiteral("LIST") },
            { QStringLiteral("reply"), QStringLiteral("451 Local error") } } } } };
    ASSERT_NO_FATAL_FAILURE(startView({ "One" }, refusedList));
    // The failed load opens a message, so its answer has to be queued before the view is shown.
    window.dialogs.answer(foundation::mrOk);
    ASSERT_NO_FATAL_FAILURE(showView());
    EXPECT_EQ(
        view->StatusText(), QStringLiteral("Unable to load blog entries. Please contact support if problem persists."));
    EXPECT_EQ(view->LV->model()->rowCount(), 0);
    EXPECT_TRUE(view->alBlog->Suspended());

    // From here on the server would answer LIST, so a silent F5 is the view's doing and not the
    // server's.
    ASSERT_NO_FATAL_FAILURE(setConfig({}));
    const qsizetype listed = listCommands();
    QTest::keyClick(view->LV, Qt::Key_F5);
    EXPECT_EQ(listCommands(), listed);

    views.SetActiveView(nullptr);
    ASSERT_NO_FATAL_FAILURE(showView());
    EXPECT_EQ(view->LV->model()->rowCount(), 1);
    QTest::keyClick(view->LV, Qt::Key_F5);
    // One LIST comes from the new showing and one from F5; the earlier key press added none.
    EXPECT_EQ(listCommands(), listed + 2);
    EXPECT_EQ(view->LV->model()->rowCount(), 1);
}

} // namespace
