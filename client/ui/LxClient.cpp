#include "client/ClientStart.h"
#include "client/LxUserData.h"
#include "client/ui/ClientProgram.h"
#include "foundation/DialogService.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/ProgramObjects.h"
#include "foundation/ui/QtDialogService.h"
#include "mail/LxMCThreads.h"

#include <QApplication>

// The client Orvan.
int main(int argc, char** argv)
{
    // Qt names the X11 window class after the application; the program's folders never follow this name (they
    // come from the data folder and the registry file).
    QApplication::setApplicationName(QStringLiteral("LxClient"));
    // Wayland matches the windows to the installed desktop entry by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("orvan"));
    const QString platform = client::ChosenWindowPlatform(QProcessEnvironment::systemEnvironment());
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform.toLatin1());
    QApplication application(argc, argv);
    // The programs the client starts choose their window system themselves.
    if (!platform.isEmpty())
        qunsetenv("QT_QPA_PLATFORM");
    foundation::ProgramObjects objects(foundation::Program::Client);
    const mail::ImageJobQueueScope imageJobs;
    TLxUserData userData;
    foundation::installTraceMessageHandler();
    foundation::QtDialogService dialogs;
    foundation::DialogService::setInstance(&dialogs);
    const int exitCode = RunClientProgram(QApplication::arguments().mid(1));
    foundation::DialogService::setInstance(nullptr);
    return exitCode;
}
