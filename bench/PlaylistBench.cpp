// The playlist's two costly roads: loading a 10,000-item playlist file with the display texts of the playlist
// window (target: under 200 ms), and the tags of 1,000 tracks fetched one "SITE GETID3" at a time from the service
// emulator through the stand-in proxy relay (target: under 2 ms a track).
//
//   build/bench/playlist_bench [benchmark flags]
//
// fetch_tags_1000 gives the time of all 1,000 tracks: its milliseconds divided by 1,000 are those of one track.

#include "bench/BenchTree.h"
#include "player/LxPlaylist.h"
#include "session/Session.h"
#include "tests/support/FakeSessionWindow.h"
#include "tests/support/RelayedService.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// Times two uses of TLxPlaylist on made-up tracks under one home folder. The first benchmark
// writes a playlist file once, then reads it back and builds its display texts in each iteration.
// The second starts a relayed service, connects the session's FTP object and has FetchTags fill a
// fresh list in each iteration. Both prepare their session before the timed loop, and a setup step
// that reports failure skips the benchmark.
const QString kHome = QStringLiteral("/users/alice");

TLxPlaylistItem benchItem(int Index)
{
    TLxPlaylistItem item;
    item.FileName = kHome + QStringLiteral(u"/_mymusic_/Album %1/Track %2 – Café.mp3").arg(Index / 12).arg(Index);
    // Indexes divisible by four, such as 0, 4 and 8, keep a new item's artist and title, so the
    // list mixes tagged and untagged tracks.
    if (Index % 4) {
        item.Artist = QStringLiteral(u"Beyoncé and the Band %1").arg(Index % 50);
        item.Title = QStringLiteral("A title of some length %1").arg(Index);
    }
    item.Album = QStringLiteral("Album %1").arg(Index / 12);
    item.Year = QStringLiteral("1999");
    // Durations run from 120 to 419 and then repeat: index 299 gives 419, index 300 gives 120
    // again.
    item.Duration = 120 + Index % 300;
    item.HasBeenPlayed = Index % 3 == 0;
    return item;
}

void loadWithDisplayTexts(benchmark::State& state)
{
    testsupport::FakeSessionWindow window;
    session::Session core { window };
    testsupport::LoadStartState(core);
    core.session.HomeDir = kHome;
    core.session.RemoteDir = kHome;

    TLxPlaylist written;
    for (int i = 0; i < 10000; ++i)
        written.Add(benchItem(i));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral(".playlist"));
    if (!written.SaveToFile(path)) {
        state.SkipWithError("cannot write the playlist file");
        return;
    }
    for (auto _ : state) {
        // A new list per iteration keeps tracks from piling up; its destruction counts towards the
        // time too.
        TLxPlaylist list;
        list.LoadFromFile(path);
        benchmark::DoNotOptimize(list.DisplayTexts(core));
    }
}

void fetchTags(benchmark::State& state)
{
    constexpr int kTracks = 1000;
    QJsonObject id3;
    // The keys are bare file names, t0.mp3 to t999.mp3, and must match the last part of the paths
    // built in the loop below.
    for (int i = 0; i < kTracks; ++i)
        id3.insert(QStringLiteral("t%1.mp3").arg(i),
            QJsonObject { { QStringLiteral("title"), QStringLiteral("Title %1").arg(i) },
                { QStringLiteral("artist"), QStringLiteral("Artist") }, { QStringLiteral("duration"), 200 } });
    testsupport::RelayedService service(QJsonObject { { QStringLiteral("id3"), id3 } });
    if (!service.start()) {
        state.SkipWithError(qPrintable(service.errorString()));
        return;
    }
    testsupport::FakeSessionWindow window;
    session::Session core { window };
    testsupport::LoadStartState(core);
    service.configure(core.ftp());
    core.session.HomeDir = kHome;
    core.session.RemoteDir = kHome;
    core.session.SessionState = 2;
    if (!core.ftp().Connect()) {
        state.SkipWithError("cannot log in");
        return;
    }
    for (auto _ : state) {
        // Fresh items carry no tags, so no iteration starts with results from the one before.
        auto list = std::make_shared<TLxPlaylist>();
        for (int i = 0; i < kTracks; ++i) {
            TLxPlaylistItem item;
            item.FileName = kHome + QStringLiteral("/t%1.mp3").arg(i);
            list->Add(item);
        }
        TLxPlaylist::FetchTags(core, list);
        // Only the last track is checked, for "Title 999", straight after FetchTags returns.
        if (list->GetItem(kTracks - 1).Title != QStringLiteral("Title %1").arg(kTracks - 1))
            state.SkipWithError("tags missing");
    }
}

} // namespace

BENCHMARK(loadWithDisplayTexts)->Name("load_10000_with_display_texts")->Unit(benchmark::kMillisecond);
BENCHMARK(fetchTags)->Name("fetch_tags_1000")->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return benchtree::runBenchmarks(&argc, argv);
}
