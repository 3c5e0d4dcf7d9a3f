#include "agent/ui/LxBackupAgent.h"
#include "foundation/ui/QtDialogService.h"
#include "platform/display/DisplayProbe.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>

#include <memory>

namespace {

bool hasWaylandPlugin()
{
    return !QDir(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"))
                .entryList({ QStringLiteral("libqwayland*.so") }, QDir::Files)
                .isEmpty();
}

// A scheduled task may start the agent where no desktop session is (a server, a login over ssh), after the session
// that named its display has ended, or on a platform that draws nowhere: it then runs without windows, and logs,
// instead of being aborted by Qt on a display that does not answer or asking a question that nobody can see. The
// display is tried, not taken from the environment; the platform that answered is the one Qt gets.
bool useDisplay()
{
    using platform::display::DisplayKind;
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    for (const char* invisible : { "offscreen", "minimal" }) {
        if (platform.startsWith(QLatin1String(invisible)))
            return false;
    }
    if (platform.startsWith(QLatin1String("xcb")))
        return platform::display::x11Answers(std::chrono::seconds(5));
    if (platform.startsWith(QLatin1String("wayland")))
        return platform::display::waylandAnswers();
    if (!platform.isEmpty())
        return true; // a platform of its own (vnc, eglfs): Qt knows best whether it draws
    switch (platform::display::probeDisplay()) {
    case DisplayKind::X11:
        qputenv("QT_QPA_PLATFORM", "xcb");
        return true;
    case DisplayKind::Wayland:
        if (!hasWaylandPlugin())
            return false;
        qputenv("QT_QPA_PLATFORM", "wayland");
        return true;
    case DisplayKind::None:
        break;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    std::unique_ptr<QCoreApplication> application;
    foundation::QtDialogService dialogs;
    if (useDisplay()) {
        application = std::make_unique<QApplication>(argc, argv);
        foundation::DialogService::setInstance(&dialogs);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    const int exitCode = agent::BackupAgentProgram(QCoreApplication::arguments());
    foundation::DialogService::setInstance(nullptr);
    return exitCode;
}
