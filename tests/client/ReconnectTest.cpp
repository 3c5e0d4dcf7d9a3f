/*
 * Follows a lost connection through the question, the reconnect window and the new login, with
 * real session and login code talking to an emulated server. The fixture logs in first; a test
 * then sets a fault on the server, queues the answers to the dialogs and lets a connection drop.
 * Dialogs and window calls go into one list of events, so the tests can check their order across
 * both. The server's command log shows which of the two connections logged in again. Answers and
 * steps must be in place before the drop, because the whole road runs inside the wait for its end.
 */
#include "client/ConnectionLoss.h"
#include "client/LoginFlow.h"
#include "client/LxUserData.h"
#include "client/MainSession.h"
#include "client/ReconnectRun.h"
#include "client/SessionTimers.h"
#include "foundation/LxConfig.h"
#include "foundation/ProgramObjects.h"
#include "session/LxFtpUtils.h"
#include "session/SingleTransfers.h"
#include "tests/client/FakeMainWindow.h"
#include "tests/support/EventWait.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/RelayedService.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPrinters.h"
#include "tests/support/TraceCapture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <thread>

// The road from a lost connection back to a session, against the emulator behind the relay: the window-free
// half of the main window's handlers, the reconnect window's logic behind a fake view, the real login.

namespace {

using foundation::MsgDlgType;
using testsupport::processEventsUntil;
using testsupport::ScriptedDialogService;

// Scripted dialogs that also log each dialog into the window's events ("Ask <text>"), and may run a step of the
// test while one is open.
class LoggingDialogs : public ScriptedDialogService
{
public:
    // Keeps a reference, so the list has to outlive the dialogs.
    explicit LoggingDialogs(QStringList& Events)
        : FEvents(Events)
    {
    }

    int messageDialog(QObject* Parent, const QString& Msg, MsgDlgType DlgType, foundation::MsgDlgButtons Buttons,
        const QString& Arg1, const QString& Arg2) override
    {
        // Logged before the answer is given, so "Ask" stands ahead of everything that the answer
        // sets off.
        asked(Msg);
        return ScriptedDialogService::messageDialog(Parent, Msg, DlgType, Buttons, Arg1, Arg2);
    }
    int autoDialog(QObject* Form, const QString& Text, MsgDlgType DlgType, foundation::MsgDlgButtons Buttons,
        int DefaultButton, int Seconds) override
    {
        asked(Text);
        return ScriptedDialogService::autoDialog(Form, Text, DlgType, Buttons, DefaultButton, Seconds);
    }

    // Runs once, while the next dialog is open.
    std::function<void()> whileAsking;

private:
    // The step is moved out of whileAsking before it runs. It may therefore set a new step for the
    // next dialog, which clearing the member afterwards would wipe out, and doing so does not
    // destroy the function that is running.
    void asked(const QString& Text)
    {
        FEvents.append(QStringLiteral("Ask ") + Text);
        if (auto step = std::exchange(whileAsking, nullptr))
            step();
    }

    QStringList& FEvents;
};

// The main window as the road sees it: the fake session window and views, and a reconnect window that runs the real
// ReconnectRun behind a view that logs what it is asked to show.
class ReconnectingWindow : public testsupport::FakeMainWindow,
                           public client::ReconnectWindows,
                           public client::ReconnectView
{
public:
    // Takes the place of the fake window's dialogs so that every question lands in the events.
    foundation::DialogService& Dialogs() override { return asking; }

    // Runs the reconnect to its end on the stack, as a modal window would. Events are handled
    // meanwhile, so steps and timers of a test can reach the run through the pointer.
    int ShowReconnectWindow() override
    {
        client::ReconnectRun reconnect(*core, *this);
        run = &reconnect;
        const int result = reconnect.Execute();
        // Cleared as soon as Execute returns; a non-null pointer thus means that the window is
        // open.
        run = nullptr;
        // Read while the run still exists; 0 means that no attempt outlived the window.
        attemptsLeftRunning = reconnect.Boss.Count();
        events.append(QStringLiteral("Reconnect result ") + QString::number(result));
        // A mark in the trace: the cancel test looks for lines of the attempt after it.
        DebugTrace(QStringLiteral("test: the reconnect window has closed"));
        return result;
    }
    void SuspendMailAliveThread() override { events.append(QStringLiteral("SuspendMailAliveThread")); }
    QObject* QuestionForm() override { return nullptr; }

    void SetMessage(const QString& Text) override { events.append(QStringLiteral("Message ") + Text); }
    void ShowWindow() override
    {
        events.append(QStringLiteral("Reconnect window shown"));
        // Called from within Execute, so run is already set when the step uses it.
        if (auto step = std::exchange(whileReconnecting, nullptr))
            step();
    }
    void HideWindow() override { events.append(QStringLiteral("Reconnect window hidden")); }
    QObject* Form() override { return nullptr; }

    // Can bind to events because base classes are constructed before members.
    LoggingDialogs asking { events };
    // Filled in by the fixture, as the session is made from this window and so comes later.
    session::Session* core = nullptr;
    client::ReconnectRun* run = nullptr;
    // -1 until a reconnect window has closed, so a check for 0 also proves that one was opened.
    int attemptsLeftRunning = -1;
    // Runs once, as the reconnect window shows.
    std::function<void()> whileReconnecting;
};

// A bound on the whole road, against hangs: a login step may wait 10 s on a loaded machine.
constexpr std::chrono::seconds kRoadLimit(60);

// The waits below look for this text in the events, so a change of wording in the client shows up
// as a wait that runs out.
const QString kLost = QStringLiteral("The connection was lost. Do you want to reconnect?");
const QString kRetry = QStringLiteral("Reconnect failed. Try again?");
const QString kGiveUp = QStringLiteral("Unable to reconnect to the server. Please save all documents locally.");

// Makes the server drop a connection when a keep-alive command arrives on it. The entry is added
// to the given settings, so it can be combined with others such as a throttle.
QJsonObject dropKeepAlive(QJsonObject Config = {})
{
    Config.insert(QStringLiteral("drop_on"), QJsonArray { QJsonObject { { QStringLiteral("command"), "keepalive" } } });
    return Config;
}

// A logged-in session with all the parts of the road joined up. The members are built from top to
// bottom and each needs those above it: the window, then main, then the core inside main, then
// login, timers and loss. Changing their order would hand out references to objects not yet built.
class Reconnect : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        ASSERT_TRUE(QDir().mkpath(service.server().homePath() + QStringLiteral("/Music")));
        main.InitMainForm();
        core.files.TempFolder = temp.filePath(QStringLiteral("Orvan"));
        testsupport::LoadStartState(core);
        service.configure(core.ftp());
        // The window was built before the login and the session, so it gets both only now.
        window.login = &login;
        window.core = &core;
        // The transfer engine reports its connection's loss to the window.
        window.onConnectionLost = [this] { loss.ConnectionLost(); };
        ClientConfig().KeepAliveEnabled = true;
        ClientConfig().KeepAliveInterval = 5;
        quint8 reason = 99;
        ASSERT_TRUE(login.Login(QStringLiteral("alice"), QStringLiteral("secret"), reason));
        // Drops the events of the first login. The server's command log is not cleared, which is
        // why tests note commandCount() before they begin.
        window.events.clear();
    }

    // login and loss are destroyed before main and the window, so a connection closing during the
    // destruction must no longer find them.
    void TearDown() override
    {
        window.login = nullptr;
        window.onConnectionLost = nullptr;
        // Objects given to deleteLater() go only when this event is delivered; doing it here
        // deletes them while the fixture still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // New settings replace the old ones, so an empty object lifts every fault. A failed ASSERT
    // leaves only this helper, hence the ASSERT_NO_FATAL_FAILURE around the calls.
    void configure(const QJsonObject& Config) { ASSERT_TRUE(service.server().setConfig(Config)); }

    // Both connections lost the way a keep-alive finds it: the keep-alive's commands run on a thread of their own,
    // and the main thread hears of both closes only afterwards. Then the road runs until the reconnect has ended.
    void dropBothAndWait()
    {
        std::thread keepAlive([this] {
            // The keep-alive sends commands on both connections, so it holds the command lock for
            // as long as it runs.
            const auto lock = core.LockCommand();
            timers.DoFtpConnectionKeepAlive(5000, true);
        });
        // The main thread is blocked here and handles no events until both connections have been
        // dropped.
        keepAlive.join();
        // The question proves that the road has begun. Waiting for the flag alone could end too
        // early, since it is also false before the loss is noticed.
        ASSERT_TRUE(
            processEventsUntil([this] { return window.events.contains(QStringLiteral("Ask ") + kLost); }, kRoadLimit));
        ASSERT_TRUE(processEventsUntil([this] { return !core.IsReconnecting; }, kRoadLimit));
        // Delivers what is still queued, so that a second question would be counted by the checks
        // that follow.
        testsupport::flushPostedEvents();
    }

    // "user: line" of the commands the emulator received from Index on.
    QStringList commandsFrom(qsizetype Index)
    {
        QStringList lines;
        const QList<QJsonObject> log = service.server().commandLog();
        for (qsizetype i = Index; i < log.size(); ++i)
            lines.append(log.at(i).value(QStringLiteral("user")).toString() + QStringLiteral(": ")
                + log.at(i).value(QStringLiteral("line")).toString());
        return lines;
    }

    // Taken before an action, this is the index at which commandsFrom() starts to list what the
    // action sent.
    qsizetype commandCount() { return service.server().commandLog().size(); }

    // Counts only events that match the whole text.
    int asked(const QString& Text) { return window.events.count(QStringLiteral("Ask ") + Text); }

    testsupport::ProgramFolder folder;
    foundation::ProgramObjects objects { foundation::Program::Client };
    TLxUserData userData;
    testsupport::FakeNetState net;
    testsupport::RelayedService service;
    ReconnectingWindow window;
    QTemporaryDir temp;
    client::MainSession main { window, [] { return true; } };
    // Refers to the session owned by main and therefore has to be declared after it.
    session::Session& core = main.Core();
    client::SessionLogin login { main, window };
    client::SessionTimers timers { main };
    client::ConnectionLoss loss { main, login, window, window };
};

TEST_F(Reconnect, BothConnectionsLostAskOnceAndTheCountdownReconnectsIntoTheFolderOnShow)
{
    // The folder on show when the connection goes; the CWD expected at the end must lead back to
    // it.
    core.session.RemoteDir = QStringLiteral("/users/alice/Music");
    core.files.ReturnFolder = core.session.RemoteDir;
    ASSERT_NO_FATAL_FAILURE(configure(dropKeepAlive()));
    // No button is pressed: the countdown of 10 seconds runs out and button 0, Yes, is taken.
    window.asking.answerByTimeout();
    const qsizetype before = commandCount();

    ASSERT_NO_FATAL_FAILURE(dropBothAndWait());

    // Two connections were lost, but the user is asked once.
    ASSERT_EQ(window.asking.calls().size(), 1u);
    const ScriptedDialogService::Call& question = window.asking.calls().front();
    EXPECT_EQ(question.kind, ScriptedDialogService::Kind::Auto);
    EXPECT_EQ(question.text, kLost);
    EXPECT_EQ(question.dlgType, MsgDlgType::Confirmation);
    EXPECT_EQ(question.buttons, (foundation::MsgDlgButtons { foundation::MsgDlgBtn::Yes, foundation::MsgDlgBtn::No }));
    EXPECT_EQ(question.defaultButton, 0);
    EXPECT_EQ(question.seconds, 10);
    // Result 1 is a successful reconnect; the refused and the cancelled runs end with 2. The mail
    // login and the alive timer come only after the window has closed.
    EXPECT_TRUE(testsupport::inOrder(window.events,
        { "SuspendMailAliveThread", "AliveTimer off", "Reconnect window shown", "Message Reconnecting...",
            "Reconnect window hidden", "Reconnect result 1", "MailLogin", "AliveTimer on" }))
        << window.events.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(window.attemptsLeftRunning, 0);

    const QStringList after = commandsFrom(before);
    // Both keep-alives come first, then the main login and only then the transfer login. The
    // folder is restored once both connections are back.
    EXPECT_TRUE(testsupport::inOrder(after,
        { "alice: keepalive", "alice_FTRANS: keepalive", "alice: USER alice", "alice: PASS ***",
            "alice_FTRANS: USER alice_FTRANS", "alice_FTRANS: PASS ***", "alice: CWD /users/alice/Music",
            "alice: STARTMP3" }))
        << after.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(core.IsLoggedIn());
    EXPECT_TRUE(core.ftp().Connected());
    EXPECT_TRUE(core.TransferFtp().Connected());
    EXPECT_FALSE(core.IsReconnecting);
}

// A close reported while no one is logged in, or by the logout itself, is no loss.
struct NoLossCase : NamedCase
{
    quint8 state;
    bool loggingOut;
};

class NoQuestion : public Reconnect, public ::testing::WithParamInterface<NoLossCase>
{
};

TEST_P(NoQuestion, WhenTheMainConnectionCloses)
{
    // The connection stays open and only the state is changed, so the close that follows is a real
    // one.
    core.session.SessionState = GetParam().state;
    core.session.LoggingOut = GetParam().loggingOut;
    QuitIfConnected(core.ftp());
    testsupport::flushPostedEvents();
    // Put back so that the end of the fixture does not run as part of a logout.
    core.session.LoggingOut = false;

    EXPECT_TRUE(window.asking.calls().empty());
    // This is the first event of the road, so its absence shows that the road was not entered.
    EXPECT_FALSE(window.events.contains(QStringLiteral("SuspendMailAliveThread")));
    EXPECT_FALSE(core.IsReconnecting);
}

// In the last case the session still counts as logged in, so only the logout flag keeps the
// question away.
INSTANTIATE_TEST_SUITE_P(Closes, NoQuestion,
    ::testing::Values(NoLossCase { { "NotLoggedIn" }, TLxSessionInfo::ssNotConnected, false },
        NoLossCase { { "LoggingIn" }, TLxSessionInfo::ssLoggingIn, false },
        NoLossCase { { "LoggingOut" }, TLxSessionInfo::ssLoggedIn, true }));

TEST_F(Reconnect, ALogoutAsksNothingMore)
{
    // The one answer is for the logout's own question. A question about the loss would be a second
    // call.
    window.asking.answer(foundation::mrYes);
    ASSERT_TRUE(login.Logout(false));
    testsupport::flushPostedEvents();
    EXPECT_EQ(window.asking.calls().size(), 1u);
    EXPECT_FALSE(core.IsReconnecting);
}

TEST_F(Reconnect, AThrottledSingleDownloadIsAbortedBeforeTheQuestion)
{
    // At this rate 2,000,000 bytes take 20 seconds or more, which leaves ample time to drop the
    // other connection in mid-download.
    ASSERT_NO_FATAL_FAILURE(configure(dropKeepAlive(QJsonObject { { QStringLiteral("throttle_bps"), 100000 } })));
    ASSERT_NO_FATAL_FAILURE(
        testsupport::writeFile(service.server().homePath() + QStringLiteral("/film.avi"), QByteArray(2000000, 'f')));
    window.asking.answer(foundation::mrYes);
    // Once the download moves, the transfer connection goes, from the keep-alive's thread.
    QTimer drop;
    // Declared outside the timer's handler because it has to be joined after the download has
    // returned.
    std::thread keepAlive;
    QObject::connect(&drop, &QTimer::timeout, [&] {
        // Waits for the first bytes and starts the thread once. Assigning to a std::thread that is
        // still joinable would end the program.
        if (core.ftp().ByteCount() <= 0 || keepAlive.joinable())
            return;
        keepAlive = std::thread([this] { core.TransferFtp().KeepAlive(); });
    });
    drop.start(20);

    // Returns only when the download is over, yet handles events meanwhile; otherwise the timer
    // could not fire.
    EXPECT_FALSE(core.Single().ProtectedDownload(
        QStringLiteral("/users/alice/film.avi"), temp.filePath(QStringLiteral("film.avi")), false));
    drop.stop();
    // If the download failed before any byte came, no thread was started, and join() would throw.
    if (keepAlive.joinable())
        keepAlive.join();
    ASSERT_TRUE(processEventsUntil([this] { return asked(kLost) > 0 && !core.IsReconnecting; }, kRoadLimit));

    EXPECT_EQ(asked(kLost), 1);
    // The progress display has to be gone before the question appears.
    EXPECT_TRUE(testsupport::inOrder(
        window.events, { "Gauge hidden", "Ask The connection was lost. Do you want to reconnect?" }))
        << window.events.join(QLatin1Char('\n')).toStdString();
    // The aborted download must not leave a partial file behind.
    EXPECT_FALSE(QFile::exists(temp.filePath(QStringLiteral("film.avi"))));
    EXPECT_TRUE(core.TransferFtp().Connected());
}

TEST_F(Reconnect, ARefusedMainLoginAsksToRetryAndNoEndsTheSession)
{
    ASSERT_NO_FATAL_FAILURE(configure(dropKeepAlive()));
    // Answers are used in the order queued: the countdown for the loss, No to the retry, OK to the
    // final message.
    window.asking.answerByTimeout();
    window.asking.answer(foundation::mrNo);
    window.asking.answer(foundation::mrOk);
    // The refusal is set only once the reconnect window shows. Until then the settings that drop
    // the keep-alives must stay in force, and the refusal replaces them.
    window.whileReconnecting = [this] {
        ASSERT_TRUE(service.server().setConfig(
            QJsonObject { { QStringLiteral("refuse_login"), QJsonObject { { QStringLiteral("code"), 530 } } } }));
    };
    const qsizetype before = commandCount();

    ASSERT_NO_FATAL_FAILURE(dropBothAndWait());

    ASSERT_EQ(window.asking.calls().size(), 3u);
    const ScriptedDialogService::Call& retry = window.asking.calls()[1];
    EXPECT_EQ(retry.kind, ScriptedDialogService::Kind::Auto);
    EXPECT_EQ(retry.text, kRetry);
    EXPECT_EQ(retry.dlgType, MsgDlgType::Error);
    EXPECT_EQ(retry.defaultButton, 0);
    EXPECT_EQ(retry.seconds, 10);
    const ScriptedDialogService::Call& giveUp = window.asking.calls()[2];
    EXPECT_EQ(giveUp.text, kGiveUp);
    EXPECT_EQ(giveUp.dlgType, MsgDlgType::Information);
    EXPECT_EQ(giveUp.buttons, foundation::MsgDlgButtons { foundation::MsgDlgBtn::OK });
    EXPECT_EQ(asked(kGiveUp), 1);

    const QStringList after = commandsFrom(before);
    EXPECT_TRUE(after.contains(QStringLiteral("alice: PASS ***")));
    // The transfer connection waits for the main one.
    EXPECT_TRUE(after.filter(QStringLiteral("alice_FTRANS: USER")).isEmpty())
        << after.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(after.filter(QStringLiteral("STARTMP3")).isEmpty());
    EXPECT_FALSE(window.events.contains(QStringLiteral("MailLogin")));
    // A refusal that is not retried ends the session: result 2, then the login fields are cleared
    // and the view changes.
    EXPECT_TRUE(testsupport::inOrder(window.events, { "Reconnect result 2", "ClearLoginFields", "View 1" }));
    EXPECT_EQ(core.session.SessionState, TLxSessionInfo::ssNotConnected);
    EXPECT_FALSE(core.IsReconnecting);
}

TEST_F(Reconnect, ARetryAfterARefusedTransferLoginLogsInTheTransferConnectionAlone)
{
    ASSERT_NO_FATAL_FAILURE(configure(dropKeepAlive()));
    // One countdown is for the question about the loss, the other for the retry; both run out into
    // going on.
    window.asking.answerByTimeout();
    window.asking.answerByTimeout();
    window.whileReconnecting = [this] {
        // Refuses the transfer user alone, so the main login of the same round succeeds.
        ASSERT_TRUE(service.server().setConfig(QJsonObject { { QStringLiteral("refuse_login"),
            QJsonObject { { QStringLiteral("code"), 530 }, { QStringLiteral("user"), "alice_FTRANS" } } } }));
    };
    qsizetype retryAt = -1;
    const qsizetype before = commandCount();
    // The second question is the retry: the next round finds the refusal lifted.
    window.asking.whileAsking = [this, &retryAt] {
        // The outer step runs at the question about the loss and only sets this one, which then
        // runs at the retry question.
        window.asking.whileAsking = [this, &retryAt] {
            // Marks where the second round begins; it is taken before the refusal is lifted and
            // before the retry is answered.
            retryAt = commandCount();
            ASSERT_TRUE(service.server().setConfig({}));
        };
    };

    ASSERT_NO_FATAL_FAILURE(dropBothAndWait());

    EXPECT_EQ(asked(kRetry), 1);
    ASSERT_GT(retryAt, before);
    // retryAt - before is the number of commands in the first round: with before at 20 and retryAt
    // at 27, the first 7 lines belong to it.
    const QStringList firstRound = commandsFrom(before).mid(0, retryAt - before);
    EXPECT_TRUE(firstRound.contains(QStringLiteral("alice: USER alice")));
    EXPECT_TRUE(firstRound.contains(QStringLiteral("alice_FTRANS: PASS ***")));
    const QStringList secondRound = commandsFrom(retryAt);
    // The main connection is still logged in from the first round, so it must not send USER again.
    EXPECT_TRUE(secondRound.filter(QStringLiteral("alice: USER")).isEmpty())
        << secondRound.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(testsupport::inOrder(
        secondRound, { "alice_FTRANS: USER alice_FTRANS", "alice_FTRANS: PASS ***", "alice: STARTMP3" }))
        << secondRound.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(core.TransferFtp().Connected());
    EXPECT_TRUE(core.IsLoggedIn());
}

TEST_F(Reconnect, CancelDuringAnAttemptClosesAtOnceAndDisconnectsOnlyAfterTheAttemptHasGone)
{
    ASSERT_NO_FATAL_FAILURE(configure(dropKeepAlive()));
    window.asking.answerByTimeout();
    window.whileReconnecting = [this] {
        // The answer to PASS is held back for 60 seconds, so an attempt is sure to be under way
        // when Cancel comes.
        ASSERT_TRUE(service.server().setConfig(QJsonObject { { QStringLiteral("delays"),
            QJsonArray { QJsonObject { { QStringLiteral("command"), "PASS" }, { QStringLiteral("ms"), 60000 } } } } }));
        // Cancel once the attempt waits for its PASS (the login's came before).
        const qsizetype sent = service.server().commandLines(QStringLiteral("alice")).count(QStringLiteral("PASS ***"));
        // Owned by the reconnect run, so the timer goes with it and cannot fire into a run that
        // has ended.
        auto* poll = new QTimer(window.run);
        QObject::connect(poll, &QTimer::timeout, window.run, [this, poll, sent] {
            if (service.server().commandLines(QStringLiteral("alice")).count(QStringLiteral("PASS ***")) <= sent)
                return;
            // Stopped first, so that a further tick cannot press Cancel again while the click is
            // being handled.
            poll->stop();
            window.run->btnCancelClick();
        });
        poll->start(20);
    };
    testsupport::TraceCapture traces;
    QElapsedTimer elapsed;
    elapsed.start();

    ASSERT_NO_FATAL_FAILURE(dropBothAndWait());

    // Well before the PASS would have been answered.
    EXPECT_LT(elapsed.elapsed(), 30000);
    EXPECT_EQ(window.attemptsLeftRunning, 0);
    // Only the question about the loss was asked; a cancel must not lead to the offer to retry.
    EXPECT_EQ(window.asking.calls().size(), 1u);
    EXPECT_TRUE(testsupport::inOrder(
        window.events, { "Reconnect window shown", "Reconnect window hidden", "Reconnect result 2", "View 1" }));
    EXPECT_EQ(core.session.SessionState, TLxSessionInfo::ssNotConnected);
    const QStringList lines = traces.lines();
    const qsizetype closed = lines.indexOf(QStringLiteral("test: the reconnect window has closed"));
    ASSERT_GE(closed, 0);
    // An attempt still at work would go on writing such lines, so none may follow the mark of the
    // closed window.
    for (qsizetype i = closed; i < lines.size(); ++i) {
        EXPECT_FALSE(
            lines.at(i).startsWith(QLatin1String("LxFtpClient.")) || lines.at(i).startsWith(QLatin1String("Reconnect")))
            << lines.at(i).toStdString();
    }
    // A login after it is not held up by the stopped attempt.
    quint8 reason = 99;
    // Lifts the delay, without which this login would have to wait for its own PASS.
    ASSERT_TRUE(service.server().setConfig({}));
    EXPECT_TRUE(login.Login(QStringLiteral("alice"), QStringLiteral("secret"), reason));
}

TEST_F(Reconnect, AQueuedUploadThatFailedMeanwhileIsReportedOnceAfterTheWindowHasClosed)
{
    // The upload of 200,000 bytes is cut after 4,096, so here the transfer itself finds the loss
    // and no keep-alive is needed.
    ASSERT_NO_FATAL_FAILURE(configure(QJsonObject { { QStringLiteral("drop_connection_after_bytes"), 4096 } }));
    QTemporaryDir local;
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(local.filePath(QStringLiteral("big.bin")), QByteArray(200000, 'b')));
    // Yes reconnects; the No queued next answers the report of the failed upload.
    window.asking.answer(foundation::mrYes);
    window.asking.answer(foundation::mrNo);
    // Lifted before the attempts go on, so that the new connections are not cut as well.
    window.whileReconnecting = [this] { ASSERT_TRUE(service.server().setConfig({})); };

    main.BulkTransfer->StartTransfer(
        { QStringLiteral("big.bin") }, local.path(), QStringLiteral("/users/alice"), {}, tdUpload, 1);
    ASSERT_TRUE(processEventsUntil([this] { return asked(kLost) > 0 && !core.IsReconnecting; }, kRoadLimit));
    testsupport::flushPostedEvents();

    const QString failed = QStringLiteral("Ask Failed uploading");
    // Matches by a part of the text, so the report is found whatever follows these words, and a
    // second one would be counted.
    ASSERT_EQ(window.events.filter(failed).size(), 1) << window.events.join(QLatin1Char('\n')).toStdString();
    const qsizetype reported = window.events.indexOf(window.events.filter(failed).front());
    // Both are positions in the same list of events; the greater one came later.
    EXPECT_GT(reported, window.events.indexOf(QStringLiteral("Reconnect window hidden")));
    EXPECT_TRUE(core.TransferFtp().Connected());
}

TEST_F(Reconnect, TheTraceHidesThePasswordOnBothConnections)
{
    ASSERT_NO_FATAL_FAILURE(configure(dropKeepAlive()));
    window.asking.answerByTimeout();
    // Starts after the fixture's login, so the PASS lines found below come from the reconnect.
    testsupport::TraceCapture traces;

    ASSERT_NO_FATAL_FAILURE(dropBothAndWait());

    const QStringList lines = traces.lines();
    EXPECT_TRUE(lines.contains(QStringLiteral("ftpDisplay (ftp): > PASS *** HIDDEN *** ")));
    EXPECT_TRUE(lines.contains(QStringLiteral("ftpDisplay (TransferFtp): > PASS *** HIDDEN *** ")));
    // "secret" is the password the fixture logs in with; it must not appear in any line, whatever
    // its form.
    EXPECT_TRUE(lines.filter(QStringLiteral("secret")).isEmpty())
        << lines.filter(QStringLiteral("secret")).join(QLatin1Char('\n')).toStdString();
}

// A handler of the main connection that throws closes the connection, through the main window's handler that the
// transfer engine's passes the exception on to, and the loss road follows.
TEST_F(Reconnect, AFailingHandlerOfTheMainConnectionLeadsToTheQuestion)
{
    // With No the session ends without an attempt, which is why the connection is expected to stay
    // closed.
    window.asking.answer(foundation::mrNo);
    testsupport::TraceCapture traces;
    // Dir() below makes the client call this for the listing, so the exception arises inside a
    // handler of the main connection.
    core.ftp().OnDisplayFile = [](platform::ftp::FtpClient&, const QString&) { throw std::runtime_error("bad line"); };
    core.ftp().SetDisplayFileFlag(true);
    {
        const auto lock = core.LockCommand();
        core.ftp().Dir();
    }
    // Removed so that no later listing throws again.
    core.ftp().OnDisplayFile = nullptr;
    ASSERT_TRUE(processEventsUntil([this] { return asked(kLost) > 0 && !core.IsReconnecting; }, kRoadLimit));

    EXPECT_TRUE(traces.lines().contains(QStringLiteral("ftpBgException: bad line")));
    EXPECT_FALSE(core.ftp().Connected());
    EXPECT_EQ(core.session.SessionState, TLxSessionInfo::ssNotConnected);
}

// The reconnect window's wait inside the handler of the reconnect event still delivers what was queued behind that
// event before it ran.
TEST_F(Reconnect, AnEventQueuedBeforeTheReconnectRunsArrivesWhileTheWindowIsOpen)
{
    window.asking.answer(foundation::mrYes);
    // Called directly although nothing has been closed. It only queues the reconnect, so the call
    // posted next stands behind it in the queue.
    loss.ConnectionLost();
    QObject receiver;
    bool delivered = false;
    bool whileOpen = false;
    QMetaObject::invokeMethod(
        &receiver,
        [&] {
            delivered = true;
            // run is set only while the window's Execute is at work, so this tells whether the
            // call arrived during the wait or after it.
            whileOpen = window.run != nullptr;
        },
        Qt::QueuedConnection);

    ASSERT_TRUE(processEventsUntil([this] { return !core.IsReconnecting; }, kRoadLimit));

    EXPECT_TRUE(delivered);
    // Delivery alone would not be enough: an event held back until the window had closed would
    // also arrive in the end.
    EXPECT_TRUE(whileOpen);
    EXPECT_TRUE(window.events.contains(QStringLiteral("Reconnect result 1")));
}

} // namespace
