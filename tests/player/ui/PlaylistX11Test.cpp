// The player and the playlist window on a real X server, where windows place themselves: docked, they move as one
// from either side, and the corner button sizes the playlist window.

#include "foundation/LxSkinsGlobal.h"
#include "foundation/ProgramObjects.h"
#include "player/LxPlaylist.h"
#include "player/ui/PlayerForm.h"
#include "player/ui/PlaylistForm.h"
#include "session/Session.h"
#include "tests/support/EventWait.h"
#include "tests/support/FakeSessionWindow.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedAudio.h"

#include <QDir>
#include <QGuiApplication>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs a player and its playlist window on the xcb platform and checks where the window system
// really puts them. SetUp loads the skins, builds both windows on one session and links them in
// both directions. The test then moves one window at a time and polls the position of the other,
// since moves arrive as events, and ends with a drag on the corner button.
class PlaylistX11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here leaves both windows null, and the test body is then not run, so
        // nothing uses them.
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        skins.LoadSkins();
        player = std::make_unique<TfrmPlayer>(core, skins, std::make_unique<testsupport::ScriptedAudio>());
        // The shipped values of the interface.
        window = std::make_unique<TfrmPlaylist>(core, skins.sdPlaylist, [](const QString& Name, int Default) {
            // The four names listed get fixed values, so "playlist.color" yields 16777215; for
            // other names the window's own default passes through.
            const struct
            {
                const char* name;
                int value;
            } shipped[] = { { "playlist.color", 16777215 }, { "playlist.font.color.normal", 3024674 },
                { "playlist.font.color.current", 9400111 }, { "playlist.background.color.selected", 15986403 } };
            for (const auto& value : shipped) {
                if (Name == QLatin1String(value.name))
                    return value.value;
            }
            return Default;
        });
        window->SetPlayer(player.get());
        player->SetPlaylistWindow(window.get());
    }

    bool at(const QWidget& Window, const QPoint& Position) const
    {
        // Handles events until the position matches exactly; a move that never comes ends in
        // false, not in a hang.
        return testsupport::processEventsUntil([&] { return Window.pos() == Position; });
    }

    testsupport::ProgramFolder folder;
    foundation::ProgramObjects objects { foundation::Program::Client };
    testsupport::FakeSessionWindow sessionWindow;
    session::Session core { sessionWindow };
    TSkinModule skins { QStringLiteral(ORVAN_SOURCE_DIR "/"), QStringLiteral("Orvan") };
    // The windows hold plain pointers to each other. Members are destroyed in reverse order, so
    // the playlist window goes first, then the player, and the skins and session they were built
    // on go last.
    std::unique_ptr<TfrmPlayer> player;
    std::unique_ptr<TfrmPlaylist> window;
};

TEST_F(PlaylistX11Test, TheTwoWindowsMoveAsOneAndTheCornerSizesThePlaylist)
{
    auto playlist = std::make_shared<TLxPlaylist>();
    for (const char* name :
        { "Intro.mp3", "Second song.mp3", "A song whose title is far too long to fit.mp3", "Last.mp3" }) {
        TLxPlaylistItem item;
        item.FileName = QStringLiteral("/users/alice/Music/") + QLatin1String(name);
        item.Duration = 185;
        playlist->Add(item);
    }
    playlist->SetCurrentTrack(1);
    player->SetPlaylist(playlist, false);

    player->move(100, 60);
    player->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(player.get()));
    player->SetPlaylistVisible(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The player's top is at 60, so the docked playlist starts one player height below that, at
    // the same x.
    EXPECT_TRUE(at(*window, QPoint(100, 60 + player->height())));
    // Row 3 is the last of the four entries and not the current track, so the picture below shows
    // both markings.
    window->lbPlaylist->selectionModel()->select(
        window->lbPlaylist->model()->index(3, 0), QItemSelectionModel::ClearAndSelect);

    // Moving the player brings the playlist along, and moving the playlist brings the player.
    player->move(200, 40);
    EXPECT_TRUE(at(*window, QPoint(200, 40 + player->height())));
    window->move(150, 280);
    EXPECT_TRUE(at(*player, QPoint(150, 280 - player->height())));
    // Checked again because the player's own move could have pushed the playlist off the place it
    // was given.
    EXPECT_TRUE(at(*window, QPoint(150, 280)));

    // The positions are settled, but no condition here tells that the windows are painted, hence a
    // fixed wait.
    QTest::qWait(200);
    const QRect both(player->x(), player->y(), player->width(), player->height() + window->height());
    // Window 0 is the whole screen, so one grab takes in both windows as they are shown.
    const QImage shot
        = QGuiApplication::primaryScreen()->grabWindow(0, both.x(), both.y(), both.width(), both.height()).toImage();
    const QString screenshots = QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER);
    // Saving an image does not create its folder.
    QDir().mkpath(screenshots);
    EXPECT_TRUE(shot.save(screenshots + QStringLiteral("/player-and-playlist-docked-x11.png")));

    // The corner button sizes the window down and right; it keeps at most the player's width, at least its height.
    auto* corner = window->findChild<QPushButton*>(QStringLiteral("resizebutton"));
    ASSERT_NE(corner, nullptr);
    const QSize before = window->size();
    const QPoint grip = corner->rect().center();
    QTest::mousePress(corner, Qt::LeftButton, {}, grip);
    // The drag asks for 40 more in width and 60 in height; only the height may grow, as the width
    // already equals the player's.
    QTest::mouseMove(corner, grip + QPoint(40, 60));
    QTest::mouseRelease(corner, Qt::LeftButton, {}, grip + QPoint(40, 60));
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return window->height() == before.height() + 60; }))
        << window->height();
    EXPECT_EQ(window->width(), player->width());
}

} // namespace
