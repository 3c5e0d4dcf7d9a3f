// The player's decisions over a scripted audio layer: the stream token comes from the service emulator behind the
// relay, each open waits until the test lets it succeed or fail.

#include "player/PlayerController.h"
#include "session/Session.h"
#include "tests/support/EventWait.h"
#include "tests/support/LoggedInSession.h"
#include "tests/support/ScriptedAudio.h"
#include "tests/support/SessionTestHelpers.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPrinters.h"
#include "tests/support/TraceCapture.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using player::PlayerController;
using Event = player::AudioOutput::Event;

// The directory as the server names it; the expected SITE STREAM commands are built from it.
const QString kMusic = QStringLiteral("/users/alice/Music/");
constexpr int kStreamPort = 4711;

// Joins a real PlayerController to an emulated server and a scripted audio layer. PlayTrack sends
// its command to the server, the open then waits in the audio layer, and the test decides its
// outcome with succeed or fail. Results come back through the event loop, so a test has to run it,
// by one of the wait helpers, before it checks what an open led to.
class PlayerControllerTest : public ::testing::Test
{
protected:
    // Three tracks a, b and c in Music, the second with tags.
    void start(const QJsonObject& Config = {})
    {
        // Config carries the emulator's settings, such as scripted replies; the default empty
        // object adds none.
        service = std::make_unique<testsupport::RelayedService>(Config);
        ASSERT_TRUE(service->start()) << service->errorString().toStdString();
        for (const char* name : { "a.mp3", "b.mp3", "c.mp3" })
            testsupport::writeFile(service->server().homePath() + QStringLiteral("/Music/") + QLatin1String(name), "x");
        // The assertions inside a helper leave only that helper, so the wrapper is needed to leave
        // start() as well when the login fails.
        ASSERT_NO_FATAL_FAILURE(
            testsupport::logInDirectly(core, *service, tempDir.path(), testsupport::TransferConnection::Closed));
        // Has to be set before the first play, since the stream address is built with this port.
        core.session.StreamPort = kStreamPort;
        // Appends to the list in place. A test that calls start() again must first put in an empty
        // list, or the tracks would be there twice and "c" would no longer be the last one.
        for (const char* name : { "a", "b", "c" }) {
            TLxPlaylistItem item;
            item.FileName = kMusic + QLatin1String(name) + QStringLiteral(".mp3");
            playlist.List->Add(item);
        }
        // 3000 is the net buffer, which the first play test finds again in audio.netBuffer.
        controller = std::make_unique<PlayerController>(core, audio, playlist, 3000);
        controller->WindowShown();
    }

    // Gives the track at Index these tags by building a new list and swapping it in; the other
    // items are copied unchanged. Call it before the play that is to show the tags.
    void setTrack(int Index, const QString& Artist, const QString& Title, int Duration)
    {
        auto list = std::make_shared<TLxPlaylist>();
        for (int i = 0; i < playlist.List->Count(); ++i) {
            TLxPlaylistItem item = playlist.List->GetItem(i);
            if (i == Index) {
                item.Artist = Artist;
                item.Title = Title;
                item.Duration = Duration;
            }
            list->Add(item);
        }
        playlist.List = list;
    }

    // Waits until the Count-th open has begun.
    void waitForOpen(int Count)
    {
        // Opens are counted over the life of the audio object, and clearCalls does not reset that
        // count. A test that starts several controllers must therefore add the opens made so far.
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return audio.opens() >= Count; }));
    }
    // Waits until every stream thread has handed its result over.
    void waitForThreads()
    {
        // Reaching zero threads means the controller has dealt with the results too, so its state
        // can be checked right afterwards.
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return controller->StreamThreads() == 0; }));
    }
    // Plays Index and lets its open (the Count-th) succeed; returns the stream's handle.
    player::AudioOutput::Handle playAndOpen(int Index, int Count = 1)
    {
        controller->PlayTrack(Index);
        waitForOpen(Count);
        // Count is one-based while the audio layer numbers its opens from zero: the second open is
        // succeed(1).
        const auto handle = audio.succeed(Count - 1);
        waitForThreads();
        return handle;
    }

    // Returns the SITE commands called Name that the server received from alice, in order. The
    // trailing space keeps a longer command name that merely starts with Name from matching. The
    // log belongs to the emulator, so a new service starts with an empty one.
    QStringList site(const QString& Name) const
    {
        return service->server()
            .commandLines(QStringLiteral("alice"))
            .filter(QStringLiteral("SITE ") + Name + QLatin1Char(' '));
    }
    // The token in the address of open Index.
    QString tokenOf(int Index) const { return audio.openUrl(Index).section(QLatin1Char('/'), -1); }

    // Members are destroyed from the last to the first. The controller holds references to core,
    // audio and playlist and must stay below them, so that it goes first and joins its threads
    // while they still exist.
    QTemporaryDir tempDir;
    testsupport::FakeSessionWindow window;
    session::Session core { window };
    std::unique_ptr<testsupport::RelayedService> service;
    testsupport::ScriptedAudio audio;
    // The function passed in returns 0 for whatever it is asked, which keeps the playlist's
    // choices the same from run to run.
    player::OwnPlaylist playlist { core, [](int) { return 0; } };
    std::unique_ptr<PlayerController> controller;
};

TEST_F(PlayerControllerTest, APlayConnectsToTheTokensAddressAndPlaysWhenTheOpenSucceeds)
{
    ASSERT_NO_FATAL_FAILURE(start());
    controller->PlayTrack(1);

    // Checked before the audio layer has answered: the token has already been fetched when
    // PlayTrack returns, but the transport stays disabled until there is a stream to control.
    EXPECT_EQ(controller->PlayState(), PlayerController::psConnecting);
    EXPECT_EQ(controller->Display().TrackHint, QStringLiteral("[Connecting] b"));
    EXPECT_FALSE(controller->Display().TransportEnabled);
    EXPECT_TRUE(controller->Display().PlayDown);
    EXPECT_EQ(site(QStringLiteral("STREAM")),
        QStringList { QStringLiteral("SITE STREAM ") + kMusic + QStringLiteral("b.mp3") });
    ASSERT_NO_FATAL_FAILURE(waitForOpen(1));
    // The emulator's token of 32 hex digits forms the whole path of the address; tokenOf relies on
    // it being the last section.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^http://127\\.0\\.0\\.1:4711/[0-9a-f]{32}$"))
                    .match(audio.openUrl(0))
                    .hasMatch())
        << audio.openUrl(0).toStdString();
    EXPECT_EQ(controller->Token(), tokenOf(0));
    EXPECT_EQ(audio.netBuffer, 3000);

    const auto handle = audio.succeed(0);
    ASSERT_NO_FATAL_FAILURE(waitForThreads());
    EXPECT_EQ(controller->PlayState(), PlayerController::psPlaying);
    EXPECT_EQ(controller->Channel(), handle);
    // The order matters: other audio is silenced first, and the volume is set before play, so the
    // stream does not begin at a wrong level.
    EXPECT_EQ(audio.calls(),
        (QStringList { QStringLiteral("stopAll"), QStringLiteral("volume 1 50"), QStringLiteral("play 1") }));
    EXPECT_EQ(controller->Display().TrackHint, QStringLiteral("b"));
    EXPECT_TRUE(controller->Display().TransportEnabled);
    EXPECT_TRUE(controller->Display().TimeVisible);
    EXPECT_EQ(playlist.List->CurrentTrack, 1);
}

TEST_F(PlayerControllerTest, APlayWhilePlayingEndsTheOldStreamAndItsTokenOnTheServer)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const auto first = playAndOpen(0);
    const QString firstToken = tokenOf(0);
    audio.clearCalls();

    // The second open of this test, hence Count 2; its stream gets handle 2 in the calls below.
    const auto second = playAndOpen(1, 2);

    // The old stream is stopped and freed before the new one is set up, so the two never sound
    // together.
    EXPECT_EQ(audio.calls(),
        (QStringList { QStringLiteral("stop 1"), QStringLiteral("free 1"), QStringLiteral("stopAll"),
            QStringLiteral("volume 2 50"), QStringLiteral("play 2") }));
    // Only the first token is ended; the second belongs to the stream now playing.
    EXPECT_EQ(site(QStringLiteral("PLKILL")), QStringList { QStringLiteral("SITE PLKILL ") + firstToken });
    EXPECT_NE(first, second);
    EXPECT_EQ(controller->Channel(), second);
    EXPECT_EQ(controller->PlayState(), PlayerController::psPlaying);
}

// A request overtaken while it connects never plays, whether its open was cancelled or returned a stream anyway;
// a stream it got is freed exactly once.
TEST_F(PlayerControllerTest, OnlyTheLastOfTwoPlaysWhileConnectingStarts)
{
    for (const bool firstOpened : { false, true }) {
        SCOPED_TRACE(firstOpened ? "first open returned a stream" : "first open cancelled");
        // The controller goes before the service it talks to, and the list is emptied because
        // start() appends its tracks again.
        controller.reset();
        service.reset();
        playlist.List = std::make_shared<TLxPlaylist>();
        audio.clearCalls();
        ASSERT_NO_FATAL_FAILURE(start());
        // The audio object outlives the rounds: the first makes opens 0 and 1, so base is 2 in the
        // second.
        const int base = audio.opens();
        testsupport::TraceCapture trace;

        controller->PlayTrack(0);
        ASSERT_NO_FATAL_FAILURE(waitForOpen(base + 1));
        // The test does not wait for the threads here, so the next PlayTrack overtakes a request
        // whose open has already returned a stream. In the other round the open is still waiting,
        // and 0 stands for no stream.
        const auto overtaken = firstOpened ? audio.succeed(base) : 0;
        controller->PlayTrack(1);
        ASSERT_NO_FATAL_FAILURE(waitForOpen(base + 2));
        // By now the first open is over in both rounds, either answered above or cancelled by the
        // second play.
        EXPECT_FALSE(audio.isPending(base));
        const auto last = audio.succeed(base + 1);
        ASSERT_NO_FATAL_FAILURE(waitForThreads());

        EXPECT_EQ(controller->Channel(), last);
        EXPECT_EQ(controller->PlayState(), PlayerController::psPlaying);
        // One trace line for the overtaken request, whichever way its open ended.
        EXPECT_EQ(trace.linesStartingWith(QStringLiteral("stopped ")).size(), 1);
        EXPECT_EQ(audio.calls().filter(QRegularExpression(QStringLiteral("^play "))),
            QStringList { QStringLiteral("play %1").arg(last) });
        if (overtaken) {
            EXPECT_EQ(audio.calls().count(QStringLiteral("free %1").arg(overtaken)), 1);
        }
    }
}

TEST_F(PlayerControllerTest, StopWhileConnectingNeverStartsTheStreamNorEndsTheToken)
{
    ASSERT_NO_FATAL_FAILURE(start());
    testsupport::TraceCapture trace;
    controller->PlayTrack(0);
    ASSERT_NO_FATAL_FAILURE(waitForOpen(1));

    controller->acStop();
    // acStop also has to release the waiting open; otherwise its thread would not finish, as the
    // test never answers it.
    ASSERT_NO_FATAL_FAILURE(waitForThreads());

    EXPECT_EQ(controller->PlayState(), PlayerController::psStopped);
    EXPECT_EQ(controller->Display().TrackHint, QStringLiteral("Stopped."));
    EXPECT_TRUE(controller->Display().StopDown);
    // Handle 0 means that no stream is held.
    EXPECT_EQ(controller->Channel(), 0u);
    EXPECT_TRUE(audio.calls().filter(QRegularExpression(QStringLiteral("^play "))).isEmpty());
    EXPECT_EQ(trace.linesStartingWith(QStringLiteral("stopped 0")).size(), 1);
    // A token was received but never led to a stream, so no command to end it is sent.
    EXPECT_TRUE(site(QStringLiteral("PLKILL")).isEmpty());
}

TEST_F(PlayerControllerTest, AFailedOpenShowsNotPlayingAndLeavesNoTokenToEnd)
{
    ASSERT_NO_FATAL_FAILURE(start());
    testsupport::TraceCapture trace;
    controller->PlayTrack(0);
    ASSERT_NO_FATAL_FAILURE(waitForOpen(1));
    audio.fail(0);
    ASSERT_NO_FATAL_FAILURE(waitForThreads());

    EXPECT_EQ(controller->PlayState(), PlayerController::psStopped);
    EXPECT_EQ(controller->Display().TrackHint, QStringLiteral("Not playing."));
    EXPECT_EQ(trace.linesStartingWith(QStringLiteral("Can't play stream ")),
        QStringList { QStringLiteral("Can't play stream ") + audio.openUrl(0) });
    // Close ends the token of the current stream on the server, so a failed open has to clear it
    // first.
    EXPECT_TRUE(controller->Token().isEmpty());
    controller->Close();
    EXPECT_TRUE(site(QStringLiteral("PLKILL")).isEmpty());
}

// No token, or one that cannot be an address's path: nothing is opened and the player shows "Stopped.".
TEST_F(PlayerControllerTest, AFailedOrUnusableTokenStopsWithoutAnOpen)
{
    struct Case : NamedCase
    {
        QString reply;
    };
    // The inner braces fill the NamedCase base, which comes before the struct's own members. The
    // last two replies carry the success code 200, so it is the token itself that has to be turned
    // down.
    const std::vector<Case> cases {
        { { "refused" }, QStringLiteral("550 No such file") },
        { { "tab in the token" }, QStringLiteral("200 ab\tcd") },
        { { "control character" }, QStringLiteral("200 ab\x01") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller.reset();
        service.reset();
        playlist.List = std::make_shared<TLxPlaylist>();
        ASSERT_NO_FATAL_FAILURE(
            start(testsupport::replyRules({ testsupport::replyRule(QStringLiteral("SITE STREAM"), c.reply) })));
        const int before = audio.opens();
        controller->PlayTrack(0);
        // Gives an open that was merely queued the chance to show up before the count is compared.
        testsupport::flushPostedEvents();
        EXPECT_EQ(audio.opens(), before);
        EXPECT_EQ(controller->PlayState(), PlayerController::psStopped);
        EXPECT_EQ(controller->Display().TrackHint, QStringLiteral("Stopped."));
        EXPECT_EQ(controller->StreamThreads(), 0);
    }
}

TEST_F(PlayerControllerTest, TheEndOfATrackPlaysTheNextByTheRepeatMode)
{
    struct Case : NamedCase
    {
        quint8 repeat;
        int playing;
        QString next; // empty: the player stops
    };
    // The tracks are numbered 0 to 2. Repeat all goes from 2 back to 0, repeat track plays 1
    // again, and with repeat off only the end of the last track stops the player.
    const std::vector<Case> cases {
        { { "last track, repeat off" }, player::rmOff, 2, {} },
        { { "last track, repeat all" }, player::rmAll, 2, QStringLiteral("a.mp3") },
        { { "repeat track" }, player::rmTrack, 1, QStringLiteral("b.mp3") },
        { { "middle track, repeat off" }, player::rmOff, 0, QStringLiteral("b.mp3") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller.reset();
        service.reset();
        playlist.List = std::make_shared<TLxPlaylist>();
        ASSERT_NO_FATAL_FAILURE(start());
        const int base = audio.opens();
        controller->SetRepeat(c.repeat);
        const auto handle = playAndOpen(c.playing, base + 1);
        testsupport::TraceCapture trace;

        audio.send(handle, Event::End);
        // Waits for any state but playing, since the cases end differently: stopped when there is
        // no next track, connecting when there is one.
        ASSERT_TRUE(
            testsupport::processEventsUntil([&] { return controller->PlayState() != PlayerController::psPlaying; }));

        EXPECT_EQ(trace.linesStartingWith(QStringLiteral("EndSync")).size(), 1);
        const QStringList streams = site(QStringLiteral("STREAM"));
        if (c.next.isEmpty()) {
            EXPECT_EQ(streams.size(), 1);
            EXPECT_EQ(controller->PlayState(), PlayerController::psStopped);
            EXPECT_EQ(controller->Display().TrackHint, QStringLiteral("Stopped."));
        } else {
            // One command for the play that started the case and one for the track that follows
            // it.
            ASSERT_EQ(streams.size(), 2);
            EXPECT_EQ(streams.last(), QStringLiteral("SITE STREAM ") + kMusic + c.next);
            // The test leaves this open unanswered, so the player stays connecting until the
            // controller is destroyed.
            EXPECT_EQ(controller->PlayState(), PlayerController::psConnecting);
        }
        // The ended stream's token was used up: nothing to end on the server.
        EXPECT_TRUE(site(QStringLiteral("PLKILL")).isEmpty());
    }
}

TEST_F(PlayerControllerTest, StreamEventsOfTheCurrentStream)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // With repeat all, the end of any track would start another. A broken stream mistaken for an
    // ended one would thus show as a second SITE STREAM below.
    controller->SetRepeat(player::rmAll);
    const auto handle = playAndOpen(0);
    // Events are handled later by the event loop, so each expected text is waited for rather than
    // read at once.
    const auto waitFor = [&](const QString& hint) {
        return testsupport::processEventsUntil([&] { return controller->Display().TrackHint == hint; });
    };

    audio.send(handle, Event::Stalled);
    EXPECT_TRUE(waitFor(QStringLiteral("[Buffering] a")));
    audio.send(handle, Event::Resumed);
    EXPECT_TRUE(waitFor(QStringLiteral("a")));

    // An event of a stream no longer current changes nothing.
    audio.send(handle + 100, Event::End);
    // Lets the stray event be processed; without this the state would be unchanged simply because
    // nothing had run yet.
    testsupport::flushPostedEvents();
    EXPECT_EQ(controller->PlayState(), PlayerController::psPlaying);

    // A stream that breaks off ends like a failed open, not as the end of the track (no next track).
    testsupport::TraceCapture trace;
    audio.send(handle, Event::Broken);
    EXPECT_TRUE(waitFor(QStringLiteral("Not playing.")));
    EXPECT_EQ(controller->PlayState(), PlayerController::psStopped);
    // Still the single command of the first play: breaking off asked for no further track.
    EXPECT_EQ(site(QStringLiteral("STREAM")).size(), 1);
    EXPECT_EQ(trace.linesStartingWith(QStringLiteral("Can't play stream ")).size(), 1);
}

TEST_F(PlayerControllerTest, TransportActions)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // A pause while connecting is overridden by the open.
    controller->PlayTrack(2);
    controller->acPause();
    // The pause changes the state at once although there is no stream yet. The result of the open
    // sets it to playing all the same.
    EXPECT_EQ(controller->PlayState(), PlayerController::psPaused);
    ASSERT_NO_FATAL_FAILURE(waitForOpen(1));
    const auto handle = audio.succeed(0);
    ASSERT_NO_FATAL_FAILURE(waitForThreads());
    EXPECT_EQ(controller->PlayState(), PlayerController::psPlaying);

    audio.clearCalls();
    controller->acPlay(); // playing: pauses
    EXPECT_EQ(controller->PlayState(), PlayerController::psPaused);
    EXPECT_TRUE(controller->Display().PauseDown);
    controller->acPause(); // paused: resumes
    EXPECT_EQ(controller->PlayState(), PlayerController::psPlaying);
    // Pause and resume act on the same handle. Resuming is a plain play, without a new token, a
    // new open or a new volume.
    EXPECT_EQ(
        audio.calls(), (QStringList { QStringLiteral("pause %1").arg(handle), QStringLiteral("play %1").arg(handle) }));

    // Next after the last track with repeat off stops the audio as Stop does.
    controller->acNext();
    EXPECT_EQ(controller->PlayState(), PlayerController::psStopped);
    // Track 2 is the last, so there is no next one, and the audio layer sees stopAll rather than
    // another open.
    EXPECT_EQ(audio.calls().last(), QStringLiteral("stopAll"));
    controller->acPause(); // stopped: nothing
    EXPECT_EQ(controller->PlayState(), PlayerController::psStopped);

    // Only tracks of the list are played.
    for (const int index : { -1, 3 })
        controller->PlayTrack(index);
    // Both indexes lie just outside the list's 0 to 2. The one command is from the play at the
    // start of the test.
    EXPECT_EQ(site(QStringLiteral("STREAM")).size(), 1);
    playlist.List = std::make_shared<TLxPlaylist>();
    // With an empty list there is no track to begin with, so play asks the server for nothing.
    controller->acPlay();
    EXPECT_EQ(site(QStringLiteral("STREAM")).size(), 1);
}

TEST_F(PlayerControllerTest, VolumeAndMute)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const auto handle = playAndOpen(0);
    // Needs at least one volume call to have been made, which opening the stream above ensures.
    const auto lastVolume = [&] { return audio.calls().filter(QStringLiteral("volume ")).last(); };

    // Starting one below the maximum shows the limit: from 99 a step up ends at 100, and from 1 a
    // step down ends at 0, whatever the size of the step.
    controller->SetVolume(99);
    controller->acVolumeInc();
    EXPECT_EQ(controller->Volume(), 100);
    controller->SetVolume(1);
    controller->acVolumeDec();
    EXPECT_EQ(controller->Volume(), 0);

    controller->SetVolume(40);
    controller->acToggleMute();
    EXPECT_TRUE(controller->Muted());
    // Muting sends 0 to the stream but keeps 40 as the volume, which the next toggle sends again.
    EXPECT_EQ(lastVolume(), QStringLiteral("volume %1 0").arg(handle));
    EXPECT_EQ(controller->Display().LabelText, QStringLiteral("Mute on"));
    // -1 marks the muted state on the bar, distinct from a volume of 0.
    EXPECT_EQ(controller->Display().VolumeBar, -1);
    EXPECT_TRUE(controller->Display().MuteOn);
    controller->acToggleMute();
    EXPECT_EQ(lastVolume(), QStringLiteral("volume %1 40").arg(handle));
    EXPECT_EQ(controller->Display().LabelText, QStringLiteral("Mute off"));

    // A volume change while muted unmutes without a message.
    controller->acToggleMute();
    controller->acChangeVolume(30);
    EXPECT_FALSE(controller->Muted());
    EXPECT_EQ(lastVolume(), QStringLiteral("volume %1 30").arg(handle));
    // This is the message of the toggle just before, still shown because the event loop has not
    // run; an unmute message would have replaced it.
    EXPECT_EQ(controller->Display().LabelText, QStringLiteral("Mute on"));
    EXPECT_EQ(controller->Display().VolumeBar, 30);

    controller->WindowHidden();
    // Hiding the window writes the volume back to the session.
    EXPECT_EQ(core.session.PlayerVolume, 30);
}

TEST_F(PlayerControllerTest, RepeatAndShuffleCycleWithTheirMessages)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const std::vector<std::pair<QString, QString>> repeat { { QStringLiteral("repeatallbutton"),
                                                                QStringLiteral("Repeat all") },
        { QStringLiteral("repeattrackbutton"), QStringLiteral("Repeat track") },
        { QStringLiteral("repeatoffbutton"), QStringLiteral("Repeat off") } };
    // Starts from repeat off, so three toggles pass through all and track and come back to off.
    // Each message names the mode just entered.
    for (const auto& [button, text] : repeat) {
        controller->acToggleRepeat();
        EXPECT_EQ(controller->Display().RepeatButton, button);
        EXPECT_EQ(controller->Display().LabelText, text);
    }
    EXPECT_EQ(controller->RepeatMode(), player::rmOff);
    controller->acToggleShuffle();
    EXPECT_TRUE(controller->Display().ShuffleOn);
    EXPECT_EQ(controller->Display().LabelText, QStringLiteral("Shuffle on"));
    // The flashed message gives way to the track text.
    EXPECT_TRUE(
        testsupport::processEventsUntil([&] { return controller->Display().LabelText == QStringLiteral("Stopped."); }));
}

// Track texts are shown as they are; only the label, which draws accelerator characters, gets "&" doubled.
TEST_F(PlayerControllerTest, AnAmpersandInATitleShowsAsItself)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // The markup in the title has to come through literally, in the label as well as in the hint.
    setTrack(0, QStringLiteral("Simon & Garfunkel"), QStringLiteral("<b>Cecilia</b>"), 0);
    playAndOpen(0);
    EXPECT_EQ(controller->Display().LabelText, QStringLiteral("Simon && Garfunkel - <b>Cecilia</b>"));
    EXPECT_EQ(controller->Display().TrackHint, QStringLiteral("Simon & Garfunkel - <b>Cecilia</b>"));
}

TEST_F(PlayerControllerTest, ThePositionDisplay)
{
    struct Case : NamedCase
    {
        int duration;
        double seconds;
        QString time;
        int bar;
    };
    // Without a duration the time still runs but the bar stays at 0. 50 of 200 seconds give 25,
    // 59.6 seconds show as a full minute with the bar at 30, and 12 of 10 seconds would give 120
    // but are held at 100.
    const std::vector<Case> cases {
        { { "no duration tag" }, 0, 65.4, QStringLiteral("01:05"), 0 },
        { { "a quarter in" }, 200, 50.0, QStringLiteral("00:50"), 25 },
        { { "rounded to the nearest second" }, 200, 59.6, QStringLiteral("01:00"), 30 },
        { { "beyond the tagged duration" }, 10, 12.0, QStringLiteral("00:12"), 100 },
    };
    ASSERT_NO_FATAL_FAILURE(start());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setTrack(0, {}, {}, c.duration);
        // Every case plays again and so makes one more open; the previous case's stream is
        // replaced.
        const auto handle = playAndOpen(0, audio.opens() + 1);
        audio.setPosition(handle, c.seconds);
        // Called directly, so the result does not depend on when a timer fires.
        controller->UpdatePosition();
        EXPECT_EQ(controller->Display().TimeText, c.time);
        EXPECT_EQ(controller->Display().Position, c.bar);
    }
    controller->acStop();
    EXPECT_EQ(controller->Display().TimeText, QString());
    EXPECT_EQ(controller->Display().Position, 0);
    EXPECT_FALSE(controller->Display().TimeVisible);
}

// Destruction stops everything and joins every stream thread; a stream opened meanwhile is freed, not leaked.
TEST_F(PlayerControllerTest, DestructionJoinsTheStreamThreadsAndFreesWhatTheyOpened)
{
    ASSERT_NO_FATAL_FAILURE(start());
    controller->PlayTrack(0);
    ASSERT_NO_FATAL_FAILURE(waitForOpen(1));
    // Opened but about to be overtaken, while the second open is still waiting when the controller
    // goes. Destruction thus meets both kinds of request.
    const auto opened = audio.succeed(0);
    controller->PlayTrack(1);
    ASSERT_NO_FATAL_FAILURE(waitForOpen(2));

    // The waiting open has to be cancelled before its thread is joined; the test never answers it,
    // so the join would otherwise not return.
    controller.reset();

    EXPECT_FALSE(audio.isPending(1));
    EXPECT_EQ(audio.calls().count(QStringLiteral("free %1").arg(opened)), 1);
    // Runs what the threads may have posted, now that the controller is gone; such an event must
    // not reach the destroyed object.
    testsupport::flushPostedEvents();
}

TEST(PlayerSettings, NetBufferFromTheConfiguredText)
{
    EXPECT_EQ(PlayerController::NetBufferOf(QStringLiteral("3000")), 3000);
    // The whole text has to be a number: "12ms" yields the default 5000, not 12.
    for (const char* text : { "", "fast", "12ms" })
        EXPECT_EQ(PlayerController::NetBufferOf(QString::fromLatin1(text)), 5000) << text;
}

TEST(PlayerKeys, KeyActions)
{
    struct Case : NamedCase
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        // Empty when the key has no action.
        QString action;
    };
    // The digits act only with the keypad modifier, so a plain 4 does nothing. Shift does not keep
    // a letter from acting, as with S, but Ctrl does.
    const std::vector<Case> cases {
        { { "space" }, Qt::Key_Space, Qt::NoModifier, QStringLiteral("acTogglePlaylist") },
        { { "E" }, Qt::Key_E, Qt::NoModifier, QStringLiteral("acTogglePlaylist") },
        { { "P" }, Qt::Key_P, Qt::NoModifier, QStringLiteral("acTogglePlaylist") },
        { { "Z" }, Qt::Key_Z, Qt::NoModifier, QStringLiteral("acPrev") },
        { { "keypad 4" }, Qt::Key_4, Qt::KeypadModifier, QStringLiteral("acPrev") },
        { { "4" }, Qt::Key_4, Qt::NoModifier, {} },
        { { "X" }, Qt::Key_X, Qt::NoModifier, QStringLiteral("acPlay") },
        { { "C" }, Qt::Key_C, Qt::NoModifier, QStringLiteral("acPause") },
        { { "V" }, Qt::Key_V, Qt::NoModifier, QStringLiteral("acStop") },
        { { "B" }, Qt::Key_B, Qt::NoModifier, QStringLiteral("acNext") },
        { { "keypad 6" }, Qt::Key_6, Qt::KeypadModifier, QStringLiteral("acNext") },
        { { "M" }, Qt::Key_M, Qt::NoModifier, QStringLiteral("acToggleMute") },
        { { "R" }, Qt::Key_R, Qt::NoModifier, QStringLiteral("acToggleRepeat") },
        { { "S" }, Qt::Key_S, Qt::ShiftModifier, QStringLiteral("acToggleShuffle") },
        { { "Ctrl+S" }, Qt::Key_S, Qt::ControlModifier, {} },
        { { "Q" }, Qt::Key_Q, Qt::NoModifier, {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlayerController::KeyAction(c.key, c.modifiers), c.action) << c.name;
}

} // namespace
