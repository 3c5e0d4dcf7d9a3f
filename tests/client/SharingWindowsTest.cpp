/*
 * Opens the sharing dialog on a bare session, sets its public fields as a caller would, and then
 * works it through its own controls with simulated clicks and keys. The first two tests need no
 * server, as they look only at which controls are checked and enabled. The last one connects to
 * the emulator and follows OK from a refused password to the command the server received. Answers
 * to message boxes are queued before the click that raises them.
 */
#include "client/LxUserData.h"
#include "client/SharingDlgNew.h"
#include "foundation/ProgramObjects.h"
#include "session/Session.h"
#include "tests/support/FakeSessionWindow.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/RelayedService.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

// The sharing and web access windows as the user sees them: what they show for a folder's state and what their
// clicks change, with a screenshot of each.

namespace {

// Being a void function it may use fatal assertions, but these end only this helper: the failure
// is recorded and the calling test goes on.
void saveScreenshot(QWidget& Window, const char* Name)
{
    const QString shots = QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER);
    ASSERT_TRUE(QDir().mkpath(shots));
    ASSERT_TRUE(Window.grab().save(shots + QLatin1Char('/') + QLatin1String(Name)));
}

class SharingWindows : public ::testing::Test
{
protected:
    testsupport::ProgramFolder folder;
    foundation::ProgramObjects objects { foundation::Program::Client };
    TLxUserData userData;
    testsupport::FakeSessionWindow window;
    // Built with window, so window has to be declared before it.
    session::Session core { window };
};

TEST_F(SharingWindows, SharedReadOnlyFolderShowsItsState)
{
    TfrmSharingNew dialog(core);
    // The folder's state is handed over in these fields before show(), and the controls are
    // expected to reflect it.
    dialog.Folder = QStringLiteral("Holiday 2026");
    dialog.Password = QStringLiteral("summer26");
    dialog.IsShared = true;
    dialog.ReadOnly = true;
    dialog.show();

    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Sharing for \"Holiday 2026\""));
    EXPECT_TRUE(dialog.cbShare->isChecked());
    EXPECT_EQ(dialog.edPassword->text(), QStringLiteral("summer26"));
    EXPECT_EQ(dialog.edPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.edPassword->maxLength(), 12);
    // Item 1 of the permissions is the read-only one.
    EXPECT_TRUE(dialog.rbPermissions[1]->isChecked());
    EXPECT_TRUE(dialog.btnViewPassword->isEnabled());
    saveScreenshot(dialog, "sharing-shared-read-only.png");

    // Another password typed: its current one can no longer be viewed.
    QTest::keyClick(dialog.edPassword, Qt::Key_Backspace);
    EXPECT_FALSE(dialog.btnViewPassword->isEnabled());
    // The box was checked, so this click turns sharing off, and the password and permissions
    // become unavailable.
    dialog.cbShare->click();
    EXPECT_FALSE(dialog.edPassword->isEnabled());
    EXPECT_FALSE(dialog.rgPermissions->isEnabled());
}

TEST_F(SharingWindows, CheckingShareSelectsReadOnly)
{
    TfrmSharingNew dialog(core);
    dialog.Folder = QStringLiteral("Docs");
    dialog.show();

    // A folder that is not shared shows no permission as chosen, not even a default one.
    for (QRadioButton* item : dialog.rbPermissions)
        EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(dialog.edPassword->isEnabled());
    EXPECT_FALSE(dialog.btnViewPassword->isEnabled());
    dialog.cbShare->click();
    EXPECT_TRUE(dialog.rbPermissions[1]->isChecked());
    EXPECT_TRUE(dialog.edPassword->isEnabled());
    // Sharing was only just switched on, so there is no current password to view although one can
    // now be typed.
    EXPECT_FALSE(dialog.btnViewPassword->isEnabled());
}

TEST_F(SharingWindows, OkSharesTheFolderAndOffersTheMail)
{
    testsupport::RelayedService service;
    ASSERT_TRUE(service.start()) << service.errorString().toStdString();
    ASSERT_TRUE(QDir().mkpath(service.server().homePath() + QStringLiteral("/Docs")));
    testsupport::LoadStartState(core, QStringLiteral("/users/alice"));
    service.configure(core.ftp());
    ASSERT_TRUE(core.ftp().Connect());

    TfrmSharingNew dialog(core);
    dialog.Folder = QStringLiteral("Docs");
    dialog.show();
    dialog.cbShare->click();
    // Four characters are too few: OK raises one message and the dialog stays open.
    QTest::keyClicks(dialog.edPassword, QStringLiteral("abcd"));
    window.dialogs.answer(foundation::mrOk);
    dialog.btnOK->click();
    EXPECT_TRUE(dialog.isVisible());

    // The fifth character makes "abcde", which is accepted. The answer queued next goes to the
    // mail offer, and saying OK to it sets MailInfo.
    QTest::keyClicks(dialog.edPassword, QStringLiteral("e"));
    window.dialogs.answer(foundation::mrOk);
    dialog.btnOK->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), foundation::mrOk);
    EXPECT_TRUE(dialog.MailInfo);
    // The server gets the password first and then the folder's full path, built from the home
    // folder and the name.
    EXPECT_TRUE(service.server().commandLines().contains(QStringLiteral("SITE SETFOLDERPASS abcde /users/alice/Docs")));
}

} // namespace
