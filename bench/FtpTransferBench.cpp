// Throughput of the FTP layer: a 1 GiB file downloaded (RETR) and uploaded (STOR) through FtpClient to the service
// emulator on loopback, against curl moving the same file to the same emulator in the same run. The layer should
// reach at least 95% of curl's rate, with a peak memory that does not grow with the file size.
//
// Each iteration runs one whole session (connect, log in, move the file, quit) through the layer and one with
// curl, in turns, so that both meet the machine in the same state (a disk still writing back the last upload, a
// neighbour's load); one untimed transfer each way first warms the emulator up. The emulator serves a sparse file and
// the uploads read one; downloads go to a device that drops the bytes, as curl's go to /dev/null. The layer's calls run
// on the main thread, which also processes Qt events while they wait (the costlier of the ways the programs use it).
//
//   build/bench/ftp_transfer_bench [--size_mib=N] [benchmark flags]
//
// The time and bytes_per_second are the layer's; the counters give both rates, their ratio, and the peak memory
// of this process, where the layer runs ("start_MiB": before any transfer). curl's own peak cannot be read here:
// a child forked from this process inherits its high-water mark.

#include "platform/ftp/FtpClient.h"
#include "tests/support/FtpFixtureServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/resource.h>

namespace {

enum Direction { Download, Upload };

qint64 fileSize = 1LL << 30;
quint16 serverPort = 0;
QString uploadSource;
double startMiB = 0;

const QString kRemoteDownload = QStringLiteral("big.bin");
const QString kRemoteUpload = QStringLiteral("up.bin");

double peakMiB(int who)
{
    rusage usage {};
    ::getrusage(who, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

double mibPerSecond(double seconds)
{
    return seconds > 0 ? double(fileSize) / seconds / (1024.0 * 1024.0) : 0;
}

// A download's destination that drops the bytes, like curl's /dev/null.
class DiscardDevice : public QIODevice
{
protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override { return size; }
};

// Seconds taken, or a negative number with error set.
template <typename Run> double timed(Run run, std::string* error)
{
    const auto start = std::chrono::steady_clock::now();
    *error = run();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return error->empty() ? seconds : -1;
}

// Like curl: connect, log in, move the file, quit.
std::string throughLayer(Direction direction, QIODevice* sink)
{
    platform::ftp::FtpClient client;
    client.SetHostName(QStringLiteral("127.0.0.1"));
    client.SetPort(QString::number(serverPort));
    client.SetUserName(testsupport::FtpFixtureServer::defaultAccount().user);
    client.SetPassWord(testsupport::FtpFixtureServer::defaultAccount().password);
    client.SetTimeout(60);
    if (!client.Open() || !client.User() || !client.Pass() || !client.TypeSet())
        return "the layer's login failed: " + client.ErrorMessage().toStdString();
    if (direction == Download) {
        client.SetHostFileName(kRemoteDownload);
        client.SetLocalStream(sink);
    } else {
        client.SetHostFileName(kRemoteUpload);
        client.SetLocalFileName(uploadSource);
    }
    const bool moved = direction == Download ? client.Get() : client.Put();
    if (!moved || client.ByteCount() != fileSize)
        return "the layer's transfer failed: " + client.ErrorMessage().toStdString();
    client.Quit();
    return {};
}

std::string throughCurl(Direction direction)
{
    const QString account = testsupport::FtpFixtureServer::defaultAccount().user + QLatin1Char(':')
        + testsupport::FtpFixtureServer::defaultAccount().password;
    const QString url = QStringLiteral("ftp://127.0.0.1:%1/").arg(serverPort);
    QStringList arguments { QStringLiteral("-sS"), QStringLiteral("--user"), account };
    if (direction == Download)
        arguments << url + kRemoteDownload << QStringLiteral("-o") << QStringLiteral("/dev/null");
    else
        arguments << QStringLiteral("-T") << uploadSource << url + kRemoteUpload;
    QProcess process;
    process.start(QStringLiteral("/usr/bin/curl"), arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return "curl failed: " + QString::fromLocal8Bit(process.readAllStandardError()).toStdString();
    return {};
}

void transfer(benchmark::State& state, Direction direction)
{
    DiscardDevice sink;
    sink.open(QIODevice::WriteOnly);
    double layerSeconds = 0;
    double curlSeconds = 0;
    bool layerFirst = true;
    for (auto _ : state) {
        std::string error;
        double layer = -1;
        double curl = -1;
        if (layerFirst) {
            layer = timed([&] { return throughLayer(direction, &sink); }, &error);
            if (error.empty())
                curl = timed([&] { return throughCurl(direction); }, &error);
        } else {
            curl = timed([&] { return throughCurl(direction); }, &error);
            if (error.empty())
                layer = timed([&] { return throughLayer(direction, &sink); }, &error);
        }
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        layerFirst = !layerFirst;
        state.SetIterationTime(layer);
        layerSeconds += layer;
        curlSeconds += curl;
    }
    const double iterations = double(state.iterations());
    const double layerRate = mibPerSecond(layerSeconds / iterations);
    const double curlRate = mibPerSecond(curlSeconds / iterations);
    state.SetBytesProcessed(state.iterations() * fileSize);
    state.counters["layer_MiB/s"] = layerRate;
    state.counters["curl_MiB/s"] = curlRate;
    state.counters["layer/curl_%"] = curlRate > 0 ? 100.0 * layerRate / curlRate : 0;
    state.counters["peak_MiB"] = peakMiB(RUSAGE_SELF);
    state.counters["start_MiB"] = startMiB;
}

// --size_mib=N, taken out before Google Benchmark reads the rest.
void takeSizeArgument(int* argc, char** argv)
{
    constexpr const char* prefix = "--size_mib=";
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        if (std::strncmp(argv[i], prefix, std::strlen(prefix)) == 0)
            fileSize = std::atoll(argv[i] + std::strlen(prefix)) << 20;
        else
            argv[kept++] = argv[i];
    }
    *argc = kept;
}

} // namespace

BENCHMARK_CAPTURE(transfer, download, Download)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(transfer, upload, Upload)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    takeSizeArgument(&argc, argv);
    QCoreApplication app(argc, argv);
    // The protocol trace would cost more than the transfers.
    QLoggingCategory::setFilterRules(QStringLiteral("orvan.platform.ftp.debug=false"));
    benchmark::Initialize(&argc, argv);
    if (fileSize <= 0) {
        std::fprintf(stderr, "--size_mib must be a positive number\n");
        return 1;
    }

    testsupport::FtpFixtureServer server;
    if (!server.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.errorString()));
        return 1;
    }
    serverPort = server.port();
    QTemporaryDir local;
    uploadSource = local.filePath(QStringLiteral("source.bin"));
    for (const QString& path : { QDir(server.homePath()).filePath(kRemoteDownload), uploadSource }) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(fileSize)) {
            std::fprintf(stderr, "cannot make the test file %s\n", qPrintable(path));
            return 1;
        }
    }
    for (const Direction direction : { Download, Upload }) {
        const std::string error = throughCurl(direction);
        if (!error.empty()) {
            std::fprintf(stderr, "warm-up: %s\n", error.c_str());
            return 1;
        }
    }

    startMiB = peakMiB(RUSAGE_SELF);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
