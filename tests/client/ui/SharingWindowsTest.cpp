/*
 * Opens the sharing, web access and legal warning windows, sets their state, clicks and types in
 * them, and checks the controls that result. Tests that only look at a window's state use a
 * session without a connection. Those that need the server start a relayed service, create the
 * folder there, load a start state into the session and connect before the dialog is built.
 * saveScreenshot keeps a picture of a window in the state just checked.
 */
#include "client/LxUserData.h"
#include "client/ui/LxWebSharingWarningDlg.h"
#include "client/ui/SharingDlgNew.h"
#include "client/ui/WebAccessDlg.h"
#include "foundation/ProgramObjects.h"
#include "session/Session.h"
#include "tests/support/FakeSessionWindow.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/RelayedService.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

// The sharing and web access windows as the user sees them: what they show for a folder's state and what their
// clicks change, with a screenshot of each.

namespace {

// A failed ASSERT here returns from this function only: the test is marked as failed but goes on
// with its remaining checks.
void saveScreenshot(QWidget& Window, const char* Name)
{
    const QString shots = QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER);
    ASSERT_TRUE(QDir().mkpath(shots));
    ASSERT_TRUE(Window.grab().save(shots + QLatin1Char('/') + QLatin1String(Name)));
}

// Members are built in the order declared and destroyed in reverse, so window is there before
// core, which is built on it, and is still there when core goes away. Keep that order when adding
// members.
class SharingWindows : public ::testing::Test
{
protected:
    testsupport::ProgramFolder folder;
    foundation::ProgramObjects objects { foundation::Program::Client };
    TLxUserData userData;
    testsupport::FakeSessionWindow window;
    session::Session core { window };
};

TEST_F(SharingWindows, SharedReadOnlyFolderShowsItsState)
{
    TfrmSharingNew dialog(core);
    dialog.Folder = QStringLiteral("Holiday 2026");
    dialog.Password = QStringLiteral("summer26");
    dialog.IsShared = true;
    dialog.ReadOnly = true;
    dialog.show();

    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Sharing for \"Holiday 2026\""));
    EXPECT_TRUE(dialog.cbShare->isChecked());
    EXPECT_EQ(dialog.edPassword->text(), QStringLiteral("summer26"));
    // The echo mode hides the characters on screen only; text() still returns the real password,
    // which is why the check above can compare it.
    EXPECT_EQ(dialog.edPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.edPassword->maxLength(), 12);
    // Index 1 is the read-only choice.
    EXPECT_TRUE(dialog.rbPermissions[1]->isChecked());
    EXPECT_TRUE(dialog.btnViewPassword->isEnabled());
    saveScreenshot(dialog, "sharing-shared-read-only.png");

    // Another password typed: its current one can no longer be viewed.
    QTest::keyClick(dialog.edPassword, Qt::Key_Backspace);
    EXPECT_FALSE(dialog.btnViewPassword->isEnabled());
    // The box was checked, so this click ends the sharing, and the password and permissions are
    // disabled with it.
    dialog.cbShare->click();
    EXPECT_FALSE(dialog.edPassword->isEnabled());
    EXPECT_FALSE(dialog.rgPermissions->isEnabled());
}

// The dialog has its size, but a larger font or a longer text than it was laid out for must not cut a permission.
TEST_F(SharingWindows, ThePermissionTextsShowWholeInALargerFont)
{
    const QFont before = QApplication::font();
    // The font belongs to the whole application, so it is put back however the test ends;
    // otherwise later tests would lay out their windows with the last size tried.
    const auto restore = qScopeGuard([&] { QApplication::setFont(before); });
    for (const int points : { before.pointSize(), 12, 14 }) {
        SCOPED_TRACE(points);
        QFont font = before;
        font.setPointSize(points);
        QApplication::setFont(font);
        // Built inside the loop, after the font is set, so that each size is laid out from
        // scratch.
        TfrmSharingNew dialog(core);
        dialog.Folder = QStringLiteral("Holiday 2026");
        dialog.show();
        // The size the dialog keeps at least, even when a small font would need less room.
        EXPECT_GE(dialog.width(), 540);
        EXPECT_GE(dialog.height(), 330);
        for (QRadioButton* item : dialog.rbPermissions) {
            // A button narrower than its size hint would cut its text. The next check maps the
            // button's right edge into the dialog's coordinates, as a button that is wide enough
            // could still reach past the window.
            EXPECT_GE(item->width(), item->sizeHint().width()) << item->text().toStdString();
            EXPECT_LE(item->mapTo(&dialog, QPoint(item->width(), 0)).x(), dialog.width());
        }
        // The buttons below the frame, not over it.
        EXPECT_GE(dialog.btnOK->y(), dialog.gbOuter->geometry().bottom());
        if (points == 12)
            saveScreenshot(dialog, "sharing-larger-font.png");
    }
}

TEST_F(SharingWindows, CheckingShareSelectsReadOnly)
{
    TfrmSharingNew dialog(core);
    dialog.Folder = QStringLiteral("Docs");
    dialog.show();

    // A folder that is not shared has no permission preselected.
    for (QRadioButton* item : dialog.rbPermissions)
        EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(dialog.edPassword->isEnabled());
    EXPECT_FALSE(dialog.btnViewPassword->isEnabled());
    dialog.cbShare->click();
    EXPECT_TRUE(dialog.rbPermissions[1]->isChecked());
    EXPECT_TRUE(dialog.edPassword->isEnabled());
    // There is no current password to view, since none was given to the dialog, although a new one
    // can now be typed.
    EXPECT_FALSE(dialog.btnViewPassword->isEnabled());
}

TEST_F(SharingWindows, OkSharesTheFolderAndOffersTheMail)
{
    testsupport::RelayedService service;
    ASSERT_TRUE(service.start()) << service.errorString().toStdString();
    ASSERT_TRUE(QDir().mkpath(service.server().homePath() + QStringLiteral("/Docs")));
    // Sets the remote folder that the dialog's Folder is joined to: "Docs" becomes
    // /users/alice/Docs in the command checked at the end.
    testsupport::LoadStartState(core, QStringLiteral("/users/alice"));
    service.configure(core.ftp());
    ASSERT_TRUE(core.ftp().Connect());

    TfrmSharingNew dialog(core);
    dialog.Folder = QStringLiteral("Docs");
    dialog.show();
    dialog.cbShare->click();
    QTest::keyClicks(dialog.edPassword, QStringLiteral("abcd"));
    // Four characters are too few: the message is answered with this prepared mrOk and the dialog
    // stays open for another try.
    window.dialogs.answer(foundation::mrOk);
    dialog.btnOK->click();
    EXPECT_TRUE(dialog.isVisible());

    // Typed after the four characters still in the field, which makes five, and that is accepted.
    QTest::keyClicks(dialog.edPassword, QStringLiteral("e"));
    window.dialogs.answer(foundation::mrOk);
    dialog.btnOK->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), foundation::mrOk);
    EXPECT_TRUE(dialog.MailInfo);
    // The command carries the password first and then the full remote path, not just the folder's
    // name.
    EXPECT_TRUE(service.server().commandLines().contains(QStringLiteral("SITE SETFOLDERPASS abcde /users/alice/Docs")));
}

TEST_F(SharingWindows, WebAccessForAProtectedFolder)
{
    testsupport::RelayedService service;
    ASSERT_TRUE(service.start()) << service.errorString().toStdString();
    const QString docs = service.server().homePath() + QStringLiteral("/Docs");
    ASSERT_TRUE(QDir().mkpath(docs));
    // The folder's web password lives in this file on the server. Load is not given it, so the
    // dialog has to fetch it over the connection, and the line end written here must not show up
    // in the field.
    QFile password(docs + QStringLiteral("/.orvanpassword"));
    ASSERT_TRUE(password.open(QIODevice::WriteOnly));
    password.write("webpw1\r\n");
    // Closing flushes the buffered bytes, so the server finds the complete file.
    password.close();
    testsupport::LoadStartState(core, QStringLiteral("/users/alice"));
    service.configure(core.ftp());
    ASSERT_TRUE(core.ftp().Connect());

    TfrmWebAccess dialog(core);
    // The third argument tells a folder from a file, the fourth whether web access is on at
    // present.
    dialog.Load(QStringLiteral("Docs"), QStringLiteral("docs"), true, true);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Web Access Settings for \"Docs\""));
    EXPECT_EQ(dialog.lblDescription->text(),
        QStringLiteral(
            "You can make this folder accessible from the web. It will be available from your Orvan Web page."));
    EXPECT_EQ(dialog.lblWarning->text(),
        QStringLiteral(
            "Warning: You must not use Orvan to share copyright protected materials without permit or license!"));
    EXPECT_TRUE(dialog.cbEnableWebAccess->isChecked());
    EXPECT_TRUE(dialog.cbEnablePasswordProtection->isChecked());
    EXPECT_EQ(dialog.edPassword->text(), QStringLiteral("webpw1"));
    EXPECT_TRUE(dialog.btnViewPassword->isEnabled());
    saveScreenshot(dialog, "web-access-folder.png");

    dialog.cbEnableWebAccess->click();
    EXPECT_FALSE(dialog.cbEnablePasswordProtection->isEnabled());
    // Web access has to be on again before the next click, because click() does nothing on a
    // disabled check box.
    dialog.cbEnableWebAccess->click();
    dialog.cbEnablePasswordProtection->click();
    EXPECT_FALSE(dialog.edPassword->isEnabled());
    EXPECT_FALSE(dialog.btnViewPassword->isEnabled());
}

TEST_F(SharingWindows, WebAccessForAFileHasNoPassword)
{
    TfrmWebAccess dialog(core);
    dialog.Load(QStringLiteral("report.pdf"), QStringLiteral("report.pdf"), false, false);
    dialog.show();
    EXPECT_TRUE(dialog.lblDescription->text().startsWith(QStringLiteral("You can make this file accessible")));
    EXPECT_FALSE(dialog.cbEnableWebAccess->isChecked());
    // This check has to follow show(): before it, every child reports itself as not visible and
    // the test would prove nothing.
    for (QWidget* control : std::initializer_list<QWidget*> {
             dialog.cbEnablePasswordProtection, dialog.lblPassword, dialog.edPassword, dialog.btnViewPassword })
        EXPECT_FALSE(control->isVisible());
    // Nor their frame, which would stand empty.
    EXPECT_FALSE(dialog.gbSettings->isVisible());
    saveScreenshot(dialog, "web-access-file.png");

    // The same window for a folder again shows the settings.
    dialog.hide();
    dialog.Load(QStringLiteral("Docs"), QStringLiteral("docs"), true, false);
    dialog.show();
    EXPECT_TRUE(dialog.gbSettings->isVisible());
    EXPECT_TRUE(dialog.edPassword->isVisible());
}

TEST_F(SharingWindows, LegalWarningNamesTheProduct)
{
    TdlgWebSharingWarning dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Legal warning"));
    EXPECT_TRUE(dialog.memLongWarning->isReadOnly());
    EXPECT_TRUE(dialog.memLongWarning->toPlainText().startsWith(QStringLiteral("I, as a Orvan user")));
    // The placeholder must have been replaced by the product's name before the text is shown.
    EXPECT_FALSE(dialog.memLongWarning->toPlainText().contains(QStringLiteral("$APPNAME")));
    saveScreenshot(dialog, "web-sharing-warning.png");
}

} // namespace
