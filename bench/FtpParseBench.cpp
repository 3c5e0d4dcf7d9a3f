/*
 * Measures how fast ParseFtpListLine turns directory listing lines into records, once alone and
 * once with an allocated TFileFoundData kept for each line it answers with 1. Both benchmarks run
 * over one synthetic listing of 100,000 lines, built on first use and shared, so their times
 * differ by the cost of keeping the entries. Each also reports lines per second and the peak
 * memory of the process.
 */
#include "session/FileFoundData.h"
#include "session/ftp_parse.h"

#include <QStringList>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int ListingLines = 100000;

// A listing as a large account's folder gives it: mostly files of a few kB to a few MB, some folders and
// links, a few files beyond 4 GiB, recent entries with a time and older ones with a year, names with blanks.
QStringList unixListing()
{
    static const QStringList months
        = { QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"), QStringLiteral("Apr"),
              QStringLiteral("May"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Aug"),
              QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec") };
    static const QStringList stems = { QStringLiteral("IMG_"), QStringLiteral("Holiday photo "),
        QStringLiteral("report-2021-Q"), QStringLiteral("backup "), QStringLiteral("Invoice no. "),
        QStringLiteral("track"), QStringLiteral("Meeting notes ") };
    static const QStringList extensions = { QStringLiteral(".jpg"), QStringLiteral(".pdf"), QStringLiteral(".zip"),
        QStringLiteral(".mp3"), QStringLiteral(".docx"), QStringLiteral(".txt") };

    // The fixed seed gives the same lines on each run of a build, so timings can be compared.
    std::mt19937 random(42);
    // The median is e^11, about 60 kB, with a long tail upwards; the cast to qint64 below drops
    // the fraction.
    std::lognormal_distribution<double> size(11.0, 2.5);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> month(0, 11);
    // Stopping at 28 keeps the day valid in every month, February included.
    std::uniform_int_distribution<int> day(1, 28);
    std::uniform_int_distribution<int> hour(0, 23);
    std::uniform_int_distribution<int> minute(0, 59);
    std::uniform_int_distribution<int> year(2005, 2023);
    std::uniform_int_distribution<int> stem(0, int(stems.size()) - 1);
    std::uniform_int_distribution<int> extension(0, int(extensions.size()) - 1);

    QStringList lines;
    lines.reserve(ListingLines);
    for (int i = 0; i < ListingLines; ++i) {
        // Of the values 0 to 99, 0-7 give a folder (8%), 8 and 9 a link (2%) and the rest a file;
        // 99 alone gives a file of 5 GiB, 5368709120 bytes, too large for 32 bits.
        const int kind = percent(random);
        const QString when = percent(random) < 40
            ? QStringLiteral("%1 %2 %3:%4")
                  .arg(months[month(random)])
                  .arg(day(random), 2)
                  .arg(hour(random), 2, 10, QLatin1Char('0'))
                  .arg(minute(random), 2, 10, QLatin1Char('0'))
            : QStringLiteral("%1 %2  %3").arg(months[month(random)]).arg(day(random), 2).arg(year(random));
        // The line's index makes each name unique, as in "track17.mp3".
        const QString name = stems[stem(random)] + QString::number(i) + extensions[extension(random)];
        if (kind < 8) {
            lines << QStringLiteral("drwxr-xr-x    2 user     users        4096 %1 %2")
                         .arg(when, stems[stem(random)] + QString::number(i));
        } else if (kind < 10) {
            lines << QStringLiteral("lrwxrwxrwx    1 user     users          17 %1 %2 -> ../shared/%2").arg(when, name);
        } else {
            const qint64 bytes = kind == 99 ? qint64(5) << 30 : qint64(size(random));
            lines << QStringLiteral("-rw-r--r--    1 user     users %1 %2 %3").arg(bytes, 11).arg(when, name);
        }
    }
    return lines;
}

const QStringList& listing()
{
    // Built once, before the timed loop of the first caller, so generating the lines never counts
    // as parsing time.
    static const QStringList lines = unixListing();
    return lines;
}

void reportPeakMemory(benchmark::State& state)
{
    // ru_maxrss is in KiB on Linux and is a high-water mark that never falls. It includes the
    // listing itself, and a benchmark run later also reports any higher peak left by an earlier
    // one.
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = double(usage.ru_maxrss) / 1024.0;
}

// The parser alone, one record reused for every line as the listing handlers do.
void BM_ParseUnixListing(benchmark::State& state)
{
    const QStringList& lines = listing();
    // A fixed date, not the current one, keeps the parser's input identical whatever day the
    // benchmark runs.
    const QDate today(2024, 3, 15);
    TFtpParse fp;
    for (auto _ : state) {
        for (const QString& line : lines)
            benchmark::DoNotOptimize(ParseFtpListLine(fp, line, today));
    }
    state.SetItemsProcessed(state.iterations() * lines.size());
    reportPeakMemory(state);
}
BENCHMARK(BM_ParseUnixListing)->Unit(benchmark::kMillisecond);

// Parsing plus keeping every entry, which is what a listed folder costs the client in time and memory.
void BM_ListUnixListing(benchmark::State& state)
{
    const QStringList& lines = listing();
    const QDate today(2024, 3, 15);
    for (auto _ : state) {
        // Declared inside the loop, so freeing the entries is timed too and no two iterations'
        // entries are held at once.
        std::vector<std::unique_ptr<TFileFoundData>> entries;
        // Room for every line up front keeps regrowth of the vector out of the measurement.
        entries.reserve(lines.size());
        TFtpParse fp;
        for (const QString& line : lines) {
            if (ParseFtpListLine(fp, line, today) == 1)
                entries.push_back(std::make_unique<TFileFoundData>(fp.Name, fp.IsDir, fp.Size, fp.Time));
        }
        benchmark::DoNotOptimize(entries.data());
    }
    state.SetItemsProcessed(state.iterations() * lines.size());
    reportPeakMemory(state);
}
BENCHMARK(BM_ListUnixListing)->Unit(benchmark::kMillisecond);

} // namespace
