/*
 * Makes the backup benchmarks' tree of files and takes their measures. makeTree draws sizes, then
 * pools of content, then a slice of a pool for each file, from one seeded generator, so the order
 * of the draws decides what the tree holds. The processor clocks feed timed() and Turns, which
 * sums our code's and the tool's times until setCounters turns them into means and ratios. The
 * peak of memory is read from and reset through /proc, so it works on Linux only.
 */
#include "bench/BenchTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace benchtree {

double peakMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The kernel gives the value in kB: "VmHWM:  204800 kB" becomes 200 MiB. Without the file
        // or the line the result is 0.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // Writing 5 sets the peak back to the present resident size. If the file cannot be opened, the
    // old peak stays.
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

namespace {

QByteArray textPool(qsizetype size, QRandomGenerator& random)
{
    static const char* const words[] = { "backup", "the", "of", "and", "archive", "folder", "invoice", "meeting",
        "report", "2009", "customer", "a", "is", "to", "in", "data", "photo", "holiday", "letter", "project", "draft",
        "final", "total", "amount", "Stockholm", "Göteborg", "summary", "notes", "page", "version" };
    QByteArray pool;
    // The slack holds the last word, which may run past size before truncate cuts it, and so saves
    // a reallocation.
    pool.reserve(size + 64);
    while (pool.size() < size) {
        pool.append(words[random.bounded(int(std::size(words)))]);
        // One separator in twelve on average is a line break, so a line has about twelve words.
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
        // The row number makes each record differ; 1 + row % 9 keeps the day a single digit, from
        // 01 to 09.
        pool.append(QByteArray::number(row) + ';' + QByteArray::number(random.bounded(100000)) + ';'
            + QByteArray::number(random.bounded(1000) * 0.01, 'f', 2) + ";item-"
            + QByteArray::number(random.bounded(500)) + ";2009-01-0" + QByteArray::number(1 + row % 9) + '\n');
    }
    pool.truncate(size);
    return pool;
}

// Sizes in the proportions described above, scaled to totalSize.
std::vector<qint64> fileSizes(QRandomGenerator& random, qint64 totalSize, int fileCount)
{
    std::vector<qint64> sizes;
    sizes.reserve(size_t(fileCount));
    for (int i = 0; i < fileCount; ++i) {
        // The place in each thousand picks the size class, so the proportions do not depend on
        // chance: 50,000 files give 40,000 small, 9,000 medium, 950 large and 50 very large ones.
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
    // The drawn sizes average about 40 MiB per thousand files, so 2 GiB in 50,000 files needs a
    // scale near 1. The max avoids dividing by zero when each size drawn is 0.
    const double scale = double(totalSize) / double(std::max<qint64>(sum, 1));
    // Rounding down loses less than a byte or so per file, so the tree may come out slightly under
    // totalSize.
    for (qint64& size : sizes)
        size = qint64(double(size) * scale);
    return sizes;
}

} // namespace

bool makeTree(const QString& treeFolder, qint64 totalSize, int fileCount, QString* error, Content content)
{
    QRandomGenerator random(2009);
    // fileCount must be at least 1, for this division and for max_element below. Equal sizes drop
    // the remainder: 10 bytes in 3 files make 3 bytes each.
    const std::vector<qint64> sizes = content == Content::Random
        ? std::vector<qint64>(size_t(fileCount), totalSize / fileCount)
        : fileSizes(random, totalSize, fileCount);
    const qint64 largest = *std::max_element(sizes.begin(), sizes.end());
    // The spare MiB leaves even the largest file about a million possible offsets, so files cut
    // from one pool differ, and keeps the bound of the offset's draw above zero.
    const qsizetype poolSize = qsizetype(largest) + 1024 * 1024;
    std::vector<QByteArray> pools;
    // Files take the pools in turn, so the two text pools out of four make half of the mixed files
    // text.
    if (content == Content::Random)
        pools = { randomPool(poolSize, random) };
    else
        pools = { textPool(poolSize, random), textPool(poolSize, random), randomPool(poolSize, random),
            recordPool(poolSize, random) };
    for (int i = 0; i < fileCount; ++i) {
        // File 2612 is in folder 26, which gives d01/e01/file2612.dat.
        const int folder = i / 100;
        const QString path = QStringLiteral("%1/d%2/e%3/file%4.dat")
                                 .arg(treeFolder)
                                 .arg(folder / 25, 2, 10, QLatin1Char('0'))
                                 .arg(folder % 25, 2, 10, QLatin1Char('0'))
                                 .arg(i);
        // The folder is made with its first file; the 99 after it rely on that.
        if (i % 100 == 0 && !QDir().mkpath(QFileInfo(path).absolutePath())) {
            *error = QStringLiteral("cannot make the folder of ") + path;
            return false;
        }
        const QByteArray& pool = pools[size_t(i) % pools.size()];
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

double cpuSeconds(int who)
{
    rusage usage {};
    ::getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

int runBenchmarks(int* argc, char** argv)
{
    // Switches off only the debug level of these categories; their warnings still show.
    QLoggingCategory::setFilterRules(QStringLiteral("orvan.*.debug=false"));
    benchmark::Initialize(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

void Turns::setCounters(benchmark::State& state, const std::string& ours, const std::string& tool) const
{
    const double iterations = double(state.iterations());
    state.counters[ours + "_s"] = m_oursSeconds / iterations;
    state.counters[tool + "_s"] = m_toolSeconds / iterations;
    // A ratio of the sums, not a mean of ratios: 30 s and 34 s against 40 s twice give 0.8, and
    // below 1 ours is faster. A tool time of zero gives 0.
    state.counters[ours + '/' + tool] = m_toolSeconds > 0 ? m_oursSeconds / m_toolSeconds : 0;
    state.counters[ours + "_cpu_s"] = m_oursCpu / iterations;
    state.counters[tool + "_cpu_s"] = m_toolCpu / iterations;
    state.counters[ours + '/' + tool + "_cpu"] = m_toolCpu > 0 ? m_oursCpu / m_toolCpu : 0;
}

std::string zipWithTool(const QString& treeFolder, const QString& archive)
{
    QProcess zip;
    // Run from the folder above, so that the archive's names begin with the tree's own folder. A
    // relative archive path would be resolved from there too.
    zip.setWorkingDirectory(QFileInfo(treeFolder).absolutePath());
    zip.start(QStringLiteral("zip"),
        { QStringLiteral("-r"), QStringLiteral("-q"), archive, QFileInfo(treeFolder).fileName() });
    // Waits without a time limit; a zip that cannot be started also ends here, as a failure. The
    // wait also lets the child's processor time count in RUSAGE_CHILDREN.
    if (!zip.waitForFinished(-1) || zip.exitStatus() != QProcess::NormalExit || zip.exitCode() != 0)
        return "zip failed: " + QString::fromLocal8Bit(zip.readAllStandardError()).toStdString();
    return {};
}

void takeTreeArguments(int* argc, char** argv, qint64* totalSize, int* fileCount, Content* content)
{
    // Closes the gaps in place, keeping the program's name: "bench --files=100 --x" leaves "bench
    // --x" and a count of 2.
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        // 11 and 8 are the lengths of the prefixes. Text that is no number reads as 0, which the
        // caller has to reject.
        if (std::strncmp(argv[i], "--size_mib=", 11) == 0)
            *totalSize = std::atoll(argv[i] + 11) << 20;
        else if (std::strncmp(argv[i], "--files=", 8) == 0)
            *fileCount = std::atoi(argv[i] + 8);
        else if (content && std::strcmp(argv[i], "--random") == 0)
            *content = Content::Random;
        else
            argv[kept++] = argv[i];
    }
    *argc = kept;
}

} // namespace benchtree
