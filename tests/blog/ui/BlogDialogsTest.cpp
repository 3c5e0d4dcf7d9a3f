/*
 * Drives the blog's modal dialogs (entry editor, comment list, comment editor and settings)
 * against a test server, and checks what they show, what they send and what they write back. A
 * dialog's static Execute blocks until the dialog closes, so a test first schedules its steps with
 * whenEditorReady or whenModalShown and only then calls Execute. The steps run inside the dialog's
 * event loop and end it through Save or Cancel; Execute then returns true or false, and the test
 * looks at the object it passed in. The server's files, its command log and the recorded
 * notifications show what happened outside the dialog.
 */
#include "blog/LxBlogComment.h"
#include "blog/LxBlogPicture.h"
#include "blog/LxBlogSettings.h"
#include "blog/LxBlogTime.h"
#include "blog/ui/LxBlogCommentDlg.h"
#include "blog/ui/LxBlogCommentsDlg.h"
#include "blog/ui/LxBlogEntryDlg.h"
#include "blog/ui/LxBlogSettingsDlg.h"
#include "foundation/DateTime.h"
#include "foundation/LxDateUtils.h"
#include "foundation/ProgramObjects.h"
#include "tests/blog/BlogTestSupport.h"
#include "tests/foundation/ui/WhenModalShown.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedDialogService.h"
#include "tests/support/SessionTestHelpers.h"
#include "tests/support/TestPrinters.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using namespace blogtest;

// The assertions leave only this helper when they fail; the caller goes on with its next line,
// though the test is marked as failed. A picture of the same name from an earlier run is
// overwritten.
void saveScreenshot(QWidget& Window, const char* Name)
{
    const QString shots = QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER);
    ASSERT_TRUE(QDir().mkpath(shots));
    ASSERT_TRUE(Window.grab().save(shots + QLatin1Char('/') + QLatin1String(Name)));
}

// Gives null when no modal window is up, and also when the topmost one is something else, such as
// the colour dialog opened over the editor. Callers must test the result.
TDlgBlogEntry* activeEditor()
{
    return dynamic_cast<TDlgBlogEntry*>(QApplication::activeModalWidget());
}

// Runs Action on the entry editor once it is shown and its first thumbnail fetch is over, from the event loop
// (never from inside a call the editor runs). Action must end the editor, or have it end on its own by the
// deadline; one left open fails the test and is cancelled.
void whenEditorReady(std::function<void(TDlgBlogEntry&)> Action, std::function<bool(TDlgBlogEntry&)> Ready = {})
{
    // Not being busy is not enough: the status text must also have reached "Ready.", so an editor
    // that has yet to begin its fetch does not pass. A test that wants an earlier moment hands in
    // its own Ready.
    if (!Ready)
        Ready = [](TDlgBlogEntry& Editor) { return !Editor.Busy() && Editor.SB->currentMessage() == "Ready."; };
    // The timer is its own context object, so the connection goes when the timer is deleted. The
    // application owns it, which lets it outlive this function and tick inside the event loop of
    // Execute.
    auto* poll = new QTimer(qApp);
    // The ten seconds run from this call, not from the moment the editor appears. The lambda
    // captures by copy, so the deadline is held through a shared pointer.
    auto deadline = std::make_shared<QDeadlineTimer>(10000);
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        TDlgBlogEntry* editor = activeEditor();
        // Checked before anything else, so that a wait for an editor that never appears also ends
        // with a failure.
        if (deadline->hasExpired()) {
            ADD_FAILURE() << "the editor did not become ready or stayed open";
            poll->deleteLater();
            // The qualified call bypasses virtual dispatch, so an override of done in the editor
            // has no say here and the blocked Execute can return.
            if (editor)
                editor->TLxForm::done(0);
            return;
        }
        if (!editor || !editor->isVisible() || !Ready(*editor))
            return;
        // The timer stops before Action runs. Action may open a nested event loop, for example for
        // the colour dialog, and a further tick in there would start Action a second time.
        poll->stop();
        // Deletion is deferred because this code runs inside the timer's own signal.
        poll->deleteLater();
        Action(*editor);
    });
    poll->start(5);
}

// Fixture for all dialog tests. It adds scripted file and message dialogs and a folder for local
// pictures to the blog server of the base class, along with helpers that read and select picture
// rows through the editor's list model.
class BlogDialogsTest : public BlogServerTest
{
protected:
    // An entry of the blog whose folder holds a body and the given files.
    std::unique_ptr<TLxBlogEntry> savedEntry(
        const QByteArray& Folder, const QString& Body, const QList<std::pair<QString, QByteArray>>& Files = {})
    {
        writeBlogFile(diskName(Folder) + QStringLiteral("/bodyText.txt"), Body.toUtf8());
        for (const auto& [name, bytes] : Files)
            writeBlogFile(diskName(Folder) + QLatin1Char('/') + name, bytes);
        // Nothing is loaded here. A test either sets Body on the result itself or calls Load,
        // which also brings the pictures lying in the folder into Pictures.
        auto entry = entryIn(Folder);
        return entry;
    }

    // A local picture file made here: PNG or JPEG by its suffix.
    QString localPicture(const QString& Name, QColor Colour = Qt::darkCyan)
    {
        QImage image(160, 120, QImage::Format_RGB32);
        // Tests compare a thumbnail pixel with white to see whether a picture was drawn, so the
        // colours passed here must differ from white.
        image.fill(Colour);
        const QString path = local.filePath(Name);
        // The format is named explicitly: "beach.png" is written as PNG, and a name with another
        // suffix, such as "Alps.jpg", as JPEG. EXPECT is used because ASSERT cannot stand in a
        // function that returns a value.
        EXPECT_TRUE(image.save(path, Name.endsWith(QLatin1String(".png"), Qt::CaseInsensitive) ? "PNG" : "JPEG"));
        return path;
    }

    // Reads the names in the order the list shows them, so a comparison checks the sorting as well
    // as the contents.
    QStringList pictureRows(TDlgBlogEntry& Editor)
    {
        QStringList rows;
        for (int r = 0; r < Editor.Lv->model()->rowCount(); ++r)
            rows.append(Editor.Lv->model()->index(r, 0).data().toString());
        return rows;
    }

    // Replaces the earlier selection, leaving Row as the only selected one. The remove action
    // depends on this selection.
    void selectPictureRow(TDlgBlogEntry& Editor, int Row)
    {
        Editor.Lv->selectionModel()->select(Editor.Lv->model()->index(Row, 0), QItemSelectionModel::ClearAndSelect);
    }

    // Members are constructed in this order and destroyed in reverse, so the program folder is
    // there before the program objects are made and outlasts them.
    testsupport::ProgramFolder folder;
    foundation::ProgramObjects objects { foundation::Program::Client };
    // Stands in for the file picker and the message boxes. An answer has to be queued before the
    // step that opens the dialog, and calls() keeps what was asked.
    testsupport::ScriptedDialogService dialogs;
    // Holds the pictures a test "picks"; the folder is deleted with the fixture.
    QTemporaryDir local;
};

// -- Entry editor -------------------------------------------------------------------------------------------

TEST_F(BlogDialogsTest, EditorFocusFieldsAndSave)
{
    // A fatal failure inside start() would leave only start(); the wrapper ends the test too, so
    // no dialog is opened without a server.
    ASSERT_NO_FATAL_FAILURE(start());
    auto existing = savedEntry("Trip", QStringLiteral("Day one"));
    existing->Body = QStringLiteral("Day one");
    whenEditorReady([](TDlgBlogEntry& Editor) {
        EXPECT_EQ(Editor.windowTitle(), QStringLiteral("Orvan Blog Entry Editor"));
        // An entry that already has a title opens with the focus on Cancel; the new entry further
        // down opens on its title instead.
        EXPECT_EQ(Editor.focusWidget(), Editor.BtnCancel);
        EXPECT_EQ(Editor.EdTitle->text(), QStringLiteral("Trip"));
        EXPECT_TRUE(Editor.CbPublished->isChecked());
        // The first item of both tag boxes is a caption, not a value. The box returns to it after
        // each tag, as the next test shows.
        EXPECT_EQ(Editor.CbSize->currentText(), QStringLiteral("[size]"));
        EXPECT_EQ(Editor.CbAllign->currentText(), QStringLiteral("[align]"));
        EXPECT_TRUE(Editor.BtnSave->isEnabled());
        // Gives Cancel something to drop: the edit must not reach the entry that was passed to
        // Execute.
        Editor.MoEntry->setPlainText(QStringLiteral("changed"));
        Editor.BtnCancel->click();
    });
    EXPECT_FALSE(TDlgBlogEntry::Execute(*existing));
    EXPECT_EQ(existing->Body, QStringLiteral("Day one"));

    auto fresh = std::make_unique<TLxBlogEntry>(lxBlog->Blog(), &lxBlog->Entries());
    whenEditorReady([](TDlgBlogEntry& Editor) {
        EXPECT_EQ(Editor.focusWidget(), Editor.EdTitle);
        // The default title comes up selected, so the first key typed replaces it.
        EXPECT_EQ(Editor.EdTitle->selectedText(), QStringLiteral("Untitled Blog Entry"));
        // Save needs a body as well as a usable title. The default title alone leaves it disabled,
        // and typing "Hello" enables it.
        EXPECT_FALSE(Editor.BtnSave->isEnabled()) << "no body yet";
        QTest::keyClicks(Editor.MoEntry, QStringLiteral("Hello"));
        EXPECT_TRUE(Editor.BtnSave->isEnabled());
        // A title of blanks would name the blog folder itself.
        Editor.EdTitle->setText(QStringLiteral("   "));
        EXPECT_FALSE(Editor.BtnSave->isEnabled());
        // Blanks and tabs around the title are cut on saving, so this one arrives in the entry as
        // "New day".
        Editor.EdTitle->setText(QStringLiteral("  New day \t"));
        // The box of a new entry starts checked, so one click makes it unpublished, which is
        // checked after Execute.
        Editor.CbPublished->click();
        Editor.BtnSave->click();
    });
    EXPECT_TRUE(TDlgBlogEntry::Execute(*fresh));
    EXPECT_EQ(fresh->Title, QStringLiteral("New day"));
    EXPECT_EQ(fresh->Body, QStringLiteral("Hello"));
    EXPECT_FALSE(fresh->Published);
    EXPECT_EQ(notified(), QStringList()) << "the editor stores nothing itself";
}

// Walks through the tag actions, each of which wraps the current selection, and then the title
// checks that switch Save off and on. The steps build on one another, since text and cursor carry
// over from one action to the next.
TEST_F(BlogDialogsTest, EditorTagsAndTitleChecks)
{
    ASSERT_NO_FATAL_FAILURE(start());
    auto other = savedEntry("Taken", QStringLiteral("x"));
    // Puts the title "Taken" into the same list the new entry is given below, which is what the
    // duplicate check near the end runs into.
    lxBlog->Entries().Add(entryIn("Taken"));
    auto entry = std::make_unique<TLxBlogEntry>(lxBlog->Blog(), &lxBlog->Entries());
    entry->Title = QStringLiteral("Mine");
    entry->Body = QStringLiteral("see home");
    whenEditorReady([](TDlgBlogEntry& Editor) {
        QTextCursor cursor = Editor.MoEntry->textCursor();
        // Positions 4 to 8 of "see home" cover the word "home".
        cursor.setPosition(4);
        cursor.setPosition(8, QTextCursor::KeepAnchor);
        Editor.MoEntry->setTextCursor(cursor);
        Editor.AcTagURL->trigger();
        EXPECT_EQ(Editor.MoEntry->toPlainText(), QStringLiteral("see [url=http://home]home[/url]"));
        // The cursor ends behind the closing tag: 4 characters for "see ", 17 for the opening tag,
        // 4 for "home" and 6 for "[/url]" make 31. The bold tag that follows therefore lands after
        // the link, as an empty pair because nothing is selected.
        EXPECT_EQ(Editor.MoEntry->textCursor().position(), 31);
        Editor.AcTagBold->trigger();
        EXPECT_EQ(Editor.MoEntry->toPlainText(), QStringLiteral("see [url=http://home]home[/url][b][/b]"));

        Editor.MoEntry->selectAll();
        // Either "26" item of the size list.
        for (int item : { 12, 13 }) {
            Editor.MoEntry->setPlainText(QStringLiteral("big"));
            Editor.MoEntry->selectAll();
            Editor.CbSize->setCurrentIndex(item);
            // Changing the index from code does not emit activated, which Qt reserves for a choice
            // by the user, so the test emits it.
            emit Editor.CbSize->activated(item);
            EXPECT_EQ(Editor.MoEntry->toPlainText(), QStringLiteral("[size=26]big[/size]")) << item;
            EXPECT_EQ(Editor.CbSize->currentText(), QStringLiteral("[size]"));
        }
        // The text is still "[size=26]big[/size]" from the last pass of the loop; the alignment
        // tag has to go around all of it.
        Editor.MoEntry->selectAll();
        emit Editor.CbAllign->activated(1);
        EXPECT_EQ(Editor.MoEntry->toPlainText(), QStringLiteral("[center][size=26]big[/size][/center]"));
        EXPECT_EQ(Editor.CbAllign->currentIndex(), 0);
        Editor.MoEntry->setPlainText(QStringLiteral("red"));
        Editor.MoEntry->selectAll();
        // Scheduled before the trigger, because the colour dialog is modal and trigger() does not
        // return until it has closed.
        whenModalShown([](QDialog* Dialog) {
            auto* colours = qobject_cast<QColorDialog*>(Dialog);
            ASSERT_NE(colours, nullptr);
            colours->setCurrentColor(QColor(255, 0, 0));
            colours->accept();
        });
        Editor.AcTagColor->trigger();
        EXPECT_EQ(Editor.MoEntry->toPlainText(), QStringLiteral("[color=#FF0000]red[/color]"));
        // Rejecting the colour dialog must leave the text as it is, without an empty or a second
        // colour tag.
        whenModalShown([](QDialog* Dialog) { Dialog->reject(); });
        Editor.AcTagColor->trigger();
        EXPECT_EQ(Editor.MoEntry->toPlainText(), QStringLiteral("[color=#FF0000]red[/color]"));

        // The title checks: a duplicate, then a character no folder name may hold.
        Editor.EdTitle->setText(QStringLiteral("Taken"));
        EXPECT_FALSE(Editor.BtnSave->isEnabled());
        EXPECT_EQ(Editor.SB->currentMessage(), QStringLiteral("Duplicate Blog Title"));
        EXPECT_EQ(Editor.EdTitle->palette().color(QPalette::Text), QColor(Qt::red));
        Editor.EdTitle->setText(QStringLiteral("a/b"));
        EXPECT_FALSE(Editor.BtnSave->isEnabled());
        EXPECT_EQ(Editor.SB->currentMessage(), QStringLiteral("Invalid character in Blog Title."));
        // A valid title undoes all three signs of a bad one: the disabled Save, the status message
        // and the red text.
        Editor.EdTitle->setText(QStringLiteral("Mine again"));
        EXPECT_TRUE(Editor.BtnSave->isEnabled());
        EXPECT_EQ(Editor.SB->currentMessage(), QString());
        EXPECT_NE(Editor.EdTitle->palette().color(QPalette::Text), QColor(Qt::red));
        Editor.BtnSave->click();
    });
    EXPECT_TRUE(TDlgBlogEntry::Execute(*entry));
    EXPECT_EQ(entry->Body, QStringLiteral("[color=#FF0000]red[/color]"));
    EXPECT_EQ(entry->Title, QStringLiteral("Mine again"));
}

// Pictures go to the server, and are deleted there, as soon as the action runs; they do not wait
// for Save. Cancel therefore leaves the uploaded files in the blog folder while the entry's own
// Pictures list stays unchanged.
TEST_F(BlogDialogsTest, PicturesAddedStayAfterCancelAndAreRemovedAfterAQuestion)
{
    ASSERT_NO_FATAL_FAILURE(start());
    auto entry = savedEntry("Trip", QStringLiteral("Day one"));
    entry->Body = QStringLiteral("Day one");
    const QString png = localPicture(QStringLiteral("beach.png"));
    const QString jpeg = localPicture(QStringLiteral("Alps.jpg"), Qt::darkGreen);
    whenEditorReady([&](TDlgBlogEntry& Editor) {
        dialogs.answerFiles({ png, jpeg });
        Editor.AcPicAdd->trigger();
        // The rows are sorted by name and not by the order of picking: beach.png was handed over
        // first but comes second.
        EXPECT_EQ(pictureRows(Editor), QStringList({ "Alps.jpg", "beach.png" }));
        // The sources are dark cyan and dark green, so a pixel that is not white shows that the
        // thumbnail was really fetched and drawn.
        for (int i = 0; i < 2; ++i)
            EXPECT_NE(Editor.Working.Pictures.Items(i).Thumbnail.pixelColor(48, 48), QColor(Qt::white)) << i;
        EXPECT_EQ(Editor.SB->currentMessage(), QString());
        EXPECT_FALSE(Editor.Busy());
        EXPECT_TRUE(Editor.AcPicAdd->isEnabled());
        // Nothing is selected after an upload, and removal needs a selection.
        EXPECT_FALSE(Editor.AcPicRemove->isEnabled());
        // A cancelled file picker must upload nothing. It still counts as a call, which is why two
        // calls but only two uploads are expected after the editor closes.
        dialogs.cancelFiles();
        Editor.AcPicAdd->trigger();
        Editor.BtnCancel->click();
    });
    EXPECT_FALSE(TDlgBlogEntry::Execute(*entry));
    EXPECT_EQ(entry->Pictures.Count(), 0);
    // Each upload leaves two files, the picture and its thumbnail, whose name is that of the
    // picture with a dot in front.
    for (const char* name : { "Trip/beach.png", "Trip/.beach.png", "Trip/Alps.jpg", "Trip/.Alps.jpg" })
        EXPECT_TRUE(blogFile(QString::fromLatin1(name)).has_value()) << name;
    ASSERT_EQ(dialogs.calls().size(), 2u);
    EXPECT_EQ(dialogs.calls().at(0).value,
        QStringLiteral("All (*.png *.jpg *.jpeg *.gif);;Portable Network Graphics (*.png);;JPEG Image File (*.jpg);;"
                       "JPEG Image File (*.jpeg);;GIF Image File (*.gif)"));
    EXPECT_EQ(notified(), QStringList({ "uploadPicture", "uploadPicture" }));

    // Opened again: the picture from the server, removed after the question.
    auto reopened = savedEntry("Solo", QStringLiteral("b"));
    // Copied on the server's disk instead of uploaded, so the new folder starts with the picture
    // but no thumbnail.
    ASSERT_TRUE(QFile::copy(blogPath(QStringLiteral("Trip/beach.png")), blogPath(QStringLiteral("Solo/beach.png"))));
    ASSERT_TRUE(reopened->Load());
    ASSERT_EQ(reopened->Pictures.Count(), 1);
    whenEditorReady([&](TDlgBlogEntry& Editor) {
        EXPECT_EQ(pictureRows(Editor), QStringList { "beach.png" });
        selectPictureRow(Editor, 0);
        ASSERT_TRUE(Editor.AcPicRemove->isEnabled());
        // Answering No must keep the row. Only the Yes further down removes it.
        dialogs.answer(foundation::mrNo);
        Editor.AcPicRemove->trigger();
        EXPECT_EQ(pictureRows(Editor), QStringList { "beach.png" });
        selectPictureRow(Editor, 0);
        dialogs.answer(foundation::mrYes);
        // Read and thrown away: commands() gives what was sent since its last call, so the
        // comparison below sees the removal alone.
        commands();
        Editor.AcPicRemove->trigger();
        EXPECT_EQ(pictureRows(Editor), QStringList());
        // The picture goes before its thumbnail, and both are gone before Save is pressed.
        EXPECT_EQ(commands(), QStringList({ "CWD ~", "CWD ._myblog_/Solo", "DELE beach.png", "DELE .beach.png" }));
        Editor.BtnSave->click();
    });
    EXPECT_TRUE(TDlgBlogEntry::Execute(*reopened));
    EXPECT_EQ(reopened->Pictures.Count(), 0);
    EXPECT_FALSE(blogFile(QStringLiteral("Solo/beach.png")).has_value());
    const auto& question = dialogs.calls().back();
    EXPECT_EQ(question.text, QStringLiteral("Permanently delete image from server?"));
    EXPECT_EQ(question.dlgType, foundation::MsgDlgType::Confirmation);
    EXPECT_EQ(question.buttons, foundation::MsgDlgButtons({ foundation::MsgDlgBtn::Yes, foundation::MsgDlgBtn::No }));
}

// A refused upload must add no row and must not hinder the next one. Uploading a name that is
// already listed must replace the picture along with its thumbnail.
TEST_F(BlogDialogsTest, FailedUploadAndReplacedPicture)
{
    ASSERT_NO_FATAL_FAILURE(start());
    auto entry = savedEntry("Trip", QStringLiteral("Day one"));
    entry->Body = QStringLiteral("Day one");
    const QString refused = localPicture(QStringLiteral("refused.png"));
    const QString first = localPicture(QStringLiteral("same.png"), Qt::red);
    whenEditorReady([&](TDlgBlogEntry& Editor) {
        // Only a STOR that names refused.png gets the 553 reply; the uploads of same.png in the
        // same session go through.
        ASSERT_NO_FATAL_FAILURE(setConfig(testsupport::replyRules({ testsupport::replyRule(
            QStringLiteral("STOR"), QStringLiteral("553 Refused"), QStringLiteral("refused.png")) })));
        dialogs.answerFiles({ refused });
        Editor.AcPicAdd->trigger();
        EXPECT_EQ(Editor.SB->currentMessage(), QStringLiteral("Upload of refused.png failed."));
        EXPECT_EQ(pictureRows(Editor), QStringList());

        dialogs.answerFiles({ first });
        Editor.AcPicAdd->trigger();
        ASSERT_EQ(pictureRows(Editor), QStringList { "same.png" });
        EXPECT_NE(Editor.Working.Pictures.Items(0).Thumbnail.pixelColor(48, 48), QColor(Qt::white));
        // The same name again, now blue: one row, and a thumbnail the server made anew.
        localPicture(QStringLiteral("same.png"), Qt::blue);
        dialogs.answerFiles({ first });
        commands();
        Editor.AcPicAdd->trigger();
        EXPECT_EQ(pictureRows(Editor), QStringList { "same.png" });
        // Kept in a variable because reading the log also empties it, and three checks need the
        // same lines.
        const QStringList sent = commands();
        EXPECT_TRUE(sent.contains("DELE .same.png")) << sent.join(", ").toStdString();
        EXPECT_TRUE(sent.contains("SITE CREATETHUMB same.png")) << sent.join(", ").toStdString();
        // The old thumbnail has to go first, or the red one could be taken for that of the blue
        // picture. The two contains checks matter here: indexOf gives -1 for a missing line, and
        // -1 would pass as less than any position.
        EXPECT_LT(sent.indexOf("DELE .same.png"), sent.indexOf("SITE CREATETHUMB same.png"));
        Editor.BtnCancel->click();
    });
    EXPECT_FALSE(TDlgBlogEntry::Execute(*entry));
    EXPECT_FALSE(blogFile(QStringLiteral("Trip/refused.png")).has_value());
}

// Pressing Save while a thumbnail is on its way must not close the editor at once, nor lose the
// wish to save. The editor stays visible, finishes the fetch and then closes by itself with true.
TEST_F(BlogDialogsTest, SavePressedDuringAThumbnailFetchClosesAfterIt)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::yellow);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // Written straight into the server's folder without a thumbnail, so the editor has to ask the
    // server to create one when it opens.
    writeBlogFile(QStringLiteral("Trip/a.png"), png);
    // Holding the thumbnail command back for 600 ms keeps the editor busy for many of the 5 ms
    // polls, so the test can catch it in that state.
    QJsonObject config;
    config.insert(
        QStringLiteral("delays"), QJsonArray { QJsonObject { { "command", "SITE CREATETHUMB" }, { "ms", 600 } } });
    ASSERT_NO_FATAL_FAILURE(start(config));
    auto entry = savedEntry("Trip", QStringLiteral("Day one"));
    // Brings a.png into Pictures; without a picture the editor would have nothing to fetch.
    ASSERT_TRUE(entry->Load());
    entry->Body = QStringLiteral("Day one");
    bool stayedOpen = false;
    whenEditorReady(
        [&](TDlgBlogEntry& Editor) {
            Editor.BtnSave->click();
            // Read right after the click, while the fetch is still running. The variable lives in
            // the test body, which is still waiting in Execute.
            stayedOpen = Editor.isVisible();
        },
        [](TDlgBlogEntry& Editor) { return Editor.Busy(); });
    EXPECT_TRUE(TDlgBlogEntry::Execute(*entry));
    EXPECT_TRUE(stayedOpen);
    const QStringList sent = commands();
    // Shows that the thumbnail was downloaded in the end and not dropped because of the early
    // Save.
    EXPECT_TRUE(sent.contains("RETR .a.png")) << sent.join(", ").toStdString();
    ASSERT_EQ(entry->Pictures.Count(), 1);
}

// -- Comments ------------------------------------------------------------------------------------------------

TEST_F(BlogDialogsTest, CommentsShowEditRemoveAndNew)
{
    QJsonObject config;
    config.insert(QStringLiteral("server_time"), QStringLiteral("2024-03-05 12:07"));
    ASSERT_NO_FATAL_FAILURE(start(config));
    auto entry = entryIn("E");
    // A stored line holds the time in Unix seconds, the name, the mail address and the text,
    // parted by bars, with "[br]" for a line break. Ann's comment is 100 seconds older than the
    // next one.
    entry->Comments.Add(std::make_unique<TLxBlogComment>(
        TLxBlogComment::FromLine(QStringLiteral("1700000000|Ann|ann@x.example|first[br]second"))));
    entry->Comments.Add(std::make_unique<TLxBlogComment>(
        TLxBlogComment::FromLine(QStringLiteral("1700000100|<b>x</b>|m@x|<b>x</b><img src=x>"))));

    // Remove, then Cancel: nothing changes.
    whenModalShown([](QDialog* Dialog) {
        // The cast is to a reference, so a different dialog on top throws instead of going on with
        // a null pointer.
        auto& comments = dynamic_cast<TDlgComments&>(*Dialog);
        EXPECT_EQ(comments.windowTitle(), QStringLiteral("Orvan Blog Entry Comments"));
        ASSERT_EQ(comments.Lv->topLevelItemCount(), 2);
        EXPECT_EQ(Dialog->focusWidget(), comments.Lv);
        // Newest first; the markup shows as it was written.
        EXPECT_EQ(comments.Lv->topLevelItem(0)->text(0), QStringLiteral("<b>x</b>"));
        EXPECT_EQ(comments.Lv->topLevelItem(0)->text(3), QStringLiteral("<b>x</b><img src=x>"));
        EXPECT_EQ(comments.Lv->topLevelItem(1)->text(3), QStringLiteral("first\nsecond"));
        EXPECT_EQ(comments.Lv->topLevelItem(1)->text(2),
            FormatDateTime(QStringLiteral("ddddd"), blog::serverToLocal(blog::fromUnixSeconds(1700000000))));
        EXPECT_FALSE(comments.AcCommentRemove->isEnabled());
        // Row 1 is Ann's comment: the list shows the newest first, while the collection keeps it
        // at index 0.
        comments.Lv->topLevelItem(1)->setSelected(true);
        ASSERT_TRUE(comments.BtnRemove->isEnabled());
        comments.BtnRemove->click();
        EXPECT_EQ(comments.Lv->topLevelItemCount(), 1);
        comments.Lv->selectAll();
        comments.Lv->topLevelItem(0)->setSelected(true);
        comments.BtnCancel->click();
    });
    EXPECT_FALSE(TDlgComments::Execute(entry->Comments));
    // The row was removed only in the dialog, so after Cancel both comments are still in the
    // collection.
    ASSERT_EQ(entry->Comments.Count(), 2);

    // Edit the two-line comment; New cancelled adds nothing; New saved is appended with the server's time.
    whenModalShown([&](QDialog* Dialog) {
        auto& comments = dynamic_cast<TDlgComments&>(*Dialog);
        // The key press further down needs an active window, so the test waits for that before
        // going on.
        comments.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&comments));
        // The comment editor opens on top of this dialog and blocks inside keyClick, so its steps
        // must be scheduled before the key is sent.
        whenModalShown([](QDialog* Editor) {
            auto& editor = dynamic_cast<TDlgBlogCommentEditor&>(*Editor);
            EXPECT_EQ(editor.MoComment->toPlainText(), QStringLiteral("first\nsecond"));
            EXPECT_EQ(Editor->focusWidget(), editor.MoComment);
            editor.MoComment->setPlainText(QStringLiteral("one\ntwo"));
            editor.BtnSave->click();
        });
        comments.Lv->setCurrentItem(comments.Lv->topLevelItem(1));
        comments.Lv->setFocus();
        QTest::keyClick(comments.Lv, Qt::Key_Return);
        EXPECT_EQ(comments.Lv->topLevelItem(1)->text(3), QStringLiteral("one\ntwo"));

        whenModalShown([](QDialog* Editor) { dynamic_cast<TDlgBlogCommentEditor&>(*Editor).BtnCancel->click(); });
        comments.AcCommentNew->trigger();
        // The cancelled editor leaves no half-made row behind.
        EXPECT_EQ(comments.Lv->topLevelItemCount(), 2);
        whenModalShown([](QDialog* Editor) {
            auto& editor = dynamic_cast<TDlgBlogCommentEditor&>(*Editor);
            EXPECT_EQ(Editor->focusWidget(), editor.EdName);
            QTest::keyClicks(editor.EdName, QStringLiteral("Bo"));
            QTest::keyClicks(editor.EdMail, QStringLiteral("bo@x.example"));
            editor.MoComment->setPlainText(QStringLiteral("hi"));
            editor.BtnSave->click();
        });
        comments.AcCommentNew->trigger();
        ASSERT_EQ(comments.Lv->topLevelItemCount(), 3);
        // The new comment is the latest, so it shows in row 0, although it sits last in the
        // collection, at index 2.
        EXPECT_EQ(comments.Lv->topLevelItem(0)->text(0), QStringLiteral("Bo"));
        saveScreenshot(comments, "blog-comments-dialog.png");
        comments.BtnSave->click();
    });
    ASSERT_TRUE(TDlgComments::Execute(entry->Comments));
    ASSERT_EQ(entry->Comments.Count(), 3);
    // Index 0 is still Ann's comment, edited in place; the line break is stored as "[br]" again.
    EXPECT_EQ(entry->Comments.Items(0).StoredText(), QStringLiteral("one[br]two"));
    const TLxBlogComment& added = entry->Comments.Items(2);
    EXPECT_EQ(added.Name, QStringLiteral("Bo"));
    EXPECT_EQ(added.EMail, QStringLiteral("bo@x.example"));
    EXPECT_EQ(added.StoredText(), QStringLiteral("hi"));
    // Times count in days: the expected value lies two hours before kNow, and 1/86400 allows one
    // second of difference.
    EXPECT_NEAR(added.Time, kNow - 2.0 / 24, 1.0 / 86400);
}

// Covers an empty comment list, the exact line a new comment is stored as, and the comment editor
// opened on its own for a comment that exists.
TEST_F(BlogDialogsTest, NewOnAnEmptyListAndTheCommentEditor)
{
    ASSERT_NO_FATAL_FAILURE(start());
    auto entry = entryIn("E");
    whenModalShown([](QDialog* Dialog) {
        auto& comments = dynamic_cast<TDlgComments&>(*Dialog);
        // With no comments to select, the focus goes to Cancel; with comments it goes to the list.
        EXPECT_EQ(Dialog->focusWidget(), comments.BtnCancel);
        whenModalShown([](QDialog* Editor) {
            auto& editor = dynamic_cast<TDlgBlogCommentEditor&>(*Editor);
            EXPECT_EQ(editor.windowTitle(), QStringLiteral("Orvan Blog Comment Editor"));
            // This server was started without a time of its own, and the new comment is dated
            // kNow.
            EXPECT_EQ(editor.LblDateValue->text(), FormatDateTime(QStringLiteral("ddddd"), kNow));
            editor.EdName->setText(QStringLiteral("Eve <eve@x>"));
            editor.EdMail->setText(QStringLiteral("eve@x.example"));
            editor.MoComment->setPlainText(QStringLiteral("<b>x</b><img src=x>\nline two"));
            saveScreenshot(editor, "blog-comment-editor.png");
            editor.BtnSave->click();
        });
        comments.BtnNew->click();
        comments.BtnSave->click();
    });
    ASSERT_TRUE(TDlgComments::Execute(entry->Comments));
    ASSERT_EQ(entry->Comments.Count(), 1);
    // Markup and angle brackets are stored unescaped; only the line break is changed, to "[br]".
    EXPECT_EQ(entry->Comments.Items(0).Line(),
        QStringLiteral("%1|Eve <eve@x>|eve@x.example|<b>x</b><img src=x>[br]line two").arg(blog::unixSeconds(kNow)));

    // The editor shows a comment's markup as text.
    whenModalShown([](QDialog* Editor) {
        auto& editor = dynamic_cast<TDlgBlogCommentEditor&>(*Editor);
        EXPECT_EQ(editor.MoComment->toPlainText(), QStringLiteral("<b>x</b><img src=x>\nline two"));
        EXPECT_EQ(editor.LblDateValue->textFormat(), Qt::PlainText);
        editor.MoComment->setPlainText(QStringLiteral("dropped"));
        editor.BtnCancel->click();
    });
    EXPECT_FALSE(TDlgBlogCommentEditor::Execute(entry->Comments.Items(0)));
    // The same text has three forms: "\n" in the edit field, "\r\n" from GetText and "[br]" in the
    // stored line. The dropped edit has changed none of them.
    EXPECT_EQ(entry->Comments.Items(0).GetText(), QStringLiteral("<b>x</b><img src=x>\r\nline two"));
}

// -- Settings ------------------------------------------------------------------------------------------------

TEST_F(BlogDialogsTest, SettingsFromTheServer)
{
    // The file holds four lines: name, subtitle, template and the search-engine flag, here 0, so
    // the box starts unchecked.
    writeBlogFile(QStringLiteral(".blogSettings"), "My <b>blog</b>\r\nAbout\r\nDark night\r\n0\r\n");
    QJsonObject config;
    config.insert(QStringLiteral("design_templates"), QJsonArray { "Classic", "Dark night" });
    ASSERT_NO_FATAL_FAILURE(start(config));
    // The same object goes through all three rounds below. Each Execute shows what the server
    // holds at that moment, not what the round before left in it.
    TLxBlogSettings& settings = lxBlog->Settings();
    whenModalShown([](QDialog* Dialog) {
        auto& dialog = dynamic_cast<TDlgBlogSettings&>(*Dialog);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Blog Settings"));
        EXPECT_EQ(dialog.edName->text(), QStringLiteral("My <b>blog</b>"));
        EXPECT_EQ(dialog.edSubtitle->text(), QStringLiteral("About"));
        EXPECT_EQ(dialog.cbTemplateName->count(), 2);
        EXPECT_EQ(dialog.cbTemplateName->currentText(), QStringLiteral("Dark night"));
        EXPECT_FALSE(dialog.CbIndex->isChecked());
        EXPECT_EQ(Dialog->focusWidget(), dialog.edName);
        saveScreenshot(dialog, "blog-settings-dialog.png");
        // Index 0 is "Classic"; the saved template was "Dark night" at index 1, so Save has a real
        // change to carry over.
        dialog.cbTemplateName->setCurrentIndex(0);
        dialog.CbIndex->click();
        dialog.btnSave->click();
    });
    ASSERT_TRUE(TDlgBlogSettings::Execute(settings));
    EXPECT_EQ(settings.DesignTemplate, QStringLiteral("Classic"));
    EXPECT_TRUE(settings.NotifySearchEngines);
    EXPECT_EQ(settings.BlogName, QStringLiteral("My <b>blog</b>"));
    EXPECT_EQ(notified(), QStringList()) << "the dialog stores nothing itself";

    // A template the server does not list: no selection, and it survives an edit of the name.
    writeBlogFile(QStringLiteral(".blogSettings"), "Name\r\nSub\r\nRetired\r\n1\r\n");
    whenModalShown([](QDialog* Dialog) {
        auto& dialog = dynamic_cast<TDlgBlogSettings&>(*Dialog);
        EXPECT_EQ(dialog.cbTemplateName->currentIndex(), -1);
        // Moves the cursor to the end without selecting, so the inserted "d" makes "Name" into
        // "Named" instead of replacing it.
        dialog.edName->end(false);
        dialog.edName->insert(QStringLiteral("d"));
        dialog.btnSave->click();
    });
    ASSERT_TRUE(TDlgBlogSettings::Execute(settings));
    EXPECT_EQ(settings.BlogName, QStringLiteral("Named"));
    // With no item selected, Save keeps the template that was read instead of writing an empty
    // one.
    EXPECT_EQ(settings.DesignTemplate, QStringLiteral("Retired"));

    // No settings file and no templates: empty fields, the search-engine box checked; Cancel keeps all.
    QFile::remove(blogPath(QStringLiteral(".blogSettings")));
    // An empty configuration also takes back the two templates offered so far.
    ASSERT_NO_FATAL_FAILURE(setConfig({}));
    whenModalShown([](QDialog* Dialog) {
        auto& dialog = dynamic_cast<TDlgBlogSettings&>(*Dialog);
        EXPECT_EQ(dialog.edName->text(), QString());
        EXPECT_EQ(dialog.edSubtitle->text(), QString());
        EXPECT_EQ(dialog.cbTemplateName->count(), 0);
        EXPECT_TRUE(dialog.CbIndex->isChecked());
        dialog.edName->setText(QStringLiteral("dropped"));
        dialog.btnCancel->click();
    });
    EXPECT_FALSE(TDlgBlogSettings::Execute(settings));
    // Empty and not "Named", because the dialog had already read the missing file as empty
    // settings before Cancel dropped the typed text.
    EXPECT_EQ(settings.BlogName, QString());
}

// -- The editor's picture -------------------------------------------------------------------------------------

TEST_F(BlogDialogsTest, EditorScreenshot)
{
    ASSERT_NO_FATAL_FAILURE(start());
    auto entry = savedEntry("Trip", QString());
    // Title and body are set only in memory, to fill the screenshot with varied tags; Cancel at
    // the end leaves the stored body empty.
    entry->Title = QStringLiteral("A week in Lofoten");
    entry->Body = QStringLiteral("[b]Day one[/b]: [color=#1060C0]blue[/color] water,\n[size=26]high[/size] peaks and "
                                 "[url=http://lofoten.example]the map[/url].\n[center][img]beach.png[/img][/center]");
    const QStringList files { localPicture(QStringLiteral("beach.png"), QColor(240, 200, 120)),
        localPicture(QStringLiteral("fjord.jpg"), QColor(40, 90, 160)),
        localPicture(QStringLiteral("peak.png"), QColor(90, 140, 90)) };
    whenEditorReady([&](TDlgBlogEntry& Editor) {
        dialogs.answerFiles(files);
        Editor.AcPicAdd->trigger();
        EXPECT_EQ(pictureRows(Editor), QStringList({ "beach.png", "fjord.jpg", "peak.png" }));
        // Row 1 is fjord.jpg; the picture is taken with one row selected.
        selectPictureRow(Editor, 1);
        saveScreenshot(Editor, "blog-entry-editor.png");
        Editor.BtnCancel->click();
    });
    EXPECT_FALSE(TDlgBlogEntry::Execute(*entry));
}

} // namespace
