/*
 * Drives the blog view's presenter against a real FTP exchange with the emulator and checks the
 * result from three sides: the model's rows, the fake window's log, and the files on the
 * emulator's disk. A test lays files on the disk, starts the view, loads the list through
 * FormShow, scripts the editors and message boxes, and then runs an action. The scripting has to
 * come first, because the action opens its dialogs and consumes their answers before it returns. A
 * failure is produced by giving the emulator a config that refuses or drops one command. The sort
 * direction is static and outlives a test, so the fixture sets it anew each time.
 */
#include "blog/BlogEntryModel.h"
#include "blog/BlogViewCore.h"
#include "blog/LxBlogCommentList.h"
#include "blog/LxBlogEntry.h"
#include "blog/LxBlogEntryList.h"
#include "foundation/LxStrUtils.h"
#include "tests/blog/BlogTestSupport.h"
#include "tests/support/RecordingLauncher.h"
#include "tests/support/TestPrinters.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

#include <deque>

// The blog view's logic against the service emulator through the proxy relay, with a window that records what it
// is asked to do and edits as each test scripts: the list and its rows, the actions' states, and every road of the
// view's actions, including the saves that fail.
namespace {

using blogtest::BlogServerTest;
using blogtest::kWebBlog;

// A window for the view's logic: the selection as the test sets it, a log of what the logic asks for, and the
// editing dialogs answered by scripted steps (one per opening; an opening without one fails the test).
class FakeBlogViewWindow final : public blog::BlogViewWindow
{
public:
    // Nothing but a test changes these row numbers, so a selection set once still applies to later
    // actions, even after the rows have moved.
    QList<int> SelectedRows() const override { return selected; }
    void SetViewEnabled(bool Enabled) override { events.append(Enabled ? "view on" : "view off"); }
    void SetActionsSuspended(bool Suspended) override { suspended = Suspended; }
    bool ActionsSuspended() const override { return suspended; }
    void UpdateActions() override { }
    void ShowStatusText(const QString& Text) override { status = Text; }
    QObject* DialogOwner() override { return nullptr; }
    bool EditEntry(TLxBlogEntry& Entry) override { return next("editor", entryEdits, Entry); }
    bool EditComments(TLxBlogCommentList& Comments) override { return next("comments", commentEdits, Comments); }
    bool EditSettings(TLxBlogSettings& Settings) override { return next("settings", settingsEdits, Settings); }

    QList<int> selected;
    QStringList events;
    QString status;
    bool suspended = false;
    // Steps are taken from the front, in the order pushed. One action may use several: a save that
    // fails opens the editor again and takes the next step.
    std::deque<std::function<bool(TLxBlogEntry&)>> entryEdits;
    std::deque<std::function<bool(TLxBlogCommentList&)>> commentEdits;
    std::deque<std::function<bool(TLxBlogSettings&)>> settingsEdits;

private:
    // Logs the opening, then answers it with the oldest step. True stands for a dialog closed with
    // save, false for one cancelled. An opening without a step counts as a test failure and as a
    // cancel, so the action under test still comes to an end.
    template <typename T> bool next(const char* Name, std::deque<std::function<bool(T&)>>& Steps, T& Object)
    {
        events.append(QLatin1String(Name));
        if (Steps.empty()) {
            ADD_FAILURE() << "the " << Name << " opened without a scripted step";
            return false;
        }
        // The step is moved out and removed before it runs, so it stays alive as a local while the
        // queue already shows what is left for a further opening.
        const auto step = std::move(Steps.front());
        Steps.pop_front();
        return step(Object);
    }
};

// An editor that types Title and Body and saves.
std::function<bool(TLxBlogEntry&)> typeAndSave(const QString& Title, const QString& Body)
{
    // Captures copies, since the step runs long after the caller's title and body strings are
    // gone.
    return [=](TLxBlogEntry& Entry) {
        Entry.Title = Title;
        Entry.Body = Body;
        return true;
    };
}

// Builds an emulator config that answers one command with one argument by a 550 reply. For
// example, STOR with bodyText.txt fails while a STOR of .blogIndex still passes. Because setConfig
// replaces the whole config, passing this drops rules set earlier, and passing an empty object
// lifts the refusal.
QJsonObject refuse(const QString& Command, const QString& Argument)
{
    return QJsonObject { { QStringLiteral("replies"),
        QJsonArray { QJsonObject { { QStringLiteral("command"), Command }, { QStringLiteral("arg"), Argument },
            { QStringLiteral("reply"), QStringLiteral("550 Refused") } } } } };
}

// Fixture for the view: the base supplies emulator, session and clock, while the blog is made by
// the presenter. The base's lxBlog therefore stays null here, and its start() and entryIn() are
// not used.
class BlogViewTest : public BlogServerTest
{
protected:
    // The direction is static, so a header click in one test would otherwise change the row order
    // that the next test in the same process expects.
    BlogViewTest() { TLxBlogEntryList::CurrentSortDirection = 1; }

    // The emulator with Config, a logged-in session whose account has a blog folder, and the view's blog made on
    // its main client.
    void startView(const QJsonObject& Config = {})
    {
        // Even an empty blog needs its folder on the disk. The service exists since construction,
        // so blogPath works before the emulator starts.
        ASSERT_TRUE(QDir().mkpath(blogPath()));
        ASSERT_NO_FATAL_FAILURE(setConfig(Config));
        ASSERT_TRUE(service->start()) << service->errorString().toStdString();
        testsupport::LoadStartState(core, blogtest::kHome);
        service->configure(core.ftp());
        core.session.SessionState = 2;
        ASSERT_TRUE(core.ftp().Connect());
        presenter.InitBlog(core.ftp());
        // Set after InitBlog, in the same order as start() in the base. From here on notifications
        // land in the list that notified() reads and empties.
        BlogServerNotifier->SetTransport(std::make_unique<blogtest::RecordingTransport>(notifications));
        // Login and setup commands lie before the mark, so the first commands() call returns what
        // the view's own actions sent.
        mark = service->server().commandLines().size();
        // Drops the window updates logged during login, so that a test can compare the whole list
        // with what its action caused.
        window.events.clear();
    }

    // Entries as ".blogIndex" lines "created|modified|published|title", each with a folder and a body.
    void layOut(const QList<QByteArray>& IndexLines)
    {
        QByteArray index;
        for (const QByteArray& line : IndexLines) {
            index += line + "\r\n";
            // The fourth field serves as title and as folder name: "100|1000|1|Beta" creates
            // Beta/bodyText.txt. A line needs all four fields, and a title must not contain "|",
            // which would cut the folder's name short.
            writeBlogFile(QString::fromUtf8(line.split('|').at(3)) + QStringLiteral("/bodyText.txt"), "text\r\n");
        }
        writeBlogFile(QStringLiteral(".blogIndex"), index);
    }

    QStringList rowTitles() const
    {
        QStringList titles;
        for (int row = 0; row < rows.rowCount(); ++row)
            titles.append(rows.data(rows.index(row, 0)).toString());
        return titles;
    }

    // Texts of the message boxes since the test began. The list is never cleared, so a second box
    // adds to the first.
    QStringList messages() const
    {
        QStringList texts;
        for (const auto& call : window.dialogs.calls())
            texts.append(call.text);
        return texts;
    }

    FakeBlogViewWindow view;
    blog::BlogEntryModel rows;
    // Declared last because it is built from the view and the rows; members are destroyed in
    // reverse order, so it goes before them.
    blog::BlogViewCore presenter { core, view, rows, [] { return kWebBlog; }, clock };
};

// Neither the session state nor InitBlog is set up here, though the connection is open. An action
// that forgot to check for a missing blog would send commands or open the unscripted editor.
TEST_F(BlogViewTest, BeforeTheFirstLoginShowingAndRefreshingDoNothing)
{
    ASSERT_TRUE(service->start());
    service->configure(core.ftp());
    ASSERT_TRUE(core.ftp().Connect());
    mark = service->server().commandLines().size();
    presenter.FormShow();
    presenter.AcBlogRefreshExecute();
    presenter.AcEntryNewExecute();
    EXPECT_EQ(presenter.Blog(), nullptr);
    EXPECT_EQ(commands(), QStringList());
    EXPECT_TRUE(presenter.UIEnabled());
    EXPECT_EQ(view.status, QString());
}

TEST_F(BlogViewTest, AnEmptyBlogOffersOnlyNewRefreshSettingsAndView)
{
    ASSERT_NO_FATAL_FAILURE(startView());
    presenter.FormShow();
    EXPECT_EQ(rows.rowCount(), 0);
    EXPECT_EQ(view.status, QStringLiteral("Click New to create a new blog entry."));
    blog::BlogActionStates expected;
    // The comparison covers the whole struct, so an action wrongly enabled fails the test just as
    // a missing one does.
    expected.New = expected.Refresh = expected.Settings = expected.View = true;
    EXPECT_EQ(presenter.alBlogUpdate(), expected);
    // The view was disabled for the load only; the window updated its own actions at both ends of it.
    EXPECT_EQ(view.events, (QStringList { "view off", "view on" }));
    EXPECT_FALSE(view.suspended);
    EXPECT_EQ(window.events, (QStringList { "UpdateUI", "UpdateUI" }));
    EXPECT_TRUE(window.dialogs.calls().empty());
}

TEST_F(BlogViewTest, RowsShowTheListReversedAndAHeaderClickSortsItsColumn)
{
    // Times and titles give different orders. By time the list is Beta (1000), Gamma (2000), Alpha
    // (3000), and the rows show it reversed: Alpha, Gamma, Beta.
    layOut({ "100|1000|1|Beta", "100|3000|0|Alpha", "100|2000|1|<b>Gamma" });
    // Two lines make two comments, which the second column must show as "2".
    writeBlogFile(QStringLiteral("Beta/comments.txt"), "1|a|b|one\r\n2|c|d|two\r\n");
    ASSERT_NO_FATAL_FAILURE(startView());
    presenter.FormShow();
    // Sorted by modification time, oldest first: the newest row on top.
    EXPECT_EQ(rowTitles(), (QStringList { "Alpha", "<b>Gamma", "Beta" }));
    EXPECT_EQ(view.status, QStringLiteral(" "));
    const QStringList beta = blog::BlogEntryModel::RowTexts(*rows.EntryOfRow(2));
    EXPECT_EQ(beta.mid(1, 2), (QStringList { "2", "Yes" }));
    EXPECT_EQ(blog::BlogEntryModel::RowTexts(*rows.EntryOfRow(0)).at(2), QStringLiteral("No"));
    EXPECT_EQ(beta.at(4), FormatByteSize(rows.EntryOfRow(2)->Size));
    // A title that looks like markup stays text in the row's tool tip too.
    EXPECT_EQ(rows.data(rows.index(1, 0), Qt::ToolTipRole).toString(),
        QStringLiteral("<p style='white-space:pre'>&lt;b&gt;Gamma</p>"));

    // "Title": ascending, so shown descending; then the other way round.
    presenter.LVColumnClick(0);
    // "<" sorts before "A", so the ascending list is Gamma, Alpha, Beta and the reversed rows
    // start with Beta.
    EXPECT_EQ(rowTitles(), (QStringList { "Beta", "Alpha", "<b>Gamma" }));
    presenter.LVColumnClick(0);
    EXPECT_EQ(rowTitles(), (QStringList { "<b>Gamma", "Alpha", "Beta" }));
    // A refresh keeps the chosen column and direction.
    presenter.AcBlogRefreshExecute();
    EXPECT_EQ(rowTitles(), (QStringList { "<b>Gamma", "Alpha", "Beta" }));
}

TEST_F(BlogViewTest, ANewEntryCancelledInTheEditorLeavesNoFolder)
{
    ASSERT_NO_FATAL_FAILURE(startView());
    presenter.FormShow();
    // The result is dropped on purpose: the call moves the mark past the load's commands, so that
    // the next one returns those of New alone.
    commands();
    view.entryEdits.push_back([](TLxBlogEntry&) { return false; });
    presenter.AcEntryNewExecute();
    const QStringList sent = commands();
    EXPECT_TRUE(sent.contains(QStringLiteral("MKD ._myblog_/Untitled Blog Entry"))) << sent.join(u'\n').toStdString();
    EXPECT_TRUE(sent.contains(QStringLiteral("RMD ._myblog_/Untitled Blog Entry"))) << sent.join(u'\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(blogPath(QStringLiteral("Untitled Blog Entry"))));
    EXPECT_EQ(rows.rowCount(), 0);
    // A blank, not the hint about New: that hint appears when a load finds the blog empty, and no
    // load follows the cancel.
    EXPECT_EQ(view.status, QStringLiteral(" "));
    EXPECT_TRUE(presenter.UIEnabled());
    EXPECT_EQ(notified(), (QStringList { "saveEntry", "deleteEntry" }));
}

TEST_F(BlogViewTest, AFailedSaveOfANewEntryReopensTheEditorOnWhatWasTyped)
{
    ASSERT_NO_FATAL_FAILURE(startView());
    presenter.FormShow();
    // The entry's folder is made before the editor opens; the body's store fails from then on.
    const auto refusingSave = [this](const QString& Title, const QString& Body) {
        // Title and Body are references to temporaries of the call, so the step must hold copies.
        // It switches the refusal on while the editor is open, when the folder has already been
        // made.
        return [=, this](TLxBlogEntry& Entry) {
            EXPECT_NO_FATAL_FAILURE(setConfig(refuse(QStringLiteral("STOR"), QStringLiteral("bodyText.txt"))));
            return typeAndSave(Title, Body)(Entry);
        };
    };
    QString reopenedWith;
    // Answers the box that reports the failed save, which opens between the two editor steps.
    window.dialogs.answer(foundation::mrOk);
    view.entryEdits.push_back(refusingSave(QStringLiteral("Holiday"), QStringLiteral("Sun and sea")));
    view.entryEdits.push_back([&](TLxBlogEntry& Entry) {
        reopenedWith = Entry.Title + QLatin1Char('/') + Entry.Body;
        EXPECT_EQ(view.status, QStringLiteral("Editing entry..."));
        // The server takes the body again.
        EXPECT_NO_FATAL_FAILURE(setConfig({}));
        return true;
    });
    presenter.AcEntryNewExecute();
    EXPECT_EQ(reopenedWith, QStringLiteral("Holiday/Sun and sea"));
    EXPECT_EQ(messages(), QStringList { "Unable to save new blog entry!" });
    // The stored body ends with a line break that was not typed.
    EXPECT_EQ(blogFile(QStringLiteral("Holiday/bodyText.txt")), QByteArray("Sun and sea\r\n"));
    EXPECT_EQ(rowTitles(), QStringList { "Holiday" });
    EXPECT_TRUE(blogFile(QStringLiteral(".blogIndex")).value_or(QByteArray()).contains("|Holiday"));
    EXPECT_TRUE(view.entryEdits.empty());
    EXPECT_TRUE(presenter.UIEnabled());

    // Given up after a failed save, the new entry's folder goes.
    window.dialogs.answer(foundation::mrOk);
    // The refusal has to be set again, since the reopened editor's step above lifted it.
    view.entryEdits.push_back(refusingSave(QStringLiteral("Lost"), QStringLiteral("x")));
    view.entryEdits.push_back([](TLxBlogEntry&) { return false; });
    presenter.AcEntryNewExecute();
    EXPECT_FALSE(QFileInfo::exists(blogPath(QStringLiteral("Lost"))));
    EXPECT_FALSE(QFileInfo::exists(blogPath(QStringLiteral("Untitled Blog Entry"))));
    EXPECT_EQ(rowTitles(), QStringList { "Holiday" });
}

TEST_F(BlogViewTest, ARenamingSaveWhoseStoreFailsLeavesTheIndexNamingTheNewFolder)
{
    layOut({ "100|1000|0|Draft" });
    // Just the body's store is refused. The folder's rename and the store of .blogIndex still
    // pass, so the save stops halfway, with the folder already called Final. The files laid out
    // before go straight to the disk and are not affected.
    ASSERT_NO_FATAL_FAILURE(startView(refuse(QStringLiteral("STOR"), QStringLiteral("bodyText.txt"))));
    presenter.FormShow();
    view.selected = { 0 };
    window.dialogs.answer(foundation::mrOk);
    view.entryEdits.push_back(typeAndSave(QStringLiteral("Final"), QStringLiteral("new text")));
    QString reopenedWith;
    view.entryEdits.push_back([&](TLxBlogEntry& Entry) {
        reopenedWith = Entry.Body;
        return false;
    });
    presenter.AcEntryEditExecute();
    EXPECT_EQ(messages(), QStringList { "Unable to save blog entry!" });
    EXPECT_EQ(reopenedWith, QStringLiteral("new text"));
    EXPECT_TRUE(QFileInfo::exists(blogPath(QStringLiteral("Final"))));
    const QByteArray index = blogFile(QStringLiteral(".blogIndex")).value_or(QByteArray());
    // The index must follow the rename although the save failed: a line still naming Draft would
    // point to a folder that no longer exists. The 0 shows that the published flag came along.
    EXPECT_TRUE(index.endsWith("|0|Final\r\n")) << index.toStdString();
    EXPECT_FALSE(index.contains("Draft"));
    // The entry is still the unpublished one at the next load.
    presenter.AcBlogRefreshExecute();
    ASSERT_EQ(rowTitles(), QStringList { "Final" });
    EXPECT_FALSE(rows.EntryOfRow(0)->Published);
}

TEST_F(BlogViewTest, AnEditGivenUpAfterAFailedRenameKeepsTheTitleOfTheFolder)
{
    layOut({ "100|1000|0|Draft" });
    // Refusing RNFR stops the save at the rename, so the folder keeps the name Draft on the
    // server.
    ASSERT_NO_FATAL_FAILURE(startView(refuse(QStringLiteral("RNFR"), QStringLiteral("._myblog_/Draft"))));
    presenter.FormShow();
    view.selected = { 0 };
    window.dialogs.answer(foundation::mrOk);
    view.entryEdits.push_back(typeAndSave(QStringLiteral("Final"), QStringLiteral("new text")));
    view.entryEdits.push_back([](TLxBlogEntry&) { return false; });
    presenter.AcEntryEditExecute();
    EXPECT_EQ(messages(), QStringList { "Unable to save blog entry!" });
    // The typed title Final is taken back, because title and folder would otherwise disagree.
    EXPECT_EQ(rowTitles(), QStringList { "Draft" });
    // A later index save names the folder that is there, still unpublished.
    ASSERT_NO_FATAL_FAILURE(setConfig({}));
    presenter.AcEntryPublishExecute();
    const QByteArray index = blogFile(QStringLiteral(".blogIndex")).value_or(QByteArray());
    // Publishing turns the flag from 0 to 1 and writes the index, which would expose a title left
    // over from the edit.
    EXPECT_TRUE(index.endsWith("|1|Draft\r\n")) << index.toStdString();
}

TEST_F(BlogViewTest, ANewEntryWhoseIndexLineCannotBeStoredIsReported)
{
    // Folder and body can be stored; the index line alone fails. The entry therefore exists on the
    // server and keeps its row. One editor step is enough, as a failed index save does not open
    // the editor again.
    ASSERT_NO_FATAL_FAILURE(startView(refuse(QStringLiteral("STOR"), QStringLiteral(".blogIndex"))));
    presenter.FormShow();
    window.dialogs.answer(foundation::mrOk);
    view.entryEdits.push_back(typeAndSave(QStringLiteral("Note"), QStringLiteral("x")));
    presenter.AcEntryNewExecute();
    EXPECT_EQ(messages(), QStringList { "Unable to save blog index!" });
    EXPECT_EQ(rowTitles(), QStringList { "Note" });
}

TEST_F(BlogViewTest, TwoSelectedRowsAllowOnlyDeleteWhichRemovesTheFirstAfterAsking)
{
    layOut({ "100|1000|1|One", "100|2000|1|Two", "100|3000|1|Three" });
    ASSERT_NO_FATAL_FAILURE(startView());
    presenter.FormShow();
    ASSERT_EQ(rowTitles(), (QStringList { "Three", "Two", "One" }));
    // Rows 1 and 2 are Two and One. Delete takes the first of them, so Two must go and One must
    // stay.
    view.selected = { 1, 2 };
    const blog::BlogActionStates states = presenter.alBlogUpdate();
    EXPECT_FALSE(states.Edit);
    EXPECT_FALSE(states.CommentsEdit);
    EXPECT_TRUE(states.Delete);
    EXPECT_FALSE(states.Publish || states.UnPublish);

    window.dialogs.answer(foundation::mrNo);
    presenter.AcEntryDeleteExecute();
    EXPECT_TRUE(QFileInfo::exists(blogPath(QStringLiteral("Two"))));
    window.dialogs.answer(foundation::mrYes);
    presenter.AcEntryDeleteExecute();
    // Both questions are counted, the one answered No and the one answered Yes.
    EXPECT_EQ(messages(), (QStringList(2, QStringLiteral("Permanently delete blog entry from server?"))));
    EXPECT_FALSE(QFileInfo::exists(blogPath(QStringLiteral("Two"))));
    EXPECT_TRUE(QFileInfo::exists(blogPath(QStringLiteral("One"))));
    EXPECT_EQ(rowTitles(), (QStringList { "Three", "One" }));
    const QByteArray index = blogFile(QStringLiteral(".blogIndex")).value_or(QByteArray());
    EXPECT_FALSE(index.contains("Two"));
    EXPECT_TRUE(index.contains("|One") && index.contains("|Three"));
}

TEST_F(BlogViewTest, ViewOpensTheEntryOnlyWhenItIsTheOnePublishedSelection)
{
    layOut({ "100|1000|0|Private", "1700000000|2000|1|Public" });
    ASSERT_NO_FATAL_FAILURE(startView());
    presenter.FormShow();
    ASSERT_EQ(rowTitles(), (QStringList { "Public", "Private" }));
    const QString blogUrl = QStringLiteral("http://alice.blog.orvan.example/blog/");
    struct Case
    {
        QList<int> selected;
        QString url;
    };
    // Row 0 is Public and row 1 is Private. A single published row opens its own page, named by
    // the created field of its index line, 1700000000. An unpublished row, two rows or none open
    // the blog's main page.
    const Case cases[] = {
        { { 1 }, blogUrl },
        { { 0 }, blogUrl + QStringLiteral("1700000000") },
        { { 0, 1 }, blogUrl },
        { {}, blogUrl },
    };
    for (const Case& c : cases) {
        // A new launcher for each case, so that the count of one call covers this case alone.
        testsupport::RecordingLauncher launcher;
        view.selected = c.selected;
        presenter.AcBlogViewExecute();
        ASSERT_EQ(launcher.calls().size(), 1u);
        EXPECT_EQ(launcher.calls().front().url.toString(), c.url);
    }
}

TEST_F(BlogViewTest, AFailedRefreshEmptiesTheListAndSuspendsTheActions)
{
    layOut({ "100|1000|1|One" });
    ASSERT_NO_FATAL_FAILURE(startView());
    presenter.FormShow();
    ASSERT_EQ(rows.rowCount(), 1);
    // Set after the first load has succeeded, so the list holds a row that the failed refresh must
    // remove.
    ASSERT_NO_FATAL_FAILURE(setConfig(QJsonObject { { QStringLiteral("drop_on"),
        QJsonArray { QJsonObject { { QStringLiteral("command"), QStringLiteral("LIST") } } } } }));
    window.dialogs.answer(foundation::mrOk);
    presenter.AcBlogRefreshExecute();
    const QString failure = QStringLiteral("Unable to load blog entries. Please contact support if problem persists.");
    EXPECT_EQ(rows.rowCount(), 0);
    EXPECT_EQ(view.status, failure);
    EXPECT_EQ(messages(), QStringList { failure });
    // Suspended actions and a disabled view are separate states: after the failure the view is
    // enabled again while its actions stay suspended.
    EXPECT_TRUE(view.suspended);
    EXPECT_TRUE(presenter.UIEnabled());
    // The blog's span gave the flags back.
    EXPECT_FALSE(core.FIsTransferring);
    EXPECT_FALSE(core.files.ActionsLocked);
}

TEST_F(BlogViewTest, PublishingFollowsTheIndexAndAFailedIndexSaveKeepsTheRow)
{
    layOut({ "100|1000|0|Note" });
    ASSERT_NO_FATAL_FAILURE(startView());
    presenter.FormShow();
    view.selected = { 0 };
    EXPECT_TRUE(presenter.alBlogUpdate().Publish);
    presenter.AcEntryPublishExecute();
    EXPECT_TRUE(rows.EntryOfRow(0)->Published);
    EXPECT_TRUE(blogFile(QStringLiteral(".blogIndex")).value_or(QByteArray()).endsWith("|1|Note\r\n"));

    // Refused only now, since the publishing above needed the same store to succeed.
    ASSERT_NO_FATAL_FAILURE(setConfig(refuse(QStringLiteral("STOR"), QStringLiteral(".blogIndex"))));
    window.dialogs.answer(foundation::mrOk);
    presenter.AcEntryUnPublishExecute();
    EXPECT_EQ(messages(), QStringList { "Unable to update blog entry list!" });
    // The row keeps the state that the server's index still holds, so a failed unpublish does not
    // show as done.
    EXPECT_TRUE(rows.EntryOfRow(0)->Published);
    EXPECT_TRUE(presenter.UIEnabled());
}

TEST_F(BlogViewTest, CommentsAndSettingsAreStoredWhenSavedInTheirDialogs)
{
    layOut({ "100|1000|1|Note" });
    ASSERT_NO_FATAL_FAILURE(startView());
    presenter.FormShow();
    view.selected = { 0 };
    // Saves if the list is empty, as it must be without a comments file. Otherwise the step
    // cancels, no file is written and the next check fails.
    view.commentEdits.push_back([](TLxBlogCommentList& Comments) { return Comments.Count() == 0; });
    presenter.AcEntryCommentsEditExecute();
    // Saving an empty list still creates the file.
    EXPECT_TRUE(blogFile(QStringLiteral("Note/comments.txt")).has_value());

    view.settingsEdits.push_back([](TLxBlogSettings&) { return false; });
    presenter.AcBlogSettingsExecute();
    EXPECT_FALSE(blogFile(QStringLiteral(".blogSettings")).has_value());
    ASSERT_NO_FATAL_FAILURE(setConfig(refuse(QStringLiteral("STOR"), QStringLiteral(".blogSettings"))));
    view.settingsEdits.push_back([](TLxBlogSettings&) { return true; });
    window.dialogs.answer(foundation::mrOk);
    presenter.AcBlogSettingsExecute();
    EXPECT_EQ(messages(), QStringList { "Unable to save blog settings." });
    EXPECT_TRUE(presenter.UIEnabled());
    // Unlike a failed refresh, a failed settings save leaves the actions available.
    EXPECT_FALSE(view.suspended);
}

} // namespace
