/*
 * Applies choices from a folder-sharing dialog to a session connected to an emulated FTP server,
 * and compares the SITE commands, message boxes, dialog outcome and mail flag with a table. The
 * fixture notes how many commands the server had logged once connected, so a test sees just what
 * its own calls sent. Dialog answers are queued before the call that uses them. Two more tests
 * read the share back from the server and check how a stored folder password is shown after a
 * question for the account password.
 */
#include "client/FolderSharing.h"
#include "client/LxUserData.h"
#include "session/LxFtpUtils.h"
#include "session/Session.h"
#include "tests/support/FakeSessionWindow.h"
#include "tests/support/RelayedService.h"
#include "tests/support/SessionTestHelpers.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

// The sharing dialog's OK against the emulator: the commands in order, what the user is told, how the dialog
// ends and whether the login is offered for mailing; afterwards the server's own view of the share.

namespace {

using client::DialogOutcome;
using client::FolderSharing;
using foundation::MsgDlgType;
using testsupport::ScriptedDialogService;

// The command templates further down spell out this path, so a change here has to be made there as
// well.
const QString kHome = QStringLiteral("/users/alice");

class SharingFixture : public ::testing::Test
{
protected:
    // Call it through ASSERT_NO_FATAL_FAILURE: a failed ASSERT in here only returns from this
    // function, and the test would go on without a connection.
    void start(QJsonObject Config)
    {
        service = std::make_unique<testsupport::RelayedService>(Config);
        ASSERT_TRUE(service->start()) << service->errorString().toStdString();
        // Made directly on the server's disk, so no MKD for it appears in the command log.
        ASSERT_TRUE(QDir().mkpath(service->server().homePath() + QStringLiteral("/Docs")));
        testsupport::LoadStartState(core, kHome);
        service->configure(core.ftp());
        ASSERT_TRUE(core.ftp().Connect());
        // Taken after Connect(), so that the login commands lie before the mark.
        mark = service->server().commandLines().size();
        // The account's password: one test types it to see a folder password, and one table row
        // tries it as a folder password, which is refused.
        userData.Password = QStringLiteral("secret");
    }

    // With a mark of 3 and five lines logged, this gives the last two. Call it after the action
    // under test.
    QStringList newLines() const { return service->server().commandLines().mid(mark); }

    // "I text" or "E text" of every message box.
    QStringList messages() const
    {
        QStringList shown;
        // Input questions are in the same list and are passed over. Types other than Error all
        // read as "I ", and the text is the unfilled template with its first argument after a bar.
        for (const ScriptedDialogService::Call& call : window.dialogs.calls())
            if (call.kind == ScriptedDialogService::Kind::Message)
                shown.append((call.dlgType == MsgDlgType::Error ? QStringLiteral("E ") : QStringLiteral("I "))
                    + call.text + (call.arg1.isEmpty() ? QString() : QLatin1Char('|') + call.arg1));
        return shown;
    }

    TLxUserData userData;
    testsupport::FakeSessionWindow window;
    // Declared after window, which its constructor takes, so window is built first and destroyed
    // last.
    session::Session core { window };
    // A pointer because the server's configuration is known only when start() is called.
    std::unique_ptr<testsupport::RelayedService> service;
    qsizetype mark = 0;
};

// The server's side of a folder shared read-only: one entry for the permission, one for the
// password. The password must equal the one in the State that the table test builds for a shared
// folder.
QJsonObject sharedReadOnly()
{
    return QJsonObject { { QStringLiteral("protected"), QJsonArray { QStringLiteral("Docs") } },
        { QStringLiteral("folder_passwords"), QJsonObject { { QStringLiteral("Docs"), QStringLiteral("oldpw1") } } } };
}

// Makes the server answer one SITE command with a fixed reply. Config is a copy, so the caller's
// object stays as it was; insert() replaces an existing "replies" entry, so a second call would
// drop the first rule.
QJsonObject withReply(QJsonObject Config, const QString& Command, const QString& Reply)
{
    Config.insert(
        QStringLiteral("replies"), QJsonArray { testsupport::replyRule(QStringLiteral("SITE ") + Command, Reply) });
    return Config;
}

struct SharingCase
{
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    bool shared; // the folder is shared read-only with "oldpw1", else not shared
    QJsonObject config;
    // The share box, the permission index and the password. The index picks the command: 0 sends
    // SITE UNPROTECT, 1 SITE PROTECT, 2 SITE STREAMONLY.
    FolderSharing::Choice choice;
    QStringList commands;
    QStringList messages;
    // StayOpen goes with a password the user can correct, Cancel with nothing changed or a share
    // that could not be removed, Ok with the other rows, even "share_fails".
    DialogOutcome outcome;
    // True just in the rows where the server accepted a new password.
    bool mailInfo;
};

// GoogleTest finds this by its argument type; without it a failing row would be printed as raw
// bytes.
void PrintTo(const SharingCase& Case, std::ostream* Out)
{
    *Out << Case.name;
}

// Adds the table parameter in a class of its own, so that the TEST_F tests can use SharingFixture
// without one.
class Sharing : public SharingFixture, public ::testing::WithParamInterface<SharingCase>
{
};

// The password commands take the full path, while the permission commands in the table take the
// bare folder name.
const QString kSetPass = QStringLiteral("SITE SETFOLDERPASS %1 /users/alice/Docs");
const QString kRemPass = QStringLiteral("SITE REMFOLDERPASS /users/alice/Docs");

TEST_P(Sharing, OkChangesTheServerStepByStep)
{
    const SharingCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(start(c.config));
    // This state has to agree with the row's config, because Apply sends only what differs from
    // it: "new_password_for_share" keeps index 1 and so sends no permission command.
    FolderSharing sharing(core,
        c.shared ? FolderSharing::State { QStringLiteral("Docs"), QStringLiteral("oldpw1"), true, true, false }
                 : FolderSharing::State { QStringLiteral("Docs"), QString(), false, false, false });

    // One answer for each expected box, queued first because Apply shows its boxes before it
    // returns.
    for (qsizetype i = 0; i < c.messages.size(); ++i)
        window.dialogs.answer(foundation::mrOk);

    EXPECT_EQ(sharing.Apply(c.choice), c.outcome);
    EXPECT_EQ(newLines(), c.commands);
    EXPECT_EQ(messages(), c.messages);
    EXPECT_EQ(sharing.MailInfo(), c.mailInfo);
}

const QString kNowShared = QStringLiteral("I The folder is now shared.");
const QString kNoLonger = QStringLiteral("I The folder is no longer shared.");

// The permission goes out before the password is checked: "abcd" has 4 characters, one too few,
// yet SITE PROTECT was already sent. Unsharing sends SITE UNPROTECT first and goes on to
// REMFOLDERPASS only if that succeeds, so "unprotect_fails" ends after one command. For
// REMFOLDERPASS even the replies 201 and 202 are failures, each with its own message.
// "full_permission_and_password" keeps the old password, so a single command is sent and no box
// appears.
INSTANTIATE_TEST_SUITE_P(Table, Sharing,
    ::testing::Values(SharingCase { "share_read_only", false, {}, { true, 1, QStringLiteral("abcde") },
                          { QStringLiteral("SITE PROTECT Docs"), kSetPass.arg(QStringLiteral("abcde")) },
                          { kNowShared }, DialogOutcome::Ok, true },
        SharingCase { "short_password_after_permission", false, {}, { true, 1, QStringLiteral("abcd") },
            { QStringLiteral("SITE PROTECT Docs") },
            { QStringLiteral("E The password must be between 5 and 12 characters long.") }, DialogOutcome::StayOpen,
            false },
        SharingCase { "unchanged", true, sharedReadOnly(), { true, 1, QStringLiteral("oldpw1") }, {}, {},
            DialogOutcome::Cancel, false },
        SharingCase { "unshare", true, sharedReadOnly(), { false, 1, QStringLiteral("oldpw1") },
            { QStringLiteral("SITE UNPROTECT Docs"), kRemPass }, { kNoLonger }, DialogOutcome::Ok, false },
        SharingCase { "account_password_refused", false, {}, { true, 2, QStringLiteral("secret") },
            { QStringLiteral("SITE STREAMONLY Docs"), kSetPass.arg(QStringLiteral("secret")) },
            { QStringLiteral("E The password is the same as for your account or another shared folder!") },
            DialogOutcome::StayOpen, false },
        // checked and unchecked again: the permission that the check selected is not sent
        SharingCase { "check_then_uncheck", false, {}, { false, 1, QString() }, {}, {}, DialogOutcome::Cancel, false },
        SharingCase { "new_password_for_share", true, sharedReadOnly(), { true, 1, QStringLiteral("newpw1") },
            { kSetPass.arg(QStringLiteral("newpw1")) },
            { QStringLiteral("I The password for the folder has now been changed.") }, DialogOutcome::Ok, true },
        SharingCase { "full_permission_and_password", true, sharedReadOnly(), { true, 0, QStringLiteral("oldpw1") },
            { QStringLiteral("SITE UNPROTECT Docs") }, {}, DialogOutcome::Ok, false },
        SharingCase { "share_fails", false, withReply({}, QStringLiteral("SETFOLDERPASS"), QStringLiteral("500 No")),
            { true, 0, QStringLiteral("abcde") },
            { QStringLiteral("SITE UNPROTECT Docs"), kSetPass.arg(QStringLiteral("abcde")) },
            { QStringLiteral("E Couldn't share the folder. Please try again later.") }, DialogOutcome::Ok, false },
        SharingCase { "unshare_refused", true,
            withReply(sharedReadOnly(), QStringLiteral("REMFOLDERPASS"), QStringLiteral("201 No")),
            { false, 1, QString() }, { QStringLiteral("SITE UNPROTECT Docs"), kRemPass },
            { QStringLiteral("E Failed removing share! Please try again later.") }, DialogOutcome::Cancel, false },
        SharingCase { "unshare_not_authorized", true,
            withReply(sharedReadOnly(), QStringLiteral("REMFOLDERPASS"), QStringLiteral("202 No")),
            { false, 1, QString() }, { QStringLiteral("SITE UNPROTECT Docs"), kRemPass },
            { QStringLiteral("E You are not authorized to remove the share!") }, DialogOutcome::Cancel, false },
        SharingCase { "unprotect_fails", true,
            withReply(sharedReadOnly(), QStringLiteral("UNPROTECT"), QStringLiteral("500 No")), { false, 1, QString() },
            { QStringLiteral("SITE UNPROTECT Docs") },
            { QStringLiteral("E Failed removing share! Please contact support if the problem persists.") },
            DialogOutcome::Cancel, false }),
    [](const ::testing::TestParamInfo<SharingCase>& Info) { return std::string(Info.param.name); });

TEST_F(SharingFixture, TheServerShowsTheShareAndItsEnd)
{
    ASSERT_NO_FATAL_FAILURE(start({}));
    // One answer for the box of each Apply below: shared, then no longer shared.
    window.dialogs.answer(foundation::mrOk);
    window.dialogs.answer(foundation::mrOk);
    FolderSharing share(core, { QStringLiteral("Docs"), QString(), false, false, false });
    ASSERT_EQ(share.Apply({ true, 1, QStringLiteral("abcde") }), DialogOutcome::Ok);
    EXPECT_EQ(GetSharedFolders(core, core.ftp()), QStringList { QStringLiteral("Docs") });
    EXPECT_EQ(GetProtectedFolders(core), QStringList { QStringLiteral("Docs") });
    QString password;
    GetFolderPassword(core, kHome + QStringLiteral("/Docs"), password);
    EXPECT_EQ(password, QStringLiteral("abcde"));

    // A new dialog state, written by hand to match what the first Apply left on the server.
    FolderSharing unshare(core, { QStringLiteral("Docs"), QStringLiteral("abcde"), true, true, false });
    ASSERT_EQ(unshare.Apply({ false, 1, QStringLiteral("abcde") }), DialogOutcome::Ok);
    EXPECT_FALSE(GetSharedFolders(core, core.ftp()).contains(QStringLiteral("Docs")));
    // password still holds "abcde" here, so the check below also proves that the call empties it
    // when the folder has none.
    GetFolderPassword(core, kHome + QStringLiteral("/Docs"), password);
    EXPECT_TRUE(password.isEmpty());
}

TEST_F(SharingFixture, ViewPasswordAsksForTheAccountPassword)
{
    ASSERT_NO_FATAL_FAILURE(start({}));
    FolderSharing sharing(core, { QStringLiteral("Docs"), QStringLiteral("oldpw1"), true, false, false });
    // The text must equal the stored password in full; "oldpw" lacks the last character and is
    // refused.
    EXPECT_TRUE(sharing.CanViewPassword(QStringLiteral("oldpw1")));
    EXPECT_FALSE(sharing.CanViewPassword(QStringLiteral("oldpw")));

    // Four rounds: cancelled, empty, wrong and right. The first two end without a box, so only the
    // last two need an mrOk.
    window.dialogs.cancelInput();
    window.dialogs.answerInput(QString());
    window.dialogs.answerInput(QStringLiteral("wrong"));
    window.dialogs.answer(foundation::mrOk);
    window.dialogs.answerInput(QStringLiteral("secret"));
    window.dialogs.answer(foundation::mrOk);
    for (int i = 0; i < 4; ++i)
        sharing.ViewPassword();

    // The outer parentheses keep the commas in the braces from splitting the macro's arguments.
    // The template holds a backslash and an n, not a line break.
    EXPECT_EQ(messages(),
        (QStringList {
            QStringLiteral("E Wrong password!"), QStringLiteral("I The password for this folder is:\\n%s|oldpw1") }));
    const ScriptedDialogService::Call& ask = window.dialogs.calls().front();
    EXPECT_EQ(ask.caption, QStringLiteral("Security question"));
    EXPECT_EQ(ask.text, QStringLiteral("Enter your account password:"));
    EXPECT_EQ(ask.passwordChar, QLatin1Char('*'));
    // The account password is checked without asking the server.
    EXPECT_TRUE(newLines().isEmpty());
}

} // namespace
