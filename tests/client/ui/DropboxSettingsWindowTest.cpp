/*
 * Checks a settings dialog from both ends: the state its widgets take from files on an emulated
 * server, and the files that pressing OK leaves there. The start helper brings the emulator up,
 * writes the folder's files, logs the session in and sets the quota; a test then builds the dialog
 * on that session, so start has to come first. One test loads and shows the dialog by hand, the
 * other lets Execute run it and operates it from a timer. Results are read straight from the
 * emulator's home folder on disk, past the client code.
 */
#include "client/LxUserData.h"
#include "client/ui/DropboxSettingsDlg.h"
#include "foundation/ProgramObjects.h"
#include "session/Session.h"
#include "tests/support/FakeSessionWindow.h"
#include "tests/support/LoggedInSession.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/RelayedService.h"
#include "tests/support/TestFiles.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

// The Postslot dialog as the user sees it, on a session against the emulator: what it shows of the web upload
// folder, how its controls behave, and what OK leaves in the folder; with a screenshot.

namespace {

class DropboxSettingsWindow : public ::testing::Test
{
protected:
    // With nullopt for Enable no .enable file is written at all. The ASSERTs in here return from
    // this helper alone, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void start(const std::optional<QByteArray>& Enable, qint64 QuotaKB)
    {
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        ASSERT_TRUE(QDir().mkpath(served(QString())));
        if (Enable) {
            ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served(QStringLiteral(".enable")), *Enable));
        }
        ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served(QStringLiteral(".dropboxpassword")), "pass12\r\n"));
        ASSERT_NO_FATAL_FAILURE(
            testsupport::logInDirectly(core, service, QString(), testsupport::TransferConnection::Closed));
        // Set after the login, so that nothing the login does to this field can replace the test's
        // value.
        core.session.QuotaKB = QuotaKB;
    }

    QString served(const QString& Name) { return service.server().homePath() + QStringLiteral("/_mydropbox_/") + Name; }

    testsupport::ProgramFolder folder;
    foundation::ProgramObjects objects { foundation::Program::Client };
    TLxUserData userData;
    testsupport::FakeSessionWindow window;
    session::Session core { window };
    testsupport::RelayedService service;
};

TEST_F(DropboxSettingsWindow, AnEnabledFolderOpensCheckedWithItsSize)
{
    ASSERT_NO_FATAL_FAILURE(start("50\r\n", 2097152));
    TfrmDropboxSettings dialog(core);
    dialog.Load();
    dialog.show();

    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Postslot settings"));
    EXPECT_EQ(dialog.btnOK->text(), QStringLiteral("&OK"));
    EXPECT_TRUE(dialog.lblTop->text().contains(QStringLiteral("from your Orvan web page")));
    EXPECT_TRUE(dialog.cbEnableDropboxSettings->isChecked());
    EXPECT_TRUE(dialog.edPassword->isEnabled());
    EXPECT_EQ(dialog.edPassword->text(), QStringLiteral("pass12"));
    EXPECT_EQ(dialog.edPassword->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(dialog.btnViewPassword->isEnabled());
    EXPECT_EQ(dialog.seQuota->value(), 50);
    // The quota counts KB and the box's limit is in units of 1024 KB: 2097152 / 1024 = 2048.
    EXPECT_EQ(dialog.seQuota->maximum(), 2048);
    const QString shots = QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER);
    ASSERT_TRUE(QDir().mkpath(shots));
    ASSERT_TRUE(dialog.grab().save(shots + QStringLiteral("/postslot-settings.png")));

    // A 13th character cannot be typed.
    dialog.edPassword->clear();
    QTest::keyClicks(dialog.edPassword, QStringLiteral("abcdefghijklm"));
    EXPECT_EQ(dialog.edPassword->text(), QStringLiteral("abcdefghijkl"));
    // The arrows go 1, 100, 200.
    dialog.seQuota->setValue(1);
    dialog.seQuota->stepUp();
    EXPECT_EQ(dialog.seQuota->value(), 100);
    dialog.seQuota->stepUp();
    EXPECT_EQ(dialog.seQuota->value(), 200);
    // Unchecking keeps the changed size and locks the password.
    dialog.cbEnableDropboxSettings->click();
    EXPECT_FALSE(dialog.edPassword->isEnabled());
    // The file on the server still says 50 here, so a dialog that read it again on the click would
    // show up.
    EXPECT_EQ(dialog.seQuota->value(), 200);
    dialog.cbEnableDropboxSettings->click();
    EXPECT_EQ(dialog.seQuota->value(), 200);

    dialog.btnOK->click();
    EXPECT_EQ(dialog.result(), foundation::mrOk);
    EXPECT_EQ(testsupport::readFile(served(QStringLiteral(".enable"))), QByteArray("200\r\n"));
    EXPECT_EQ(testsupport::readFile(served(QStringLiteral(".dropboxpassword"))), QByteArray("abcdefghijkl\r\n"));
}

TEST_F(DropboxSettingsWindow, AnUnknownQuotaKeepsTheDefaultSize)
{
    ASSERT_NO_FATAL_FAILURE(start(std::nullopt, -1000));
    TfrmDropboxSettings dialog(core);
    // Execute runs the dialog; OK is pressed once it shows (its reading pumps events before that).
    QTimer poll;
    // Connected and started before Execute, which does not return until the dialog is closed. The
    // checks are EXPECTs, so a failed one still goes on to the OK click that ends Execute.
    QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
        if (!dialog.isVisible())
            return;
        // Stopped before the clicks, so a tick delivered while they are handled cannot press the
        // controls twice.
        poll.stop();
        EXPECT_FALSE(dialog.cbEnableDropboxSettings->isChecked());
        EXPECT_FALSE(dialog.edPassword->isEnabled());
        EXPECT_EQ(dialog.seQuota->value(), 200);
        dialog.cbEnableDropboxSettings->click();
        dialog.btnOK->click();
    });
    poll.start(5);
    EXPECT_TRUE(dialog.Execute());
    // No .enable file existed before, so OK has created it, with the default size of 200.
    EXPECT_EQ(testsupport::readFile(served(QStringLiteral(".enable"))), QByteArray("200\r\n"));
}

} // namespace
