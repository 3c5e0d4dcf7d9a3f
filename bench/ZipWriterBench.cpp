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
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <sys/resource.h>

namespace {

using benchtree::timed;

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

std::string throughZip(const QString& archive)
{
    QProcess zip;
    zip.setWorkingDirectory(QFileInfo(treeFolder).absolutePath());
    zip.start(QStringLiteral("zip"),
        { QStringLiteral("-r"), QStringLiteral("-q"), archive, QFileInfo(treeFolder).fileName() });
    if (!zip.waitForFinished(-1) || zip.exitStatus() != QProcess::NormalExit || zip.exitCode() != 0)
        return "zip failed: " + QString::fromLocal8Bit(zip.readAllStandardError()).toStdString();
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
    double writerSeconds = 0;
    double zipSeconds = 0;
    double writerCpu = 0;
    double zipCpu = 0;
    double writerMiB = 0;
    double zipMiB = 0;
    bool writerFirst = true;
    for (auto _ : state) {
        QFile::remove(ours);
        QFile::remove(theirs);
        std::string error;
        double writer = -1;
        double zip = -1;
        if (writerFirst) {
            writer = timed([&] { return throughWriter(ours); }, RUSAGE_SELF, &writerCpu, &error);
            if (error.empty())
                zip = timed([&] { return throughZip(theirs); }, RUSAGE_CHILDREN, &zipCpu, &error);
        } else {
            zip = timed([&] { return throughZip(theirs); }, RUSAGE_CHILDREN, &zipCpu, &error);
            if (error.empty())
                writer = timed([&] { return throughWriter(ours); }, RUSAGE_SELF, &writerCpu, &error);
        }
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        writerFirst = !writerFirst;
        state.SetIterationTime(writer);
        writerSeconds += writer;
        zipSeconds += zip;
        writerMiB = mib(ours);
        zipMiB = mib(theirs);
    }
    QFile::remove(ours);
    QFile::remove(theirs);
    const double iterations = double(state.iterations());
    state.SetBytesProcessed(state.iterations() * totalSize);
    state.counters["writer_s"] = writerSeconds / iterations;
    state.counters["zip_s"] = zipSeconds / iterations;
    state.counters["writer/zip"] = zipSeconds > 0 ? writerSeconds / zipSeconds : 0;
    state.counters["writer_cpu_s"] = writerCpu / iterations;
    state.counters["zip_cpu_s"] = zipCpu / iterations;
    state.counters["writer/zip_cpu"] = zipCpu > 0 ? writerCpu / zipCpu : 0;
    state.counters["writer_archive_MiB"] = writerMiB;
    state.counters["zip_archive_MiB"] = zipMiB;
    state.counters["peak_MiB"] = benchtree::peakMiB();
}

// --size_mib=N and --files=N, taken out before Google Benchmark reads the rest.
void takeArguments(int* argc, char** argv)
{
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        if (std::strncmp(argv[i], "--size_mib=", 11) == 0)
            totalSize = std::atoll(argv[i] + 11) << 20;
        else if (std::strncmp(argv[i], "--files=", 8) == 0)
            fileCount = std::atoi(argv[i] + 8);
        else
            argv[kept++] = argv[i];
    }
    *argc = kept;
}

} // namespace

BENCHMARK(packTree)->Iterations(2)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    takeArguments(&argc, argv);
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
             throughZip(outFolder + QStringLiteral("/warm-zip.zip")) }) {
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
