// Speed and memory of the backup's zip writer: a tree of mixed files (by default 2 GiB in 50,000 files) packed into
// an archive on the local disk, against Info-ZIP's `zip -r -q` packing the same tree in the same run. The writer should
// take at most the time zip takes, with a peak memory that does not grow with the amount of data.
//
// The tree (benchtree::makeTree) is made once, in a temporary folder beside the archives. Each iteration packs the
// tree with the writer and with zip, in turns, so both meet the machine in the same state; one untimed run of each
// first brings the tree into the page cache.
//
//   build/bench/zip_writer_bench [--size_mib=N] [--files=N] [benchmark flags]
//
// The time is the writer's; the counters give both wall times and processor times (user and system) with their
// ratios, both archive sizes, and this process's peak memory while packing ("peak_MiB", measured from a reset after
// the tree was made). On a machine busy with other work, the processor times compare more fairly.

#include "bench/BenchTree.h"
#include "platform/zip/ZipOutput.h"
#include "platform/zip/ZipWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

qint64 totalSize = 2048LL << 20;
int fileCount = 50000;
QString treeFolder;
QString outFolder;

class CountingEvents : public platform::zip::ZipEvents
{
public:
    void startFile(const platform::zip::ZipFileInfo&, bool&) override { ++started; }
    void totalPercentDone(int percent) override { lastPercent = percent; }
    int started = 0;
    int lastPercent = 0;
};

std::string throughWriter(const QString& archive)
{
    CountingEvents events;
    platform::zip::ZipWriter writer;
    writer.setEvents(&events);
    platform::zip::FileZipOutput output(archive);
    const platform::zip::ZipWriter::Result result = writer.zip({ treeFolder }, output);
    if (result.outcome != platform::zip::ZipWriter::Outcome::Ok)
        return "the writer failed: " + result.error.toStdString();
    if (result.filesAdded != fileCount || events.lastPercent != 100)
        return "the writer packed " + std::to_string(result.filesAdded) + " files";
    return {};
}

double mib(const QString& path)
{
    return double(QFileInfo(path).size()) / (1024.0 * 1024.0);
}

void packTree(benchmark::State& state)
{
    const QString ours = outFolder + QStringLiteral("/writer.zip");
    const QString theirs = outFolder + QStringLiteral("/zip.zip");
    benchtree::Turns turns;
    double writerMiB = 0;
    double zipMiB = 0;
    for (auto _ : state) {
        QFile::remove(ours);
        QFile::remove(theirs);
        std::string error;
        const double writer = turns.run(
            [&] { return throughWriter(ours); }, [&] { return benchtree::zipWithTool(treeFolder, theirs); }, &error);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(writer);
        writerMiB = mib(ours);
        zipMiB = mib(theirs);
    }
    QFile::remove(ours);
    QFile::remove(theirs);
    state.SetBytesProcessed(state.iterations() * totalSize);
    turns.setCounters(state, "writer", "zip");
    state.counters["writer_archive_MiB"] = writerMiB;
    state.counters["zip_archive_MiB"] = zipMiB;
    state.counters["peak_MiB"] = benchtree::peakMiB();
}

} // namespace

BENCHMARK(packTree)->Iterations(2)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    benchtree::takeTreeArguments(&argc, argv, &totalSize, &fileCount);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (totalSize <= 0 || fileCount <= 0) {
        std::fprintf(stderr, "--size_mib and --files must be positive numbers\n");
        return 1;
    }

    QTemporaryDir work;
    treeFolder = work.filePath(QStringLiteral("tree"));
    outFolder = work.filePath(QStringLiteral("out"));
    QString error;
    if (!QDir().mkpath(outFolder) || !benchtree::makeTree(treeFolder, totalSize, fileCount, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    for (const std::string& warmUp : { throughWriter(outFolder + QStringLiteral("/warm.zip")),
             benchtree::zipWithTool(treeFolder, outFolder + QStringLiteral("/warm-zip.zip")) }) {
        if (!warmUp.empty()) {
            std::fprintf(stderr, "warm-up: %s\n", warmUp.c_str());
            return 1;
        }
    }
    QFile::remove(outFolder + QStringLiteral("/warm.zip"));
    QFile::remove(outFolder + QStringLiteral("/warm-zip.zip"));

    // The pools that made the tree are gone; what is measured from here is the packing.
    benchtree::resetPeak();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
