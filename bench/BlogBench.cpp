// Loading a blog of 2,000 entries from the service emulator through the stand-in proxy relay: the listing of the
// blog folder, ".blogIndex" and the comment counts (target: under 1 s in all, under 100 ms of it in the client).
//
//   build/bench/blog_bench [benchmark flags]
//
// load_2000_entries gives the whole load's time; its counter client_ms is the CPU time of the thread that loads
// (the client's own work: parsing, matching and building the entries; the relay and the emulator run elsewhere).

#include "bench/BenchSession.h"
#include "bench/BenchTree.h"
#include "blog/LxBlog.h"
#include "blog/LxBlogEntryList.h"
#include "session/Session.h"
#include "tests/support/FakeSessionWindow.h"
#include "tests/support/RelayedService.h"
#include "text/Windows1252.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

#include <benchmark/benchmark.h>

namespace {

constexpr int kEntries = 2000;

bool writeBytes(const QString& Path, const QByteArray& Bytes)
{
    QDir().mkpath(QFileInfo(Path).absolutePath());
    QFile file(Path);
    return file.open(QIODevice::WriteOnly) && file.write(Bytes) == Bytes.size();
}

// 2,000 entry folders with titles of some length, every third with comments, and their index lines.
bool layOutBlog(const QString& Blog)
{
    QByteArray index;
    for (int i = 0; i < kEntries; ++i) {
        const QByteArray title = QStringLiteral(u"Entry %1 – a title of some length").arg(i).toUtf8();
        // The emulator keeps a name as the Windows-1252 text of its bytes.
        const QString folder = Blog + QLatin1Char('/') + text::decodeWindows1252(title);
        const QByteArray comments
            = i % 3 ? QByteArray() : QByteArray("1136073600|Anna|a@x|Nice[br]post\r\n").repeated(i % 7 + 1);
        if (!writeBytes(folder + QStringLiteral("/bodyText.txt"), "body\r\n")
            || (!comments.isEmpty() && !writeBytes(folder + QStringLiteral("/comments.txt"), comments)))
            return false;
        index += QByteArray::number(1136073600 + i) + '|' + QByteArray::number(1136080000 + i) + '|'
            + (i % 5 ? "1" : "0") + '|' + title + "\r\n";
    }
    return writeBytes(Blog + QStringLiteral("/.blogIndex"), index);
}

void loadEntries(benchmark::State& state)
{
    testsupport::RelayedService service;
    const QString blog = service.server().homePath() + QStringLiteral("/._myblog_");
    if (!service.start() || !layOutBlog(blog)) {
        state.SkipWithError("cannot start the emulator or lay out the blog");
        return;
    }
    testsupport::FakeSessionWindow window;
    session::Session core { window };
    if (!benchsession::logIn(core, service)) {
        state.SkipWithError("cannot log in");
        return;
    }
    TLxBlog lxBlog(core, QStringLiteral("https://blog.orvan.example/"));
    double clientMs = 0;
    for (auto _ : state) {
        const double started = benchtree::threadCpuMs();
        const bool loaded = lxBlog.Entries().Load();
        clientMs += benchtree::threadCpuMs() - started;
        if (!loaded || lxBlog.Entries().Count() != kEntries) {
            state.SkipWithError("the blog did not load whole");
            return;
        }
    }
    state.counters["client_ms"] = benchmark::Counter(clientMs / double(state.iterations()));
}

} // namespace

BENCHMARK(loadEntries)->Name("load_2000_entries")->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return benchtree::runBenchmarks(&argc, argv);
}
