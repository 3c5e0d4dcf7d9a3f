#include "client/PlayerGlue.h"

#include "session/Session.h"
#include "tests/support/FakeSessionWindow.h"
#include "tests/support/LoggedInSession.h"
#include "tests/support/RecordingPlayer.h"
#include "tests/support/RelayedService.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPrinters.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// Selections of the file list, search hits and opened files becoming playlists, against the emulator behind the
// relay (the MP3 lists of folders) and a recording player.

namespace {

const QString kHome = QStringLiteral("/users/alice");
const QString kMusic = QStringLiteral("/users/alice/Music");

TFileFoundData folder(const QString& Name)
{
    return TFileFoundData(Name, true, 0, 0);
}

TFileFoundData file(const QString& Name)
{
    return TFileFoundData(Name, false, 10, 0);
}

class PlayerGlueTest : public ::testing::Test
{
protected:
    void start(const QJsonObject& Config = {})
    {
        service = std::make_unique<testsupport::RelayedService>(Config);
        ASSERT_TRUE(service->start()) << service->errorString().toStdString();
        ASSERT_NO_FATAL_FAILURE(
            testsupport::logInDirectly(core, *service, tempDir.path(), testsupport::TransferConnection::Closed));
        for (const char* name : { "Music/Songs/b.mp3", "Music/Songs/a.mp3", "Music/Songs/notes.txt",
                 "Music/Songs/Live/x.mp3", "Music/Empty/cover.jpg" })
            ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(
                service->server().homePath() + QLatin1Char('/') + QString::fromLatin1(name), "x"));
        core.session.RemoteDir = kMusic;
    }

    QStringList lines(const QString& Pattern) const
    {
        return service->server()
            .commandLines(QStringLiteral("alice"))
            .filter(QRegularExpression(QStringLiteral("^(") + Pattern + QStringLiteral(")")));
    }
    QStringList windowEvents(const QString& Pattern) const
    {
        return window.events.filter(QRegularExpression(QStringLiteral("^(") + Pattern + QStringLiteral(")")));
    }

    QTemporaryDir tempDir;
    testsupport::FakeSessionWindow window;
    session::Session core { window };
    std::unique_ptr<testsupport::RelayedService> service;
    testsupport::RecordingPlayer player;
    client::PlayerGlue glue { core, player };
};

// A folder gives its MP3 files and its sub-folders, from the server's list (fetched, deleted, its local copy gone); a
// file gives itself; the rest is skipped; the player gets it all and plays it.
TEST_F(PlayerGlueTest, StreamingASelectionPlaysTheFoldersMp3FilesAndSubFolders)
{
    ASSERT_NO_FATAL_FAILURE(start());

    glue.StreamSelection(
        { folder(QStringLiteral("Songs")), file(QStringLiteral("top.mp3")), file(QStringLiteral("readme.txt")) },
        false);

    EXPECT_EQ(player.events, (QStringList { QStringLiteral("SetPlaylist play"), QStringLiteral("Show") }));
    EXPECT_EQ(player.tracks(),
        (QStringList { QStringLiteral("/users/alice/Music/Songs/a.mp3|Songs/a.mp3"),
            QStringLiteral("/users/alice/Music/Songs/b.mp3|Songs/b.mp3"),
            QStringLiteral("/users/alice/Music/Songs/Live?Dir|Songs/Live"),
            QStringLiteral("/users/alice/Music/top.mp3|top.mp3") }));
    const QStringList exchange = lines(QStringLiteral("SITE MP3LIST|SIZE /users/alice/\\.|RETR|DELE"));
    ASSERT_EQ(exchange.size(), 4) << exchange.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(exchange.first(), QStringLiteral("SITE MP3LIST /users/alice/Music/Songs"));
    EXPECT_TRUE(exchange.at(3).startsWith(QStringLiteral("DELE /users/alice/.mp3list")));
    EXPECT_FALSE(QDirIterator(tempDir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories).hasNext());
    const QStringList shown = windowEvents(QStringLiteral("BusyCursor|DefaultCursor|Status"));
    ASSERT_GE(shown.size(), 3);
    EXPECT_EQ(shown.mid(0, 2),
        (QStringList { QStringLiteral("BusyCursor"), QStringLiteral("Status Generating playlist...") }));
    EXPECT_EQ(shown.last(), QStringLiteral("DefaultCursor"));
}

// Enqueueing never plays: with the player hidden it starts a new list, with the player on show or playing in the
// notification area it appends to the list the player holds, whose current track and played marks stay.
TEST_F(PlayerGlueTest, EnqueueStartsANewListWhileThePlayerIsHiddenAndAppendsWhileItIsShown)
{
    ASSERT_NO_FATAL_FAILURE(start());
    auto held = player.playlist;
    TLxPlaylistItem old;
    old.FileName = QStringLiteral("/users/alice/old.mp3");
    held->Add(old);

    glue.StreamSelection({ file(QStringLiteral("one.mp3")) }, true);

    EXPECT_EQ(player.events, QStringList { QStringLiteral("SetPlaylist keep") });
    EXPECT_NE(player.playlist, held);
    EXPECT_EQ(player.tracks(), QStringList { QStringLiteral("/users/alice/Music/one.mp3|one.mp3") });
    EXPECT_EQ(windowEvents(QStringLiteral("Status")).first(), QStringLiteral("Status Adding files to playlist..."));

    player.visible = true;
    player.events.clear();
    glue.StreamSelection({ file(QStringLiteral("two.mp3")) }, true);

    EXPECT_EQ(player.events, QStringList { QStringLiteral("SetPlaylist keep") });
    EXPECT_EQ(player.tracks(),
        (QStringList { QStringLiteral("/users/alice/Music/one.mp3|one.mp3"),
            QStringLiteral("/users/alice/Music/two.mp3|two.mp3") }));

    const auto playing = player.playlist;
    playing->SetCurrentTrack(1);
    player.visible = false;
    player.inNotificationArea = true;
    player.events.clear();
    glue.StreamSelection({ file(QStringLiteral("three.mp3")) }, true);

    EXPECT_EQ(player.events, QStringList { QStringLiteral("SetPlaylist keep") });
    EXPECT_EQ(player.playlist, playing);
    EXPECT_EQ(player.tracks().size(), 3);
    EXPECT_EQ(playing->CurrentTrack, 1);
    EXPECT_TRUE(playing->IsPlayed(1));
    EXPECT_FALSE(playing->IsPlayed(2));
}

// Nothing to play leaves the player alone: no MP3 file, a folder without any, an account over its quota, no player.
TEST_F(PlayerGlueTest, NothingToPlayLeavesThePlayerUntouched)
{
    ASSERT_NO_FATAL_FAILURE(start());

    glue.StreamSelection({ file(QStringLiteral("readme.txt")), folder(QStringLiteral("Empty")) }, false);
    glue.PlayFiles({}, kMusic, false);
    EXPECT_EQ(player.events, QStringList());

    ASSERT_TRUE(service->server().setConfig(QJsonObject { { QStringLiteral("free_kb"), -50 } }));
    window.dialogs.answer(foundation::mrOk);
    glue.PlayFile(QStringLiteral("song.mp3"), kMusic);
    EXPECT_EQ(player.events, QStringList());
    EXPECT_EQ(player.playlist->Count(), 0);
    EXPECT_EQ(window.dialogs.calls().size(), 1u);

    // Without a player (none made yet, or the window's gone) nothing is asked for.
    client::PlayerGlue withoutPlayer { core };
    withoutPlayer.PlayFile(QStringLiteral("song.mp3"), kMusic);
    withoutPlayer.acPlayerExecute();
    EXPECT_EQ(window.dialogs.calls().size(), 1u);
}

// A search hit's folder begins with "/" and comes joined to the home folder: the track's path has no "//".
TEST_F(PlayerGlueTest, PlayingAFileGivesOnePathWithoutDoubledSlashes)
{
    ASSERT_NO_FATAL_FAILURE(start());

    glue.PlayFile(QStringLiteral("a.mp3"), kHome + QStringLiteral("//Music/Songs"));

    EXPECT_EQ(player.tracks(), QStringList { QStringLiteral("/users/alice/Music/Songs/a.mp3|a.mp3") });
    EXPECT_EQ(player.events, (QStringList { QStringLiteral("SetPlaylist play"), QStringLiteral("Show") }));
}

// The player button (Ctrl+1) with the player closed starts it from the server's playlist, in this order; a player on
// show or in the notification area is only shown.
struct PlayerButtonCase : NamedCase
{
    bool visible;
    bool inNotificationArea;
    QStringList events;
};

class PlayerButton : public PlayerGlueTest, public ::testing::WithParamInterface<PlayerButtonCase>
{
};

TEST_P(PlayerButton, ShowsThePlayer)
{
    player.visible = GetParam().visible;
    player.inNotificationArea = GetParam().inNotificationArea;

    glue.acPlayerExecute();

    EXPECT_EQ(player.events, GetParam().events);
}

INSTANTIATE_TEST_SUITE_P(States, PlayerButton,
    ::testing::Values(
        PlayerButtonCase { { "Closed" }, false, false,
            { QStringLiteral("LoadFromServer"), QStringLiteral("PlayCurrentTrack"), QStringLiteral("Show") } },
        PlayerButtonCase { { "Visible" }, true, false, { QStringLiteral("Show") } },
        PlayerButtonCase { { "InNotificationArea" }, false, true, { QStringLiteral("Show") } }),
    [](const auto& instance) { return std::string(instance.param.name); });

} // namespace
