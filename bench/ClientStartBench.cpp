// The client's start, from starting the program to its main window's first paint: "/nosplash", offscreen, the
// proxy started for the emulator, no welcome page. Wall time per start, and the program's peak resident memory.
//
//   build/bench/client_start_bench --benchmark_repetitions=5
#include "tests/support/FtpFixtureServer.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

namespace {

const QString builtPrograms = QStringLiteral(ORVAN_BIN_DIR "/");
QString programFolder;

void clientStart(benchmark::State& state)
{
    double peakMiB = 0;
    for (auto _ : state) {
        QProcess client;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("ORVAN_EXE_FOLDER"), programFolder);
        client.setProcessEnvironment(environment);
        client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer timer;
        timer.start();
        client.start(QStringLiteral(ORVAN_PROBE), { QStringLiteral("/nosplash") });
        QByteArray line;
        while (!line.endsWith('\n') && client.waitForReadyRead(30000))
            line += client.readLine();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (!line.startsWith("shown ")) {
            client.kill();
            client.waitForFinished();
            state.SkipWithError("the client did not show its main window");
            return;
        }
        state.SetIterationTime(seconds);
        peakMiB = std::max(peakMiB, line.mid(6).trimmed().toDouble() / 1024.0);
        if (!client.waitForFinished(30000) || client.exitCode() != 0) {
            state.SkipWithError("the client did not end after its window closed");
            return;
        }
    }
    state.counters["peak_MiB"] = peakMiB;
}

} // namespace

BENCHMARK(clientStart)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Private data and settings folders: the language is the benchmark's own choice, and nothing of the user's
    // is read.
    testsupport::TestEnvironment environment;
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    testsupport::FtpFixtureServer emulator;
    if (!emulator.start()) {
        std::fprintf(stderr, "the emulator did not start: %s\n", qPrintable(emulator.errorString()));
        return 1;
    }

    // The program's folder: the built files linked in, and a configuration whose server is the emulator, with no
    // welcome page to load.
    QTemporaryDir folder;
    programFolder = folder.path() + QLatin1Char('/');
    QDir().mkpath(programFolder + QStringLiteral("data"));
    for (const char* name : { "liborvancrypt.so", "skins", "data/vendor.ini", "data/gui.Orvan", "data/locale" })
        QFile::link(builtPrograms + QLatin1String(name), programFolder + QLatin1String(name));
    QFile shipped(builtPrograms + QStringLiteral("data/Orvan.ini"));
    QFile settings(programFolder + QStringLiteral("data/Orvan.ini"));
    if (!shipped.open(QIODevice::ReadOnly) || !settings.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot make the program's data/Orvan.ini\n");
        return 1;
    }
    for (QByteArray line = shipped.readLine(); !line.isEmpty(); line = shipped.readLine()) {
        if (line.startsWith("server="))
            line = "server=127.0.0.1:" + QByteArray::number(emulator.port()) + '\n';
        else if (line.startsWith("language="))
            line = "language=en\n";
        else if (line.startsWith("url.welcome="))
            line = "url.welcome=\n";
        settings.write(line);
    }
    settings.close();

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
