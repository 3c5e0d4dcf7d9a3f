// Speed and memory of the backup's zip writer: a tree of mixed files (by default 2 GiB in 50,000 files) packed into
// an archive on the local disk, against Info-ZIP's `zip -r -q` packing the same tree in the same run. The writer should
// take at most the time zip takes, with a peak memory that does not grow with the amount of data.
//
// The tree is made once, in a temporary folder beside the archives: four files in five are small (up to 8 KiB), most
// of the rest tens of KiB, about one in fifty around 1 MiB and one in a thousand several MiB; by content, half are
// text, a quarter are random bytes (like pictures and other packed files) and a quarter are structured records. Each
// iteration packs the tree with the writer and with zip, in turns, so both meet the machine in the same state; one
// untimed run of each first brings the tree into the page cache.
//
//   build/bench/zip_writer_bench [--size_mib=N] [--files=N] [benchmark flags]
//
// The time is the writer's; the counters give both wall times and processor times (user and system) with their
// ratios, both archive sizes, and this process's peak memory while packing ("peak_MiB", measured from a reset after
// the tree was made). On a machine busy with other work, the processor times compare more fairly.

#include "platform/zip/ZipOutput.h"
#include "platform/zip/ZipWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

qint64 totalSize = 2048LL << 20;
int fileCount = 50000;
QString treeFolder;
QString outFolder;

// VmHWM of this process, in MiB.
double peakMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

QByteArray textPool(qsizetype size, QRandomGenerator& random)
{
    static const char* const words[] = { "backup", "the", "of", "and", "archive", "folder", "invoice", "meeting",
        "report", "2009", "customer", "a", "is", "to", "in", "data", "photo", "holiday", "letter", "project", "draft",
        "final", "total", "amount", "Stockholm", "Göteborg", "summary", "notes", "page", "version" };
    QByteArray pool;
    pool.reserve(size + 64);
    while (pool.size() < size) {
        pool.append(words[random.bounded(int(std::size(words)))]);
        pool.append(random.bounded(12) == 0 ? '\n' : ' ');
    }
    pool.truncate(size);
    return pool;
}

QByteArray randomPool(qsizetype size, QRandomGenerator& random)
{
    QByteArray pool(size, Qt::Uninitialized);
    random.fillRange(reinterpret_cast<quint32*>(pool.data()), size / qsizetype(sizeof(quint32)));
    return pool;
}

QByteArray recordPool(qsizetype size, QRandomGenerator& random)
{
    QByteArray pool;
    pool.reserve(size + 128);
    for (int row = 0; pool.size() < size; ++row) {
        pool.append(QByteArray::number(row) + ';' + QByteArray::number(random.bounded(100000)) + ';'
            + QByteArray::number(random.bounded(1000) * 0.01, 'f', 2) + ";item-"
            + QByteArray::number(random.bounded(500)) + ";2009-01-0" + QByteArray::number(1 + row % 9) + '\n');
    }
    pool.truncate(size);
    return pool;
}

// Sizes in the proportions described above, scaled to totalSize.
std::vector<qint64> fileSizes(QRandomGenerator& random)
{
    std::vector<qint64> sizes;
    sizes.reserve(size_t(fileCount));
    for (int i = 0; i < fileCount; ++i) {
        const int bucket = i % 1000;
        if (bucket < 800)
            sizes.push_back(random.bounded(8 * 1024));
        else if (bucket < 980)
            sizes.push_back(16 * 1024 + random.bounded(96 * 1024));
        else if (bucket < 999)
            sizes.push_back(512 * 1024 + random.bounded(1024 * 1024));
        else
            sizes.push_back(4 * 1024 * 1024 + random.bounded(5 * 1024 * 1024));
    }
    qint64 sum = 0;
    for (const qint64 size : sizes)
        sum += size;
    const double scale = double(totalSize) / double(std::max<qint64>(sum, 1));
    for (qint64& size : sizes)
        size = qint64(double(size) * scale);
    return sizes;
}

bool makeTree(QString* error)
{
    QRandomGenerator random(2009);
    const std::vector<qint64> sizes = fileSizes(random);
    const qint64 largest = *std::max_element(sizes.begin(), sizes.end());
    const qsizetype poolSize = qsizetype(largest) + 1024 * 1024;
    const QByteArray pools[] = { textPool(poolSize, random), textPool(poolSize, random), randomPool(poolSize, random),
        recordPool(poolSize, random) };
    for (int i = 0; i < fileCount; ++i) {
        const int folder = i / 100;
        const QString path = QStringLiteral("%1/d%2/e%3/file%4.dat")
                                 .arg(treeFolder)
                                 .arg(folder / 25, 2, 10, QLatin1Char('0'))
                                 .arg(folder % 25, 2, 10, QLatin1Char('0'))
                                 .arg(i);
        if (i % 100 == 0 && !QDir().mkpath(QFileInfo(path).absolutePath())) {
            *error = QStringLiteral("cannot make the folder of ") + path;
            return false;
        }
        const QByteArray& pool = pools[i % 4];
        const qint64 size = sizes[size_t(i)];
        const qint64 offset = random.bounded(int(pool.size() - size));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(pool.constData() + offset, size) != size) {
            *error = QStringLiteral("cannot write ") + path;
            return false;
        }
    }
    return true;
}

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

double cpuSeconds(int who)
{
    rusage usage {};
    ::getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Wall seconds taken, or a negative number with error set; *cpu gains the processor time of `who` (this process
// for the writer, its waited-for children for zip), which a machine busy with other work does not inflate.
template <typename Run> double timed(Run run, int who, double* cpu, std::string* error)
{
    const double cpuBefore = cpuSeconds(who);
    const auto start = std::chrono::steady_clock::now();
    *error = run();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    *cpu += cpuSeconds(who) - cpuBefore;
    return error->empty() ? seconds : -1;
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
    state.counters["peak_MiB"] = peakMiB();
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
    if (!QDir().mkpath(outFolder) || !makeTree(&error)) {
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
    resetPeak();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
