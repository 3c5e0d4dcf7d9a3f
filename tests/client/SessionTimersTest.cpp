/*
 * Runs the tick handlers of SessionTimers directly, with no real timer, and checks the result in
 * three places: the emulator's log of received commands, the events recorded by the fake window,
 * and the counters of the session and its timers. The fixture logs in under the log names "alice"
 * for the main connection and "alice_FTRANS" for the transfer connection, so commands can be told
 * apart by connection. Many tests preset AliveCounter to a value one tick short of a due one, run
 * one tick and then look at what was sent. A keep-alive tick starts a job elsewhere, so its
 * results may be read only after that job has been waited for.
 */
#include "client/SessionTimers.h"
#include "client/MainSession.h"
#include "foundation/LxConfig.h"
#include "foundation/ProgramObjects.h"
#include "session/LxFtpUtils.h"
#include "tests/support/AskingDialogs.h"
#include "tests/support/EventWait.h"
#include "tests/support/FakeSessionWindow.h"
#include "tests/support/LoggedInSession.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/RelayedService.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPrinters.h"

#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

// The keep-alive and status ticks of a logged-in session, driven by hand against the emulator.

namespace {

using client::MainSession;
using client::SessionTimers;

// Counts the calls of NewMailCount, which lets a test tell a check that found nothing from a check
// that was not made.
class FakeMail : public client::NewMailSource
{
public:
    bool MailLoggedIn() const override { return loggedIn; }
    int NewMailCount() override
    {
        ++checks;
        return newMessages;
    }

    bool loggedIn = true;
    int newMessages = 0;
    int checks = 0;
};

class AskingWindow : public testsupport::FakeSessionWindow
{
public:
    // Replaces the base window's dialogs by ones that can run test code while a question is open.
    foundation::DialogService& Dialogs() override { return asking; }

    testsupport::AskingDialogs asking;
};

class SessionTimersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        // A fatal assertion inside a helper ends only that helper. The wrapper makes its failure
        // end SetUp too, so no test runs without a login.
        ASSERT_NO_FATAL_FAILURE(testsupport::logInDirectly(core, service, temp.filePath(QStringLiteral("Orvan"))));
        core.session.CanWrite = true;
        // With 5 s counted per tick, 30 s falls due on every sixth tick. Tests that preset the
        // counter to 25000 rely on this value.
        keepAliveEvery(30);
        timers.Mail = &mail;
        // Reads the field at each call, so a test can hide the file list after the timers were set
        // up.
        timers.FileListShown = [this] { return fileListShown; };
    }

    void keepAliveEvery(int Seconds, bool Enabled = true)
    {
        ClientConfig().KeepAliveEnabled = Enabled;
        ClientConfig().KeepAliveInterval = Seconds;
    }

    // One keep-alive tick, its job waited for.
    void aliveTick()
    {
        timers.tmAliveTimer();
        // Without this wait the command counts and AliveCounter could be read while the job is
        // still running.
        main.bossAlive.WaitAll(nullptr);
    }

    int keepAlives(const char* User)
    {
        // Counts whole lines equal to the word, so a longer command that merely contains it is not
        // counted.
        return service.server().commandLines(QString::fromLatin1(User)).count(QStringLiteral("keepalive"));
    }

    // The ticks (from 1) after which each connection had sent one more "keepalive".
    std::pair<QList<int>, QList<int>> sendingTicks(int Ticks)
    {
        // Both counts are taken before the tick and compared after it. A connection that sent
        // twice in one tick would still be listed once for that tick.
        std::pair<QList<int>, QList<int>> sending;
        for (int tick = 1; tick <= Ticks; ++tick) {
            const int before = keepAlives("alice");
            const int transfer = keepAlives("alice_FTRANS");
            aliveTick();
            if (keepAlives("alice") > before)
                sending.first.append(tick);
            if (keepAlives("alice_FTRANS") > transfer)
                sending.second.append(tick);
        }
        return sending;
    }

    int getspSent()
    {
        return service.server().commandLines(QStringLiteral("alice")).count(QStringLiteral("SITE getsp"));
    }

    // The order of these members matters: main is built with window, core refers into main, and
    // timers works on main. Destruction runs the other way, so timers goes first and window
    // outlives the session.
    testsupport::ProgramFolder folder;
    foundation::ProgramObjects objects { foundation::Program::Client };
    testsupport::RelayedService service;
    AskingWindow window;
    QTemporaryDir temp;
    MainSession main { window, [] { return true; } };
    session::Session& core = main.Core();
    FakeMail mail;
    bool fileListShown = true;
    SessionTimers timers { main };
};

struct IntervalCase : NamedCase
{
    bool enabled;
    int seconds;
    int ticks;
    // The expected tick numbers, the same for both connections.
    QList<int> sending;
};

class KeepAliveInterval : public SessionTimersTest, public ::testing::WithParamInterface<IntervalCase>
{
};

TEST_P(KeepAliveInterval, SendsOnBothConnectionsWhenDue)
{
    const IntervalCase& c = GetParam();
    keepAliveEvery(c.seconds, c.enabled);

    const auto [mainTicks, transferTicks] = sendingTicks(c.ticks);

    EXPECT_EQ(mainTicks, c.sending);
    EXPECT_EQ(transferTicks, c.sending);
    // Ticks count even when nothing is sent: 13 ticks give 65000 also in the disabled, zero and
    // negative cases.
    EXPECT_EQ(main.AliveCounter, quint64(c.ticks) * 5000);
    // Every job gave the timer back.
    EXPECT_TRUE(window.aliveTimer);
    EXPECT_EQ(timers.AliveJobs, 0);
    EXPECT_FALSE(core.FIsTransferring);
}

// A tick is due when the counter is a multiple of the interval in milliseconds. For 30 s that is
// 30000 at tick 6 and 60000 at tick 12; the 13th tick, at 65000, shows that nothing extra follows.
// For 7 s the counter first fits at 35000, tick 7, then at 70000, tick 14.
INSTANTIATE_TEST_SUITE_P(Intervals, KeepAliveInterval,
    ::testing::Values(IntervalCase { { "Every30Seconds" }, true, 30, 13, { 6, 12 } },
        // The first multiple of both 5 s and 7 s: every 35 s.
        IntervalCase { { "Every7SecondsGoesOutEvery35" }, true, 7, 15, { 7, 14 } },
        IntervalCase { { "ZeroNever" }, true, 0, 13, {} }, IntervalCase { { "NegativeNever" }, true, -30, 13, {} },
        IntervalCase { { "Disabled" }, false, 30, 13, {} }),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(SessionTimersTest, ChecksTheMailEveryMinuteAndShowsNewMessages)
{
    mail.newMessages = 3;
    // 24 ticks make 120000 ms, so the minute is reached at ticks 12 and 24. The returned lists are
    // not needed here.
    sendingTicks(24);
    EXPECT_EQ(mail.checks, 2);
    EXPECT_EQ(window.events.filter(QStringLiteral("MailAlert")),
        QStringList(2, QStringLiteral("MailAlert You have 3 new message(s).")));

    mail.newMessages = 0;
    // The counter goes on from 120000 to 180000, which makes one more check; it finds nothing and
    // raises no alert.
    sendingTicks(12);
    EXPECT_EQ(mail.checks, 3);
    EXPECT_EQ(window.events.filter(QStringLiteral("MailAlert")).size(), 2);

    // Neither a mail view that is not logged in nor a login with the secondary password gets a check.
    mail.loggedIn = false;
    // This run and the one below each pass a full minute, at 240000 and 300000, so an unchanged
    // count means the check was refused, not that it was not yet due.
    sendingTicks(12);
    mail.loggedIn = true;
    core.ftp().IsKompisLogin = true;
    sendingTicks(12);
    EXPECT_EQ(mail.checks, 3);
}

TEST_F(SessionTimersTest, TheTenThousandthTickStartsTheCounterAgainAndIsDue)
{
    // 10000 ticks of 5000 make 50000000, where the counter returns to 0. As 0 is a multiple of any
    // interval, that tick sends on both connections and checks the mail.
    main.AliveCounter = 50000000 - 5000;
    aliveTick();
    EXPECT_EQ(main.AliveCounter, 0u);
    EXPECT_EQ(keepAlives("alice"), 1);
    EXPECT_EQ(keepAlives("alice_FTRANS"), 1);
    EXPECT_EQ(mail.checks, 1);
}

struct BusyCase : NamedCase
{
    // Puts the session into the busy state just before the tick.
    std::function<void(session::Session&)> occupy;
    // The job ran (and counted) though it sent nothing.
    bool counted;
};

class KeepAliveWhileBusy : public SessionTimersTest, public ::testing::WithParamInterface<BusyCase>
{
};

TEST_P(KeepAliveWhileBusy, SendsNothing)
{
    GetParam().occupy(core);
    // The next tick would reach 30000 and be due, so silence can only come from the busy state.
    main.AliveCounter = 25000;
    aliveTick();
    EXPECT_EQ(keepAlives("alice") + keepAlives("alice_FTRANS"), 0);
    // A tick turned away at the start leaves 25000 as it was. When the job runs, the counter moves
    // and the window records events, which the next check uses.
    EXPECT_EQ(main.AliveCounter, GetParam().counted ? 30000u : 25000u);
    EXPECT_EQ(window.events.isEmpty(), !GetParam().counted);
}

INSTANTIATE_TEST_SUITE_P(Occupations, KeepAliveWhileBusy,
    ::testing::Values(
        BusyCase { { "Transferring" }, [](session::Session& Core) { Core.FIsTransferring = true; }, false },
        BusyCase { { "Listing" }, [](session::Session& Core) { Core.files.ListDone = false; }, false },
        BusyCase { { "LoggingIn" },
            [](session::Session& Core) { Core.session.SessionState = TLxSessionInfo::ssLoggingIn; }, false },
        BusyCase { { "Reconnecting" }, [](session::Session& Core) { Core.IsReconnecting = true; }, true }),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(SessionTimersTest, ABusyTransferConnectionIsLeftAlone)
{
    // The slowed server keeps the 4 MiB upload (4 << 20 = 4194304 bytes) going while the tick
    // runs.
    service.server().setConfig(QJsonObject { { QStringLiteral("throttle_bps"), 32768 } });
    main.BulkTransfer = std::make_unique<TLxTransfer>(core, core.TransferFtp());
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(temp.filePath(QStringLiteral("big.bin")), QByteArray(4 << 20, 'x')));
    main.BulkTransfer->StartTransfer(
        { QStringLiteral("big.bin") }, temp.path(), QStringLiteral("/users/alice"), {}, tdUpload, 1);
    // The tick must meet a transfer that is really moving data, not one that was merely started.
    ASSERT_TRUE(testsupport::processEventsUntil(
        [&] { return main.BulkTransfer->Snapshot().BytesDone > 0; }, std::chrono::seconds(10)));

    main.AliveCounter = 25000;
    aliveTick();
    EXPECT_EQ(keepAlives("alice"), 1);
    EXPECT_EQ(keepAlives("alice_FTRANS"), 0);

    // The engine has to come to rest before the fixture is torn down, and events must be processed
    // for that.
    main.BulkTransfer->CancelAll();
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !main.BulkTransfer->IsTransferring(); }));
}

TEST_F(SessionTimersTest, ATransferEngineAskingTheUserKeepsItsConnection)
{
    // Nothing runs on the transfer connection while the engine's question is open: only the engine's state tells
    // that the connection is its own.
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(service.server().homePath() + QStringLiteral("/report.txt"), "old"));
    // The server already holds a file of this name with other content, which is what makes the
    // engine ask.
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(temp.filePath(QStringLiteral("report.txt")), "new"));
    main.BulkTransfer = std::make_unique<TLxTransfer>(core, core.TransferFtp());
    main.AliveCounter = 25000;
    // The tick runs, and its job is waited for, inside the open question. The answer below is
    // queued beforehand because the question comes up during the transfer.
    window.asking.whileAsking = [&] { aliveTick(); };
    window.asking.answer(foundation::mrNo);

    main.BulkTransfer->StartTransfer(
        { QStringLiteral("report.txt") }, temp.path(), QStringLiteral("/users/alice"), {}, tdUpload, 1);
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !main.BulkTransfer->IsTransferring(); }));

    ASSERT_EQ(window.asking.calls().size(), 1u);
    // The job ran and counted, so the missing keep-alive on the transfer connection is a choice
    // made for that connection, not a skipped tick.
    EXPECT_EQ(main.AliveCounter, 30000u);
    EXPECT_EQ(keepAlives("alice"), 1);
    EXPECT_EQ(keepAlives("alice_FTRANS"), 0);
}

TEST_F(SessionTimersTest, AJobThatFailsGivesBackTheFlagTheTimerAndTheLock)
{
    window.throwOnAliveTimerOff = true;
    main.AliveCounter = 25000;
    aliveTick();

    // The failing "off" call is recorded before it throws; the "on" after it shows that the timer
    // is restored on the error path as well.
    EXPECT_EQ(window.events, (QStringList { QStringLiteral("AliveTimer off"), QStringLiteral("AliveTimer on") }));
    EXPECT_TRUE(window.aliveTimer);
    EXPECT_FALSE(core.FIsTransferring);
    EXPECT_EQ(timers.AliveJobs, 0);
    // The lock taken for this check is a temporary and is released at the end of the statement.
    EXPECT_TRUE(core.LockCommand().owns_lock());
    EXPECT_EQ(keepAlives("alice"), 0);

    // The next due tick works again.
    window.throwOnAliveTimerOff = false;
    // Set again so that the tick is due whether or not the failed one was counted.
    main.AliveCounter = 25000;
    aliveTick();
    EXPECT_EQ(keepAlives("alice"), 1);
}

TEST_F(SessionTimersTest, TheStatusRefreshesOnTheFirstCountedTickAndEveryTwelfth)
{
    timers.tmStatusLabelTimer();
    EXPECT_EQ(getspSent(), 1);
    EXPECT_EQ(window.events.last(), QStringLiteral("Status alice: 1024.00 of 2048 MB used (1024.00 MB available)"));

    // Skipped ticks are not counted.
    core.FIsTransferring = true;
    // Had any of these three blocked ticks been counted, the refresh expected at tick 13 would
    // come early.
    timers.tmStatusLabelTimer();
    core.FIsTransferring = false;
    core.files.ListDone = false;
    timers.tmStatusLabelTimer();
    core.files.ListDone = true;
    timers.AliveJobs = 1;
    timers.tmStatusLabelTimer();
    timers.AliveJobs = 0;

    // Refreshes fall on counted ticks 1, 13 and 25, so ticks 2 to 12 ask nothing and the call
    // after the loop is the 13th.
    for (int tick = 2; tick <= 12; ++tick)
        timers.tmStatusLabelTimer();
    EXPECT_EQ(getspSent(), 1);
    timers.tmStatusLabelTimer();
    EXPECT_EQ(getspSent(), 2);

    // Another view on show: counted, nothing asked.
    fileListShown = false;
    // Tick 25 would be due, but with the file list hidden it sends nothing, while the count still
    // reaches 25.
    for (int tick = 14; tick <= 25; ++tick)
        timers.tmStatusLabelTimer();
    EXPECT_EQ(getspSent(), 2);
    EXPECT_EQ(timers.StatusTicks, 25u);
}

} // namespace
