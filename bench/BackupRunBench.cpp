// Speed and memory of a whole backup run: a job of a tree of mixed files (by default 2 GiB in 50,000 files) zipped
// and uploaded through the stand-in proxy to the service emulator, against Info-ZIP's `zip -r -q` of the same tree
// followed by `curl -T` of its archive to the same emulator, in the same run. The run should take at most 1.1 times
// the tools' time, with a peak memory that does not grow with the amount of data; a scheduled incremental run of the
// same tree with nothing changed should take under 2 s.
//
// The tree (benchtree::makeTree) is made once. Each iteration of the full run runs the job and the tools in turns, so
// both meet the machine in the same state; one untimed run of each first brings the tree into the page cache. The
// incremental run follows the full one, with the full archive on the server and the last run's time after the tree
// was made.
//
//   build/bench/backup_run_bench [--size_mib=N] [--files=N] [--random] [benchmark flags]
//
// --random makes a tree of files of equal size and random bytes (photos, videos, archives): the run stores them, so
// it should take at most half the tools' time (4 files of 200 MiB, within the 1 GiB that the emulator's account
// reports free: --size_mib=800 --files=4 --random).
//
// Counters: both wall times and processor times (user and system; the run's includes the proxy's threads, the tools'
// zip and curl) with their ratios, and this process's peak memory during the runs ("peak_MiB", from a reset after
// the tree was made). On a machine busy with other work, the processor times compare more fairly.

#include "backup/LxBackupDataClasses.h"
#include "backup/LxLogFiles.h"
#include "bench/BenchTree.h"
#include "foundation/ProgramObjects.h"
#include "tests/support/FtpFixtureServer.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using benchtree::timed;

qint64 totalSize = 2048LL << 20;
int fileCount = 50000;
benchtree::Content content = benchtree::Content::Mixed;
QString treeFolder;
QString toolsArchive;
testsupport::FtpFixtureServer* server = nullptr;
TLxBackup* job = nullptr;

std::string runJob(TLxBackupType type)
{
    if (!job->Run(false, type, nullptr, nullptr))
        return "the run failed: " + job->LogFile->LastLine().toStdString();
    if (job->BackupType != type)
        return "the run was not of the kind asked for";
    return {};
}

std::string throughTools()
{
    QFile::remove(toolsArchive);
    if (std::string error = benchtree::zipWithTool(treeFolder, toolsArchive); !error.empty())
        return error;
    const testsupport::FtpFixtureServer::Account account = testsupport::FtpFixtureServer::defaultAccount();
    QProcess curl;
    curl.start(QStringLiteral("/usr/bin/curl"),
        { QStringLiteral("-sS"), QStringLiteral("--user"), account.user + QLatin1Char(':') + account.password,
            QStringLiteral("-T"), toolsArchive,
            QStringLiteral("ftp://127.0.0.1:%1/_mybackups_/tools.zip").arg(server->port()) });
    if (!curl.waitForFinished(-1) || curl.exitStatus() != QProcess::NormalExit || curl.exitCode() != 0)
        return "curl failed: " + QString::fromLocal8Bit(curl.readAllStandardError()).toStdString();
    QFile::remove(toolsArchive);
    return {};
}

void fullRun(benchmark::State& state)
{
    benchtree::Turns turns;
    for (auto _ : state) {
        std::string error;
        const double run = turns.run([] { return runJob(btFull); }, throughTools, &error);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(run);
    }
    state.SetBytesProcessed(state.iterations() * totalSize);
    turns.setCounters(state, "run", "tools");
    state.counters["archive_MiB"] = double(job->ZipSize) / (1024.0 * 1024.0);
    state.counters["peak_MiB"] = benchtree::peakMiB();
}

// After the full run: its archive is on the server, and nothing in the tree changed since it started.
void noChangeIncremental(benchmark::State& state)
{
    const QStringList fullArchive = job->DependsOnBackups;
    const TDateTime lastRun = job->LastScheduledBackup;
    double cpu = 0;
    for (auto _ : state) {
        // Each iteration starts from the full run, not from the incremental one before it.
        job->DependsOnBackups = fullArchive;
        job->LastScheduledBackup = lastRun;
        std::string error;
        const double seconds = timed([] { return runJob(btIncremental); }, RUSAGE_SELF, &cpu, &error);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["cpu_s"] = cpu / double(state.iterations());
    state.counters["archive_KiB"] = double(job->ZipSize) / 1024.0;
    state.counters["peak_MiB"] = benchtree::peakMiB();
}

} // namespace

BENCHMARK(fullRun)->Iterations(2)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(noChangeIncremental)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchtree::takeTreeArguments(&argc, argv, &totalSize, &fileCount, &content);
    // Private data and settings folders, so that the job's log and settings are the benchmark's own.
    testsupport::TestEnvironment environment;
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (totalSize <= 0 || fileCount <= 0) {
        std::fprintf(stderr, "--size_mib and --files must be positive numbers\n");
        return 1;
    }

    // The program's folder: the proxy library, and a configuration whose server is the emulator.
    QTemporaryDir program;
    QTemporaryDir work;
    testsupport::FtpFixtureServer emulator;
    if (!emulator.start()) {
        std::fprintf(stderr, "the emulator did not start: %s\n", qPrintable(emulator.errorString()));
        return 1;
    }
    server = &emulator;
    QDir().mkpath(program.filePath(QStringLiteral("data")));
    QFile configuration(program.filePath(QStringLiteral("data/Orvan.ini")));
    if (!QFile::link(
            QStringLiteral(ORVANCRYPT_DIR "/liborvancrypt.so"), program.filePath(QStringLiteral("liborvancrypt.so")))
        || !configuration.open(QIODevice::WriteOnly)
        || configuration.write("[configuration]\nserver=127.0.0.1:" + QByteArray::number(emulator.port()) + '\n') < 0) {
        std::fprintf(stderr, "cannot make the program's folder\n");
        return 1;
    }
    configuration.close();
    qputenv("ORVAN_EXE_FOLDER", QFile::encodeName(program.path()));
    const foundation::ProgramObjects objects(foundation::Program::BackupAgent);

    treeFolder = work.filePath(QStringLiteral("tree"));
    toolsArchive = work.filePath(QStringLiteral("tools.zip"));
    QString error;
    if (!benchtree::makeTree(treeFolder, totalSize, fileCount, &error, content)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    TLxBackupList list;
    auto made = std::make_unique<TLxBackup>();
    job = made.get();
    job->BackupName = QStringLiteral("Bench");
    job->WorkPath = work.path() + QLatin1Char('/');
    job->SetUserName(testsupport::FtpFixtureServer::defaultAccount().user);
    job->SetPassword(testsupport::FtpFixtureServer::defaultAccount().password);
    job->BackupAutomation = baDefault;
    job->BackupFileList = QStringList { treeFolder };
    list.Add(std::move(made));

    for (const std::string& warmUp : { runJob(btFull), throughTools() }) {
        if (!warmUp.empty()) {
            std::fprintf(stderr, "warm-up: %s\n", warmUp.c_str());
            return 1;
        }
    }

    // The pools that made the tree are gone; what is measured from here are the runs.
    benchtree::resetPeak();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
