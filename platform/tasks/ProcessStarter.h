#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace platform::tasks {

// The runner's clock, replaced by tests.
class TaskClock
{
public:
    virtual ~TaskClock() = default;
    virtual QDateTime now() const = 0;
};

class SystemTaskClock : public TaskClock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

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
    virtual Started start(const QString& program, const QStringList& arguments, const QString& workingDirectory,
                          Finished finished)
        = 0;
};

// Starts programs with posix_spawn and learns of their end through a process file descriptor. A program it
// started keeps running when the starter goes, so that ending the runner never ends a backup.
class PosixProcessStarter : public ProcessStarter
{
public:
    PosixProcessStarter();
    ~PosixProcessStarter() override;

    Started start(const QString& program, const QStringList& arguments, const QString& workingDirectory,
                  Finished finished) override;

private:
    struct Watch;
    std::vector<std::unique_ptr<Watch>> m_watches;
};

} // namespace platform::tasks
