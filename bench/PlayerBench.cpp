// The player from Play to the first audio: SITE STREAM through the relay, the blocking open on the player's stream
// thread, the start on the main thread, until the stream's position has moved; the silent clocked output, the
// service emulator's stream server over loopback.
//
//   play_to_first_audio              unthrottled (target: under 1 s)
//   play_to_first_audio_2x_bitrate   the stream sent at twice its bit rate, the program's 5,000 ms buffer (reported)
//
//   build/bench/player_bench [benchmark flags]

#include "bench/BenchSession.h"
#include "player/PlayerController.h"
#include "session/Session.h"
#include "tests/support/FakeSessionWindow.h"
#include "tests/support/RelayedService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

// The fixture tracks' bytes per second of audio (64 kbit/s).
constexpr int kBytesPerSecond = 8000;
constexpr int kNetBuffer = 5000;
constexpr qint64 kGiveUpMs = 30000;

void playToFirstAudio(benchmark::State& state, int ThrottleBps)
{
    QJsonObject config;
    if (ThrottleBps > 0)
        config.insert(QStringLiteral("stream_throttle_bps"), ThrottleBps);
    testsupport::RelayedService service(config);
    service.server().enableStreamServer();
    const QString music = service.server().homePath() + QStringLiteral("/Music");
    QDir().mkpath(music);
    QFile::copy(QStringLiteral(AUDIO_FIXTURES_DIR "/tone-10s.mp3"), music + QStringLiteral("/tone-10s.mp3"));
    if (!service.start()) {
        state.SkipWithError("cannot start the emulator");
        return;
    }
    testsupport::FakeSessionWindow window;
    session::Session core { window };
    if (!benchsession::logIn(core, service)) {
        state.SkipWithError("cannot log in");
        return;
    }
    core.session.StreamPort = service.server().streamPort();

    player::OwnPlaylist playlist(core);
    TLxPlaylistItem item;
    item.FileName = QStringLiteral("/users/alice/Music/tone-10s.mp3");
    playlist.List->Add(item);
    const auto audio = player::MakeAudioOutput(player::AudioDevice::Silent);
    {
        player::PlayerController controller(core, *audio, playlist, kNetBuffer);
        controller.WindowShown();
        for (auto _ : state) {
            QElapsedTimer timer;
            timer.start();
            controller.PlayCurrentTrack();
            while (controller.PlayState() != player::PlayerController::psPlaying
                || audio->PositionSeconds(controller.Channel()) <= 0) {
                if (controller.PlayState() == player::PlayerController::psStopped || timer.elapsed() > kGiveUpMs) {
                    state.SkipWithError("the track did not play");
                    return;
                }
                QCoreApplication::processEvents();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
            controller.StopStream();
            controller.acStop();
        }
    }
    audio->Shutdown();
}

} // namespace

BENCHMARK_CAPTURE(playToFirstAudio, unthrottled, 0)
    ->Name("play_to_first_audio")
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(playToFirstAudio, twice_the_bit_rate, 2 * kBytesPerSecond)
    ->Name("play_to_first_audio_2x_bitrate")
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
