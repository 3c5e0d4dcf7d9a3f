// The mail settings dialog, offscreen with scripted message boxes: the forward address check, the enabled states,
// what OK and Cancel hand back, and the SMTP test against the sink.
#include "foundation/ProgramObjects.h"
#include "mail/LxIMAPIdentity.h"
#include "mail/LxMailClientUser.h"
#include "mail/ui/LxMCSettingsDlg.h"
#include "platform/ini/IniFile.h"
#include "session/LxFtpClient.h"
#include "tests/foundation/ui/WhenModalShown.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/ScriptedDialogService.h"
#include "tests/support/SmtpSink.h"
#include "tests/support/TestPrinters.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

namespace {

using foundation::MsgDlgType;
using testsupport::ScriptedDialogService;
using testsupport::SmtpSink;

// The address the forward check takes as the user's own. The dialog fixture signs in as "Ann", and
// the dialog's title is expected to show this same address, so typing "ANN" there also means the
// own mailbox.
const QString kOwn = QStringLiteral("ann@orvan.example");

// The assertions need a function returning void, and a failing one leaves only this helper: the
// calling test is marked as failed but runs on to its own checks and still closes its dialog. An
// already existing folder counts as success for mkpath.
void saveScreenshot(QWidget& Window, const char* Name)
{
    const QString shots = QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER);
    ASSERT_TRUE(QDir().mkpath(shots));
    ASSERT_TRUE(Window.grab().save(shots + QLatin1Char('/') + QLatin1String(Name)));
}

// --- the forward address check

struct ForwardCase : NamedCase
{
    // Read as UTF-8. The base's name comes first in the braces, then these three in this order, so
    // two swapped flags would still compile.
    const char* forward;
    bool checked;
    bool valid;
};

class ForwardAddress : public ::testing::TestWithParam<ForwardCase>
{
};

// The check is called without a dialog or a signed-in user, so everything it judges by is in the
// three arguments.
TEST_P(ForwardAddress, IsJudged)
{
    EXPECT_EQ(TFormLxMCSettings::ForwardAddressValid(kOwn, QString::fromUtf8(GetParam().forward), GetParam().checked),
        GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(Cases, ForwardAddress,
    ::testing::Values(ForwardCase { { "another_mailbox" }, "bob@example.org", true, true },
        ForwardCase { { "own_address" }, "ann@orvan.example", true, false },
        // Letter case and surrounding blanks name the same mailbox.
        ForwardCase { { "own_address_in_capitals" }, "ANN@Orvan.Example", true, false },
        ForwardCase { { "bare_name" }, "ann", true, false },
        ForwardCase { { "name_and_at_sign_only" }, "ann@", true, false },
        ForwardCase { { "name_at_the_mail_host" }, "ann@mail.orvan.example", true, false },
        ForwardCase { { "same_name_elsewhere" }, "ann@example.org", true, true },
        // Only the whole name counts, not a name that starts like it.
        ForwardCase { { "longer_name_at_own_domain" }, "annika@orvan.example", true, true },
        ForwardCase { { "another_name_at_own_domain" }, "bob@orvan.example", true, true },
        ForwardCase { { "a_blank_inside" }, "bob @example.org", true, false },
        ForwardCase { { "a_blank_around" }, "bob@example.org ", true, false },
        ForwardCase { { "a_tab_inside" }, "bob\t@example.org", true, false },
        // A line end would end the server's filter rule early.
        ForwardCase { { "a_line_end_inside" }, "bob@example.org\nx", true, false },
        ForwardCase { { "a_control_character_inside" }, "bob@exa\x01mple.org", true, false },
        ForwardCase { { "empty_while_forwarding" }, "", true, false },
        ForwardCase { { "empty_not_forwarding" }, "", false, true },
        ForwardCase { { "other_not_forwarding" }, "bob@example.org", false, true },
        // The own mailbox is refused even while forwarding is off.
        ForwardCase { { "own_address_not_forwarding" }, "ann@orvan.example", false, false },
        ForwardCase { { "bare_name_not_forwarding" }, "ann", false, false }),
    ::testing::PrintToStringParamName());

// --- the dialog

class MailSettingsDialog : public ::testing::Test
{
protected:
    // Starts every test from settings that leave all controls enabled: forwarding on to a valid
    // foreign address, a copy kept, a custom server with login. The "as loaded" row of the enabled
    // table and the clicks in changeEverything rely on this, since a click only toggles what is
    // set here.
    void SetUp() override
    {
        // Written with a capital on purpose: the dialog's title is expected to show the address in
        // small letters.
        ftp.SetUserName(QStringLiteral("Ann"));
        ftp.SetPassWord(QStringLiteral("ftp-secret"));
        // The user is given the address of ftp, so ftp has to outlive it.
        user = std::make_unique<TLxMailClientUser>(&ftp, false, platform::ini::IniFile());
        user->Identity().FullName = QStringLiteral("Ann Berg");
        accounts().ForwardInsteadOfFetch = true;
        accounts().ForwardTo = QStringLiteral("ann@example.org");
        accounts().ForwardKeepCopy = true;
        // In order: use the custom server, its name with port, login required, user name,
        // password. The first dialog test reads each of them back from its control.
        smtp().SetValues(
            true, QStringLiteral("smtp.example.org:587"), true, QStringLiteral("ann.b"), QStringLiteral("pw"));
    }

    // Both helpers return references into the user's settings, so what the dialog writes on OK is
    // what the checks after edit() read.
    TLxOffsiteMailIdentityList& accounts() { return user->OffsiteIdentities(); }
    TLxOffsiteSMTP& smtp() { return user->OffsiteSMTP(); }

    // Opens the dialog on the user's settings, runs Action inside it and returns what EditSettings returned; the
    // dialog seen is kept in shown, which must be gone afterwards.
    bool edit(std::function<void(TFormLxMCSettings&)> Action)
    {
        // Has to be set up before EditSettings, which does not return until the dialog is closed.
        // Action therefore has to end by closing the dialog. The lambda holds its own copy of
        // Action because it runs later, from inside the modal loop.
        whenModalShownOf<TFormLxMCSettings>([this, Action](TFormLxMCSettings& Dialog) {
            shown = &Dialog;
            Action(Dialog);
        });
        const bool result = TFormLxMCSettings::EditSettings(accounts(), smtp(), *user);
        EXPECT_TRUE(shown.isNull()) << "the dialog outlived EditSettings";
        return result;
    }

    // Members are destroyed in reverse order: the user goes before the client connection it points
    // to, and the program folder goes last.
    testsupport::ProgramFolder folder;
    foundation::ProgramObjects objects { foundation::Program::Client };
    ScriptedDialogService dialogs;
    TLxFtpClient ftp;
    std::unique_ptr<TLxMailClientUser> user;
    // Watches without owning: a QPointer turns null when its dialog is destroyed, which is how
    // edit() can tell that nothing is left over.
    QPointer<TFormLxMCSettings> shown;
};

TEST_F(MailSettingsDialog, ShowsTheSettingsWithTheProductsCaptions)
{
    edit([](TFormLxMCSettings& Dialog) {
        EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("Settings"));
        // Pins the fixed size, so a changed layout shows up here as well as in the screenshots.
        EXPECT_EQ(Dialog.size(), QSize(584, 265));
        EXPECT_EQ(Dialog.GbOrvanName->title(), QStringLiteral("Orvan Mail Account (ann@orvan.example)"));
        EXPECT_EQ(Dialog.CbForward->text(), QStringLiteral("Forward your Orvan Mail to:"));
        EXPECT_EQ(Dialog.CbForwardKeep->text(), QStringLiteral("Keep a copy on Orvan"));
        EXPECT_EQ(Dialog.RbOrvan->text(), QStringLiteral("Orvan (Secure)"));
        EXPECT_EQ(Dialog.EdOrvanFullName->text(), QStringLiteral("Ann Berg"));
        EXPECT_TRUE(Dialog.CbForward->isChecked());
        EXPECT_EQ(Dialog.EdForward->text(), QStringLiteral("ann@example.org"));
        EXPECT_TRUE(Dialog.CbForwardKeep->isChecked());
        EXPECT_TRUE(Dialog.RbCustom->isChecked());
        EXPECT_FALSE(Dialog.RbOrvan->isChecked());
        EXPECT_TRUE(Dialog.CbLogin->isChecked());
        EXPECT_EQ(Dialog.EdSMTP->text(), QStringLiteral("smtp.example.org:587"));
        EXPECT_EQ(Dialog.EdUserName->text(), QStringLiteral("ann.b"));
        EXPECT_EQ(Dialog.EdPassword->text(), QStringLiteral("pw"));
        // Only the display is masked; text() above still returns the real password.
        EXPECT_EQ(Dialog.EdPassword->echoMode(), QLineEdit::Password);
        saveScreenshot(Dialog, "mail-settings-custom-server.png");
        // Switching the server inside the same dialog gives the second picture the greyed SMTP
        // controls. Nothing of it is kept, as the dialog ends with Cancel.
        Dialog.RbOrvan->click();
        saveScreenshot(Dialog, "mail-settings-service-server.png");
        Dialog.BtnCancel->click();
    });
}

// Each row opens a dialog of its own and cancels it, so every row starts again from the settings
// of SetUp and their order does not matter.
TEST_F(MailSettingsDialog, EnablesTheControlsForTheChoices)
{
    struct Row
    {
        const char* name;
        // Applied to the freshly loaded dialog, so a row states only its difference from the
        // loaded settings.
        std::function<void(TFormLxMCSettings&)> set;
        // Forward edit, keep a copy, OK; SMTP login box, server edit, Test SMTP; user name and password.
        std::array<bool, 7> enabled;
    };
    // The groups depend on each other. Choosing the service's server switches off the login box
    // and with it user name and password, although the box stays ticked. An invalid forward
    // address switches off keeping a copy as well as OK, and an empty full name blocks OK alone.
    const Row rows[] = {
        { "as loaded", [](TFormLxMCSettings&) {}, { true, true, true, true, true, true, true } },
        { "no login", [](TFormLxMCSettings& D) { D.CbLogin->click(); }, { true, true, true, true, true, true, false } },
        { "service's server", [](TFormLxMCSettings& D) { D.RbOrvan->click(); },
            { true, true, true, false, false, false, false } },
        { "not forwarding", [](TFormLxMCSettings& D) { D.CbForward->click(); },
            { false, false, true, true, true, true, true } },
        { "forwarding to nothing", [](TFormLxMCSettings& D) { D.EdForward->clear(); },
            { true, false, false, true, true, true, true } },
        { "forwarding to the own mailbox", [](TFormLxMCSettings& D) { D.EdForward->setText(QStringLiteral("ANN")); },
            { true, false, false, true, true, true, true } },
        { "own mailbox, not forwarding",
            [](TFormLxMCSettings& D) {
                // After the click below the edit is disabled but still holds the own address, so
                // OK stays off: the same rule as the own_address_not_forwarding case.
                D.EdForward->setText(kOwn);
                D.CbForward->click();
            },
            { false, false, false, true, true, true, true } },
        { "no full name", [](TFormLxMCSettings& D) { D.EdOrvanFullName->clear(); },
            { true, true, false, true, true, true, true } },
    };
    for (const Row& row : rows) {
        edit([&row](TFormLxMCSettings& Dialog) {
            row.set(Dialog);
            // Seven values in the order of Row::enabled. The sixth joins the Test button with its
            // action, the seventh joins the two login edits, so each of these is true only when
            // both parts are enabled.
            const std::array<bool, 7> enabled { Dialog.EdForward->isEnabled(), Dialog.CbForwardKeep->isEnabled(),
                Dialog.BtnOK->isEnabled(), Dialog.CbLogin->isEnabled(), Dialog.EdSMTP->isEnabled(),
                Dialog.BtnTest->isEnabled() && Dialog.AcTestSMTP->isEnabled(),
                Dialog.EdUserName->isEnabled() && Dialog.EdPassword->isEnabled() };
            // Comparing the whole array at once prints all seven states together, and the row's
            // name tells which choice failed.
            EXPECT_EQ(enabled, row.enabled) << row.name;
            // The labels follow their edits.
            EXPECT_EQ(Dialog.LblSMTP->isEnabled(), Dialog.EdSMTP->isEnabled()) << row.name;
            EXPECT_EQ(Dialog.LblUserName->isEnabled(), Dialog.EdUserName->isEnabled()) << row.name;
            EXPECT_EQ(Dialog.LblPassword->isEnabled(), Dialog.EdPassword->isEnabled()) << row.name;
            Dialog.BtnCancel->click();
        });
    }
}

// Every field changed: the dialog's copies, never the caller's.
void changeEverything(TFormLxMCSettings& Dialog)
{
    Dialog.EdOrvanFullName->setText(QStringLiteral("Ann B. Holm"));
    // Has to be a valid foreign address, or OK would be disabled and its click in the OK test
    // would do nothing.
    Dialog.EdForward->setText(QStringLiteral("holm@example.net"));
    // A toggle: on becomes off only because SetUp turned it on. The same holds for the login box
    // below. Forwarding itself and the choice of server are left alone here.
    Dialog.CbForwardKeep->click();
    Dialog.EdSMTP->setText(QStringLiteral("mail.example.net"));
    Dialog.EdUserName->setText(QStringLiteral("holm"));
    Dialog.EdPassword->setText(QStringLiteral("new-pw"));
    Dialog.CbLogin->click();
}

TEST_F(MailSettingsDialog, CancelAndEscapeLeaveEverythingAsItWas)
{
    // The three ways to leave without OK: the button, the Escape key, and closing the window as
    // its title bar would.
    const std::function<void(TFormLxMCSettings&)> closes[] = {
        [](TFormLxMCSettings& D) { D.BtnCancel->click(); },
        [](TFormLxMCSettings& D) { QTest::keyClick(&D, Qt::Key_Escape); },
        [](TFormLxMCSettings& D) { D.close(); },
    };
    // The settings are not set up again between the passes, so a value that slipped through in one
    // pass would also fail the checks of the next.
    for (const auto& close : closes) {
        EXPECT_FALSE(edit([&close](TFormLxMCSettings& Dialog) {
            changeEverything(Dialog);
            // These two clicks cover the choices changeEverything leaves alone, so all nine values
            // checked below differ in the dialog. They come last because they disable the login
            // box and the keep-a-copy box, and a click on a disabled box does nothing.
            Dialog.RbOrvan->click();
            Dialog.CbForward->click();
            close(Dialog);
        }));
        EXPECT_EQ(user->Identity().FullName, QStringLiteral("Ann Berg"));
        EXPECT_TRUE(accounts().ForwardInsteadOfFetch);
        EXPECT_EQ(accounts().ForwardTo, QStringLiteral("ann@example.org"));
        EXPECT_TRUE(accounts().ForwardKeepCopy);
        EXPECT_TRUE(smtp().UseOffsiteSMTP);
        EXPECT_EQ(smtp().ServerName, QStringLiteral("smtp.example.org:587"));
        EXPECT_TRUE(smtp().RequiresLogin);
        EXPECT_EQ(smtp().Username, QStringLiteral("ann.b"));
        EXPECT_EQ(smtp().Password, QStringLiteral("pw"));
    }
}

TEST_F(MailSettingsDialog, OkHandsBackWhatTheDialogShows)
{
    EXPECT_TRUE(edit([](TFormLxMCSettings& Dialog) {
        changeEverything(Dialog);
        Dialog.BtnOK->click();
    }));
    EXPECT_EQ(user->Identity().FullName, QStringLiteral("Ann B. Holm"));
    EXPECT_TRUE(accounts().ForwardInsteadOfFetch);
    EXPECT_EQ(accounts().ForwardTo, QStringLiteral("holm@example.net"));
    // SetUp had it on and changeEverything clicked it once. RequiresLogin below turns false the
    // same way.
    EXPECT_FALSE(accounts().ForwardKeepCopy);
    EXPECT_TRUE(smtp().UseOffsiteSMTP);
    EXPECT_EQ(smtp().ServerName, QStringLiteral("mail.example.net"));
    EXPECT_FALSE(smtp().RequiresLogin);
    // User name and password are handed back even though login was switched off, so turning it on
    // again later needs no retyping.
    EXPECT_EQ(smtp().Username, QStringLiteral("holm"));
    EXPECT_EQ(smtp().Password, QStringLiteral("new-pw"));
}

TEST_F(MailSettingsDialog, TheServicesServerKeepsTheCustomServersTexts)
{
    // Only the choice of server changes. The disabled edits keep their texts, and OK writes those
    // back too.
    EXPECT_TRUE(edit([](TFormLxMCSettings& Dialog) {
        Dialog.RbOrvan->click();
        Dialog.BtnOK->click();
    }));
    EXPECT_FALSE(smtp().UseOffsiteSMTP);
    EXPECT_EQ(smtp().ServerName, QStringLiteral("smtp.example.org:587"));
    EXPECT_TRUE(smtp().RequiresLogin);
    EXPECT_EQ(smtp().Username, QStringLiteral("ann.b"));
    EXPECT_EQ(smtp().Password, QStringLiteral("pw"));

    // And back: the dialog shows them again, with the custom server chosen.
    EXPECT_TRUE(edit([](TFormLxMCSettings& Dialog) {
        // This second dialog is loaded from what the first one wrote, which proves that the choice
        // and the hidden custom texts survive the round trip.
        EXPECT_TRUE(Dialog.RbOrvan->isChecked());
        EXPECT_FALSE(Dialog.EdSMTP->isEnabled());
        EXPECT_EQ(Dialog.EdSMTP->text(), QStringLiteral("smtp.example.org:587"));
        Dialog.RbCustom->click();
        Dialog.BtnOK->click();
    }));
    EXPECT_TRUE(smtp().UseOffsiteSMTP);
    EXPECT_EQ(smtp().Username, QStringLiteral("ann.b"));
}

TEST_F(MailSettingsDialog, TestSmtpLogsInWithTheTypedSettings)
{
    // One set of credentials serves two servers that differ only in TLS, so the third result below
    // can come only from the missing encryption.
    SmtpSink::Options options;
    options.user = QStringLiteral("ann.b");
    options.password = QStringLiteral("right");
    options.tls = SmtpSink::Options::Tls::StartTls;
    SmtpSink sink(options);
    ASSERT_TRUE(sink.start()) << qPrintable(sink.errorString());
    // The same server without TLS.
    options.tls = SmtpSink::Options::Tls::None;
    SmtpSink clear(options);
    ASSERT_TRUE(clear.start()) << qPrintable(clear.errorString());
    // OpenSSL takes its trusted certificates from the file this variable names. It is set before
    // the first connection so that the sink's certificate can be verified.
    const testsupport::ScopedVariable trust("SSL_CERT_FILE", SmtpSink::tlsFixture(QStringLiteral("ca.pem")));

    // One answer for each of the three SMTP tests, because each ends in a message box. They are
    // queued before the dialog opens, as the boxes come up while it is running.
    for (int i = 0; i < 3; ++i)
        dialogs.answer(foundation::mrOk);
    // Three attempts in one dialog: wrong password over TLS, right password over TLS, right
    // password without TLS. Each uses what the edits hold at the click, with no OK in between.
    EXPECT_FALSE(edit([&sink, &clear](TFormLxMCSettings& Dialog) {
        Dialog.EdSMTP->setText(QStringLiteral("127.0.0.1:%1").arg(sink.port()));
        Dialog.EdPassword->setText(QStringLiteral("wrong"));
        Dialog.BtnTest->click();
        Dialog.EdPassword->setText(QStringLiteral("right"));
        Dialog.BtnTest->click();
        Dialog.EdSMTP->setText(QStringLiteral("127.0.0.1:%1").arg(clear.port()));
        Dialog.BtnTest->click();
        Dialog.BtnCancel->click();
    }));
    // An assertion, because the checks below index the calls 0 to 2.
    ASSERT_EQ(dialogs.calls().size(), 3u);
    // A failure says why, below the failure's own text.
    const QString failure = QStringLiteral("Failure - Could not connect and log in.\\n\\n%s");
    // The text is recorded before formatting, so the line breaks are still written as backslash
    // and n, and %s still stands in it. The reason that belongs there is passed as arg1.
    EXPECT_EQ(dialogs.calls()[0].text, failure);
    EXPECT_EQ(dialogs.calls()[0].dlgType, MsgDlgType::Error);
    // 535 is SMTP's reply for refused credentials: the encrypted connection worked and the
    // server's own answer reaches the user.
    EXPECT_TRUE(dialogs.calls()[0].arg1.startsWith(QLatin1String("535 "))) << qPrintable(dialogs.calls()[0].arg1);
    EXPECT_EQ(dialogs.calls()[1].text, QStringLiteral("Success - Could connect and log in."));
    EXPECT_EQ(dialogs.calls()[1].dlgType, MsgDlgType::Information);
    EXPECT_EQ(dialogs.calls()[2].text, failure);
    EXPECT_EQ(dialogs.calls()[2].arg1,
        QStringLiteral("The server 127.0.0.1 offers no encryption (STARTTLS): the login was not sent in clear."));
    // The refusal has to come before any login command, since the password would already be
    // readable on the wire otherwise.
    EXPECT_FALSE(clear.commands().contains(QStringLiteral("AUTH clear")));
    // The test runs on the dialog's copy; Cancel dropped the typed server.
    EXPECT_EQ(smtp().ServerName, QStringLiteral("smtp.example.org:587"));
    // The test only logs in; no mail is sent to prove the connection.
    EXPECT_TRUE(sink.messages().isEmpty());
}

// The SMTP test lets events run while it waits: the dialog stays disabled under the busy cursor, and a close, Esc or
// another test meanwhile does nothing, since closing would free the settings under test.
TEST_F(MailSettingsDialog, TestSmtpHoldsTheDialogUntilTheServerAnswered)
{
    // Accepts connections but never sends the SMTP greeting, so the test keeps waiting until the
    // handler below drops the connection. The system picks the port.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    // Filled in the middle of the SMTP test and compared after the dialog is gone.
    QStringList seen;
    // A single answer: the test started from inside the handler must not bring up a box of its
    // own.
    dialogs.answer(foundation::mrOk);
    EXPECT_FALSE(edit([&](TFormLxMCSettings& Dialog) {
        // Runs while BtnTest's click is still waiting further down the stack, so it sees the
        // dialog as it is during the test. Having the dialog as context ends the connection
        // together with it.
        QObject::connect(&silent, &QTcpServer::newConnection, &Dialog, [&] {
            QTcpSocket* client = silent.nextPendingConnection();
            // A bool given to arg() is written as 1 or 0.
            seen << QStringLiteral("testing %1").arg(Dialog.Testing());
            seen << QStringLiteral("enabled %1").arg(Dialog.isEnabled());
            seen << QStringLiteral("busy %1").arg(
                QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor);
            // Reject, close and a second test, one after the other, with the first still running.
            // The dialog has to be visible after all three.
            Dialog.reject();
            Dialog.close();
            Dialog.AcTestSMTP->trigger();
            seen << QStringLiteral("visible %1").arg(Dialog.isVisible());
            // The server goes without a greeting: the test fails.
            client->abort();
        });
        Dialog.EdSMTP->setText(QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()));
        // Returns only when the test is over and its message box answered, so the next three
        // checks see the dialog enabled again and the cursor restored.
        Dialog.BtnTest->click();
        EXPECT_TRUE(Dialog.isEnabled());
        EXPECT_FALSE(Dialog.Testing());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        Dialog.BtnCancel->click();
    }));
    EXPECT_EQ(seen,
        (QStringList { QStringLiteral("testing 1"), QStringLiteral("enabled 0"), QStringLiteral("busy 1"),
            QStringLiteral("visible 1") }));
    // Exactly one box for two requested tests: the nested one was ignored and not put off until
    // later.
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.calls()[0].text, QStringLiteral("Failure - Could not connect and log in.\\n\\n%s"));
    // The wording of a dropped connection depends on the network layer, so only the presence of a
    // reason is checked.
    EXPECT_FALSE(dialogs.calls()[0].arg1.isEmpty());
}

} // namespace
