/*
 * Serialises commands on the main connection across threads and decides how long the main thread
 * may wait for its turn. The four command wrappers hold the lock from LockCommand until they
 * return, and without it send nothing and report a refusal. FAction links nested UserAction
 * objects, which must end in reverse order of creation; worker threads leave LockCommand before it
 * touches that state.
 */
#include "session/Session.h"

#include "foundation/DialogService.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/Translate.h"
#include "platform/net/EventPump.h"
#include "platform/net/IoWaiter.h"
#include "session/SessionServices.h"
#include "session/SingleTransfers.h"

#include <QDeadlineTimer>

#include <utility>

namespace session {

// Declaration order rules: files is built before FPeers and the connections, so its constructor
// must not reach them through the session.
Session::Session(const SessionPeers& Peers, std::function<bool()> FirstInstance)
    : files(*this, std::move(FirstInstance))
    , FPeers(Peers)
    , FTransferFtp(std::make_unique<TLxFtpClient>())
    , FSingle(std::make_unique<SingleTransfers>(*this))
    , FServices(std::make_unique<SessionServices>(*this))
{
}

// Defined here because unique_ptr needs the complete SingleTransfers and SessionServices types to
// delete them.
Session::~Session() = default;

std::unique_ptr<TLxFtpClient> Session::ReplaceTransferFtp()
{
    // References obtained earlier from TransferFtp() still name the old client, which now lives
    // only as long as the caller keeps it.
    return std::exchange(FTransferFtp, std::make_unique<TLxFtpClient>());
}

Session::UserAction::UserAction(Session& Core)
    : FCore(Core)
    , FOuter(std::exchange(Core.FAction, this))
{
    FCore.FLastRefused = false;
}

Session::UserAction::~UserAction()
{
    FCore.FAction = FOuter;
}

QString Session::ConnectionBusyText()
{
    return _("The connection to the server is busy. Please try again in a moment.");
}

std::unique_lock<std::recursive_mutex> Session::tryLockWaiting(int TimeoutMs)
{
    // A worker that lets the lock go posts nothing to the main thread: the wait looks again this often.
    constexpr int pollMs = 20;
    QDeadlineTimer deadline(TimeoutMs);
    std::unique_lock lock(CommandLock, std::try_to_lock);
    while (!lock.owns_lock() && !deadline.hasExpired()) {
        // Waits 20 ms or whatever is left, so with 7 ms remaining it waits 7. Events run only
        // while the lock is not held.
        platform::net::processEventsUntil({}, QDeadlineTimer(qMin<qint64>(pollMs, deadline.remainingTime())));
        lock = std::unique_lock(CommandLock, std::try_to_lock);
    }
    return lock;
}

std::unique_lock<std::recursive_mutex> Session::LockCommand()
{
    if (!platform::net::IoWaiter::onMainThread())
        return std::unique_lock(CommandLock);
    FLastRefused = false;
    if (!FAction)
        return std::unique_lock(CommandLock, std::try_to_lock);
    // Events during the wait may change FAction for a while; the reference keeps the refusal with
    // the action that asked.
    UserAction& action = *FAction;
    if (action.FRefused) {
        FLastRefused = true;
        return std::unique_lock(CommandLock, std::defer_lock);
    }
    auto lock = tryLockWaiting(kUserCommandWaitMs);
    if (!lock.owns_lock()) {
        DebugTrace(QStringLiteral("LockCommand: the main connection stayed busy, the user is told"));
        // Set before the box opens: commands its events send under this action then return at once
        // instead of waiting and opening another box.
        action.FRefused = true;
        FPeers.Window.Dialogs().messageDialog(nullptr, ConnectionBusyText(), foundation::MsgDlgType::Warning,
            { foundation::MsgDlgBtn::OK }, QString(), QString());
        // The box ran events: the flag is this refusal's, whatever they locked meanwhile.
        FLastRefused = true;
    }
    return lock;
}

std::unique_lock<std::recursive_mutex> Session::LockCommandWaiting(int TimeoutMs)
{
    if (!platform::net::IoWaiter::onMainThread())
        return std::unique_lock(CommandLock);
    // Leaves FLastRefused alone, so CommandRefused() says nothing about a timeout here.
    return tryLockWaiting(TimeoutMs);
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
    // Stored first, so that the window's handler already reads the new state.
    session.SessionState = State;
    FPeers.Window.SessionStateChanged(State);
}

} // namespace session
