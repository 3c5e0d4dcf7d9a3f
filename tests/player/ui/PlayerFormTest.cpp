// The player window over a scripted audio layer, with the stream tokens of the emulator behind the relay: its skin
// objects showing the controller's states, its keys, the notification area, the skin check and the playlist window
// docked below it.

#include "player/ui/PlayerForm.h"
#include "foundation/LxSkinsGlobal.h"
#include "foundation/ProgramObjects.h"
#include "foundation/ui/LxLabel.h"
#include "foundation/ui/SkinObjects.h"
#include "player/PlayerController.h"
#include "player/ui/PlaylistForm.h"
#include "session/Session.h"
#include "tests/support/EventWait.h"
#include "tests/support/LoggedInSession.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedAudio.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TraceCapture.h"

#include <QAction>
#include <QDir>
#include <QPainter>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using player::PlayerController;

// QImage::save creates no folders, so the folder is made first. A failed save is a test failure,
// not just a lost picture.
void saveScreenshot(const QImage& image, const char* name)
{
    const QString folder = QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER);
    QDir().mkpath(folder);
    EXPECT_TRUE(image.save(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png")));
}

// Sets up a logged-in session, the loaded skin and a player over scripted audio. Members are
// destroyed in reverse order, so the player goes first, while the skins and the session it was
// built on still exist.
class PlayerFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        for (const char* name : { "a.mp3", "b.mp3" })
            testsupport::writeFile(service.server().homePath() + QStringLiteral("/Music/") + QLatin1String(name), "x");
        // An ASSERT inside the helper only leaves the helper. This wrapper makes a failed login
        // end the set-up as well.
        ASSERT_NO_FATAL_FAILURE(
            testsupport::logInDirectly(core, service, tempDir.path(), testsupport::TransferConnection::Closed));
        // With a stream port of 0 play would give up before asking for a token. Any other number
        // will do, because the scripted layer stands in for the real stream.
        core.session.StreamPort = 4711;
        skins.LoadSkins();
        auto scripted = std::make_unique<testsupport::ScriptedAudio>();
        // The plain pointer is taken before the move empties the unique_ptr. It lets a test answer
        // opens and set positions, and must not be used once the player is gone.
        audio = scripted.get();
        player = std::make_unique<TfrmPlayer>(core, skins, std::move(scripted));
    }

    // The first track has an ampersand, a title too long for the window and a known duration; the
    // second has no tags at all.
    std::shared_ptr<TLxPlaylist> twoTracks() const
    {
        auto list = std::make_shared<TLxPlaylist>();
        TLxPlaylistItem first;
        first.FileName = QStringLiteral("/users/alice/Music/a.mp3");
        first.Artist = QStringLiteral("Simon & Garfunkel");
        first.Title = QStringLiteral("The Boxer, a song with a title far too long for the player to show whole");
        first.Duration = 200;
        list->Add(first);
        TLxPlaylistItem second;
        second.FileName = QStringLiteral("/users/alice/Music/b.mp3");
        list->Add(second);
        return list;
    }

    foundation::SkinObjects& skin() const { return *player->DSF; }
    // Runs the event loop until the label shows the text, and returns false if the deadline passes
    // first.
    bool waitForLabel(const QString& Text) const
    {
        return testsupport::processEventsUntil([&] { return player->lblTrackInfo->text() == Text; });
    }

    testsupport::ProgramFolder folder;
    foundation::ProgramObjects objects { foundation::Program::Client };
    testsupport::RelayedService service;
    QTemporaryDir tempDir;
    testsupport::FakeSessionWindow window;
    session::Session core { window };
    TSkinModule skins { QStringLiteral(ORVAN_SOURCE_DIR "/"), QStringLiteral("Orvan") };
    testsupport::ScriptedAudio* audio = nullptr;
    std::unique_ptr<TfrmPlayer> player;
};

TEST_F(PlayerFormTest, TheSkinObjectsShowStoppedConnectingAndPlaying)
{
    EXPECT_EQ(player->size(), QSize(409, 222));
    EXPECT_TRUE(player->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(player->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(player->styleSheet().isEmpty());
    for (const char* name : { "prevbutton", "playbutton", "pausebutton", "stopbutton", "nextbutton", "muteswitch",
             "shuffleswitch", "playlistbutton", "minbutton", "positiontrackbar", "volumetrackbar", "trackinfoarea",
             "timearea", "repeatarea" })
        EXPECT_NE(skin().FindSkinObject(QLatin1String(name)), nullptr) << name;

    player->show();
    // This is the volume before any key is pressed; the key test counts its step up from here.
    EXPECT_EQ(skin().TrackBarValue(QStringLiteral("volumetrackbar")), 50);
    ASSERT_TRUE(waitForLabel(QStringLiteral("Stopped.")));
    EXPECT_TRUE(skin().IsButtonDown(QStringLiteral("stopbutton")));
    EXPECT_FALSE(player->lblTime->isVisible());
    saveScreenshot(player->grab().toImage(), "player-stopped");

    // The second argument starts the first track at once. No events are processed before the
    // checks below, so they see the connecting state.
    player->SetPlaylist(twoTracks(), true);
    const QString track = QStringLiteral(
        "Simon & Garfunkel - The Boxer, a song with a title far too long for the player to show whole");
    // The label's text has the ampersand doubled, so that it is drawn as a character and not taken
    // as a shortcut mark. The tooltip carries the plain text.
    EXPECT_EQ(player->lblTrackInfo->text(),
        QStringLiteral("[Connecting] ") + QString(track).replace(QStringLiteral("&"), QStringLiteral("&&")));
    EXPECT_EQ(player->lblTrackInfo->toolTip(), QStringLiteral("[Connecting] ") + track);
    // Only the drawn text is cut; text() and the tooltip keep the whole title.
    EXPECT_TRUE(player->lblTrackInfo->DrawnText().endsWith(QStringLiteral("...")));
    // While connecting, the play button looks pressed but is disabled. It is enabled again once
    // the track plays.
    EXPECT_FALSE(skin().IsEnabled(QStringLiteral("playbutton")));
    EXPECT_TRUE(skin().IsButtonDown(QStringLiteral("playbutton")));
    EXPECT_FALSE(skin().IsButtonDown(QStringLiteral("stopbutton")));
    saveScreenshot(player->grab().toImage(), "player-connecting");

    // succeed(0) answers the first open, so that open must have reached the audio layer before.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return audio->opens() == 1; }));
    const auto handle = audio->succeed(0);
    ASSERT_TRUE(testsupport::processEventsUntil(
        [&] { return player->Controller().PlayState() == PlayerController::psPlaying; }));
    // 65.4 seconds show as 01:05. Of the track's 200 seconds that is 32.7 %, and the position bar
    // shows 33.
    audio->setPosition(handle, 65.4);
    // Called directly, so that the time and the bar take the new position without waiting for a
    // timer.
    player->Controller().UpdatePosition();
    EXPECT_EQ(player->lblTime->text(), QStringLiteral("01:05"));
    EXPECT_TRUE(player->lblTime->isVisible());
    EXPECT_EQ(skin().TrackBarValue(QStringLiteral("positiontrackbar")), 33);
    EXPECT_TRUE(skin().IsEnabled(QStringLiteral("playbutton")));
    EXPECT_EQ(player->lblTrackInfo->toolTip(), track);
    saveScreenshot(player->grab().toImage(), "player-playing");

    // The window's close stops the stream and ends its token.
    player->close();
    // One track was started and so one token fetched; exactly one must be given back.
    EXPECT_EQ(service.server().commandLines().filter(QStringLiteral("SITE PLKILL ")).size(), 1);
    EXPECT_EQ(player->Controller().PlayState(), PlayerController::psStopped);
}

TEST_F(PlayerFormTest, KeysAndSkinClicksRunTheActions)
{
    player->show();
    QTest::keyClick(player.get(), Qt::Key_S);
    EXPECT_TRUE(skin().IsSwitchOn(QStringLiteral("shuffleswitch")));
    QTest::keyClick(player.get(), Qt::Key_R);
    EXPECT_EQ(player->btnRepeat->objectName(), QStringLiteral("repeatallbutton"));
    // findChild returns the first button it meets in the area, so a button left over from the
    // earlier look could turn up here instead of the present one.
    EXPECT_EQ(skin().FindSkinObject(QStringLiteral("repeatarea"))->findChild<QPushButton*>(), player->btnRepeat);
    QTest::keyClick(player.get(), Qt::Key_Up);
    // One key press raises the volume by 2 from its initial 50.
    EXPECT_EQ(player->Controller().Volume(), 52);
    QTest::keyClick(player.get(), Qt::Key_M);
    EXPECT_TRUE(skin().IsSwitchOn(QStringLiteral("muteswitch")));
    // The notice takes the place of the track text in the same label.
    EXPECT_EQ(player->lblTrackInfo->text(), QStringLiteral("Mute on"));

    // What the playlist window forwards.
    EXPECT_TRUE(player->HandleKey(Qt::Key_M));
    EXPECT_FALSE(skin().IsSwitchOn(QStringLiteral("muteswitch")));
    // The result tells the caller whether the player used the key: true for M above, false for a
    // key it has no action for.
    EXPECT_FALSE(player->HandleKey(Qt::Key_Q));

    // A click on the repeat button in its present look.
    QTest::mouseClick(player->btnRepeat, Qt::LeftButton);
    // The second step of the repeat button: R went from off to all, and this click goes on to
    // repeat track. The object name follows the look.
    EXPECT_EQ(player->btnRepeat->objectName(), QStringLiteral("repeattrackbutton"));
    QTest::mouseClick(skin().FindSkinObject(QStringLiteral("shuffleswitch")), Qt::LeftButton);
    EXPECT_FALSE(skin().IsSwitchOn(QStringLiteral("shuffleswitch")));
}

// Without a notification area the player minimises as any window does.
TEST_F(PlayerFormTest, MinimiseWithoutANotificationArea)
{
    // The test says something only where there is no notification area, so it ends here if there
    // is one.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    player->show();
    player->acMinimize->trigger();
    EXPECT_FALSE(player->IsInTray());
    EXPECT_TRUE(player->isMinimized());
}

TEST_F(PlayerFormTest, TheSkinCheckReloadsAnEmptySkin)
{
    // The capture has to exist before the check runs, or its line would be missed.
    testsupport::TraceCapture trace;
    player->AcTest->trigger();
    // The number in the line is the length of the style sheet in characters.
    EXPECT_EQ(trace.linesStartingWith(QStringLiteral("Skin was not broken...(")),
        QStringList { QStringLiteral("Skin was not broken...(%1)").arg(player->styleSheet().size()) });

    // An empty style sheet is what the check takes for a broken skin.
    player->setStyleSheet(QString());
    player->CheckSkin();
    EXPECT_EQ(trace.linesStartingWith(QStringLiteral("Broken skin about to be reloaded")).size(), 1);
    EXPECT_EQ(player->styleSheet(), skins.sdPlayer.StyleSheet);
}

TEST_F(PlayerFormTest, ThePlaylistWindowDocksBelowThePlayer)
{
    {
        // The lookup gives back the default for each name, so no stored interface value plays a
        // part. The inner block destroys this window while the player lives on.
        TfrmPlaylist playlist(core, skins.sdPlaylist, [](const QString&, int Default) { return Default; });
        // The two windows are linked in both directions, and each link is set by its own call.
        player->SetPlaylistWindow(&playlist);
        playlist.SetPlayer(player.get());
        player->SetPlaylist(twoTracks(), false);
        EXPECT_EQ(player->GetPlaylist()->Count(), 2);
        EXPECT_EQ(playlist.Count(), 2);

        player->move(100, 50);
        player->show();
        player->SetPlaylistVisible(true);
        EXPECT_TRUE(playlist.isVisible());
        EXPECT_EQ(playlist.pos(), QPoint(100, 50 + 222));
        EXPECT_TRUE(skin().IsButtonDown(QStringLiteral("playlistbutton")));

        // The playlist window follows through events, so its new position is waited for and not
        // read at once.
        player->move(140, 80);
        EXPECT_TRUE(testsupport::processEventsUntil([&] { return playlist.pos() == QPoint(140, 80 + 222); }));

        ASSERT_TRUE(waitForLabel(QStringLiteral("Stopped.")));
        QImage both(player->width(), player->height() + playlist.height(), QImage::Format_ARGB32);
        both.fill(Qt::transparent);
        QPainter painter(&both);
        painter.drawImage(0, 0, player->grab().toImage());
        painter.drawImage(0, player->height(), playlist.grab().toImage());
        // The painter has to finish before the image it paints on is saved.
        painter.end();
        saveScreenshot(both, "player-docked");

        player->acTogglePlaylist->trigger();
        EXPECT_FALSE(playlist.isVisible());
        EXPECT_FALSE(player->PlaylistVisible());
    }
    // The player outlives the playlist window it was given.
    EXPECT_EQ(player->PlaylistWindow(), nullptr);
    player->SetPlaylistVisible(true);
    EXPECT_NE(player->GetPlaylist(), nullptr);
}

} // namespace
