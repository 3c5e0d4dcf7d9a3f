/*
 * Drives the backup run window and the credentials dialog as a user would, with clicks, keys and
 * close requests, and checks what they show and hand back. The run tests go from Start through
 * UpdateStatus to the OK button, and the return value of UpdateStatus carries a cancel back to the
 * run. The credentials dialog blocks while it is open, so its tests queue their steps on a zero
 * timer first and the modal loop then runs them. ask() wraps that pattern and returns the values
 * as the dialog left them.
 */
#include "backup/ui/LxBackupCredentialsDlg.h"
#include "backup/ui/LxBackupRunDlg.h"
#include "foundation/ui/LxLabel.h"
#include "tests/support/RecordingLauncher.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEnterEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

using testsupport::RecordingLauncher;

// A failed ASSERT returns from this helper only: the calling test is marked as failed but goes on
// with its next line.
void saveScreenshot(QWidget& window, const char* name)
{
    const QString shots = QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER);
    ASSERT_TRUE(QDir().mkpath(shots));
    ASSERT_TRUE(window.grab().save(shots + QLatin1Char('/') + QLatin1String(name)));
}

// The quotes and the ampersand must come back from the status label unchanged, since the tests
// compare the whole text.
const QString zipping
    = QStringLiteral("Zipping file \"/home/anna/Documents/Reports/2026/Quarterly report & notes.odt\"...");

// Start and UpdateStatus are called through the RunDialog interface, as the run sees the window,
// while the checks read the widgets of the concrete class.
TEST(RunDialog, StartShowsANewRunWithCancel)
{
    TdlgBackupRun dialog;
    backup::RunDialog& view = dialog;
    // What an earlier run left behind.
    dialog.CancelPressed = true;
    // A full bar and a set cancel flag make the later checks for 0 and false prove that Start
    // resets both, rather than that a new dialog happens to begin that way.
    dialog.ProgressBar->setValue(100);

    view.Start(QStringLiteral("Documents"), QStringLiteral("The backup is stored in the folder _mybackups_."));

    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.isModal());
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Running unscheduled full backup job \"Documents\""));
    // Room for the whole title beside the title bar's own buttons.
    EXPECT_GE(dialog.width(), dialog.fontMetrics().horizontalAdvance(dialog.windowTitle()) + 100);
    // Taken before the first UpdateStatus, so the picture shows the window as Start left it. The
    // second screenshot, further down, shows it at 42 percent.
    const QString shots = QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER);
    ASSERT_TRUE(QDir().mkpath(shots));
    EXPECT_TRUE(dialog.grab().save(shots + QStringLiteral("/backup-run-window.png")));
    EXPECT_EQ(dialog.JobName, QStringLiteral("Documents"));
    EXPECT_FALSE(dialog.CancelPressed);
    EXPECT_EQ(dialog.ProgressBar->value(), 0);
    EXPECT_EQ(dialog.lblStatus->text(), QStringLiteral("Starting backup job..."));
    EXPECT_EQ(dialog.LblNote->text(), QStringLiteral("The backup is stored in the folder _mybackups_."));
    EXPECT_TRUE(dialog.btnCancel->isVisible());
    EXPECT_FALSE(dialog.btnOK->isVisible());
    EXPECT_EQ(dialog.btnCancel->text(), QStringLiteral("&Cancel"));

    // False means that no cancel is pending, so the run may go on.
    EXPECT_FALSE(view.UpdateStatus(42, zipping, false));
    EXPECT_EQ(dialog.lblStatus->text(), zipping);
    EXPECT_EQ(dialog.ProgressBar->value(), 42);
    saveScreenshot(dialog, "backup-run-dialog.png");

    // A percentage out of range still moves the bar to its end.
    view.UpdateStatus(130, zipping, false);
    // QProgressBar ignores a value outside its range, so passing 130 straight on would leave the
    // bar at 42. Reaching 100 shows that the dialog limits the value first.
    EXPECT_EQ(dialog.ProgressBar->value(), 100);
    view.UpdateStatus(-5, zipping, false);
    // The same at the lower end: an ignored -5 would leave the bar at the 100 of the step before.
    EXPECT_EQ(dialog.ProgressBar->value(), 0);
}

// A cancel takes two steps: the user's action only sets CancelPressed, and the next UpdateStatus
// reports it and swaps Cancel for OK. The window stays up in between, so the last status can still
// be read.
TEST(RunDialog, CancelIsNoticedAtTheNextStatusAndOkEndsTheDialog)
{
    struct Case
    {
        const char* why;
        std::function<void(TdlgBackupRun&)> user; // what the user does during the run
        // True tells the dialog that the run is over, which brings up OK even without a cancel.
        bool finished; // what the next status call says
        bool cancelled; // what it returns
    };
    // The first three rows cancel a run that is still going, in three ways. The fourth has both a
    // cancel and the end of the run, and the cancel decides the return value. The last has only
    // the end, so UpdateStatus returns false though OK appears.
    const std::vector<Case> cases {
        { "the Cancel button", [](TdlgBackupRun& d) { QTest::mouseClick(d.btnCancel, Qt::LeftButton); }, false, true },
        { "Esc", [](TdlgBackupRun& d) { QTest::keyClick(&d, Qt::Key_Escape); }, false, true },
        { "closing the window", [](TdlgBackupRun& d) { d.close(); }, false, true },
        { "Cancel wins over the end of the run", [](TdlgBackupRun& d) { d.btnCancel->click(); }, true, true },
        { "nothing, and the run ends", [](TdlgBackupRun&) {}, true, false },
    };
    for (const Case& c : cases) {
        // A new dialog per row, because the cancel flag and the swapped buttons would otherwise
        // carry over into the next one.
        TdlgBackupRun dialog;
        dialog.Start(QStringLiteral("Documents"), QString());
        // Returning false before the user acts ties a later true to that action.
        ASSERT_FALSE(dialog.UpdateStatus(10, zipping, false)) << c.why;

        c.user(dialog);
        // Esc and close() would normally hide a dialog. During a run they count as a cancel
        // request and leave the window open.
        EXPECT_TRUE(dialog.isVisible()) << c.why << ": the run still goes on";
        EXPECT_EQ(dialog.CancelPressed, c.cancelled) << c.why;

        // In the first row finished is false, yet the pending cancel makes this return true and
        // ends the dialog's running state.
        EXPECT_EQ(dialog.UpdateStatus(20, QStringLiteral("Aborting..."), c.finished), c.cancelled) << c.why;
        EXPECT_EQ(dialog.lblStatus->text(), QStringLiteral("Aborting...")) << c.why;
        EXPECT_FALSE(dialog.btnCancel->isVisible()) << c.why;
        EXPECT_TRUE(dialog.btnOK->isVisible()) << c.why;
        EXPECT_TRUE(dialog.btnOK->isEnabled()) << c.why;

        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible()) << c.why;
    }
}

// Progress alone does not end the run: even at 99 percent Cancel stays and OK is hidden until
// Finish is called.
TEST(RunDialog, WithoutCancelTheRunGoesOnUntilItEnds)
{
    TdlgBackupRun dialog;
    dialog.Start(QStringLiteral("Documents"), QString());
    for (int percent : { 0, 50, 99 }) {
        EXPECT_FALSE(dialog.UpdateStatus(percent, QStringLiteral("Uploading backup to server..."), false));
        EXPECT_TRUE(dialog.btnCancel->isVisible());
        EXPECT_FALSE(dialog.btnOK->isVisible());
    }
    // Finish ends the run without a further status call, so the last status text is not replaced
    // through UpdateStatus.
    dialog.Finish();
    EXPECT_TRUE(dialog.btnOK->isVisible());
    // Once the run has ended, closing the window is as good as OK.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    // The same key that asked for a cancel during the run now closes the window and leaves
    // CancelPressed false.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.CancelPressed);
}

// What the credentials dialog is asked with: no password and the store box ticked, as a run asks.
struct Question
{
    // The defaults let a test name just the fields it cares about, or pass {} for a question
    // without user name and link.
    QString userName {};
    QString signUpUrl {};
    QString info = QStringLiteral("Enter the username and password of your account.");
};

// The answer, with the values as ShowDialog left them.
struct Asked
{
    bool result = false;
    QString userName;
    QString password;
    bool store = true;
};

// Asks; Check runs inside the modal loop, and a dialog that Check left open is cancelled.
Asked ask(const Question& Q, const std::function<void(TDlgCredentials&)>& Check)
{
    // ShowDialog takes the last three by reference, as input and output. They start from the
    // question, so a test can tell a value the dialog wrote from one it left alone.
    Asked asked { false, Q.userName, QString(), true };
    TDlgCredentials dialog;
    // Queued before ShowDialog blocks and run by its event loop. Capturing by reference is fine
    // because dialog and Check both outlive that call.
    QTimer::singleShot(0, &dialog, [&dialog, &Check] {
        Check(dialog);
        // Without this, a Check that does not answer the dialog would leave ShowDialog waiting and
        // hang the test. A dialog already confirmed is no longer visible and keeps its result.
        if (dialog.isVisible())
            dialog.reject();
    });
    asked.result = dialog.ShowDialog(
        QStringLiteral("Orvan Backup - Documents"), Q.info, Q.signUpUrl, asked.userName, asked.password, asked.store);
    return asked;
}

TEST(CredentialsDialog, TheFocusGoesToTheFirstFieldToFillIn)
{
    struct Case
    {
        const char* why;
        QString userName;
        const char* focused;
    };
    for (const Case& c : { Case { "no user name yet", QString(), "EdUserName" },
             Case { "a stored user name", QStringLiteral("anna"), "EdPassword" } }) {
        QString focused;
        // Starts as the opposite of the expected value, so the test fails if the lambda does not
        // run.
        bool okEnabled = true;
        const Asked asked = ask({ .userName = c.userName }, [&](TDlgCredentials& d) {
            // Asks the dialog for its own focus child, which Qt also knows while the window is not
            // the active one.
            focused = d.focusWidget() ? d.focusWidget()->objectName() : QString();
            okEnabled = d.BtnOK->isEnabled();
            EXPECT_EQ(d.EdUserName->text(), c.userName);
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Orvan Backup - Documents"));
        });
        EXPECT_EQ(focused, QLatin1String(c.focused)) << c.why;
        EXPECT_FALSE(okEnabled) << c.why;
        EXPECT_FALSE(asked.result) << c.why;
        EXPECT_EQ(asked.userName, c.userName) << c.why << ": a cancel changes nothing";
    }
}

// Each row types into both fields, tries Enter in the user name and then in the password. If OK is
// disabled, the second Enter does nothing and ask() cancels the dialog.
TEST(CredentialsDialog, OkNeedsBothFieldsAndEnterInThePasswordConfirms)
{
    struct Case
    {
        const char* why;
        QString userName;
        QString password;
        bool okEnabled;
    };
    const std::vector<Case> cases {
        { "both empty", {}, {}, false },
        { "only the user name", QStringLiteral("anna"), {}, false },
        { "only the password", {}, QStringLiteral("s3cret"), false },
        { "both", QStringLiteral("anna"), QStringLiteral("s3cret"), true },
        { "blanks count as text", QStringLiteral(" "), QStringLiteral(" "), true },
    };
    for (const Case& c : cases) {
        bool okEnabled = false;
        bool cancelEnabled = false;
        bool openAfterEnterInUserName = false;
        const Asked asked = ask({}, [&](TDlgCredentials& d) {
            QTest::keyClicks(d.EdUserName, c.userName);
            QTest::keyClicks(d.EdPassword, c.password);
            okEnabled = d.BtnOK->isEnabled();
            cancelEnabled = d.BtnCancel->isEnabled();
            QTest::keyClick(d.EdUserName, Qt::Key_Return);
            openAfterEnterInUserName = d.isVisible();
            // Unticked just before the answer, so that store tells the outcomes apart: false after
            // a confirm, still true after a cancel.
            d.CbStore->setChecked(false);
            QTest::keyClick(d.EdPassword, Qt::Key_Return);
        });
        EXPECT_EQ(okEnabled, c.okEnabled) << c.why;
        EXPECT_TRUE(cancelEnabled) << c.why;
        EXPECT_TRUE(openAfterEnterInUserName) << c.why << ": Enter confirms only in the password field";
        EXPECT_EQ(asked.result, c.okEnabled) << c.why;
        if (c.okEnabled) {
            EXPECT_EQ(asked.userName, c.userName) << c.why;
            EXPECT_EQ(asked.password, c.password) << c.why;
            EXPECT_FALSE(asked.store) << c.why;
        } else {
            // A cancel discards what was typed. With only the user name filled in, "anna" stood in
            // the field, yet the caller's string is still empty.
            EXPECT_TRUE(asked.userName.isEmpty() && asked.password.isEmpty() && asked.store) << c.why;
        }
    }
}

// One CredentialsWindow answers two questions in a row, and the second must start with an empty
// password field although the first was answered with "first".
TEST(CredentialsDialog, TheRunAsksThroughANewDialogEachTime)
{
    backup::CredentialsWindow window;
    backup::CredentialsDialog& view = window;
    for (const QString& password : { QStringLiteral("first"), QStringLiteral("second") }) {
        QString userName = QStringLiteral("anna");
        QString answer;
        bool store = true;
        // Set before Execute, which blocks until the dialog is answered. The dialog is created
        // inside Execute, so the lambda has to find it as the active modal widget.
        QTimer::singleShot(0, [&password] {
            auto* dialog = qobject_cast<TDlgCredentials*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->EdPassword->text(), QString()) << "nothing is left from an earlier question";
            EXPECT_EQ(dialog->SignUpUrl, QStringLiteral("https://www.example.com/signup"));
            QTest::keyClicks(dialog->EdPassword, password);
            QTest::mouseClick(dialog->BtnOK, Qt::LeftButton);
        });
        EXPECT_TRUE(view.Execute(QStringLiteral("Orvan Backup"), QStringLiteral("Info"),
            QStringLiteral("https://www.example.com/signup"), userName, answer, store));
        EXPECT_EQ(answer, password);
        EXPECT_EQ(userName, QStringLiteral("anna"));
        EXPECT_TRUE(store);
    }
    // The list includes hidden windows too, so a dialog that was merely closed and kept would be
    // found here.
    for (QWidget* topLevel : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TDlgCredentials*>(topLevel), nullptr) << "the dialog is freed after each question";
}

TEST(CredentialsDialog, TheLinkSignsUpAndShowsThatItIsOne)
{
    RecordingLauncher launcher;
    const QString url = QStringLiteral("https://www.example.com/signup?lang=en&from=backup");
    ask({ .signUpUrl = url }, [&](TDlgCredentials& d) {
        QLabel* link = d.LblLink;
        EXPECT_EQ(link->text(), QStringLiteral("Sign up and create new account"));
        EXPECT_TRUE(link->font().underline());
        EXPECT_EQ(link->palette().color(QPalette::WindowText), link->palette().color(QPalette::Link));

        // Enter and leave are sent straight to the label, so the hover look is tested without
        // moving a real pointer.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(link, &enter);
        EXPECT_TRUE(link->font().bold());
        EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(link, &leave);
        // Only the bold type and the hand cursor belong to hovering; the underline stays.
        EXPECT_FALSE(link->font().bold());
        EXPECT_TRUE(link->font().underline());
        EXPECT_EQ(link->cursor().shape(), Qt::ArrowCursor);

        QTest::mouseClick(link, Qt::LeftButton);
        EXPECT_TRUE(d.isVisible()) << "signing up does not answer the dialog";
    });
    // ASSERT, because the next lines read the first call and must not run on an empty list.
    ASSERT_EQ(launcher.calls().size(), 1u);
    EXPECT_EQ(launcher.calls()[0].kind, RecordingLauncher::Kind::OpenUrl);
    EXPECT_EQ(launcher.calls()[0].url, QUrl(url));
}

TEST(CredentialsDialog, Screenshot)
{
    const QString info = QStringLiteral("The backup job \"Documents\" has no username or password stored. Enter the "
                                        "username and password of your Orvan account, or sign up for a new account.");
    // Nobody answers this dialog, so ask() cancels it once the picture is saved.
    ask({ .userName = QStringLiteral("anna"), .info = info }, [](TDlgCredentials& d) {
        QTest::keyClicks(d.EdPassword, QStringLiteral("s3cret"));
        EXPECT_EQ(d.GbInformation->title(), QStringLiteral("Information"));
        EXPECT_EQ(d.GbUserPass->title(), QStringLiteral("Username and Password"));
        EXPECT_EQ(d.CbStore->text(), QStringLiteral("Store username and password"));
        EXPECT_EQ(d.EdPassword->echoMode(), QLineEdit::Password);
        saveScreenshot(d, "backup-credentials-dialog.png");
    });
}

} // namespace
