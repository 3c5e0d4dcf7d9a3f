#include "agent/ui/LxBackupAgent.h"
#include "foundation/QtDialogService.h"

#include <QApplication>
#include <QCoreApplication>

#include <memory>

namespace {

// A scheduled task may start the agent where no desktop session is (a server, a login over ssh): it then runs
// without windows instead of failing to open a display.
bool hasDisplay()
{
    for (const char* variable : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" }) {
        if (!qEnvironmentVariableIsEmpty(variable))
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    std::unique_ptr<QCoreApplication> application;
    foundation::QtDialogService dialogs;
    if (hasDisplay()) {
        application = std::make_unique<QApplication>(argc, argv);
        foundation::DialogService::setInstance(&dialogs);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    const int exitCode = agent::BackupAgentProgram(QCoreApplication::arguments());
    foundation::DialogService::setInstance(nullptr);
    return exitCode;
}
