/*
 * Keeps the one launcher that callers share: instance() gives the installed one or, while the
 * pointer is null, a SystemLauncher built on first use.
 */
#include "platform/shell/Launcher.h"

#include "platform/shell/SystemLauncher.h"

#include <atomic>

namespace platform::shell {

namespace {

std::atomic<Launcher*> installed { nullptr };

} // namespace

Launcher::~Launcher() = default;

Launcher& Launcher::instance()
{
    static SystemLauncher systemLauncher;
    Launcher* launcher = installed.load();
    return launcher ? *launcher : systemLauncher;
}

Launcher* Launcher::setInstance(Launcher* launcher)
{
    return installed.exchange(launcher);
}

} // namespace platform::shell
