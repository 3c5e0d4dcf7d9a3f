#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace platform::tasks {

// Starts the programs of due tasks, replaced by tests.
class ProcessStarter
{
public:
    struct Started
    {
        qint64 processId = 0; // 0 when the program could not be started
        QString error; // why not
    };
    using Finished = std::function<void(int exitCode)>;

    virtual ~ProcessStarter() = default;

    // Starts the program with the arguments in the working folder, with this process's environment. When it
    // started, `finished` is called later from the calling thread's event loop with its exit code (128 + the
    // signal for a program ended by a signal), unless the starter is destroyed first.
    virtual Started start(
        const QString& program, const QStringList& arguments, const QString& workingDirectory, Finished finished)
        = 0;

    // Asks a program it started and that still runs to end (SIGTERM), and kills it (SIGKILL) when it has not
    // ended after a grace; its end is reported to its `finished` as any other. Does nothing for any other process.
    virtual void stop(qint64 processId) = 0;
};

// Starts programs with posix_spawn and learns of their end through a process file descriptor. A program it
// started keeps running when the starter goes, so that ending the runner never ends a backup.
class PosixProcessStarter : public ProcessStarter
{
public:
    // The grace a stopped program has to end by itself.
    static constexpr std::chrono::milliseconds defaultStopGrace { 10000 };

    explicit PosixProcessStarter(std::chrono::milliseconds stopGrace = defaultStopGrace);
    ~PosixProcessStarter() override;

    Started start(const QString& program, const QStringList& arguments, const QString& workingDirectory,
        Finished finished) override;
    void stop(qint64 processId) override;

private:
    struct Watch;
    std::chrono::milliseconds m_stopGrace;
    std::vector<std::unique_ptr<Watch>> m_watches;
};

} // namespace platform::tasks
