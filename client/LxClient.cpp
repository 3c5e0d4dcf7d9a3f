#include "client/ClientProgram.h"
#include "client/LxUserData.h"
#include "foundation/DialogService.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/ProgramObjects.h"
#include "foundation/QtDialogService.h"

#include <QApplication>

// The client Orvan.
int main(int argc, char** argv)
{
    // Qt names the X11 window class after the application; the program's folders never follow this name (they
    // come from the data folder and the registry file).
    QApplication::setApplicationName(QStringLiteral("LxClient"));
    QApplication application(argc, argv);
    foundation::ProgramObjects objects(foundation::Program::Client);
    TLxUserData userData;
    foundation::installTraceMessageHandler();
    foundation::QtDialogService dialogs;
    foundation::DialogService::setInstance(&dialogs);
    const int exitCode = RunClientProgram(QApplication::arguments().mid(1));
    foundation::DialogService::setInstance(nullptr);
    return exitCode;
}
