#include "agent/ui/LxBackupAgent.h"
#include "foundation/QtDialogService.h"

#include <QApplication>
#include <QCoreApplication>

#include <memory>

namespace {

// A scheduled task may start the agent where no desktop session is (a server, a login over ssh), or on a platform
// that draws nowhere: it then runs without windows instead of failing to open a display or asking a question that
// nobody can see.
bool hasDisplay()
{
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    for (const char* invisible : { "offscreen", "minimal" }) {
        if (platform.startsWith(QLatin1String(invisible)))
            return false;
    }
    return !platform.isEmpty() || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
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
