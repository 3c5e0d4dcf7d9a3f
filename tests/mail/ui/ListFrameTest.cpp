// The folder tree and message list frame on a logged-in mail user against a private dovecot: Get Mail, the folder
// operations with their questions, delete, drop, marking, saving, the aborted download and a lost connection.
#include "mail/LxIMAPIdentity.h"
#include "mail/LxMCDataClasses.h"
#include "mail/LxMailClientUser.h"
#include "mail/LxMessage.h"
#include "mail/LxMessageList.h"
#include "mail/ui/HeaderListModel.h"
#include "mail/ui/LxMCListFrame.h"
#include "mail/ui/LxMCSettingsDlg.h"
#include "mail/ui/PathTreeView.h"
#include "platform/ini/IniFile.h"
#include "session/LxFtpClient.h"

#include "foundation/ProgramObjects.h"
#include "foundation/ui/ActionList.h"
#include "foundation/ui/LxLabel.h"
#include "foundation/ui/LxSkinSpeedButton.h"
#include "foundation/ui/LxSkinToolbars.h"
#include "foundation/ui/QtDialogService.h"

#include "tests/foundation/ui/WhenModalShown.h"
#include "tests/mail/MailServerView.h"
#include "tests/mail/ui/ToolbarFit.h"
#include "tests/support/DovecotServer.h"
#include "tests/support/EventWait.h"
#include "tests/support/ImapTrace.h"
#include "tests/support/ScriptedDialogService.h"
#include "tests/support/TestPrinters.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

using foundation::MsgDlgType;
using testsupport::DovecotServer;
using testsupport::ImapTrace;
using testsupport::ScriptedDialogService;

using mailtest::kPassword;
using mailtest::kUser;

QByteArray plainMessage(const QByteArray& subject, const QByteArray& from = "\"Bob Smith\" <bob@example.org>")
{
    return "From: " + from + "\r\nTo: ann@example.org\r\nSubject: " + subject
        + "\r\nDate: Sun, 13 Dec 2026 06:10:00 +0100\r\n\r\nBody of " + subject + ".\r\n";
}

QByteArray attachmentMessage(const QByteArray& subject)
{
    return "From: Carol <carol@example.org>\r\nTo: ann@example.org\r\nSubject: " + subject
        + "\r\nDate: Sun, 13 Dec 2026 07:10:00 +0100\r\nMIME-Version: 1.0\r\n"
          "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n--b1\r\nContent-Type: text/plain\r\n\r\nSee file.\r\n"
          "--b1\r\nContent-Type: application/octet-stream; name=\"a.bin\"\r\n"
          "Content-Disposition: attachment; filename=\"a.bin\"\r\n\r\nAAAA\r\n--b1--\r\n";
}

void saveScreenshot(QWidget& widget, const char* name)
{
    QDir().mkpath(QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER));
    widget.grab().save(QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER "/") + QLatin1String(name) + QStringLiteral(".png"));
}

class ListFrameTest : public ::testing::Test
{
protected:
    static void TearDownTestSuite() { testsupport::SuiteDovecot::stop(); }
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::SuiteDovecot::freshAccount(kUser, kPassword)) << qPrintable(m_server.errorString());
    }

    void seed(const QString& folder, const QByteArray& message)
    {
        ASSERT_TRUE(m_server.seedMessage(kUser, folder, message)) << qPrintable(m_server.errorString());
    }

    // Logs the user in (subscribing to Subscribed) and shows the frame, bound to it, after its first
    // Get Mail.
    void start(const QStringList& Subscribed = {})
    {
        ASSERT_TRUE(m_server.start()) << qPrintable(m_server.errorString());
        m_ftp.SetUserName(kUser);
        m_ftp.SetPassWord(kPassword);
        m_user = std::make_unique<TLxMailClientUser>(&m_ftp, false, platform::ini::IniFile());
        identity().SetImapPort(m_server.port());
        identity().SetImapTimeout(10000);
        ASSERT_TRUE(identity().Login()) << qPrintable(identity().LastResult());
        for (const QString& folder : Subscribed)
            ASSERT_TRUE(identity().SubscribeFolder(folder));
        m_frame = std::make_unique<TLxFrameList>();
        m_frame->resize(760, 420);
        m_frame->show();
        m_frame->SetMailClientUser(m_user.get());
        m_frame->AcGetMailExecute();
        waitForHeaders();
    }

    void waitForHeaders()
    {
        ASSERT_TRUE(
            testsupport::processEventsUntil([this] { return !m_frame->DownloadingHeaders; }, std::chrono::seconds(60)));
    }

    // Delete, drop and Empty Trash run on a worker: the frame stays locked until they have ended.
    void waitForMessageWork()
    {
        ASSERT_TRUE(testsupport::processEventsUntil([this] { return !m_frame->Locked; }, std::chrono::seconds(30)));
    }

    TLxIMAPIdentity& identity() const { return m_user->Identity(); }
    TLxFrameList& frame() const { return *m_frame; }
    mail::HeaderListModel& model() const { return *m_frame->LvHeaderViewData; }

    QStringList rowTexts(int column = 0) const
    {
        QStringList texts;
        for (int row = 0; row < model().rowCount(); ++row)
            texts.append(model().index(row, column).data().toString());
        return texts;
    }

    // Selects the folder by its display path and waits for its headers.
    void openFolder(const QString& path)
    {
        QTreeWidgetItem* node = frame().TvFolderView->FindNode(path, true);
        ASSERT_NE(node, nullptr) << qPrintable(path);
        frame().TvFolderView->setCurrentItem(node);
        waitForHeaders();
        ASSERT_EQ(identity().SelectedFolder(), DisplayToImapName(path));
    }

    void selectRows(const QList<int>& rows)
    {
        QItemSelectionModel* selection = frame().LvHeaderView->selectionModel();
        selection->clearSelection();
        for (const int row : rows)
            selection->select(model().index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    QStringList serverView(const QString& folder)
    {
        return mailtest::serverView(m_server.port(), kUser, kPassword, folder);
    }

    DovecotServer& m_server = testsupport::SuiteDovecot::server();
    TLxFtpClient m_ftp;
    std::unique_ptr<TLxMailClientUser> m_user;
    std::unique_ptr<TLxFrameList> m_frame;
};

TEST_F(ListFrameTest, GetMailShowsTheInboxFirstWithItsRowsAndTheFoldersWithTheirIcons)
{
    seed(QStringLiteral("INBOX"), plainMessage("First"));
    seed(QStringLiteral("INBOX"), attachmentMessage("With file"));
    seed(QStringLiteral("INBOX"), plainMessage("Third", "<bare@example.org>"));
    seed(QStringLiteral("INBOX.Entw&APw-rfe"), plainMessage("Umlaut"));
    start({ QStringLiteral("INBOX.Entw&APw-rfe") });

    TPathTreeView& tree = *frame().TvFolderView;
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* inbox = tree.topLevelItem(0);
    EXPECT_EQ(inbox->text(0), QStringLiteral("Inbox"));
    EXPECT_EQ(tree.currentItem(), inbox);
    QStringList children;
    for (int i = 0; i < inbox->childCount(); ++i)
        children.append(inbox->child(i)->text(0));
    EXPECT_EQ(children, (QStringList { "Drafts", "Entwürfe", "Sent", "Trash" }));
    // Each system folder has an image of its own, every other folder the plain one.
    EXPECT_EQ(inbox->child(0)->icon(0).cacheKey() == inbox->child(1)->icon(0).cacheKey(), false);
    EXPECT_FALSE(inbox->child(1)->icon(0).isNull());
    EXPECT_NE(inbox->icon(0).cacheKey(), inbox->child(3)->icon(0).cacheKey());
    EXPECT_EQ(frame().StatusText(), QStringLiteral("Ready"));

    // Newest of the list's order on top: the date sort puts the attachment's later date first.
    ASSERT_EQ(model().rowCount(), 3);
    TLxMessageList& list = identity().Messages();
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(model().MessageAt(row), list.Items(list.Count() - row - 1));
    const int fileRow = int(rowTexts().indexOf(QStringLiteral("With file")));
    const int bareRow = int(rowTexts().indexOf(QStringLiteral("Third")));
    const int firstRow = int(rowTexts().indexOf(QStringLiteral("First")));
    ASSERT_GE(fileRow, 0);
    EXPECT_EQ(model().index(fileRow, 0).data(Qt::DecorationRole).value<QIcon>().cacheKey(),
        model().Icons[mail::HeaderListModel::imgAttachment].cacheKey());
    EXPECT_EQ(model().index(firstRow, 0).data(Qt::DecorationRole).value<QIcon>().cacheKey(),
        model().Icons[mail::HeaderListModel::imgPlain].cacheKey());
    EXPECT_EQ(model().index(firstRow, 1).data().toString(), QStringLiteral("Bob Smith"));
    EXPECT_EQ(model().index(bareRow, 1).data().toString(), QString());
    EXPECT_EQ(model().headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("From"));

    // Marked read: the row loses its bold font, on the server too; unread brings it back.
    const auto bold = [this](int row) { return model().index(row, 0).data(Qt::FontRole).value<QFont>().bold(); };
    EXPECT_TRUE(bold(firstRow));
    selectRows({ firstRow });
    frame().ActionListUpdate();
    ASSERT_TRUE(frame().AcMessageMarkAsRead->isEnabled());
    frame().AcMessageMarkAsRead->trigger();
    EXPECT_FALSE(bold(firstRow));
    EXPECT_TRUE(bold(fileRow));
    EXPECT_TRUE(serverView(QStringLiteral("INBOX")).contains(QStringLiteral("First seen")));
    saveScreenshot(frame(), "mail-list-frame");

    frame().AcMessageMarkAsUnread->trigger();
    EXPECT_TRUE(bold(firstRow));
    EXPECT_FALSE(serverView(QStringLiteral("INBOX")).contains(QStringLiteral("First seen")));
    frame().AcMessageMarkAsRead->trigger();

    // Sent shows recipients under "To", all in the normal font, and cannot be marked.
    openFolder(QStringLiteral("Inbox.Sent"));
    EXPECT_EQ(model().headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("To"));
    EXPECT_TRUE(frame().ReadStateHidden);

    // Get Mail comes back to the folder the session had selected.
    openFolder(QStringLiteral("Inbox.Entwürfe"));
    EXPECT_EQ(rowTexts(), QStringList { QStringLiteral("Umlaut") });
    frame().AcGetMailExecute();
    waitForHeaders();
    EXPECT_EQ(tree.Path(), QStringLiteral("Inbox.Entwürfe"));
    EXPECT_EQ(model().headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("From"));
}

// In a main window of the default size (610 wide, less its two borders) every button of the tool bar shows.
TEST_F(ListFrameTest, ToolBarFitsTheDefaultWindow)
{
    start();
    frame().resize(608, 540);
    EXPECT_EQ(mailtest::overflowingButtons(*frame().spToolbar), QStringList());
    saveScreenshot(frame(), "mail-list-default-width");
}

TEST_F(ListFrameTest, ActionsFollowTheSelectionAndNewMailQueuesGetMail)
{
    seed(QStringLiteral("INBOX"), plainMessage("One"));
    seed(QStringLiteral("INBOX"), plainMessage("Two"));
    start();
    frame().ActionListUpdate();
    EXPECT_FALSE(frame().AcMessageReply->isEnabled());
    EXPECT_TRUE(frame().AcMessageSelectAll->isEnabled());
    EXPECT_FALSE(frame().AcFolderDelete->isEnabled());
    EXPECT_FALSE(frame().AcFolderEmptyTrash->isVisible());
    frame().AcMessageSelectAll->trigger();
    EXPECT_EQ(frame().SelectedMessages().size(), 2);
    EXPECT_TRUE(frame().AcMessageMoveToTrash->isEnabled());
    EXPECT_FALSE(frame().AcMessageReply->isEnabled());

    // The tool buttons' hints show in the top label while the mouse is over them.
    auto* button = frame().spToolbar->findChild<TLxSkinSpeedButton*>(QStringLiteral("btnContactListDisplay"));
    ASSERT_NE(button, nullptr);
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(button, &enter);
    EXPECT_EQ(frame().lblTopStatus->text(), QStringLiteral("Open contact list"));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button, &leave);
    EXPECT_EQ(frame().lblTopStatus->text(), QStringLiteral("E-Mail"));

    // New mail found by the main window's check: the update clears the flag and Get Mail follows from the loop.
    seed(QStringLiteral("INBOX"), plainMessage("Three"));
    identity().NewMail = true;
    frame().ActionListUpdate();
    EXPECT_FALSE(identity().NewMail);
    EXPECT_EQ(model().rowCount(), 2);
    ASSERT_TRUE(testsupport::processEventsUntil([this] { return model().rowCount() == 3; }, std::chrono::seconds(30)));
    waitForHeaders();
}

// Delete moves into the trash and expunges; Shift and the trash itself delete without a copy; Empty Trash right
// after a Delete empties it; a trash that is gone keeps the rows and says so once.
TEST_F(ListFrameTest, DeleteAndEmptyTrash)
{
    for (const char* subject : { "A", "B", "C", "D" })
        seed(QStringLiteral("INBOX"), plainMessage(subject));
    start();
    const auto rowOf = [this](const char* subject) { return int(rowTexts().indexOf(QLatin1String(subject))); };

    ImapTrace trace;
    selectRows({ rowOf("A"), rowOf("B") });
    frame().DeleteMessages(false);
    // The work runs on its worker while the frame waits for it, locked.
    EXPECT_TRUE(frame().Locked);
    EXPECT_FALSE(frame().spToolbar->isEnabled());
    waitForMessageWork();
    EXPECT_EQ(trace.commands()
                  .filter(QRegularExpression(QStringLiteral("COPY"), QRegularExpression::CaseInsensitiveOption))
                  .size(),
        2);
    EXPECT_EQ(trace.commands()
                  .filter(QRegularExpression(QStringLiteral("EXPUNGE"), QRegularExpression::CaseInsensitiveOption))
                  .size(),
        1);
    EXPECT_EQ(rowTexts().size(), 2);
    EXPECT_FALSE(frame().Locked);
    EXPECT_EQ(frame().StatusText(), QStringLiteral("Ready"));
    EXPECT_EQ(serverView(QStringLiteral("INBOX")), (QStringList { "C", "D" }));
    EXPECT_EQ(serverView(QStringLiteral("INBOX.Trash")), (QStringList { "A", "B" }));

    // Shift: flagged and expunged, no copy.
    const ImapTrace shifted;
    selectRows({ rowOf("C") });
    frame().DeleteMessages(true);
    waitForMessageWork();
    EXPECT_TRUE(shifted.commands()
                    .filter(QRegularExpression(QStringLiteral("COPY"), QRegularExpression::CaseInsensitiveOption))
                    .isEmpty());
    EXPECT_EQ(serverView(QStringLiteral("INBOX")), QStringList { "D" });
    EXPECT_EQ(serverView(QStringLiteral("INBOX.Trash")), (QStringList { "A", "B" }));

    // In the trash: no copy either.
    openFolder(QStringLiteral("Inbox.Trash"));
    frame().ActionListUpdate();
    EXPECT_TRUE(frame().AcFolderEmptyTrash->isVisible());
    const ImapTrace inTrash;
    selectRows({ rowOf("A") });
    frame().DeleteMessages(false);
    waitForMessageWork();
    EXPECT_TRUE(inTrash.commands()
                    .filter(QRegularExpression(QStringLiteral("COPY"), QRegularExpression::CaseInsensitiveOption))
                    .isEmpty());
    EXPECT_EQ(serverView(QStringLiteral("INBOX.Trash")), QStringList { "B" });

    // Empty Trash asks first; No leaves it.
    ScriptedDialogService dialogs;
    dialogs.answer(foundation::mrNo);
    frame().AcFolderEmptyTrashExecute();
    EXPECT_EQ(serverView(QStringLiteral("INBOX.Trash")), QStringList { "B" });
    dialogs.answer(foundation::mrYes);
    frame().AcFolderEmptyTrashExecute();
    waitForMessageWork();
    ASSERT_EQ(dialogs.calls().size(), 2u);
    EXPECT_EQ(dialogs.calls().back().text, QStringLiteral("Empty Trash?"));
    EXPECT_EQ(dialogs.calls().back().dlgType, MsgDlgType::Confirmation);
    EXPECT_EQ(model().rowCount(), 0);
    EXPECT_TRUE(serverView(QStringLiteral("INBOX.Trash")).isEmpty());

    // The trash gone on the server: the copy fails, the row stays, one error for both messages.
    openFolder(QStringLiteral("Inbox"));
    seed(QStringLiteral("INBOX"), plainMessage("E"));
    frame().AcGetMailExecute();
    waitForHeaders();
    ASSERT_TRUE(QDir(m_server.maildirPath(kUser, QStringLiteral("INBOX.Trash"))).removeRecursively());
    dialogs.answer(foundation::mrOk);
    frame().AcMessageSelectAllExecute();
    frame().DeleteMessages(false);
    waitForMessageWork();
    ASSERT_EQ(dialogs.calls().size(), 3u);
    EXPECT_EQ(dialogs.calls().back().text, QStringLiteral("Could not move the message!"));
    EXPECT_EQ(dialogs.calls().back().dlgType, MsgDlgType::Error);
    EXPECT_EQ(rowTexts().size(), 2);
    EXPECT_EQ(serverView(QStringLiteral("INBOX")), (QStringList { "D", "E" }));
}

// A drop into Drafts sets \Draft on the copy, a move out of Drafts clears it, and a Shift copy leaves its source as
// it was, on the server too.
TEST_F(ListFrameTest, DropMovesAndCopiesWithTheDraftRules)
{
    seed(QStringLiteral("INBOX"), plainMessage("Note"));
    seed(QStringLiteral("INBOX"), plainMessage("Keep"));
    start();
    TPathTreeView& tree = *frame().TvFolderView;
    const auto node = [&tree](const char* path) { return tree.FindNode(QString::fromUtf8(path), false); };
    const auto rowOf = [this](const char* subject) { return int(rowTexts().indexOf(QLatin1String(subject))); };

    selectRows({ rowOf("Note") });
    frame().DropOnFolder(node("Inbox.Drafts"), false);
    waitForMessageWork();
    EXPECT_EQ(rowTexts(), QStringList { "Keep" });
    EXPECT_EQ(serverView(QStringLiteral("INBOX.Drafts")), QStringList { "Note draft" });

    // A Shift copy of a draft: the copy loses \Draft, the draft keeps it.
    openFolder(QStringLiteral("Inbox.Drafts"));
    selectRows({ 0 });
    frame().DropOnFolder(node("Inbox.Sent"), true);
    waitForMessageWork();
    EXPECT_EQ(rowTexts(), QStringList { "Note" });
    EXPECT_TRUE(model().MessageAt(0)->Flags() & mfDraft);
    EXPECT_EQ(serverView(QStringLiteral("INBOX.Drafts")), QStringList { "Note draft" });
    EXPECT_EQ(serverView(QStringLiteral("INBOX.Sent")), QStringList { "Note" });

    // Moved out of Drafts: no \Draft on the moved message.
    selectRows({ 0 });
    frame().DropOnFolder(node("Inbox"), false);
    waitForMessageWork();
    EXPECT_EQ(model().rowCount(), 0);
    EXPECT_TRUE(serverView(QStringLiteral("INBOX.Drafts")).isEmpty());
    EXPECT_EQ(serverView(QStringLiteral("INBOX")), (QStringList { "Keep", "Note" }));
}

TEST_F(ListFrameTest, NewRenameAndDeleteFolderWithTheirRefusals)
{
    start();
    TPathTreeView& tree = *frame().TvFolderView;
    ScriptedDialogService dialogs;

    // A full stop is refused and the dialog comes back with the entered name; an existing name gets the plain
    // message and the first default name.
    dialogs.answerInput(QStringLiteral("a.b"));
    dialogs.answer(foundation::mrOk);
    dialogs.answerInput(QStringLiteral("Sent"));
    dialogs.answer(foundation::mrOk);
    dialogs.answerInput(QStringLiteral("Work"));
    tree.setCurrentItem(tree.FindNode(QStringLiteral("Inbox"), false));
    waitForHeaders();
    frame().AcFolderNewSubfolderExecute();
    const auto& calls = dialogs.calls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].caption, QStringLiteral("New Folder"));
    EXPECT_EQ(calls[0].text, QStringLiteral("Name of new folder:"));
    EXPECT_EQ(calls[0].value, QStringLiteral("New Folder"));
    EXPECT_EQ(calls[1].text, QStringLiteral("A folder name can not contain any of the following characters: %s"));
    EXPECT_EQ(calls[1].arg1, ForbiddenFolderChars);
    EXPECT_EQ(calls[2].value, QStringLiteral("a.b"));
    EXPECT_EQ(calls[3].text, QStringLiteral("A folder with that name already exists!"));
    EXPECT_EQ(calls[3].dlgType, MsgDlgType::Custom);
    EXPECT_EQ(calls[4].value, QStringLiteral("New Folder"));
    ASSERT_NE(tree.FindNode(QStringLiteral("Inbox.Work"), false), nullptr);
    EXPECT_TRUE(identity().Folders.contains(QStringLiteral("INBOX.Work")));
    EXPECT_EQ(tree.Path(), QStringLiteral("Inbox"));

    // A nested folder under it, then its rename proposes the last part alone.
    tree.setCurrentItem(tree.FindNode(QStringLiteral("Inbox.Work"), false));
    waitForHeaders();
    dialogs.answerInput(QStringLiteral("2026"));
    frame().AcFolderNewSubfolderExecute();
    ASSERT_NE(tree.FindNode(QStringLiteral("Inbox.Work.2026"), false), nullptr);
    frame().ActionListUpdate();
    EXPECT_FALSE(frame().AcFolderDelete->isEnabled()) << "a folder with children";

    tree.setCurrentItem(tree.FindNode(QStringLiteral("Inbox.Work.2026"), false));
    waitForHeaders();
    frame().ActionListUpdate();
    EXPECT_TRUE(frame().AcFolderRename->isEnabled());
    dialogs.answerInput(QStringLiteral("Old"));
    frame().AcFolderRenameExecute();
    EXPECT_EQ(dialogs.calls().back().caption, QStringLiteral("Rename Folder"));
    EXPECT_EQ(dialogs.calls().back().text, QStringLiteral("New name:"));
    EXPECT_EQ(dialogs.calls().back().value, QStringLiteral("2026"));
    EXPECT_EQ(tree.Path(), QStringLiteral("Inbox.Work.Old"));
    EXPECT_TRUE(identity().Folders.contains(QStringLiteral("INBOX.Work.Old")));
    EXPECT_FALSE(identity().Folders.contains(QStringLiteral("INBOX.Work.2026")));

    // A rename onto an existing name is refused and asked again.
    dialogs.answerInput(QStringLiteral("Old"));
    dialogs.answer(foundation::mrOk);
    dialogs.cancelInput();
    tree.setCurrentItem(tree.FindNode(QStringLiteral("Inbox.Work.Old"), false));
    frame().AcFolderRenameExecute();
    EXPECT_EQ(
        dialogs.calls()[dialogs.calls().size() - 2].text, QStringLiteral("A folder with that name already exists!"));
    EXPECT_EQ(dialogs.calls()[dialogs.calls().size() - 2].dlgType, MsgDlgType::Error);

    // Delete asks; the nested node goes and its parent is selected.
    dialogs.answer(foundation::mrYes);
    frame().AcFolderDeleteExecute();
    EXPECT_EQ(dialogs.calls().back().text, QStringLiteral("Delete folder?"));
    EXPECT_EQ(tree.FindNode(QStringLiteral("Inbox.Work.Old"), false), nullptr);
    EXPECT_EQ(tree.Path(), QStringLiteral("Inbox.Work"));
    EXPECT_EQ(frame().StatusText(), QStringLiteral("Ready"));
    waitForHeaders();
}

TEST_F(ListFrameTest, AFolderGoneFromTheServerLeavesItsReasonInTheStatus)
{
    seed(QStringLiteral("INBOX.Gone"), plainMessage("Lost"));
    start({ QStringLiteral("INBOX.Gone") });
    TLxFtpClient ftp;
    ftp.SetUserName(kUser);
    ftp.SetPassWord(kPassword);
    TLxIMAPIdentity other(&ftp);
    other.SetImapPort(m_server.port());
    other.SetImapTimeout(10000);
    ASSERT_TRUE(other.Login());
    ASSERT_TRUE(other.DeleteFolder(QStringLiteral("INBOX.Gone")));
    other.Logout();

    QTreeWidgetItem* node = frame().TvFolderView->FindNode(QStringLiteral("Inbox.Gone"), false);
    ASSERT_NE(node, nullptr);
    frame().TvFolderView->setCurrentItem(node);
    waitForHeaders();
    EXPECT_EQ(frame().StatusText(), QStringLiteral("Unable to open the folder \"INBOX.Gone\""));
    EXPECT_EQ(model().rowCount(), 0);
    EXPECT_TRUE(frame().PnlLeft->isEnabled());
}

TEST_F(ListFrameTest, SaveAsWritesTheWholeMessageAndAFailedFetchWritesNothing)
{
    seed(QStringLiteral("INBOX"), attachmentMessage("Saved"));
    seed(QStringLiteral("INBOX"), plainMessage("Gone"));
    start();
    QTemporaryDir dir;
    ScriptedDialogService dialogs;
    const QString target = dir.filePath(QStringLiteral("saved.eml"));

    selectRows({ int(rowTexts().indexOf(QStringLiteral("Saved"))) });
    dialogs.answerSaveFile(target);
    frame().AcMessageSaveExecute();
    EXPECT_EQ(dialogs.calls().front().fileName, QStringLiteral("message"));
    EXPECT_EQ(dialogs.calls().front().text, QStringLiteral("eml"));
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    EXPECT_TRUE(bytes.contains("Subject: Saved"));
    EXPECT_TRUE(bytes.contains("filename=\"a.bin\""));
    saved.close();

    // An existing file: No asks for another name.
    dialogs.answerSaveFile(target);
    dialogs.answer(foundation::mrNo);
    dialogs.cancelSaveFile();
    frame().AcMessageSaveExecute();
    EXPECT_EQ(dialogs.calls()[2].text, QStringLiteral("Overwrite existing file?"));

    // The message no longer on the server: no file, and the error.
    const int gone = int(rowTexts().indexOf(QStringLiteral("Gone")));
    TLxMessage* message = model().MessageAt(gone);
    identity().DeleteMessage(*message);
    identity().Expunge();
    selectRows({ gone });
    const QString missing = dir.filePath(QStringLiteral("gone.eml"));
    dialogs.answerSaveFile(missing);
    dialogs.answer(foundation::mrOk);
    frame().AcMessageSaveExecute();
    EXPECT_EQ(dialogs.calls().back().text, QStringLiteral("Could not save the message!"));
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_EQ(frame().StatusText(), QStringLiteral("Ready"));
}

// Esc while a big folder downloads: the session logs in again with that folder selected, and Get Mail works.
TEST_F(ListFrameTest, EscAbortsTheDownloadAndReselectsTheFolder)
{
    for (int i = 0; i < 3000; ++i)
        seed(QStringLiteral("INBOX.Big"), plainMessage("Big " + QByteArray::number(i)));
    seed(QStringLiteral("INBOX"), plainMessage("Small"));
    start({ QStringLiteral("INBOX.Big") });

    const ImapTrace trace;
    frame().TvFolderView->setCurrentItem(frame().TvFolderView->FindNode(QStringLiteral("Inbox.Big"), false));
    ASSERT_TRUE(frame().DownloadingHeaders);
    ASSERT_TRUE(testsupport::processEventsUntil(
        [&trace] { return !trace.commands().filter(QStringLiteral("FETCH 26:50")).isEmpty(); },
        std::chrono::seconds(30)));
    QTest::keyClick(frame().LvHeaderView, Qt::Key_Escape);
    EXPECT_FALSE(frame().DownloadingHeaders);
    EXPECT_FALSE(frame().FolderChangeGuard);
    EXPECT_EQ(frame().StatusText(), QStringLiteral("Download aborted."));
    EXPECT_TRUE(frame().PnlLeft->isEnabled());
    EXPECT_EQ(identity().SelectedFolder(), QStringLiteral("INBOX.Big"));
    EXPECT_TRUE(identity().IsLoggedIn());
    EXPECT_LT(model().rowCount(), 3000);

    frame().ActionListUpdate();
    ASSERT_TRUE(frame().AcGetMail->isEnabled());
    frame().AcGetMail->trigger();
    waitForHeaders();
    EXPECT_EQ(frame().TvFolderView->Path(), QStringLiteral("Inbox.Big"));
    EXPECT_EQ(model().rowCount(), 3000);

    // The frame going while a download runs: the worker is ended first and the identity no longer calls it.
    openFolder(QStringLiteral("Inbox"));
    const ImapTrace again;
    frame().TvFolderView->setCurrentItem(frame().TvFolderView->FindNode(QStringLiteral("Inbox.Big"), false));
    ASSERT_TRUE(frame().DownloadingHeaders);
    ASSERT_TRUE(testsupport::processEventsUntil(
        [&again] { return !again.commands().filter(QStringLiteral("FETCH 26:50")).isEmpty(); },
        std::chrono::seconds(30)));
    m_frame.reset();
    testsupport::flushPostedEvents();
    EXPECT_FALSE(identity().Messages().OnChange);
    EXPECT_FALSE(identity().FOnImapNotConnected);
    EXPECT_FALSE(identity().OnStatus);
}

// The server gone: the keep-alive's finding disables the frame and reaches the main window's handling; a new login
// brings the headers back.
TEST_F(ListFrameTest, ALostConnectionDisablesTheFrameAndTheRecoveryBringsTheListBack)
{
    seed(QStringLiteral("INBOX"), plainMessage("Still here"));
    start();
    int raised = 0;
    QObject* sender = nullptr;
    frame().FGlobalReconnectEventTrigger = [&](QObject* Sender) {
        ++raised;
        sender = Sender;
    };
    ASSERT_TRUE(m_server.kick(kUser));
    // A folder list that cannot be read: the error, the tree as it was, and Get Mail usable again.
    {
        ScriptedDialogService dialogs;
        dialogs.answer(foundation::mrOk);
        frame().AcGetMailExecute();
        ASSERT_EQ(dialogs.calls().size(), 1u);
        EXPECT_EQ(dialogs.calls().front().text, QStringLiteral("Could not refresh the folder list"));
        EXPECT_EQ(frame().TvFolderView->AllNodes().size(), 4);
        EXPECT_FALSE(frame().GettingMail);
        waitForHeaders();
    }
    const QString password = kPassword;
    // The silent re-login of the probe must fail too: the server refuses the user from now on.
    identity().SetImapCredentials(kUser, QStringLiteral("wrong"));
    identity().AliveReconnect();
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(sender, &frame());
    EXPECT_EQ(frame().StatusText(), QStringLiteral("Connection to mail server lost."));
    EXPECT_FALSE(frame().isEnabled());
    EXPECT_TRUE(frame().ActionList->Suspended());

    identity().SetImapCredentials(kUser, password);
    ASSERT_TRUE(identity().Login());
    EXPECT_TRUE(frame().isEnabled());
    EXPECT_FALSE(frame().ActionList->Suspended());
    waitForHeaders();
    EXPECT_EQ(rowTexts(), QStringList { "Still here" });
    EXPECT_EQ(frame().StatusText(), QStringLiteral("Ready"));
}

// The folder popup comes on a right click on the selected node; a right click on another node selects it. The New
// Folder question is the program's input dialog.
TEST_F(ListFrameTest, FolderPopupAndTheNewFolderQuestion)
{
    start();
    TPathTreeView& tree = *frame().TvFolderView;
    tree.expandAll();
    QTreeWidgetItem* inbox = tree.FindNode(QStringLiteral("Inbox"), false);
    QTreeWidgetItem* sent = tree.FindNode(QStringLiteral("Inbox.Sent"), false);
    ASSERT_EQ(tree.currentItem(), inbox);

    QTest::mouseClick(tree.viewport(), Qt::RightButton, {}, tree.visualItemRect(sent).center());
    EXPECT_EQ(tree.currentItem(), sent);
    EXPECT_FALSE(frame().PMFolders->isVisible());
    waitForHeaders();

    QTest::mouseClick(tree.viewport(), Qt::RightButton, {}, tree.visualItemRect(sent).center());
    ASSERT_TRUE(testsupport::processEventsUntil([this] { return frame().PMFolders->isVisible(); }));
    QStringList items;
    for (QAction* action : frame().PMFolders->actions())
        if (action->isVisible())
            items.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(items,
        (QStringList { "New Folder...", "Rename Folder...", "Delete Folder", "-", "Expand All", "Collapse All" }));
    EXPECT_FALSE(frame().AcFolderDelete->isEnabled());
    saveScreenshot(*frame().PMFolders, "mail-folder-popup");
    frame().PMFolders->close();

    // The real input dialog, pictured and cancelled: nothing is made.
    foundation::QtDialogService qtDialogs;
    foundation::DialogService* previous = foundation::DialogService::instance();
    foundation::DialogService::setInstance(&qtDialogs);
    QString seen;
    whenModalShown([&seen](QDialog* dialog) {
        for (QLabel* label : dialog->findChildren<QLabel*>())
            seen += label->text();
        saveScreenshot(*dialog, "mail-new-folder-question");
        dialog->close();
    });
    const QStringList folders = identity().Folders;
    EXPECT_FALSE(frame().DoFolderNewEx(QStringLiteral("Inbox"), QLatin1Char('.'), QStringLiteral("New Folder")));
    foundation::DialogService::setInstance(previous);
    EXPECT_TRUE(seen.contains(QStringLiteral("Name of new folder:")));
    EXPECT_EQ(identity().Folders, folders);
}

// Settings: the dialog edits the user's settings; OK tells the mail view through the user's event, Cancel does not.
TEST_F(ListFrameTest, SettingsTellTheUserOnlyOnOk)
{
    const foundation::ProgramObjects objects { foundation::Program::Client };
    ScriptedDialogService dialogs;
    start();
    // OK needs a full name.
    identity().FullName = QStringLiteral("Ann Berg");
    int changes = 0;
    m_user->OnSettingsChange = [&changes](QObject*) { ++changes; };
    for (const bool ok : { false, true }) {
        whenModalShownOf<TFormLxMCSettings>(
            [ok](TFormLxMCSettings& Dialog) { (ok ? Dialog.BtnOK : Dialog.BtnCancel)->click(); });
        frame().AcSettingsDisplay->trigger();
    }
    EXPECT_EQ(changes, 1);
}

} // namespace
