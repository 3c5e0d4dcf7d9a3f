// The player's main road with the real audio layer (silent output) against the emulator's stream server: the
// stream port from STARTMP3 through the relay, a token per track, one request per token, the old stream ended when
// another track plays, the end of the last track, a refused stream, and no stream port at all.

#include "player/PlayerController.h"
#include "session/LxFtpUtils.h"
#include "session/Session.h"
#include "tests/support/EventWait.h"
#include "tests/support/LoggedInSession.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

using player::PlayerController;
using namespace std::chrono_literals;

const QString kFixtures = QStringLiteral(AUDIO_FIXTURES_DIR);
// A stream opens within about a second; the deadlines leave room for a loaded machine.
constexpr auto kOpenDeadline = 20s;

class PlayerStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        service.server().enableStreamServer();
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        const QString music = service.server().homePath() + QStringLiteral("/Music");
        ASSERT_TRUE(QDir().mkpath(music));
        for (const char* name : { "tone-10s.mp3", "tone-3s.mp3" }) {
            ASSERT_TRUE(QFile::copy(
                kFixtures + QLatin1Char('/') + QLatin1String(name), music + QLatin1Char('/') + QLatin1String(name)));
            TLxPlaylistItem item;
            item.FileName = QStringLiteral("/users/alice/Music/") + QLatin1String(name);
            playlist.List->Add(item);
        }
        ASSERT_NO_FATAL_FAILURE(
            testsupport::logInDirectly(core, service, tempDir.path(), testsupport::TransferConnection::Closed));
        // One plugin registry for every test process (see the audio layer's tests).
        qputenv("GST_REGISTRY_1_0", GST_REGISTRY_FILE);
        audio = player::MakeAudioOutput(player::AudioDevice::Silent);
        controller = std::make_unique<PlayerController>(core, *audio, playlist, 5000);
        controller->WindowShown();
    }

    void TearDown() override
    {
        controller.reset();
        if (audio)
            audio->Shutdown();
    }

    bool waitForState(quint8 State)
    {
        return testsupport::processEventsUntil([&] { return controller->PlayState() == State; }, kOpenDeadline);
    }
    QStringList lines(const QString& Prefix)
    {
        QStringList found;
        for (const QString& line : service.server().commandLines()) {
            if (line.startsWith(Prefix))
                found.append(line);
        }
        return found;
    }

    testsupport::RelayedService service;
    QTemporaryDir tempDir;
    testsupport::FakeSessionWindow window;
    session::Session core { window };
    player::OwnPlaylist playlist { core };
    std::unique_ptr<player::AudioOutput> audio;
    std::unique_ptr<PlayerController> controller;
};

TEST_F(PlayerStreamTest, PlaysTracksThroughTheStreamServer)
{
    core.session.StreamPort = GetCryptoClientPort(core, core.ftp(), QStringLiteral("STARTMP3"));
    EXPECT_EQ(core.session.StreamPort, service.server().streamPort());
    EXPECT_EQ(lines(QStringLiteral("STARTMP3")).size(), 1);

    controller->PlayTrack(0);
    ASSERT_TRUE(waitForState(PlayerController::psPlaying)) << controller->TrackText().toStdString();
    ASSERT_TRUE(testsupport::processEventsUntil(
        [&] { return audio->PositionSeconds(controller->Channel()) > 0.5; }, kOpenDeadline));
    controller->UpdatePosition();
    EXPECT_EQ(controller->Display().TimeText.size(), 5);
    const QString firstToken = controller->Token();

    // Another track while playing: the old stream and its token end, the new one plays to its end, the last.
    controller->PlayTrack(1);
    EXPECT_EQ(lines(QStringLiteral("SITE PLKILL ")), QStringList { QStringLiteral("SITE PLKILL ") + firstToken });
    ASSERT_TRUE(waitForState(PlayerController::psPlaying));
    const QString secondToken = controller->Token();
    ASSERT_TRUE(waitForState(PlayerController::psStopped));
    EXPECT_EQ(controller->Display().TrackHint, QStringLiteral("Stopped."));

    EXPECT_EQ(lines(QStringLiteral("SITE STREAM ")).size(), 2);
    for (const QString& token : { firstToken, secondToken })
        EXPECT_EQ(lines(QStringLiteral("GET /") + token + QLatin1Char(' ')).size(), 1) << token.toStdString();
}

// A login whose "STARTMP3" the proxy refused has no stream port: play says so, and asks neither for a token nor
// for a stream anywhere.
TEST_F(PlayerStreamTest, WithoutAStreamPortPlaySaysSoAndSendsNoRequest)
{
    core.session.StreamPort = 0;
    const qsizetype before = service.server().commandLines().size();
    controller->PlayTrack(0);
    EXPECT_EQ(controller->PlayState(), PlayerController::psStopped);
    EXPECT_EQ(controller->Display().TrackHint, QStringLiteral("Can't play: the server offers no stream."));
    EXPECT_EQ(controller->StreamThreads(), 0);
    // Whatever is on its way to the servers has arrived by the next command's reply.
    QString reply;
    ASSERT_EQ(core.SiteCommand(QStringLiteral("GETID3"), QStringLiteral("/users/alice/Music/tone-3s.mp3"), reply), 550);
    EXPECT_EQ(service.server().commandLines().mid(before),
        QStringList { QStringLiteral("SITE GETID3 /users/alice/Music/tone-3s.mp3") });
}

TEST_F(PlayerStreamTest, ARefusedStreamShowsNotPlaying)
{
    core.session.StreamPort = service.server().streamPort();
    ASSERT_TRUE(service.server().setConfig(
        QJsonObject { { QStringLiteral("stream_status"), QStringLiteral("404 Not Found") } }));
    controller->PlayTrack(0);
    ASSERT_TRUE(testsupport::processEventsUntil(
        [&] { return controller->Display().TrackHint == QStringLiteral("Not playing."); }, kOpenDeadline));
    EXPECT_EQ(controller->PlayState(), PlayerController::psStopped);
    EXPECT_EQ(controller->Channel(), 0u);
}

} // namespace
