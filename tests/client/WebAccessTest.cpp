/*
 * Each test calls start(), which builds the Docs folder on disk, configures and connects the
 * service, loads the stored web password and then marks the end of the command log. After that a
 * test queues the scripted dialog answers and runs WebAccess::Apply, mostly through apply(). It
 * compares the returned outcome, the dialogs shown and newCommands(), the part of the log behind
 * the mark. The acceptance flag in the user registry is shared between tests, so those that begin
 * with an unpublished folder write it before applying.
 */
#include "client/WebAccess.h"
#include "client/LxUserData.h"
#include "foundation/LxRegistry.h"
#include "foundation/ProgramObjects.h"
#include "session/LxFtpUtils.h"
#include "session/Session.h"
#include "tests/support/FakeSessionWindow.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/RelayedService.h"
#include "tests/support/SessionTestHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>

// The web access dialog's OK against the emulator: what goes to the server, what the user is asked and told, and
// how the dialog ends.

namespace {

using client::DialogOutcome;
using client::WebAccess;
using foundation::MsgDlgType;
using testsupport::ScriptedDialogService;

// The home folder as the server names it in commands and links. homeFile() gives the same folder
// on the local disk.
const QString kHome = QStringLiteral("/users/alice");
const QString kFlag = QStringLiteral("WebAccessHasBeenEnabled");

class WebAccessTest : public ::testing::Test
{
protected:
    // Docs exists; with WebEnabled it is published as "docs", with Password its web password file holds it.
    void start(bool WebEnabled, const QString& Password = QString(), QJsonObject Config = {})
    {
        // A failed ASSERT returns from start() only, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        ASSERT_TRUE(QDir().mkpath(homeFile(QStringLiteral("Docs"))));
        // Null, not empty, means no password file: an empty but non-null string would write a file
        // holding only the line end.
        if (!Password.isNull()) {
            QFile file(homeFile(QStringLiteral("Docs/.orvanpassword")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(Password.toUtf8() + "\r\n");
        }
        // The web name is the last part of the link's address. It is lower case "docs" here while
        // the folder is "Docs", so a check can tell which of the two was used. The insert replaces
        // any "weblinks" in Config, so tests with links of their own pass WebEnabled as false.
        if (WebEnabled)
            Config.insert(QStringLiteral("weblinks"),
                QJsonObject { { QStringLiteral("Docs"), QStringLiteral("http://localhost/alice/docs") } });
        ASSERT_TRUE(service.server().setConfig(Config));
        testsupport::LoadStartState(core, kHome);
        service.configure(core.ftp());
        ASSERT_TRUE(core.ftp().Connect());
        access = std::make_unique<WebAccess>(core, QStringLiteral("Docs"),
            WebEnabled ? QStringLiteral("docs") : QStringLiteral("Docs"), true, WebEnabled);
        access->LoadPassword();
        // Taken last, so that whatever connecting and LoadPassword sent stays out of
        // newCommands().
        mark = service.server().commandLines().size();
    }

    QString homeFile(const QString& Name) { return service.server().homePath() + QLatin1Char('/') + Name; }

    // The commands that change or read the server's files and links, without the data connections' set-up.
    QStringList newCommands()
    {
        // The mark is not moved, so a second call in a test returns the earlier commands again
        // along with the new ones.
        QStringList kept;
        for (const QString& line : service.server().commandLines().mid(mark))
            for (const char* word : { "SITE ", "DELE ", "STOR ", "RETR " })
                if (line.startsWith(QLatin1String(word)))
                    kept.append(line);
        return kept;
    }

    QStringList messages() const
    {
        // Name questions are left out; tests that must rule them out check the size of
        // dialogs.calls() instead.
        QStringList shown;
        for (const ScriptedDialogService::Call& call : window.dialogs.calls())
            if (call.kind == ScriptedDialogService::Kind::Message)
                shown.append(call.text);
        return shown;
    }

    // AcceptWarning is the user's answer to the legal warning. The counter grows each time Apply
    // asks, over the whole test.
    DialogOutcome apply(bool Enable, bool Protect, const QString& Password, bool AcceptWarning = true)
    {
        return access->Apply({ Enable, Protect, Password }, [&] {
            ++warnings;
            return AcceptWarning;
        });
    }

    testsupport::ProgramFolder folder;
    foundation::ProgramObjects objects { foundation::Program::Client };
    TLxUserData userData;
    testsupport::FakeSessionWindow window;
    // Built from window, so it has to stay declared after it.
    session::Session core { window };
    testsupport::RelayedService service;
    std::unique_ptr<WebAccess> access;
    qsizetype mark = 0;
    int warnings = 0;
};

TEST_F(WebAccessTest, ThePasswordFileOfAPublishedFolderIsRead)
{
    ASSERT_NO_FATAL_FAILURE(start(true, QStringLiteral("webpw1")));
    EXPECT_EQ(access->WebPassword(), QStringLiteral("webpw1"));
    EXPECT_TRUE(access->HadPassword());
    // The caption uses the folder's name, not the web name "docs".
    EXPECT_EQ(access->Caption(), QStringLiteral("Web Access Settings for \"Docs\""));
    EXPECT_EQ(access->Description(QStringLiteral("You can make %s accessible. Your %s page.")),
        QStringLiteral("You can make this folder accessible. Your Orvan page."));
}

TEST_F(WebAccessTest, AMissingPasswordFileIsNoPassword)
{
    ASSERT_NO_FATAL_FAILURE(start(true));
    EXPECT_TRUE(access->WebPassword().isEmpty());
    EXPECT_FALSE(access->HadPassword());
}

TEST_F(WebAccessTest, TheLegalWarningIsAcceptedOnce)
{
    ASSERT_NO_FATAL_FAILURE(start(false));
    // A user who never accepted it (another test of this program may have).
    ASSERT_TRUE(UserRegistry().WriteBool(kFlag, false));
    // Declining leaves no trace: no command is sent and the flag stays false, which is why the
    // next Apply asks again.
    EXPECT_EQ(apply(true, false, QString(), false), DialogOutcome::StayOpen);
    EXPECT_EQ(warnings, 1);
    EXPECT_TRUE(newCommands().isEmpty());
    EXPECT_FALSE(UserRegistry().ReadBool(kFlag));

    EXPECT_EQ(apply(true, false, QString()), DialogOutcome::Ok);
    EXPECT_EQ(warnings, 2);
    EXPECT_EQ(UserRegistry().ReadString(kFlag), QStringLiteral("True"));
    EXPECT_EQ(newCommands(), QStringList { QStringLiteral("SITE WEBLINK fname=Docs lname=Docs") });

    // A new object shows that the acceptance comes from the registry and not from the first
    // dialog's state. The first Apply has already taken the web name "Docs", so a name question is
    // answered with "Docs2". The count stays at 2 because the callback is not called.
    WebAccess again(core, QStringLiteral("Docs"), QStringLiteral("Docs"), true, false);
    window.dialogs.answerInput(QStringLiteral("Docs2"));
    EXPECT_EQ(again.Apply({ true, false, QString() }, [&] { return ++warnings, true; }), DialogOutcome::Ok);
    EXPECT_EQ(warnings, 2);
}

TEST_F(WebAccessTest, ADeclinedWarningKeepsTheDialogOpenButStoresThePassword)
{
    ASSERT_NO_FATAL_FAILURE(start(false));
    ASSERT_TRUE(UserRegistry().WriteBool(kFlag, false));
    EXPECT_EQ(apply(true, true, QStringLiteral("webpw2"), false), DialogOutcome::StayOpen);
    // The password is stored although the warning is declined, but no SITE WEBLINK follows.
    EXPECT_EQ(newCommands(), QStringList { QStringLiteral("STOR Docs/.orvanpassword") });
}

TEST_F(WebAccessTest, ATakenWebNameIsAskedForUntilTheLinkIsMade)
{
    // The link of another folder, Other, already occupies the web name "Docs", so the first SITE
    // WEBLINK for Docs is refused.
    ASSERT_NO_FATAL_FAILURE(start(false, QString(),
        QJsonObject { { QStringLiteral("weblinks"),
            QJsonObject {
                { QStringLiteral("/users/alice/Other"), QStringLiteral("http://localhost/alice/Docs") } } } }));
    UserRegistry().WriteBool(kFlag, true);
    window.dialogs.answerInput(QStringLiteral("Papers"));

    EXPECT_EQ(apply(true, false, QString()), DialogOutcome::Ok);
    EXPECT_EQ(newCommands(),
        (QStringList { QStringLiteral("SITE WEBLINK fname=Docs lname=Docs"),
            QStringLiteral("SITE WEBLINK fname=Docs lname=Papers") }));
    const ScriptedDialogService::Call& ask = window.dialogs.calls().front();
    EXPECT_EQ(ask.caption, QStringLiteral("Web access name exists"));
    EXPECT_EQ(ask.text,
        QStringLiteral("There already exists a file/folder with the web access name \"Docs\" in the Web Folder, please "
                       "select a new name."));
    // The question offers the refused name as its starting value.
    EXPECT_EQ(ask.value, QStringLiteral("Docs"));
    EXPECT_EQ(access->WebName(), QStringLiteral("Papers"));
    const QFileInfo link(homeFile(QStringLiteral("._mywebfiles_/Papers")));
    EXPECT_TRUE(link.isDir());
    // canonicalFilePath resolves symbolic links, so equal paths prove that Papers leads to the
    // Docs folder itself.
    EXPECT_EQ(link.canonicalFilePath(), QFileInfo(homeFile(QStringLiteral("Docs"))).canonicalFilePath());
}

// Another thread holds the connection for the whole wait: nothing is sent, no web name is asked for, the busy
// connection is the one message, and the dialog stays for another try.
TEST_F(WebAccessTest, ABusyConnectionIsToldOnceAndKeepsTheDialogOpen)
{
    ASSERT_NO_FATAL_FAILURE(start(false));
    UserRegistry().WriteBool(kFlag, true);
    std::promise<void> taken;
    std::promise<void> release;
    std::thread holder([&] {
        const std::lock_guard held(core.CommandLock);
        taken.set_value();
        release.get_future().wait();
    });
    // Waits until the other thread really holds the lock; otherwise Apply could get the connection
    // first.
    taken.get_future().wait();
    window.dialogs.answer(foundation::mrOk);

    // Use only EXPECT between starting the thread and joining it. A failing ASSERT would return
    // with the thread still joinable, and destroying such a std::thread terminates the program.
    EXPECT_EQ(apply(true, true, QStringLiteral("secret1")), DialogOutcome::StayOpen);

    // Must come before the join, since the holder waits for it.
    release.set_value();
    holder.join();
    // Counts dialogs of every kind, so it also proves that no name question was shown.
    EXPECT_EQ(window.dialogs.calls().size(), 1u);
    EXPECT_EQ(messages(), QStringList { session::Session::ConnectionBusyText() });
    EXPECT_EQ(newCommands(), QStringList());
}

TEST_F(WebAccessTest, CancelInTheNameQuestionSendsOneLinkMoreAndCancels)
{
    ASSERT_NO_FATAL_FAILURE(start(false, QString(),
        QJsonObject { { QStringLiteral("weblinks"),
            QJsonObject {
                { QStringLiteral("/users/alice/Other"), QStringLiteral("http://localhost/alice/Docs") } } } }));
    UserRegistry().WriteBool(kFlag, true);
    window.dialogs.cancelInput();

    EXPECT_EQ(apply(true, false, QString()), DialogOutcome::Cancel);
    // The first command is refused because the name is taken. After the cancelled question the
    // same name is sent once more, and only then does Apply return Cancel.
    EXPECT_EQ(newCommands(),
        (QStringList { QStringLiteral("SITE WEBLINK fname=Docs lname=Docs"),
            QStringLiteral("SITE WEBLINK fname=Docs lname=Docs") }));
}

// One row of the table below. Every row starts from a published folder whose stored password is
// "webpw1", so typed is judged against that value.
struct PasswordCase
{
    const char* name;
    bool protect;
    QString typed;
    QStringList commands; // with %1 for the password file's path
    QStringList messages;
    DialogOutcome outcome;
    QString fileAfter; // null: no password file
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PasswordCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const PasswordCase& Case, std::ostream* Out)
{
    *Out << Case.name;
}

class WebPassword : public WebAccessTest, public ::testing::WithParamInterface<PasswordCase>
{
};

TEST_P(WebPassword, OnlyAChangedChosenPasswordReachesTheServer)
{
    const PasswordCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(start(true, QStringLiteral("webpw1")));
    // Queues one OK for each message the row expects.
    for (qsizetype i = 0; i < c.messages.size(); ++i)
        window.dialogs.answer(foundation::mrOk);

    EXPECT_EQ(apply(true, c.protect, c.typed), c.outcome);
    QStringList expected;
    for (const QString& command : c.commands)
        expected.append(command.arg(QStringLiteral("Docs/.orvanpassword")));
    EXPECT_EQ(newCommands(), expected);
    EXPECT_EQ(messages(), c.messages);
    QFile file(homeFile(QStringLiteral("Docs/.orvanpassword")));
    // Null means that the file must be gone, whereas an empty string would demand an existing
    // empty file.
    if (c.fileAfter.isNull()) {
        EXPECT_FALSE(file.exists());
    } else {
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(file.readAll()), c.fileAfter);
    }
}

// "abcd" has 4 characters, below the minimum of 5, so the dialog stays open and the file keeps
// "webpw1". Typing "webpw1" again sends nothing, "webpw2" sends one STOR, and switching protection
// off sends a DELE even though the typed text equals the stored password. The names become part of
// the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, WebPassword,
    ::testing::Values(PasswordCase { "four_characters", true, QStringLiteral("abcd"), {},
                          { QStringLiteral("The password must be between 5 and 12 characters long.") },
                          DialogOutcome::StayOpen, QStringLiteral("webpw1\r\n") },
        PasswordCase {
            "retyped", true, QStringLiteral("webpw1"), {}, {}, DialogOutcome::Ok, QStringLiteral("webpw1\r\n") },
        PasswordCase { "changed", true, QStringLiteral("webpw2"), { QStringLiteral("STOR %1") }, {}, DialogOutcome::Ok,
            QStringLiteral("webpw2\r\n") },
        PasswordCase { "unchecked", false, QStringLiteral("webpw1"), { QStringLiteral("DELE %1") }, {},
            DialogOutcome::Ok, QString() }),
    [](const ::testing::TestParamInfo<PasswordCase>& Info) { return std::string(Info.param.name); });

// With no password stored before, there is nothing to delete either, unlike the "unchecked" row
// above.
TEST_F(WebAccessTest, TextTypedWithProtectionOffStoresNothing)
{
    ASSERT_NO_FATAL_FAILURE(start(true));
    EXPECT_EQ(apply(true, false, QStringLiteral("typed1")), DialogOutcome::Ok);
    EXPECT_TRUE(newCommands().isEmpty());
}

TEST_F(WebAccessTest, DisablingRemovesTheLinkAndItsPasswordFile)
{
    ASSERT_NO_FATAL_FAILURE(start(true, QStringLiteral("webpw1")));
    EXPECT_EQ(apply(false, true, QStringLiteral("webpw1")), DialogOutcome::Ok);
    // Both paths go through the link, under its web name "docs". The password file has to go
    // first, because its path no longer resolves once the link is removed. The protection and
    // password passed to Apply send no STOR.
    EXPECT_EQ(newCommands(),
        (QStringList { QStringLiteral("DELE /users/alice/._mywebfiles_/docs/.orvanpassword"),
            QStringLiteral("DELE /users/alice/._mywebfiles_/docs") }));
    EXPECT_FALSE(GetWebLinks(core, core.ftp()).HasLink(kHome + QStringLiteral("/Docs")));
    EXPECT_FALSE(QFileInfo::exists(homeFile(QStringLiteral("._mywebfiles_/docs"))));
    // Only the link is removed; the folder it pointed to stays.
    EXPECT_TRUE(QFileInfo(homeFile(QStringLiteral("Docs"))).isDir());
}

TEST_F(WebAccessTest, ARefusedLinkRemovalIsShown)
{
    // Makes the server answer 550 to the DELE of the link itself.
    ASSERT_NO_FATAL_FAILURE(start(true, QString(),
        testsupport::replyRules({ testsupport::replyRule(
            QStringLiteral("DELE"), QStringLiteral("550 No"), QStringLiteral("/users/alice/._mywebfiles_/docs")) })));
    window.dialogs.answer(foundation::mrOk);
    // The outcome is still Ok, so the dialog closes although the link was not removed.
    EXPECT_EQ(apply(false, false, QString()), DialogOutcome::Ok);
    ASSERT_EQ(window.dialogs.calls().size(), 1u);
    // The text keeps its %s; the folder's name travels separately as arg1.
    EXPECT_EQ(window.dialogs.calls().front().text,
        QStringLiteral("Disabling web access for \"%s\" failed. Please contact support if the problem persists."));
    EXPECT_EQ(window.dialogs.calls().front().arg1, QStringLiteral("Docs"));
}

} // namespace
