#pragma once

#include "foundation/LxSessionInfo.h"
#include "session/ListedFiles.h"
#include "session/LxAppFiles.h"
#include "session/LxFtpClient.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TAppMonitorThread;

namespace session {
class SessionServices;
class SingleTransfers;
} // namespace session

namespace foundation {
class DialogService;
}

namespace session {

// What a session's routines ask of the window that shows it: the questions, the cursor, the status text, the actions'
// state, the front and the mail alert. The client's application object (client::ClientApp) is the one implementation
// and passes on to its window what only a window can do; tests use a fake. Main thread.
class SessionWindow
{
public:
    virtual ~SessionWindow() = default;

    // The session state changed to State (TLxSessionInfo's ssNotConnected, ssLoggingIn, ssLoggedIn).
    virtual void SessionStateChanged(quint8 State) = 0;
    // Brings the application and the main window to the front.
    virtual void BringToFront() = 0;
    // Enables and disables the window's actions after the session state.
    virtual void UpdateUI() = 0;
    virtual void ShowBusyCursor() = 0;
    virtual void ShowDefaultCursor() = 0;
    virtual void SetStatusText(const QString& Text) = 0;
    // Where every message box of the session goes.
    virtual foundation::DialogService& Dialogs() = 0;
    // Shows the desktop alert of new mail with Message.
    virtual void ShowMailAlert(const QString& Message) = 0;
};

// What a transfer or a listing on the main connection shows (SingleTransfers, the file list): the gauge in the status
// bar and its one-second timer, the file list and its tool bar taking no input meanwhile, and the folder line, which
// names the transfer and then shows the folder on show again. client::ClientApp implements it; tests use a fake. Main
// thread.
class ProgressView
{
public:
    virtual ~ProgressView() = default;

    virtual void SetProgressTimerEnabled(bool Enabled) = 0;
    virtual void ShowProgressGauge(bool Visible) = 0;
    virtual void SetProgressGauge(int Percent) = 0;
    virtual void SetFileListEnabled(bool Enabled) = 0;
    virtual void SetDirectoryCaption(const QString& Text) = 0;
    virtual void ShowCurrentDir() = 0;
};

// The keep-alive of the session's connections: its timer, which a command or transfer on `ftp` stops while it runs,
// and one tick of it. The client's timers (client::SessionTimers) implement it; tests use a fake. Main thread.
class KeepAlive
{
public:
    virtual ~KeepAlive() = default;

    // The keep-alive timer `tmAlive`.
    virtual void SetAliveTimerEnabled(bool Enabled) = 0;
    virtual bool AliveTimerEnabled() const = 0;
    // One run of the keep-alive timer's handler.
    virtual void tmAliveTimer() = 0;
};

// What the client does for a session's routines beyond showing: the list of the folder on show, and the road from a
// lost connection back to a login. client::ClientApp hands both on (client::FileListing, client::ConnectionLoss); tests
// use a fake. Main thread.
class SessionClient
{
public:
    virtual ~SessionClient() = default;

    // Lists the folder on show again.
    virtual void RefreshList() = 0;
    // The road from a lost connection to a reconnect (asks the user). Never called under CommandLock.
    virtual void ConnectionLost() = 0;
};

// Whom a session's routines reach beyond its connections. Each outlives the session.
struct SessionPeers
{
    SessionWindow& Window;
    ProgressView& Progress;
    KeepAlive& Alive;
    SessionClient& Client;
};

// One logged-in account as every part of the client shares it: the main connection `ftp` and the transfer
// connection, the session record, the command lock, the shared flags and lists, the client-side file state
// and the save-back watches. Mail, blog, search, the player and the client's application object all work on the
// one object; what only a window can do goes to its SessionWindow, the rest to its other SessionPeers, which outlive
// it.
//
// Threads: everything runs on the main thread except where a member says otherwise. CommandLock and the
// three atomic flags may be used from any thread. CommandLock is taken alone (no other lock held with it),
// for one command or reconnect call at a time; nobody asks a question, waits for the main thread or runs
// other handlers' events while holding it. The main thread takes it with LockCommand: outside a user's action it
// never waits (a lock held by a worker means "busy", answered like the FTP layer's "not ready"); inside one
// (UserAction) it waits a short time and then tells the user that the connection is busy.
class Session
{
public:
    // How long a user's action waits for the command lock that another thread holds: a keep-alive command takes
    // milliseconds, a worker's transfer may take minutes.
    static constexpr int kUserCommandWaitMs = 2000;

    // The user's action on the main thread that runs while it lives: the commands it sends wait for the lock (see
    // LockCommand), and the first refusal is told to the user by the session; after it, every command of the
    // action is refused at once and silently. The action stops at a refusal and shows no message of its own for
    // it. The innermost of nested actions counts (a dialog's button inside the action that opened the dialog).
    class UserAction
    {
    public:
        explicit UserAction(Session& Core);
        ~UserAction();
        UserAction(const UserAction&) = delete;
        UserAction& operator=(const UserAction&) = delete;

        // A command of this action found the lock taken for the whole wait and was not sent.
        bool Refused() const { return FRefused; }

    private:
        friend class Session;
        Session& FCore;
        UserAction* FOuter;
        bool FRefused = false;
    };

    // The message of a refused lock: the connection is busy, try again.
    static QString ConnectionBusyText();

    // FirstInstance tells the file state whether no other client process runs (see TLxAppFiles).
    explicit Session(const SessionPeers& Peers, std::function<bool()> FirstInstance = {});
    ~Session();

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    SessionWindow& Window() const { return FPeers.Window; }
    ProgressView& Progress() const { return FPeers.Progress; }
    KeepAlive& Alive() const { return FPeers.Alive; }
    SessionClient& Client() const { return FPeers.Client; }

    // The main connection `ftp`; the transfer engine tells it from the transfer connection by address.
    TLxFtpClient& ftp() { return FFtp; }
    // The transfer connection, used only by its transfer engine.
    TLxFtpClient& TransferFtp() { return *FTransferFtp; }
    // A new, unconnected transfer connection in place of the current one, which is handed back: its engine may still
    // be on its way out and use it until it is gone.
    std::unique_ptr<TLxFtpClient> ReplaceTransferFtp();

    // Takes CommandLock for one command: waiting for it on a worker thread; on the main thread only when free,
    // except during a UserAction, where a lock held elsewhere is waited for up to kUserCommandWaitMs with events
    // running (the window never freezes), and one still taken then shows ConnectionBusyText and counts as the
    // action's refusal. The caller sends nothing unless the returned lock owns the mutex. Re-entrant on one thread.
    std::unique_lock<std::recursive_mutex> LockCommand();
    // The last LockCommand on the main thread was a user's action's refusal: its caller shows no failure of its
    // own (the session told the user already).
    bool CommandRefused() const { return FLastRefused; }
    // CommandLock for a call that is worth a wait: on the main thread it is tried again, with events running, for
    // at most TimeoutMs (a worker holds it for one command); elsewhere as LockCommand.
    std::unique_lock<std::recursive_mutex> LockCommandWaiting(int TimeoutMs);

    // The SITE calls of `ftp` (see TLxFtpClient), each under CommandLock. A busy lock sends nothing and
    // answers like a refused call: 0, or false with Size -1 and FreeSpace kFreeSpaceUnknown.
    int SiteCommand(const QString& Name, const QString& Args, QString& Reply);
    bool GetDirSize(const QString& Path, qint64& Size);
    bool GetFreeSpace(qint64& FreeSpace);
    bool AnnounceStoreSize(const QString& Name, qint64 Size);

    // Sets the session state and tells the window.
    void SetSessionState(quint8 State);
    // The transfers that run on `ftp` itself, with their progress display.
    SingleTransfers& Single() { return *FSingle; }
    // The settings files, the stream token and the MP3 lists on `ftp`.
    SessionServices& Services() { return *FServices; }

    // The session state is ssLoggedIn.
    bool IsLoggedIn() const { return session.SessionState == TLxSessionInfo::ssLoggedIn; }
    // The main connection's control connection is open. Any thread; takes no lock.
    bool IsFtpConnected() const { return FFtp.Connected(); }
    // The folder on show is the account's home folder.
    bool InHomeFolder() const { return files.InHomeFolder; }

    // One save-back that failed and waits for a retry: "LocalPath=RemotePath" and its monitor thread.
    struct PendingSave
    {
        QString Entry;
        TAppMonitorThread* Thread = nullptr; // not owned
    };

    // Serialises every command on `ftp` (re-entrant on one thread). See LockCommand.
    std::recursive_mutex CommandLock;
    // A command or single-file transfer occupies `ftp`.
    std::atomic<bool> FIsTransferring { false };
    // The abort of the running single transfer was asked for.
    std::atomic<bool> IsAborting { false };
    // The connection-lost handling runs.
    std::atomic<bool> IsReconnecting { false };

    TLxSessionInfo session;
    // The entries of the folder on show.
    TFileFoundList ListedFiles;
    // Folder names from "GETSHARED" and "ENCF"; compared case-sensitively.
    QStringList SharedFolders;
    QStringList GroupFolders;
    // The server names of the special folders and, in their own order, the translated display names:
    // "My Backups", "My Music", "My Photo Album", "My Videos", "My Work Files", "My Blog", "My Postslot".
    QStringList SpecialFolders;
    QStringList SpecialFolderCaptions;
    std::vector<PendingSave> PendingSaves;
    // The client-side file state.
    TLxAppFiles files;

private:
    // CommandLock on the main thread, tried again with events running for at most TimeoutMs.
    std::unique_lock<std::recursive_mutex> tryLockWaiting(int TimeoutMs);

    SessionPeers FPeers;
    TLxFtpClient FFtp;
    std::unique_ptr<TLxFtpClient> FTransferFtp;
    std::unique_ptr<SingleTransfers> FSingle;
    std::unique_ptr<SessionServices> FServices;
    // The innermost UserAction alive, and whether the last main-thread lock was its refusal.
    UserAction* FAction = nullptr;
    bool FLastRefused = false;
};

} // namespace session
