#include "session/Session.h"

#include "platform/net/EventPump.h"
#include "platform/net/IoWaiter.h"
#include "session/SessionServices.h"
#include "session/SingleTransfers.h"

#include <QDeadlineTimer>

#include <utility>

namespace session {

Session::Session(SessionWindow& Window, std::function<bool()> FirstInstance)
    : files(*this, std::move(FirstInstance))
    , FWindow(Window)
    , FTransferFtp(std::make_unique<TLxFtpClient>())
    , FSingle(std::make_unique<SingleTransfers>(*this))
    , FServices(std::make_unique<SessionServices>(*this))
{
}

Session::~Session() = default;

std::unique_ptr<TLxFtpClient> Session::ReplaceTransferFtp()
{
    return std::exchange(FTransferFtp, std::make_unique<TLxFtpClient>());
}

std::unique_lock<std::recursive_mutex> Session::LockCommand()
{
    if (platform::net::IoWaiter::onMainThread())
        return std::unique_lock(CommandLock, std::try_to_lock);
    return std::unique_lock(CommandLock);
}

std::unique_lock<std::recursive_mutex> Session::LockCommandWaiting(int TimeoutMs)
{
    // A worker that lets the lock go posts nothing to the main thread: the wait looks again this often.
    constexpr int pollMs = 20;
    QDeadlineTimer deadline(TimeoutMs);
    auto lock = LockCommand();
    while (!lock.owns_lock() && !deadline.hasExpired()) {
        platform::net::processEventsUntil({}, QDeadlineTimer(qMin<qint64>(pollMs, deadline.remainingTime())));
        lock = LockCommand();
    }
    return lock;
}

int Session::SiteCommand(const QString& Name, const QString& Args, QString& Reply)
{
    const auto lock = LockCommand();
    return lock.owns_lock() ? FFtp.SiteCommand(Name, Args, Reply) : 0;
}

bool Session::GetDirSize(const QString& Path, qint64& Size)
{
    const auto lock = LockCommand();
    if (lock.owns_lock())
        return FFtp.GetDirSize(Path, Size);
    Size = -1;
    return false;
}

bool Session::GetFreeSpace(qint64& FreeSpace)
{
    const auto lock = LockCommand();
    if (lock.owns_lock())
        return FFtp.GetFreeSpace(FreeSpace);
    FreeSpace = kFreeSpaceUnknown;
    return false;
}

bool Session::AnnounceStoreSize(const QString& Name, qint64 Size)
{
    const auto lock = LockCommand();
    return lock.owns_lock() && FFtp.AnnounceStoreSize(Name, Size);
}

void Session::SetSessionState(quint8 State)
{
    session.SessionState = State;
    FWindow.SessionStateChanged(State);
}

} // namespace session
