/*
 * Checks how the mail commands turn file names, recipients and a language into lines for the
 * service, and how those lines fare against an emulated server. The first tests call the line
 * builders directly and need no session. The others build a rig that starts the emulator, puts
 * files on its disk, logs in and then marks the end of the command log, so that a test sees just
 * what the mail call itself sent. Answers to message boxes are queued before the call; afterwards
 * the log, the stored message and the recorded boxes are compared with what is expected.
 */
#include "client/FileMailing.h"
#include "client/LxUserData.h"
#include "foundation/LxConfig.h"
#include "foundation/ProgramObjects.h"
#include "session/Session.h"
#include "tests/support/FakeSessionWindow.h"
#include "tests/support/LoggedInSession.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/RelayedService.h"
#include "tests/support/SessionTestHelpers.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPrinters.h"

#include <QDir>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// The mail commands of the file list: the lines built for the service, and the mail roads against the emulator
// (the message file, the commands sent and what the user is told).

namespace {

using foundation::MsgDlgType;
using testsupport::ScriptedDialogService;

// The home folder as the server names it. MailRig::served gives the same place as a path on the
// local disk.
const QString kHome = QStringLiteral("/users/alice");

struct LinkLineCase : NamedCase
{
    QString path;
    QString recipients;
    // nullopt where no line may be built at all.
    std::optional<QString> expected;
};

// The pairs are joined by a backslash and an ampersand, and a key is split from its value by a
// backslash and an equals sign. A value that holds either sequence would be read as a further
// pair: the recipients of the fourth case would bring a second language. For such input the
// builder gives nullopt, not a line.
TEST(FileMailingLines, MailALinkLine)
{
    // The blank in "a b.txt" goes out as it is, and a comma list of recipients stays one value.
    const LinkLineCase cases[] = {
        { { "plain" }, "/users/alice/Docs/a b.txt", "a@b.se,c@d.se",
            "MAILALINK https://x/sv/m.php username\\=alice\\&filename\\=/users/alice/Docs/a b.txt"
            "\\&recepient\\=a@b.se,c@d.se\\&language\\=sv" },
        { { "a name with the pair separator" }, "/users/alice/a\\&b.txt", "a@b.se", std::nullopt },
        { { "a name with the key separator" }, "/users/alice/a\\=b.txt", "a@b.se", std::nullopt },
        { { "recipients with a separator" }, "/users/alice/a.txt", "a@b.se\\&language\\=en", std::nullopt },
        // one of the two characters alone separates nothing
        { { "a backslash or ampersand alone" }, "/users/alice/a&b\\c=.txt", "a@b.se",
            "MAILALINK https://x/sv/m.php username\\=alice\\&filename\\=/users/alice/a&b\\c=.txt"
            "\\&recepient\\=a@b.se\\&language\\=sv" },
    };
    for (const LinkLineCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(client::MailALinkLine(QStringLiteral("https://x/sv/m.php"), QStringLiteral("alice"), c.path,
                      c.recipients, QStringLiteral("sv")),
            c.expected);
    }
}

// Here the keys are followed by a plain equals sign, while the pairs are still joined by a
// backslash and an ampersand. Values are refused for either of the two-character separators all
// the same.
TEST(FileMailingLines, MarketingArgumentsAndHelpers)
{
    EXPECT_EQ(client::MarketingArguments(QStringLiteral("a@b.se,c@d.se"), QStringLiteral("/users/alice/My Music"),
                  QStringLiteral("Min musik"), QStringLiteral("sv")),
        QStringLiteral("email=a@b.se,c@d.se\\&path=/users/alice/My Music\\&fname=Min musik\\&lang=sv"));
    // "%s" in a value is text, not a place for the next one
    EXPECT_EQ(client::MarketingArguments(
                  QStringLiteral("a@b.se"), QStringLiteral("/u/%s"), QStringLiteral("%s"), QStringLiteral("en")),
        QStringLiteral("email=a@b.se\\&path=/u/%s\\&fname=%s\\&lang=en"));
    EXPECT_EQ(client::MarketingArguments(
                  QStringLiteral("a@b.se"), QStringLiteral("/u/a\\&b"), QStringLiteral("a"), QStringLiteral("en")),
        std::nullopt);
    // The folder's name is checked as well as its path, even though this line has no backslash
    // before its own equals signs.
    EXPECT_EQ(client::MarketingArguments(
                  QStringLiteral("a@b.se"), QStringLiteral("/u/a"), QStringLiteral("a\\=b"), QStringLiteral("en")),
        std::nullopt);

    // The boxes show one recipient to a line, so each comma becomes a line break.
    EXPECT_EQ(client::RecipientLines(QStringLiteral("a@b.se,c@d.se")), QStringLiteral("a@b.se\nc@d.se"));
    // The name is the last part of the link. A closing slash must not leave it empty, as the
    // second check shows.
    EXPECT_EQ(client::WebLinkName(QStringLiteral("http://localhost/alice/docs")), QStringLiteral("docs"));
    EXPECT_EQ(client::WebLinkName(QStringLiteral("http://localhost/alice/docs/")), QStringLiteral("docs"));
}

// One logged-in session on its own emulator, in the folder Docs that holds a.txt, b.txt and the folder Shared.
struct MailRig
{
    // Config is handed over before the emulator starts, so forced replies are in place by the time
    // the session logs in.
    explicit MailRig(const QJsonObject& Config)
        : service(Config)
    {
    }

    // Not part of the constructor, because a failing ASSERT returns from its function and that
    // form of return isn't allowed in a constructor. After a failure the rig is only half set up.
    void start()
    {
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        // The files are written straight to the emulator's disk, so no upload of theirs shows in
        // the command log.
        ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served(QStringLiteral("Docs/a.txt")), "a"));
        ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served(QStringLiteral("Docs/b.txt")), "b"));
        ASSERT_TRUE(QDir().mkpath(served(QStringLiteral("Docs/Shared"))));
        ASSERT_NO_FATAL_FAILURE(
            testsupport::logInDirectly(core, service, temp.path(), testsupport::TransferConnection::Closed));
        // The mail functions are given bare names and the session's folder is put in front: a.txt
        // goes out as /users/alice/Docs/a.txt.
        core.session.RemoteDir = kHome + QStringLiteral("/Docs");
        // Taken last, so the commands of the login lie before it and are left out by sent.
        mark = service.server().commandLines().size();
    }

    QString served(const QString& Name) { return service.server().homePath() + QLatin1Char('/') + Name; }
    // Only the start is anchored, so a command word also matches with its arguments behind it.
    // Alternatives need brackets of their own, as in (STOR|MAILALINK), or the anchor would bind to
    // the first of them alone.
    QStringList sent(const QString& Pattern)
    {
        return service.server().commandLines().mid(mark).filter(QRegularExpression(QStringLiteral("^") + Pattern));
    }
    // Message boxes only, in the order shown, so that other kinds of dialog don't upset the
    // counts.
    std::vector<ScriptedDialogService::Call> boxes() const
    {
        std::vector<ScriptedDialogService::Call> shown;
        for (const ScriptedDialogService::Call& call : window.dialogs.calls())
            if (call.kind == ScriptedDialogService::Kind::Message)
                shown.push_back(call);
        return shown;
    }

    // Members are destroyed in reverse order: the service first, then the session, then the window
    // it refers to, and the folder last. Keep the window above the session.
    QTemporaryDir temp;
    testsupport::FakeSessionWindow window;
    session::Session core { window };
    testsupport::RelayedService service;
    qsizetype mark = 0;
};

class FileMailingTest : public ::testing::Test
{
protected:
    // The %LANG in the script address gives way to the language, which is why linkLine expects
    // "sv" there. The user name comes back as the username pair.
    FileMailingTest()
    {
        ClientConfig().ScriptMailALink = QStringLiteral("https://mail.example/%LANG/link.php");
        ClientConfig().Language = QStringLiteral("sv");
        userData.UserName = QStringLiteral("alice");
    }

    // A fatal failure inside rig->start() doesn't end the calling test, and the rig is returned
    // all the same. The caller has to check HasFatalFailure before using it.
    std::unique_ptr<MailRig> start(const QJsonObject& Config = {})
    {
        auto rig = std::make_unique<MailRig>(Config);
        rig->start();
        return rig;
    }

    static QString linkLine(const QString& Name)
    {
        return QStringLiteral("MAILALINK https://mail.example/sv/link.php username\\=alice\\&filename\\=/users/alice/"
                              "Docs/%1\\&recepient\\=a@b.se,c@d.se\\&language\\=sv")
            .arg(Name);
    }

    testsupport::ProgramFolder folder;
    foundation::ProgramObjects objects { foundation::Program::Client };
    TLxUserData userData;
};

// The scripted dialog records the text as it was passed: %s not filled in, and a backslash with an
// n where a line break will be. The values arrive apart, as arg1 and arg2.
const QString kLinkSent = QStringLiteral("A link to the file \"%s\" has been sent to: \\n%s\\n\\nPlease do not move or "
                                         "delete this file until it has been downloaded by the recipients.");
const QString kLinkFailed
    = QStringLiteral("Couldn't mail a link to the file \"%s\".\\n\\nPlease contact support if the problem persists.");

// Four names give three links: ".." is dropped without a line or a box, while the missing file is
// sent like the others and fails only by the server's answer.
TEST_F(FileMailingTest, ALinkToEachFileAfterTheMessage)
{
    const auto rig = start();
    ASSERT_FALSE(HasFatalFailure());
    // One answer for each expected box: a.txt, b.txt and missing.txt.
    for (int i = 0; i < 3; ++i)
        rig->window.dialogs.answer(foundation::mrOk);

    client::MailFileLinks(rig->core,
        { QStringLiteral(".."), QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("missing.txt") },
        QStringLiteral("a@b.se,c@d.se"), QStringLiteral("Hej<br>åäö€"));

    // The message lands in the home folder, not in Docs, as UTF-8 with a line end added.
    EXPECT_EQ(testsupport::readFile(rig->served(QStringLiteral(".mail_message"))), QByteArray("Hej<br>åäö€\r\n"));
    const QStringList lines = rig->sent(QStringLiteral("(STOR|MAILALINK)"));
    // The message is stored once, ahead of the first link, and serves all three.
    EXPECT_EQ(lines,
        (QStringList { QStringLiteral("STOR /users/alice/.mail_message"), linkLine(QStringLiteral("a.txt")),
            linkLine(QStringLiteral("b.txt")), linkLine(QStringLiteral("missing.txt")) }));
    const auto shown = rig->boxes();
    ASSERT_EQ(shown.size(), 3u);
    for (int i : { 0, 1 }) {
        EXPECT_EQ(shown[i].text, kLinkSent);
        EXPECT_EQ(shown[i].dlgType, MsgDlgType::Information);
        EXPECT_EQ(shown[i].arg2, QStringLiteral("a@b.se\nc@d.se"));
    }
    EXPECT_EQ(shown[1].arg1, QStringLiteral("b.txt"));
    EXPECT_EQ(shown[2].text, kLinkFailed);
    EXPECT_EQ(shown[2].dlgType, MsgDlgType::Error);
    EXPECT_EQ(shown[2].arg1, QStringLiteral("missing.txt"));
    // the local copy is gone with its folder
    EXPECT_TRUE(QDir(rig->temp.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

// The first case stops at the refused STOR, the second at a name that can't be put into a line.
// Either way the user gets the failure box with the file's name, and no link is sent.
TEST_F(FileMailingTest, NothingIsMailedWithoutTheMessageOrWithASeparatorInAName)
{
    struct Case : NamedCase
    {
        QJsonObject config;
        QString file;
    };
    const QJsonObject refusedStore = testsupport::replyRules(
        { testsupport::replyRule(QStringLiteral("STOR"), QStringLiteral("552 Quota exceeded")) });
    const Case cases[] = {
        { { "the message is refused" }, refusedStore, QStringLiteral("a.txt") },
        { { "a name holding the pair separator" }, {}, QStringLiteral("x\\&language\\=en") },
    };
    // Each case has its own rig, because the config goes in before the start and the boxes are
    // counted from zero.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rig = start(c.config);
        ASSERT_FALSE(HasFatalFailure());
        rig->window.dialogs.answer(foundation::mrOk);
        client::MailFileLinks(rig->core, { c.file }, QStringLiteral("a@b.se"), QStringLiteral("m"));
        EXPECT_TRUE(rig->sent(QStringLiteral("MAILALINK")).isEmpty());
        const auto shown = rig->boxes();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, kLinkFailed);
        EXPECT_EQ(shown[0].arg1, c.file);
    }
}

TEST_F(FileMailingTest, SharingInfoRepliesTellTheUser)
{
    const QString sentText
        = QStringLiteral("An e-mail with the username and password to the shared folder \"%s\" has been sent to:\\n%s");
    const QString failedText = QStringLiteral("Failed to send e-mail, please try again later.");
    struct Case : NamedCase
    {
        QString folder;
        QString reply; // forced through the emulator's replies; empty: the emulator's own
        QString box; // empty: none
    };
    // Only Docs/Shared is given a password below. The second case asks for Docs inside the folder
    // Docs, so its path is /users/alice/Docs/Docs, which has none.
    const Case cases[] = {
        { { "200" }, QStringLiteral("Shared"), {}, sentText },
        { { "201 for a folder without a password" }, QStringLiteral("Docs"), {}, failedText },
        { { "450 is only traced" }, QStringLiteral("Shared"), QStringLiteral("450 Try later"), {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject config = c.reply.isEmpty()
            ? QJsonObject()
            : testsupport::replyRules({ testsupport::replyRule(QStringLiteral("SITE MARKETING"), c.reply) });
        config.insert(QStringLiteral("folder_passwords"),
            QJsonObject { { QStringLiteral("Docs/Shared"), QStringLiteral("open1") } });
        const auto rig = start(config);
        ASSERT_FALSE(HasFatalFailure());
        // An answer is queued only where a box is expected.
        if (!c.box.isEmpty())
            rig->window.dialogs.answer(foundation::mrOk);
        client::MailSharingInfo(rig->core, c.folder, QStringLiteral("a@b.se,c@d.se"), QStringLiteral("Logga in"));

        // The message is stored in all three cases, because it is sent before the reply to SITE
        // MARKETING is known.
        EXPECT_EQ(testsupport::readFile(rig->served(QStringLiteral(".shared_folder_info_message"))),
            QByteArray("Logga in\r\n"));
        // One arg call fills both places of %1, so the folder's name ends the path and is also the
        // fname value.
        EXPECT_EQ(rig->sent(QStringLiteral("SITE MARKETING")),
            QStringList { QStringLiteral("SITE MARKETING email=a@b.se,c@d.se\\&path=/users/alice/Docs/%1\\&fname=%1"
                                         "\\&lang=sv")
                              .arg(c.folder) });
        const auto shown = rig->boxes();
        ASSERT_EQ(shown.size(), c.box.isEmpty() ? 0u : 1u);
        if (!c.box.isEmpty()) {
            EXPECT_EQ(shown[0].text, c.box);
            // The failure text comes as Information too, unlike the failed link, which is shown as
            // an Error.
            EXPECT_EQ(shown[0].dlgType, MsgDlgType::Information);
        }
        if (c.box == sentText) {
            EXPECT_EQ(shown[0].arg1, c.folder);
            EXPECT_EQ(shown[0].arg2, QStringLiteral("a@b.se\nc@d.se"));
        }
    }
}

// Shared has its password here, so the refused STOR is the one reason why no SITE MARKETING goes
// out. The user reads the same text as after a 201.
TEST_F(FileMailingTest, SharingInfoIsNotSentWithoutItsMessage)
{
    QJsonObject refusedStore = testsupport::replyRules(
        { testsupport::replyRule(QStringLiteral("STOR"), QStringLiteral("552 Quota exceeded")) });
    refusedStore.insert(
        QStringLiteral("folder_passwords"), QJsonObject { { QStringLiteral("Docs/Shared"), QStringLiteral("open1") } });
    const auto rig = start(refusedStore);
    ASSERT_FALSE(HasFatalFailure());
    rig->window.dialogs.answer(foundation::mrOk);
    client::MailSharingInfo(rig->core, QStringLiteral("Shared"), QStringLiteral("a@b.se"), QStringLiteral("m"));
    EXPECT_TRUE(rig->sent(QStringLiteral("SITE MARKETING")).isEmpty());
    const auto shown = rig->boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QStringLiteral("Failed to send e-mail, please try again later."));
}

} // namespace
