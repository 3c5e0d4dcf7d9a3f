/*
 * Checks the usage text in the status bar and the three quota checks by logging a session in to
 * the server emulator and reading back what a fake window recorded. Each test sets the free space
 * and quota that the emulator reports, calls one client function, then compares the status events,
 * the dialogs and the number of "SITE getsp" lines in the server's log. The shared fixture logs in
 * first, so tests change session fields only after that. Number formatting is global state, which
 * the fixture puts back after each test.
 */
#include "client/AccountUsage.h"
#include "client/MainSession.h"
#include "foundation/FormatSettings.h"
#include "foundation/ProgramObjects.h"
#include "session/LxFtpUtils.h"
#include "tests/support/FakeSessionWindow.h"
#include "tests/support/LoggedInSession.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/RelayedService.h"
#include "tests/support/TestPrinters.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

// The account's usage in the status bar and the quota checks, against the emulator's "SITE getsp".

namespace {

using client::MainSession;

class StatusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        // A fatal failure inside the helper returns only from the helper, so this wrapper is what
        // ends SetUp when the login fails.
        ASSERT_NO_FATAL_FAILURE(
            testsupport::logInDirectly(core, service, QString(), testsupport::TransferConnection::Closed));
        // Without write access the status would be the read-only text and no query would be sent.
        core.session.CanWrite = true;
        // The quota starts out unknown, so a figure shown later must come from the server's
        // answer.
        core.session.QuotaKB = session::kFreeSpaceUnknown;
    }

    // The format settings outlive the fixture, so a comma set by one test would otherwise reach
    // the next.
    void TearDown() override { FormatSettings::setCurrent(settings); }

    // The values are JSON, not integers, so that a case can also send text such as "n/a" where a
    // number belongs.
    void account(const QJsonValue& FreeKB, const QJsonValue& QuotaKB)
    {
        ASSERT_TRUE(service.server().setConfig(
            QJsonObject { { QStringLiteral("free_kb"), FreeKB }, { QStringLiteral("quota_kb"), QuotaKB } }));
    }

    void decimalSeparator(const char* Separator)
    {
        FormatSettings comma = settings;
        comma.DecimalSeparator = QString::fromLatin1(Separator);
        FormatSettings::setCurrent(comma);
    }

    // Counts over the whole log, login included, so the expected counts also rely on the login
    // sending no such query.
    int getspSent()
    {
        return service.server().commandLines(QStringLiteral("alice")).count(QStringLiteral("SITE getsp"));
    }

    // Copied while the fixture is constructed, before a test can change the separator; TearDown
    // restores this copy.
    const FormatSettings settings = FormatSettings::current();
    testsupport::ProgramFolder folder;
    foundation::ProgramObjects objects { foundation::Program::Client };
    testsupport::RelayedService service;
    testsupport::FakeSessionWindow window;
    // Takes the window, so it must stay declared after it; core below refers into this object and
    // is valid only as long as it lives.
    MainSession main { window, [] { return true; } };
    session::Session& core = main.Core();
};

// One row of the status table: the server's figures, an optional change to the logged-in session,
// the separator, and the expected text and query count.
struct TextCase : NamedCase
{
    QJsonValue freeKB;
    QJsonValue quotaKB;
    // Left empty when the row needs no change; calling an empty std::function would throw, hence
    // the test before the call.
    std::function<void(session::Session&)> state;
    const char* separator;
    const char* text;
    // 0 where the session's own state settles the text, 1 where the server has to be asked.
    int getsp;
};

class StatusText : public StatusTest, public ::testing::WithParamInterface<TextCase>
{
};

// The events are compared as a whole list and not cleared first, so a second status update would
// fail the test too. The used space is the quota minus the free space, in MB: (2097152 - 1048576)
// / 1024 = 1024.00. With a negative free space it exceeds the quota: (8589934592 + 5242880) / 1024
// = 8393728.00.
TEST_P(StatusText, TellsTheAccountsUsage)
{
    const TextCase& c = GetParam();
    account(c.freeKB, c.quotaKB);
    decimalSeparator(c.separator);
    if (c.state)
        c.state(core);

    client::RefreshStatus(core);

    EXPECT_EQ(window.events, QStringList { QStringLiteral("Status ") + QString::fromUtf8(c.text) });
    EXPECT_EQ(getspSent(), c.getsp);
}

const auto busy = [](session::Session& Core) { Core.FIsTransferring = true; };

INSTANTIATE_TEST_SUITE_P(Accounts, StatusText,
    ::testing::Values(
        TextCase { { "Usage" }, 1048576, 2097152, {}, ".", "alice: 1024.00 of 2048 MB used (1024.00 MB available)", 1 },
        TextCase { { "UsageWithComma" }, 1048576, 2097152, {}, ",",
            "alice: 1024,00 of 2048 MB used (1024,00 MB available)", 1 },
        // Beyond 32 bits of KB, and over the quota.
        TextCase { { "LargeAccountOverQuota" }, -5242880, 8589934592.0, {}, ".",
            "alice: 8393728.00 of 8388608 MB used (-5120.00 MB available)", 1 },
        TextCase { { "Unlimited" }, -1000, -1000, {}, ".", "alice: Unlimited MB online", 1 },
        // An unknown free space never shows a negative space available.
        TextCase { { "FreeSpaceUnknown" }, QStringLiteral("n/a"), 2097152, {}, ".", "alice: Unlimited MB online", 1 },
        TextCase { { "ReadOnly" }, 1048576, 2097152, [](session::Session& Core) { Core.session.CanWrite = false; }, ".",
            "alice (read-only)", 0 },
        TextCase { { "StreamOnly" }, 1048576, 2097152,
            [](session::Session& Core) {
                Core.session.CanWrite = false;
                // Both flags are needed for this text: without write access but with copying
                // allowed, the row above gives "read-only".
                Core.session.CopyDenied = true;
            },
            ".", "alice (stream-only)", 0 },
        TextCase { { "NotConnected" }, 1048576, 2097152, [](session::Session& Core) { QuitIfConnected(Core.ftp()); },
            ".", "Not connected.", 0 },
        // While the connection is busy the server is not asked, and there is no text.
        TextCase { { "Busy" }, 1048576, 2097152, busy, ".", "", 0 }),
    [](const auto& instance) { return std::string(instance.param.name); });

// A failed query answers "unknown" for the free space but leaves the last quota received in the
// session, whether the server refuses or the connection drops.
TEST_F(StatusTest, ARefusedQueryKeepsTheQuota)
{
    core.session.QuotaKB = 2097152;
    ASSERT_TRUE(service.server().setConfig(QJsonObject { { QStringLiteral("getsp_fails"), true } }));
    EXPECT_EQ(client::GetQuotaLeft(core, false), session::kFreeSpaceUnknown);
    EXPECT_EQ(core.session.QuotaKB, 2097152);

    // The next query must succeed, so the test relies on the refusal no longer applying after this
    // call, although only the two sizes are set here.
    account(1048576, 4194304);
    EXPECT_EQ(client::GetQuotaLeft(core, false), 1048576);
    EXPECT_EQ(core.session.QuotaKB, 4194304);

    // No reply at all: the connection went during the query.
    ASSERT_TRUE(service.server().setConfig(QJsonObject { { QStringLiteral("drop_on"),
        QJsonArray { QJsonObject { { QStringLiteral("command"), QStringLiteral("SITE getsp") } } } } }));
    EXPECT_EQ(client::GetQuotaLeft(core, false), session::kFreeSpaceUnknown);
    EXPECT_EQ(core.session.QuotaKB, 4194304);
}

// Selects the function under test. Their answers point in opposite ways: true from Quota means the
// listing may go on, while true from Exceeded or Upload means the space is lacking.
enum class Check { Quota, Exceeded, Upload };

struct QuotaCase : NamedCase
{
    Check check;
    qint64 freeKB;
    bool kompis;
    // What the check answers, and the message it shows (none: empty).
    bool result;
    // Compared only when a message is expected; in rows with an empty message the value has no
    // effect.
    foundation::MsgDlgType type;
    const char* message;
};

class QuotaMessage : public StatusTest, public ::testing::WithParamInterface<QuotaCase>
{
};

// An unknown free space (-1000 in the rows) must not be taken for an overdrawn account, so it
// gives no message, whereas -1 does.
TEST_P(QuotaMessage, WarnsOnlyWhenTheAccountIsKnownToBeFull)
{
    const QuotaCase& c = GetParam();
    account(double(c.freeKB), 2097152);
    core.ftp().IsKompisLogin = c.kompis;
    // The answer is set before the check runs, because the dialog is shown within that call.
    if (*c.message)
        window.dialogs.answer(foundation::mrOk);
    QTemporaryDir local;
    // 5 GB (5,242,880 KB), sparse.
    QFile file(local.filePath(QStringLiteral("video.mkv")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(qint64(5) << 30));
    file.close();

    bool result = false;
    switch (c.check) {
    case Check::Quota:
        result = client::CheckQuota(core);
        break;
    case Check::Exceeded:
        result = client::CheckQuotaExceeded(core);
        break;
    case Check::Upload:
        result = client::CheckUploadQuota(core, file.fileName());
        break;
    }

    EXPECT_EQ(result, c.result);
    const auto& calls = window.dialogs.calls();
    if (!*c.message) {
        EXPECT_TRUE(calls.empty());
        return;
    }
    // Fatal, because the lines below index the first call.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, QString::fromUtf8(c.message));
    EXPECT_EQ(calls[0].dlgType, c.type);
    // Only this message has a %s; the recorded text keeps the placeholder and the name arrives
    // separately as its argument.
    if (c.check == Check::Quota) {
        EXPECT_EQ(calls[0].arg1, QStringLiteral("Orvan"));
    }
}

constexpr auto Warning = foundation::MsgDlgType::Warning;
constexpr auto Error = foundation::MsgDlgType::Error;
constexpr const char* filled = "The allotted space in your %s account has been filled. Delete unwanted files to free "
                               "up space or see Help for upgrade instructions.";
constexpr const char* exceeded = "You are using more space on your account than you have been allotted. Remove "
                                 "unwanted files to free up space or see Help for upgrade instructions.";
constexpr const char* noRoom = "You don't have enough free space on your account to upload the file.";

// The rows sit on the limits. At 0 KB free the listing check warns, but the account is not yet
// exceeded; that takes -1. The upload file is exactly 5242880 KB, so that much free space is
// enough and 5242879 is not.
INSTANTIATE_TEST_SUITE_P(Checks, QuotaMessage,
    ::testing::Values(QuotaCase { { "ListingWithSpaceLeft" }, Check::Quota, 1, false, true, Warning, "" },
        QuotaCase { { "ListingOnAFullAccount" }, Check::Quota, 0, false, false, Warning, filled },
        QuotaCase { { "ListingOverQuota" }, Check::Quota, -1, false, false, Warning, filled },
        QuotaCase { { "ListingUnknown" }, Check::Quota, -1000, false, true, Warning, "" },
        QuotaCase { { "OpenOnAFullAccount" }, Check::Exceeded, 0, false, false, Error, "" },
        QuotaCase { { "OpenOverQuota" }, Check::Exceeded, -1, false, true, Error, exceeded },
        QuotaCase { { "OpenOverQuotaSecondaryPassword" }, Check::Exceeded, -1, true, true, Error,
            "The account uses more space than it has been allotted." },
        QuotaCase { { "OpenUnknown" }, Check::Exceeded, -1000, false, false, Error, "" },
        QuotaCase { { "UploadFits" }, Check::Upload, 5242880, false, false, Error, "" },
        QuotaCase { { "UploadOneKilobyteShort" }, Check::Upload, 5242879, false, true, Error, noRoom },
        QuotaCase { { "UploadUnknown" }, Check::Upload, -1000, false, false, Error, "" }),
    [](const auto& instance) { return std::string(instance.param.name); });

// The check shows the usage from the same single query it decides by. Without a login it answers
// false, as for a full account, but sends nothing and shows no dialog, so the count stays at 1.
TEST_F(StatusTest, TheListingCheckShowsTheUsageAndNeedsALogin)
{
    account(1048576, 2097152);
    EXPECT_TRUE(client::CheckQuota(core));
    EXPECT_EQ(
        window.events, QStringList { QStringLiteral("Status alice: 1024.00 of 2048 MB used (1024.00 MB available)") });
    EXPECT_EQ(getspSent(), 1);

    core.session.SessionState = TLxSessionInfo::ssNotConnected;
    EXPECT_FALSE(client::CheckQuota(core));
    EXPECT_EQ(getspSent(), 1);
    EXPECT_TRUE(window.dialogs.calls().empty());
}

} // namespace
