#pragma once

#include <QString>

#include <chrono>
#include <string>

#include <sys/resource.h>

// What the benchmarks of the backup share: the tree of files they pack and the measures they take.
namespace benchtree {

// A tree of mixed files below treeFolder, fileCount files of totalSize bytes together, always the same for the same
// numbers: four files in five are small (up to 8 KiB), most of the rest tens of KiB, about one in fifty around 1 MiB
// and one in a thousand several MiB; by content, half are text, a quarter are random bytes (like pictures and other
// packed files) and a quarter are structured records. 100 files to a folder, 25 folders to a folder above.
bool makeTree(const QString& treeFolder, qint64 totalSize, int fileCount, QString* error);

// VmHWM of this process, in MiB, and its reset, so that the peak of one phase can be read.
double peakMiB();
void resetPeak();

// Processor time (user and system) of RUSAGE_SELF or RUSAGE_CHILDREN, in seconds.
double cpuSeconds(int who);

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

} // namespace benchtree
