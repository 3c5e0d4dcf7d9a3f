#pragma once

#include <QString>

#include <chrono>
#include <string>

#include <sys/resource.h>

namespace benchmark {
class State;
}

// What the benchmarks of the backup share: the tree of files they pack and the measures they take.
namespace benchtree {

// A tree of mixed files below treeFolder, fileCount files of totalSize bytes together, always the same for the same
// numbers: four files in five are small (up to 8 KiB), most of the rest tens of KiB, about one in fifty around 1 MiB
// and one in a thousand several MiB; by content, half are text, a quarter are random bytes (like pictures and other
// packed files) and a quarter are structured records. 100 files to a folder, 25 folders to a folder above.
// Content::Random makes files of equal size, all of random bytes: photos, videos and archives, which do not compress.
enum class Content { Mixed, Random };
bool makeTree(
    const QString& treeFolder, qint64 totalSize, int fileCount, QString* error, Content content = Content::Mixed);

// VmHWM of this process, in MiB, and its reset, so that the peak of one phase can be read.
double peakMiB();
void resetPeak();

// Runs the benchmarks the command line names, with the project's debug logs off: writing them would cost more than
// the work measured. The caller has made its application object.
int runBenchmarks(int* argc, char** argv);

// Processor time (user and system) of RUSAGE_SELF or RUSAGE_CHILDREN, in seconds.
double cpuSeconds(int who);

// Processor time of the calling thread, in milliseconds: the client's share of a run whose servers are threads or
// processes of their own.
double threadCpuMs();

// Wall seconds that run took, or a negative number with error set (run returns an error text, empty on success);
// *cpu gains the processor time of `who` (this process for our code, its waited-for children for the tools), which a
// machine busy with other work does not inflate.
template <typename Run> double timed(Run run, int who, double* cpu, std::string* error)
{
    const double cpuBefore = cpuSeconds(who);
    const auto start = std::chrono::steady_clock::now();
    *error = run();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    *cpu += cpuSeconds(who) - cpuBefore;
    return error->empty() ? seconds : -1;
}

// Our code and a tool doing the same work, timed in turns over the iterations of a benchmark, so that both meet the
// machine in the same state: ours first in one iteration, the tool first in the next.
class Turns
{
public:
    // Runs ours (measured by this process's processor time) and tool (by its children's) once each; ours' wall
    // seconds, or a negative number with error set when either failed (the other is then not run).
    template <typename Ours, typename Tool> double run(Ours ours, Tool tool, std::string* error)
    {
        double oursSeconds = -1;
        double toolSeconds = -1;
        if (m_oursFirst) {
            oursSeconds = timed(ours, RUSAGE_SELF, &m_oursCpu, error);
            if (error->empty())
                toolSeconds = timed(tool, RUSAGE_CHILDREN, &m_toolCpu, error);
        } else {
            toolSeconds = timed(tool, RUSAGE_CHILDREN, &m_toolCpu, error);
            if (error->empty())
                oursSeconds = timed(ours, RUSAGE_SELF, &m_oursCpu, error);
        }
        if (!error->empty())
            return -1;
        m_oursFirst = !m_oursFirst;
        m_oursSeconds += oursSeconds;
        m_toolSeconds += toolSeconds;
        return oursSeconds;
    }

    // The means per iteration and their ratios: "<ours>_s", "<tool>_s", "<ours>/<tool>", and the same of the
    // processor times as "<ours>_cpu_s", "<tool>_cpu_s", "<ours>/<tool>_cpu".
    void setCounters(benchmark::State& state, const std::string& ours, const std::string& tool) const;

private:
    bool m_oursFirst = true;
    double m_oursSeconds = 0;
    double m_toolSeconds = 0;
    double m_oursCpu = 0;
    double m_toolCpu = 0;
};

// Packs treeFolder, by its name from the folder above it, into archive with Info-ZIP's `zip -r -q`: the tool the
// backup's benchmarks compare against. An error text, empty on success.
std::string zipWithTool(const QString& treeFolder, const QString& archive);

// --size_mib=N (into *totalSize, in bytes), --files=N and --random (into *content, when given), taken out before
// Google Benchmark reads the rest.
void takeTreeArguments(int* argc, char** argv, qint64* totalSize, int* fileCount, Content* content = nullptr);

} // namespace benchtree
