// A folder of 20,000 entries from the service emulator through the stand-in proxy relay into the file list: from
// the listing's commands to the rows laid out in the details view, offscreen (target: under 1 s, under 100 MB peak).
//
//   build/bench/file_list_bench [benchmark flags]
//
// list_20000_entries gives the whole listing's time; its counter client_ms is the CPU time of the thread that lists
// (parsing, rows, sorting, the view's layout; the relay and the emulator run elsewhere), peak_MiB this process's
// peak resident memory, bare_list_ms one LIST of the folder whose lines are dropped (the emulator's and the relay's
// share).

#include "bench/BenchSession.h"
#include "bench/BenchTree.h"
#include "client/FileListing.h"
#include "session/Session.h"
#include "tests/support/FakeSessionWindow.h"
#include "tests/support/RelayedService.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTreeView>

#include <benchmark/benchmark.h>

namespace {

constexpr int kEntries = 20000;

// Files of several kinds and sizes, and a folder every 50 entries.
bool layOutFolder(const QString& Folder)
{
    const char* const kinds[] = { ".txt", ".jpg", ".pdf", ".mp3", ".docx", "" };
    for (int i = 0; i < kEntries; ++i) {
        const QString name = Folder + QStringLiteral("/entry %1").arg(i, 5, 10, QLatin1Char('0'));
        if (i % 50 == 0) {
            if (!QDir().mkpath(name))
                return false;
            continue;
        }
        QFile file(name + QLatin1String(kinds[i % 6]));
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(i % 97, 'x')) != i % 97)
            return false;
    }
    return true;
}

class ListView : public client::FileListView
{
public:
    quint8 ShownView() const override { return 2; }
    void SetListEnabled(bool) override { }
    void FocusList() override { }
    void PlayFiles(const QStringList&, const QString&) override { }
    void OpenFile(const TFileFoundData&) override { }
};

void listEntries(benchmark::State& state)
{
    testsupport::RelayedService service;
    const QString folder = service.server().homePath() + QStringLiteral("/Big");
    if (!service.start() || !QDir().mkpath(folder) || !layOutFolder(folder)) {
        state.SkipWithError("cannot start the emulator or lay out the folder");
        return;
    }
    testsupport::FakeSessionWindow window;
    session::Session core { window };
    if (!benchsession::logIn(core, service) || !client::ProtectedCD(core, QStringLiteral("Big"))) {
        state.SkipWithError("cannot log in");
        return;
    }
    client::FileListModel model;
    ListView listView;
    client::FileListing listing { core, model, listView };
    QTreeView view;
    view.setUniformRowHeights(true);
    view.setRootIsDecorated(false);
    view.setModel(&model);
    view.resize(800, 600);
    view.show();
    // The same LIST with its lines dropped: the emulator's and the relay's share of the time.
    double bareMs = 0;
    {
        TLxFtpClient& ftp = core.ftp();
        ftp.SetDisplayFileFlag(true);
        ftp.OnDisplayFile = [](platform::ftp::FtpClient&, const QString&) {};
        QElapsedTimer bare;
        bare.start();
        const bool listed = ftp.Dir();
        bareMs = double(bare.elapsed());
        ftp.SetDisplayFileFlag(false);
        ftp.OnDisplayFile = nullptr;
        if (!listed) {
            state.SkipWithError("the bare listing failed");
            return;
        }
    }
    benchtree::resetPeak();
    double clientMs = 0;
    for (auto _ : state) {
        const double started = benchtree::threadCpuMs();
        listing.RefreshList();
        QCoreApplication::processEvents();
        clientMs += benchtree::threadCpuMs() - started;
        if (model.rowCount() != kEntries + 1) {
            state.SkipWithError(
                QStringLiteral("the folder listed %1 rows").arg(model.rowCount()).toStdString().c_str());
            return;
        }
    }
    state.counters["client_ms"] = benchmark::Counter(clientMs / double(state.iterations()));
    state.counters["peak_MiB"] = benchtree::peakMiB();
    state.counters["bare_list_ms"] = bareMs;
}

} // namespace

BENCHMARK(listEntries)->Name("list_20000_entries")->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return benchtree::runBenchmarks(&argc, argv);
}
