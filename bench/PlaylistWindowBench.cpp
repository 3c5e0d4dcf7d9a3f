// A 10,000-track playlist handed to the playlist window until its rows are ready: the display texts made, the list
// laid out and its first page drawn, offscreen (target: under 1 s). The tags are left out: the session is not logged
// in, so no "SITE GETID3" is sent.
//
//   build/bench/playlist_window_bench [benchmark flags]

#include "bench/BenchTree.h"
#include "foundation/LxSkinsGlobal.h"
#include "foundation/ProgramObjects.h"
#include "player/LxPlaylist.h"
#include "player/ui/PlaylistForm.h"
#include "session/Session.h"
#include "tests/support/FakeSessionWindow.h"
#include "tests/support/SessionTestHelpers.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QListView>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Times how long a playlist window takes to take over and draw a long list. One window, with its
// session and skins, is made before the loop and reused. Each iteration first swaps in an empty
// list with the clock stopped, then sets the full one and forces layout, painting and event
// handling while the clock runs.
const QString kHome = QStringLiteral("/users/alice");
constexpr int kTracks = 10000;

std::shared_ptr<TLxPlaylist> benchPlaylist()
{
    auto list = std::make_shared<TLxPlaylist>();
    for (int i = 0; i < kTracks; ++i) {
        TLxPlaylistItem item;
        item.FileName = kHome + QStringLiteral(u"/_mymusic_/Album %1/Track %2 – Café.mp3").arg(i / 12).arg(i);
        // Track 25 gets band 25 and a title ending in 25; track 24, divisible by four, gets
        // neither.
        if (i % 4) {
            item.Artist = QStringLiteral(u"Beyoncé and the Band %1").arg(i % 50);
            item.Title = QStringLiteral("A title of some length, long enough to be cut in the window %1").arg(i);
        }
        item.Duration = 120 + i % 300;
        list->Add(item);
    }
    return list;
}

void handOver(benchmark::State& state)
{
    foundation::ProgramObjects objects { foundation::Program::Client };
    testsupport::FakeSessionWindow window;
    session::Session core { window };
    testsupport::LoadStartState(core, kHome);
    TSkinModule skins { QStringLiteral(ORVAN_SOURCE_DIR "/"), QStringLiteral("Orvan") };
    skins.LoadSkins();
    TfrmPlaylist playlistWindow(core, skins.sdPlaylist, [](const QString&, int Default) { return Default; });
    playlistWindow.resize(409, 444);
    playlistWindow.show();
    // Handles the events of the first showing here, so that they do not fall into the first
    // iteration.
    QCoreApplication::processEvents();
    // The peak is counted from here, after skins and window are loaded, but it includes the lists
    // built while the clock is paused.
    benchtree::resetPeak();
    for (auto _ : state) {
        state.PauseTiming();
        auto list = benchPlaylist();
        // Going back to zero rows makes each iteration fill the window anew.
        playlistWindow.SetPlaylist(std::make_shared<TLxPlaylist>());
        QCoreApplication::processEvents();
        state.ResumeTiming();

        playlistWindow.SetPlaylist(list);
        // Qt would otherwise put off layout and painting to later events; these two calls do them
        // at once, inside the timed part.
        playlistWindow.lbPlaylist->doItemsLayout();
        playlistWindow.lbPlaylist->viewport()->repaint();
        QCoreApplication::processEvents();
        if (playlistWindow.lbPlaylist->model()->rowCount() != kTracks) {
            state.SkipWithError("the rows are not all there");
            return;
        }
    }
    state.counters["peak_MiB"] = benchtree::peakMiB();
}

} // namespace

BENCHMARK(handOver)->Name("hand_over_10000_tracks")->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    // Must come before QApplication, whose constructor picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return benchtree::runBenchmarks(&argc, argv);
}
