// The audio engine on the service emulator's stream server over loopback, with the silent clocked output:
//
//   open_to_first_audio  from open() of an unthrottled stream until its position has moved after play() (target:
//                        under 500 ms)
//   playback_cpu         the 10 s track played to its end: CPU time of this process (engine and GStreamer, with the
//                        open) per second of playing (target: under 5 % of one core)
//
//   build/bench/audio_stream_bench [benchmark flags]

#include "platform/audio/AudioEngine.h"
#include "tests/support/FtpFixtureServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include <sys/resource.h>

using platform::audio::AudioEngine;

namespace {

// Both point to locals of main, which sets them before the benchmarks run; the benchmark functions
// use them unchecked.
testsupport::FtpFixtureServer* server = nullptr;
AudioEngine* engine = nullptr;
int tokens = 0;

// A new token for a track of the fixtures, which the emulator serves once.
QString streamUrl(const QString& track)
{
    // Counted up before use, so the first token is "bench1"; the count runs on across both
    // benchmarks, so no token comes twice in a process.
    const QString token = QStringLiteral("bench%1").arg(++tokens);
    server->setConfig(
        { { QStringLiteral("stream_tokens"), QJsonObject { { token, QStringLiteral("Music/") + track } } } });
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(server->streamPort()).arg(token);
}

double cpuSeconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    // User and system time together, whole seconds plus microseconds: 2 s and 500,000 µs give 2.5.
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void openToFirstAudio(benchmark::State& state)
{
    for (auto _ : state) {
        // The URL is made before the timer starts, so configuring the emulator is not part of the
        // measured time.
        const QString url = streamUrl(QStringLiteral("tone-3s.mp3"));
        QElapsedTimer timer;
        timer.start();
        const AudioEngine::Handle handle = engine->open(url);
        if (handle == 0) {
            state.SkipWithError("the open failed");
            return;
        }
        // Read before play(), so open_s is the open's share of the time. The counter is assigned,
        // not summed: it ends up with the last iteration's value.
        const double opened = double(timer.nsecsElapsed()) / 1e9;
        engine->play(handle);
        // The 1 ms sleep sets the resolution of the result: first audio is noticed about a
        // millisecond late at worst on an idle machine.
        while (engine->positionSeconds(handle) <= 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.counters["open_s"] = opened;
        engine->free(handle);
    }
}

void playbackCpu(benchmark::State& state)
{
    for (auto _ : state) {
        std::atomic<bool> ended = false;
        // Connected before the open, so that an early End is not missed. The connection is direct
        // because this thread sleeps below without running an event loop, where a queued call
        // would not arrive; the lambda therefore runs in the emitting thread, and ended is atomic.
        const auto connection = QObject::connect(
            engine, &AudioEngine::streamEvent, engine,
            [&](quint64, AudioEngine::Event event) { ended = ended || event == AudioEngine::Event::End; },
            Qt::DirectConnection);
        const QString url = streamUrl(QStringLiteral("tone-10s.mp3"));
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = cpuSeconds();
        const AudioEngine::Handle handle = engine->open(url);
        if (handle == 0) {
            state.SkipWithError("the open failed");
            return;
        }
        engine->play(handle);
        while (!ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const double wall = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(wall);
        // For example, 0.3 s of processor time over 10 s of wall time gives 3 %.
        state.counters["cpu_%"] = 100.0 * (cpuSeconds() - cpuBefore) / wall;
        engine->free(handle);
        // The engine outlives the iteration, but the lambda holds a reference to this iteration's
        // ended.
        QObject::disconnect(connection);
    }
}

} // namespace

BENCHMARK(openToFirstAudio)
    ->Name("open_to_first_audio")
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// Each iteration plays a whole 10 s track, so the count is fixed at two.
BENCHMARK(playbackCpu)->Name("playback_cpu")->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    testsupport::FtpFixtureServer emulator;
    emulator.enableStreamServer();
    if (!emulator.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(emulator.errorString()));
        return 1;
    }
    const QString music = emulator.homePath() + QStringLiteral("/Music");
    QDir().mkpath(music);
    // The copies go where streamUrl's "Music/" paths point, under the names the benchmarks ask
    // for.
    for (const QString& name : { QStringLiteral("tone-3s.mp3"), QStringLiteral("tone-10s.mp3") })
        QFile::copy(QStringLiteral(AUDIO_FIXTURES_DIR "/") + name, music + QLatin1Char('/') + name);

    AudioEngine audio;
    if (!audio.init(AudioEngine::Output::Silent)) {
        std::fprintf(stderr, "GStreamer lacks elements the engine needs\n");
        return 1;
    }
    server = &emulator;
    engine = &audio;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
