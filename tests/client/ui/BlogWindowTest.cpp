#include "blog/ui/LxBlogCommentDlg.h"
#include "blog/ui/LxBlogCommentsDlg.h"
#include "blog/ui/LxBlogEntryDlg.h"
#include "blog/ui/LxBlogMain.h"
#include "blog/ui/LxBlogSettingsDlg.h"
#include "client/SessionTimers.h"
#include "client/ui/DataModuleMain.h"
#include "client/ui/HelpForm.h"
#include "client/ui/LxMain.h"
#include "foundation/LxConfig.h"
#include "foundation/ui/ActionList.h"
#include "foundation/ui/LxLabel.h"
#include "foundation/ui/LxSkinSpeedButton.h"
#include "tests/blog/BlogTestSupport.h"
#include "tests/client/ui/ClientProgramFiles.h"
#include "tests/foundation/ui/WhenModalShown.h"
#include "tests/support/EventWait.h"
#include "tests/support/MainWindowSurroundings.h"
#include "tests/support/TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The blog view inside the real main window, offscreen, logged in to the emulator's demo samples through the relay:
// the busy span of its operations against the keep-alive and the window's view actions, its keys beside the file
// list's, and a whole run from a new entry to its deletion.

namespace {

using namespace std::chrono_literals;

void saveScreenshot(QWidget& Window, const char* Name)
{
    const QString shots = QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER);
    ASSERT_TRUE(QDir().mkpath(shots));
    ASSERT_TRUE(Window.grab().save(shots + QLatin1Char('/') + QLatin1String(Name)));
}

// Runs Action on the modal dialog of class TDialog once it shows and Ready says so, from the event loop. Action must
// end the dialog; one left open by the deadline fails the test and is ended.
template <class TDialog> void whenShown(std::function<void(TDialog&)> Action, std::function<bool(TDialog&)> Ready = {})
{
    auto* poll = new QTimer(qApp);
    const QDeadlineTimer deadline(10000);
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        auto* dialog = dynamic_cast<TDialog*>(QApplication::activeModalWidget());
        if (deadline.hasExpired()) {
            ADD_FAILURE() << "the dialog did not show, did not become ready or stayed open";
            poll->deleteLater();
            if (dialog)
                dialog->done(0);
            return;
        }
        if (!dialog || !dialog->isVisible() || (Ready && !Ready(*dialog)))
            return;
        poll->stop();
        poll->deleteLater();
        Action(*dialog);
    });
    poll->start(5);
}

// The entry editor once it is the active window, so that its focus can be seen, and its first thumbnail fetch is over.
// A loaded machine shows the dialog some time before the window system activates it.
void whenEditorReady(std::function<void(TDlgBlogEntry&)> Action)
{
    whenShown<TDlgBlogEntry>(std::move(Action), [](TDlgBlogEntry& Editor) {
        return Editor.isActiveWindow() && !Editor.Busy() && Editor.SB->currentMessage() == QLatin1String("Ready.");
    });
}

class BlogWindow : public ::testing::Test, protected testsupport::MainWindowSurroundings
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(clienttest::linkProgramFiles(folder));
        service.server().enableDemo();
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        ASSERT_TRUE(QDir().mkpath(service.server().homePath() + QLatin1String("/._mywebfiles_")));
        folder.write("data/Orvan.ini",
            "[configuration]\nserver=storage.example\nlanguage=en\nvendor=orvan\n[vendor.orvan]\ncampaign=orvan\n"
            "url.web.files=https://web.example/files/%s/\nurl.web.home=https://web.example/%s/home\n"
            "url.web.blog=https://blog.orvan.example/\n");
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
        ASSERT_NE(BlogServerNotifier, nullptr);
        BlogServerNotifier->SetTransport(std::make_unique<blogtest::RecordingTransport>(notifications));
    }

    TBlogView& view() const { return *window->BlogView; }

    // Shows the blog view and waits for the refresh that its showing runs.
    void showBlog()
    {
        const qsizetype before = blogListings();
        window->acBlog->trigger();
        ASSERT_EQ(window->App().Views().ActiveView, 5);
        ASSERT_TRUE(view().isVisible());
        ASSERT_TRUE(
            testsupport::processEventsUntil([&] { return blogListings() > before && view().UIEnabled(); }, 10s));
    }

    QStringList lines(const char* Pattern)
    {
        return service.server()
            .commandLines(QStringLiteral("alice"))
            .filter(QRegularExpression(QString::fromLatin1(Pattern)));
    }
    qsizetype blogListings() { return lines("^LIST ._myblog_$").size(); }
    qsizetype fileListings() { return lines("^LIST$").size(); }
    qsizetype keepAlives()
    {
        return service.server().commandLines(QStringLiteral("alice")).count(QStringLiteral("keepalive"))
            + service.server().commandLines(QStringLiteral("alice_FTRANS")).count(QStringLiteral("keepalive"));
    }

    QString blogPath(const QString& Path = {})
    {
        return service.server().homePath() + QStringLiteral("/._myblog_")
            + (Path.isEmpty() ? QString() : QLatin1Char('/') + Path);
    }
    std::optional<QByteArray> blogFile(const QString& Path) { return testsupport::readFile(blogPath(Path)); }

    QStringList rowTitles() const
    {
        QStringList titles;
        for (int r = 0; r < view().LV->model()->rowCount(); ++r)
            titles.append(view().LV->model()->index(r, 0).data().toString());
        return titles;
    }
    void selectRow(const QString& Title)
    {
        const int row = int(rowTitles().indexOf(Title));
        ASSERT_GE(row, 0) << Title.toStdString();
        view().LV->selectionModel()->select(
            view().LV->model()->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        view().alBlog->UpdateActions();
    }

    // The notifications sent since the last call, as their "action" texts.
    QStringList notified()
    {
        QStringList actions;
        for (const QString& url : std::as_const(notifications))
            actions.append(url.section(QStringLiteral("&action="), 1));
        notifications.clear();
        return actions;
    }

    TdmMain dataModule;
    std::unique_ptr<TfrmMain> window;
    QStringList notifications;
};

// The keep-alive and the window's view actions while a refresh of the blog waits for its listing: silent and
// disabled during it, back afterwards, whether the load works or fails.
TEST_F(BlogWindow, ARefreshSilencesTheKeepAliveAndDisablesTheViewsUntilItEnds)
{
    ClientConfig().KeepAliveEnabled = true;
    ClientConfig().KeepAliveInterval = 5; // every tick
    window->App().Timers().tmAlive.setInterval(20);
    ASSERT_NO_FATAL_FAILURE(showBlog());
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return keepAlives() > 0; }, 10s));

    struct Case
    {
        const char* name;
        QJsonArray replies;
    };
    const Case cases[] {
        { "load works", {} },
        { "load fails",
            QJsonArray { QJsonObject { { "command", "LIST" }, { "arg", "._myblog_" }, { "reply", "450 Busy" } } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(service.server().setConfig(QJsonObject {
            { "delays", QJsonArray { QJsonObject { { "command", "LIST" }, { "arg", "._myblog_" }, { "ms", 1500 } } } },
            { "replies", c.replies } }));
        // Samples taken while the refresh runs.
        int ticks = 0;
        qsizetype sentDuring = -1;
        quint64 countedDuring = 0;
        bool viewsEnabledDuring = true;
        bool viewEnabledDuring = true;
        const QMetaObject::Connection tick = QObject::connect(&window->App().Timers().tmAlive, &QTimer::timeout, [&] {
            if (view().UIEnabled())
                return;
            ++ticks;
            if (sentDuring < 0) {
                sentDuring = keepAlives();
                countedDuring = window->App().Main().AliveCounter;
            }
            EXPECT_EQ(keepAlives(), sentDuring);
            EXPECT_EQ(window->App().Main().AliveCounter, countedDuring) << "no keep-alive job ran";
            viewsEnabledDuring = viewsEnabledDuring && (window->acFiles->isEnabled() || window->acBlog->isEnabled());
            viewEnabledDuring = viewEnabledDuring && view().isEnabled();
        });
        if (!c.replies.isEmpty())
            dialogs.answer(foundation::mrOk);
        view().AcBlogRefresh->trigger();
        QObject::disconnect(tick);

        EXPECT_GE(ticks, 10) << "the keep-alive timer ran on during the refresh";
        EXPECT_FALSE(viewsEnabledDuring);
        EXPECT_FALSE(viewEnabledDuring);
        EXPECT_FALSE(window->Core().FIsTransferring);
        EXPECT_TRUE(window->acFiles->isEnabled());
        EXPECT_TRUE(window->acBlog->isEnabled());
        EXPECT_TRUE(view().isEnabled());
        EXPECT_EQ(view().LV->model()->rowCount(), c.replies.isEmpty() ? 2 : 0);
        const qsizetype after = keepAlives();
        EXPECT_TRUE(testsupport::processEventsUntil([&] { return keepAlives() > after; }, 10s))
            << "the keep-alive is back";
    }
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.calls()[0].text,
        QStringLiteral("Unable to load blog entries. Please contact support if problem persists."));
}

// Between two server operations the open entry editor leaves the connection free, and the keep-alive uses it.
TEST_F(BlogWindow, TheKeepAliveRunsWhileTheEntryEditorIsOpen)
{
    ClientConfig().KeepAliveEnabled = true;
    ClientConfig().KeepAliveInterval = 5;
    window->App().Timers().tmAlive.setInterval(20);
    ASSERT_NO_FATAL_FAILURE(showBlog());
    bool sent = false;
    whenEditorReady([&](TDlgBlogEntry& Editor) {
        const qsizetype before = keepAlives();
        sent = testsupport::processEventsUntil([&] { return keepAlives() > before + 2; }, 10s);
        Editor.BtnCancel->click();
    });
    view().AcEntryNew->trigger();
    EXPECT_TRUE(sent);
    EXPECT_EQ(rowTitles().size(), 2);
    EXPECT_FALSE(QDir(blogPath(QStringLiteral("Untitled Blog Entry"))).exists());
}

// A new entry's default title is selected whenever the title takes the focus, by a click too, so that typing replaces
// it; once typed into it is the user's, and a click places the cursor as anywhere else.
TEST_F(BlogWindow, TypingReplacesANewEntrysDefaultTitle)
{
    ASSERT_NO_FATAL_FAILURE(showBlog());
    QString typed;
    QString clickedAfterTyping;
    whenEditorReady([&](TDlgBlogEntry& Editor) {
        const auto focusByClick = [&] {
            Editor.MoEntry->setFocus();
            QTest::mouseClick(Editor.EdTitle, Qt::LeftButton, {}, Editor.EdTitle->rect().center());
            QCoreApplication::processEvents();
        };
        EXPECT_TRUE(Editor.EdTitle->hasFocus());
        EXPECT_EQ(Editor.EdTitle->selectedText(), QStringLiteral("Untitled Blog Entry"));
        focusByClick();
        EXPECT_TRUE(Editor.EdTitle->hasFocus());
        EXPECT_EQ(Editor.EdTitle->selectedText(), QStringLiteral("Untitled Blog Entry"));
        QTest::keyClicks(Editor.EdTitle, QStringLiteral("Alps"));
        typed = Editor.EdTitle->text();
        focusByClick();
        clickedAfterTyping = Editor.EdTitle->selectedText();
        Editor.BtnCancel->click();
    });
    view().AcEntryNew->trigger();
    EXPECT_EQ(typed, QStringLiteral("Alps"));
    EXPECT_EQ(clickedAfterTyping, QString());
}

// F5 and F6 reach the shown view's action only: the blog's in the blog view, the file list's in its views.
TEST_F(BlogWindow, F5AndF6ActOnTheShownViewOnly)
{
    const QString blogUrl = QStringLiteral("http://alice.blog.orvan.example/blog/");
    size_t seen = 0;
    const auto opened = [&] {
        QStringList urls;
        for (; seen < launcher.calls().size(); ++seen)
            urls.append(launcher.calls()[seen].url.toString());
        return urls;
    };

    ASSERT_NO_FATAL_FAILURE(showBlog());
    view().LV->setFocus();
    qsizetype blog = blogListings();
    qsizetype files = fileListings();
    QTest::keyClick(view().LV, Qt::Key_F5);
    EXPECT_EQ(blogListings(), blog + 1);
    EXPECT_EQ(fileListings(), files);
    QTest::keyClick(view().LV, Qt::Key_F6);
    EXPECT_EQ(opened(), QStringList { blogUrl });

    window->acFiles->trigger();
    ASSERT_EQ(window->App().Views().ActiveView, 2);
    window->lvFiles->setFocus();
    blog = blogListings();
    files = fileListings();
    QTest::keyClick(window->lvFiles, Qt::Key_F5);
    EXPECT_EQ(fileListings(), files + 1);
    EXPECT_EQ(blogListings(), blog);
    // The file list's F6 belongs to its web files view.
    QTest::keyClick(window->lvFiles, Qt::Key_F6);
    EXPECT_EQ(opened(), QStringList());

    EXPECT_TRUE(window->acWebFiles->isEnabled());
    window->acWebFiles->trigger();
    ASSERT_EQ(window->App().Views().ActiveView, 6);
    window->lvFiles->setFocus();
    QTest::keyClick(window->lvFiles, Qt::Key_F6);
    EXPECT_EQ(opened(), QStringList { QStringLiteral("https://web.example/files/alice/") });
    EXPECT_EQ(blogListings(), blog);

    // Back in the blog view its keys work again, and the file list's do not.
    ASSERT_NO_FATAL_FAILURE(showBlog());
    files = fileListings();
    blog = blogListings();
    QTest::keyClick(view().LV, Qt::Key_F5);
    EXPECT_EQ(blogListings(), blog + 1);
    EXPECT_EQ(fileListings(), files);
}

// A whole run through the main window: a new entry with a picture, edited, commented, the settings changed, the entry
// deleted; the files on the server and the notifications after each step.
TEST_F(BlogWindow, NewEntryWithAPictureEditedCommentedAndDeleted)
{
    QTemporaryDir local;
    const QString picture = local.filePath(QStringLiteral("Alps.jpg"));
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(picture, "JPEG"));

    ASSERT_NO_FATAL_FAILURE(showBlog());
    EXPECT_EQ(
        rowTitles(), (QStringList { QStringLiteral("Ideas for the garden"), QStringLiteral("Summer at the beach") }));
    ASSERT_NO_FATAL_FAILURE(saveScreenshot(*window, "blog-view.png"));
    // The mouse over a tool bar button shows its hint in the top label, until it leaves.
    QTest::mouseMove(view().btnNew);
    EXPECT_TRUE(testsupport::processEventsUntil(
        [&] { return view().lblTopStatus->text() == QLatin1String("Create new blog entry"); }, 5s))
        << view().lblTopStatus->text().toStdString();
    ASSERT_NO_FATAL_FAILURE(saveScreenshot(*window, "blog-view-hint.png"));
    QTest::mouseMove(view().LV->viewport());
    EXPECT_TRUE(
        testsupport::processEventsUntil([&] { return view().lblTopStatus->text() == QLatin1String("Blog"); }, 5s));
    notified();

    // New, with a picture.
    whenEditorReady([&](TDlgBlogEntry& Editor) {
        Editor.EdTitle->setText(QStringLiteral("Alps"));
        QTest::keyClicks(Editor.MoEntry, QStringLiteral("Snow everywhere"));
        dialogs.answerFiles({ picture });
        Editor.AcPicAdd->trigger();
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return !Editor.Busy(); }, 10s));
        Editor.BtnSave->click();
    });
    view().AcEntryNew->trigger();
    EXPECT_TRUE(rowTitles().contains(QStringLiteral("Alps")));
    EXPECT_EQ(blogFile(QStringLiteral("Alps/bodyText.txt")), QByteArray("Snow everywhere\r\n"));
    EXPECT_TRUE(blogFile(QStringLiteral("Alps/Alps.jpg")));
    EXPECT_TRUE(blogFile(QStringLiteral("Alps/.Alps.jpg")));
    EXPECT_TRUE(blogFile(QStringLiteral("Alps/.timestamp")));
    EXPECT_TRUE(blogFile(QStringLiteral(".blogIndex"))->contains("|1|Alps\r\n"));
    // The folder is made under the default title before the editor opens, and renamed by the save.
    EXPECT_EQ(lines("^(MKD|RNFR|RNTO|STOR|SITE WEBPUBLISH) "),
        (QStringList { "MKD ._myblog_/Untitled Blog Entry", "STOR .timestamp", "STOR .metaData",
            "SITE WEBPUBLISH .metaData", "STOR bodyText.txt", "STOR Alps.jpg", "RNFR ._myblog_/Untitled Blog Entry",
            "RNTO ._myblog_/Alps", "STOR .metaData", "SITE WEBPUBLISH .metaData", "STOR bodyText.txt",
            "STOR .blogIndex" }));
    EXPECT_EQ(notified(), (QStringList { "saveEntry", "uploadPicture", "saveEntry", "saveBlogIndex" }));

    // Edited: a new title renames its folder.
    ASSERT_NO_FATAL_FAILURE(selectRow(QStringLiteral("Alps")));
    whenEditorReady([&](TDlgBlogEntry& Editor) {
        EXPECT_EQ(Editor.MoEntry->toPlainText(), QStringLiteral("Snow everywhere\n"));
        Editor.EdTitle->setText(QStringLiteral("Alps in winter"));
        ASSERT_TRUE(Editor.CbPublished->isChecked());
        Editor.CbPublished->click();
        Editor.BtnSave->click();
    });
    view().AcEntryEdit->trigger();
    EXPECT_TRUE(rowTitles().contains(QStringLiteral("Alps in winter")));
    EXPECT_FALSE(QDir(blogPath(QStringLiteral("Alps"))).exists());
    EXPECT_TRUE(blogFile(QStringLiteral("Alps in winter/Alps.jpg")));
    EXPECT_TRUE(blogFile(QStringLiteral(".blogIndex"))->contains("|0|Alps in winter\r\n"));
    EXPECT_FALSE(lines("^RNFR ._myblog_/Alps$").isEmpty());
    EXPECT_EQ(notified(), (QStringList { "saveEntry", "saveBlogIndex" }));

    // A comment.
    ASSERT_NO_FATAL_FAILURE(selectRow(QStringLiteral("Alps in winter")));
    whenShown<TDlgComments>([](TDlgComments& Comments) {
        whenShown<TDlgBlogCommentEditor>([](TDlgBlogCommentEditor& Editor) {
            Editor.EdName->setText(QStringLiteral("Bo"));
            Editor.EdMail->setText(QStringLiteral("bo@x.example"));
            Editor.MoComment->setPlainText(QStringLiteral("Cold!\nBut nice."));
            Editor.BtnSave->click();
        });
        Comments.BtnNew->click();
        Comments.BtnSave->click();
    });
    view().AcEntryCommentsEdit->trigger();
    const std::optional<QByteArray> comments = blogFile(QStringLiteral("Alps in winter/comments.txt"));
    ASSERT_TRUE(comments);
    EXPECT_TRUE(comments->endsWith("|Bo|bo@x.example|Cold![br]But nice.\r\n")) << comments->toStdString();
    EXPECT_EQ(notified(), QStringList { "saveComments" });

    // The settings.
    whenShown<TDlgBlogSettings>([](TDlgBlogSettings& Settings) {
        EXPECT_EQ(Settings.edName->text(), QStringLiteral("Demo's blog"));
        Settings.edName->setText(QStringLiteral("Alice's blog"));
        Settings.cbTemplateName->setCurrentText(QStringLiteral("Paper"));
        Settings.btnSave->click();
    });
    view().AcBlogSettings->trigger();
    EXPECT_EQ(blogFile(QStringLiteral(".blogSettings")),
        QByteArray("Alice's blog\r\nNotes from the demo account\r\nPaper\r\n1\r\n"));
    EXPECT_EQ(notified(), QStringList { "saveSettings" });

    // Deleted after the question.
    ASSERT_NO_FATAL_FAILURE(selectRow(QStringLiteral("Alps in winter")));
    dialogs.answer(foundation::mrYes);
    view().AcEntryDelete->trigger();
    EXPECT_EQ(dialogs.calls().back().text, QStringLiteral("Permanently delete blog entry from server?"));
    EXPECT_EQ(
        rowTitles(), (QStringList { QStringLiteral("Ideas for the garden"), QStringLiteral("Summer at the beach") }));
    EXPECT_FALSE(QDir(blogPath(QStringLiteral("Alps in winter"))).exists());
    EXPECT_FALSE(blogFile(QStringLiteral(".blogIndex"))->contains("Alps"));
    EXPECT_EQ(lines("^RMD ").last(), QStringLiteral("RMD ._myblog_/Alps in winter"));
    EXPECT_EQ(notified(), (QStringList { "deleteEntry", "saveBlogIndex" }));
}

} // namespace
