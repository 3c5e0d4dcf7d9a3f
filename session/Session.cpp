#include "session/Session.h"

#include <QCoreApplication>
#include <QThread>

namespace session {

Session::Session(SessionWindow& Window, std::function<bool()> FirstInstance)
    : files(*this, std::move(FirstInstance))
    , FWindow(Window)
{
}

std::unique_lock<std::recursive_mutex> Session::LockCommand()
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        return std::unique_lock(CommandLock, std::try_to_lock);
    return std::unique_lock(CommandLock);
}

void Session::SetSessionState(quint8 State)
{
    session.SessionState = State;
    FWindow.SessionStateChanged(State);
}

} // namespace session
