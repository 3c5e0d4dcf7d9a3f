// Starts the task runner on demand, as the backup programs do, and ends: `orvan_runner_starter <runner> <folder>`.
// Exit code 0 when the start was made or a runner runs already.

#include "platform/tasks/TaskDaemon.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3)
        return 2;
    return platform::tasks::TaskDaemon::startOnDemand(arguments.at(1), arguments.at(2)) ? 0 : 1;
}
