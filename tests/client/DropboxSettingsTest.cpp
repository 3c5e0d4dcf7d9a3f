/*
 * Checks how the upload settings read and write two small files in alice's web upload folder:
 * .enable, whose presence switches the upload on and whose text is the size, and .dropboxpassword.
 * Each server case builds a DropboxRig with an emulator of its own, which lays out the files, logs
 * in, loads the settings and only then sets its mark. Apply is judged by its outcome, the STOR and
 * DELE commands after the mark, the files left on the server and the boxes shown. The size limits
 * need no server and run on a bare session.
 */
#include "client/DropboxSettings.h"
#include "client/LxUserData.h"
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

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// The Postslot settings against the emulator: what is read from the web upload folder's two files, and what OK
// writes into them.

namespace {

using client::DialogOutcome;
using client::DropboxSettings;
using testsupport::ScriptedDialogService;

// The folder as the server's commands name it; DropboxRig::served gives the same folder as a path
// on the local disk.
const QString kFolder = QStringLiteral("/users/alice/_mydropbox_/");

// One logged-in session on its own emulator; the folder's files hold what a case gives (none: missing).
struct DropboxRig
{
    explicit DropboxRig(const QJsonObject& Config)
        : service(Config)
    {
    }

    // The files have to be in place before Load reads them. The mark comes after Load, so sent()
    // reports only what a later Apply does. An empty byte array creates an empty file, while
    // nullopt creates none, and the tests tell the two apart.
    void start(const std::optional<QByteArray>& Enable, const std::optional<QByteArray>& Password)
    {
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        ASSERT_TRUE(QDir().mkpath(served(QString())));
        if (Enable) {
            ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served(QStringLiteral(".enable")), *Enable));
        }
        if (Password) {
            ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served(QStringLiteral(".dropboxpassword")), *Password));
        }
        ASSERT_NO_FATAL_FAILURE(
            testsupport::logInDirectly(core, service, QString(), testsupport::TransferConnection::Closed));
        settings.Load();
        mark = service.server().commandLines().size();
    }

    // With an empty Name this is the folder itself, which is how start creates it.
    QString served(const QString& Name) { return service.server().homePath() + QStringLiteral("/_mydropbox_/") + Name; }
    // Leaves the mark where it is, so repeated calls return the same commands plus any new ones.
    // Commands other than STOR and DELE are filtered out.
    QStringList sent()
    {
        return service.server().commandLines().mid(mark).filter(QRegularExpression(QStringLiteral("^(STOR|DELE) ")));
    }
    QStringList boxes() const
    {
        QStringList shown;
        for (const ScriptedDialogService::Call& call : window.dialogs.calls())
            shown.append(call.text);
        return shown;
    }

    // settings works on core and core on window, so they are declared in that order and destroyed
    // in reverse.
    testsupport::FakeSessionWindow window;
    session::Session core { window };
    testsupport::RelayedService service;
    DropboxSettings settings { core };
    qsizetype mark = 0;
};

class DropboxSettingsTest : public ::testing::Test
{
protected:
    // The rig is returned even when its start failed, because a fatal assertion only leaves the
    // function it stands in. Callers therefore check HasFatalFailure before they use the rig.
    std::unique_ptr<DropboxRig> start(const std::optional<QByteArray>& Enable,
        const std::optional<QByteArray>& Password = std::nullopt, const QJsonObject& Config = {})
    {
        auto rig = std::make_unique<DropboxRig>(Config);
        rig->start(Enable, Password);
        return rig;
    }

    // The program folder is set up before the program objects and outlives them.
    testsupport::ProgramFolder folder;
    foundation::ProgramObjects objects { foundation::Program::Client };
    TLxUserData userData;
};

TEST_F(DropboxSettingsTest, TheFolderIsReadAsItStands)
{
    struct Case : NamedCase
    {
        std::optional<QByteArray> enable;
        std::optional<QByteArray> password;
        bool enabled;
        int size;
        QString expectedPassword;
    };
    // The existence of .enable alone decides whether the upload is on; its content only supplies
    // the size. "50\r\n" gives 50, while "lots\r\n" and an empty file fall back to 200 with the
    // upload still on. The line end is not part of the password.
    const Case cases[] = {
        { { "no files" }, std::nullopt, std::nullopt, false, 200, {} },
        { { "a size and a password" }, "50\r\n", "pass12\r\n", true, 50, QStringLiteral("pass12") },
        { { "a size that is no number" }, "lots\r\n", "", true, 200, {} },
        { { "an empty enable file" }, "", std::nullopt, true, 200, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rig = start(c.enable, c.password);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(rig->settings.Enabled(), c.enabled);
        EXPECT_EQ(rig->settings.Size(), c.size);
        EXPECT_EQ(rig->settings.Password(), c.expectedPassword);
        // There is something to view only if a password was read; an empty password file counts
        // like a missing one.
        EXPECT_EQ(rig->settings.CanViewPassword(), !c.expectedPassword.isEmpty());
    }
}

TEST_F(DropboxSettingsTest, OkWritesThePasswordAndSwitchesTheUpload)
{
    struct Case : NamedCase
    {
        std::optional<QByteArray> enable;
        bool enableChosen;
        QString password;
        QStringList sent;
        std::optional<QByteArray> enableAfter;
        QByteArray passwordAfter;
    };
    // The password is stored first in each case, then .enable is stored or deleted. An empty
    // password yields an empty file without a line end, where "pass12" is written as "pass12\r\n".
    const Case cases[] = {
        { { "switched off: the size file goes, silently" }, "50\r\n", false, QStringLiteral("pass12"),
            { "STOR " + kFolder + ".dropboxpassword", "DELE " + kFolder + ".enable" }, std::nullopt, "pass12\r\n" },
        // the delete of a missing file fails without a box
        { { "off stays off" }, std::nullopt, false, QString(),
            { "STOR " + kFolder + ".dropboxpassword", "DELE " + kFolder + ".enable" }, std::nullopt, "" },
        { { "switched on with an empty password" }, std::nullopt, true, QString(),
            { "STOR " + kFolder + ".dropboxpassword", "STOR " + kFolder + ".enable" }, "300\r\n", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rig = start(c.enable, "old123\r\n");
        ASSERT_FALSE(HasFatalFailure());
        // The size 300 reaches the server only when the upload is switched on; when it is off,
        // .enable goes and no size is kept.
        EXPECT_EQ(rig->settings.Apply(c.enableChosen, c.password, 300), DialogOutcome::Ok);
        EXPECT_EQ(rig->sent(), c.sent);
        // For a missing file readFile gives nullopt, so this tells a deleted .enable from an empty
        // one.
        EXPECT_EQ(testsupport::readFile(rig->served(QStringLiteral(".enable"))), c.enableAfter);
        EXPECT_EQ(testsupport::readFile(rig->served(QStringLiteral(".dropboxpassword"))), c.passwordAfter);
        EXPECT_TRUE(rig->boxes().isEmpty());
    }
}

TEST_F(DropboxSettingsTest, AnInvalidPasswordKeepsTheDialogOpenAndARefusedOneIsTold)
{
    {
        const auto rig = start(std::nullopt);
        ASSERT_FALSE(HasFatalFailure());
        rig->window.dialogs.answer(foundation::mrOk);
        EXPECT_EQ(rig->settings.Apply(true, QStringLiteral("abc"), 300), DialogOutcome::StayOpen);
        // The password is checked before anything is sent, so neither file is touched.
        EXPECT_TRUE(rig->sent().isEmpty());
        EXPECT_EQ(rig->boxes().size(), 1);
    }
    // The third argument limits the rule to the password file, so the STOR of .enable still goes
    // through.
    const QJsonObject refused = testsupport::replyRules({ testsupport::replyRule(
        QStringLiteral("STOR"), QStringLiteral("553 Not allowed"), kFolder + QStringLiteral(".dropboxpassword")) });
    const auto rig = start(std::nullopt, std::nullopt, refused);
    ASSERT_FALSE(HasFatalFailure());
    rig->window.dialogs.answer(foundation::mrOk);
    // A refused password is reported but does not hold up the switch: .enable is written with 100
    // and the outcome is Ok. A refused .enable, tested below, gives StayOpen instead.
    EXPECT_EQ(rig->settings.Apply(true, QStringLiteral("pass12"), 100), DialogOutcome::Ok);
    EXPECT_EQ(rig->boxes(),
        QStringList {
            QStringLiteral("Failed setting Postslot password! Please contact support if the problem persists.") });
    EXPECT_EQ(testsupport::readFile(rig->served(QStringLiteral(".enable"))), QByteArray("100\r\n"));
}

// The switch the user came for did not happen: the dialog says so and stays open, with the folder as it was.
TEST_F(DropboxSettingsTest, ARefusedSwitchOfTheUploadIsToldAndKeepsTheDialogOpen)
{
    struct Case : NamedCase
    {
        std::optional<QByteArray> enable;
        bool enableChosen;
        const char* command;
        QString message;
    };
    const Case cases[] = {
        { { "switching on" }, std::nullopt, true, "STOR",
            QStringLiteral("Failed enabling upload to the Postslot! Please contact support if the problem persists.") },
        { { "switching off" }, "50\r\n", false, "DELE",
            QStringLiteral(
                "Failed disabling upload to the Postslot! Please contact support if the problem persists.") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the command on .enable is refused. The password's own STOR succeeds, so the single
        // box expected below is the one about the switch.
        const auto rig = start(c.enable, std::nullopt,
            testsupport::replyRules({ testsupport::replyRule(QString::fromLatin1(c.command),
                QStringLiteral("550 Not allowed"), kFolder + QStringLiteral(".enable")) }));
        ASSERT_FALSE(HasFatalFailure());
        rig->window.dialogs.answer(foundation::mrOk);
        EXPECT_EQ(rig->settings.Apply(c.enableChosen, QStringLiteral("pass12"), 100), DialogOutcome::StayOpen);
        EXPECT_EQ(rig->boxes(), QStringList { c.message });
        EXPECT_EQ(testsupport::readFile(rig->served(QStringLiteral(".enable"))), c.enable);
    }
}

TEST_F(DropboxSettingsTest, TheSizeIsBoundByTheQuotaAndStepsFromOneToHundreds)
{
    testsupport::FakeSessionWindow window;
    session::Session core { window };
    DropboxSettings settings { core };
    // The maximum is the quota divided by 1024 and rounded down: 2097152 / 1024 = 2048, while 1023
    // does not reach 1. A negative quota gives 0, not a negative maximum.
    const std::pair<qint64, int> bounds[] = { { 2097152, 2048 }, { 1024, 1 }, { 1023, 0 }, { -1000, 0 } };
    for (const auto& [quotaKB, maximum] : bounds) {
        core.session.QuotaKB = quotaKB;
        EXPECT_EQ(settings.SizeMaximum(), maximum) << quotaKB;
    }
    // From 1 the step is 99, which lands on 100; from there steps of 100 keep the value on full
    // hundreds: 1, 100, 200, 300.
    EXPECT_EQ(DropboxSettings::SizeStep(1), 99);
    EXPECT_EQ(DropboxSettings::SizeStep(100), 100);
    EXPECT_EQ(DropboxSettings::SizeStep(200), 100);
}

} // namespace
