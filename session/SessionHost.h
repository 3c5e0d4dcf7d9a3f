#pragma once

#include "foundation/LxSessionInfo.h"
#include "session/LxListedFiles.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>
#include <vector>

class TAppMonitorThread;
class TLxFtpClient;

namespace foundation {
class DialogService;
}

// What the session layer needs of the client's main window: the main connection, the session record,
// the command lock, the shared flags and lists, and the few window reactions that its routines trigger.
// The main window is the one implementation; tests use a fake. Defined once for the session routines,
// the file-list state, the transfer queue and the transfer engine.
//
// Threads: everything runs on the main thread except where a member says otherwise. CommandLock and the
// three atomic flags may be used from any thread. CommandLock is taken alone (no other lock held with
// it), for one command at a time, and nobody waits for the main thread while holding it.
class SessionHost
{
public:
    virtual ~SessionHost() = default;

    // The main connection `ftp`; the transfer engine tells it from the transfer connection by address.
    virtual TLxFtpClient& ftp() = 0;

    // 0 not connected, 1 logging in, 2 logged in.
    virtual void SetSessionState(quint8 State) = 0;
    // The session state is 2.
    virtual bool IsLoggedIn() const = 0;
    // Under CommandLock: the main connection's control connection is open.
    virtual bool IsFtpConnected() = 0;
    // The folder on show is the account's home folder.
    virtual bool InHomeFolder() const = 0;

    // The keep-alive timer `tmAlive`.
    virtual void SetAliveTimerEnabled(bool Enabled) = 0;
    virtual bool AliveTimerEnabled() const = 0;

    // Lists the folder on show again.
    virtual void RefreshList() = 0;
    // Enables and disables the window's actions after the session state.
    virtual void UpdateUI() = 0;
    virtual void ShowBusyCursor() = 0;
    virtual void ShowDefaultCursor() = 0;
    virtual void SetStatusText(const QString& Text) = 0;
    // The road from a lost connection to a reconnect (asks the user).
    virtual void ConnectionLost() = 0;
    // Where every message box of the session goes.
    virtual foundation::DialogService& Dialogs() = 0;

    // The save-back of files edited in another program (called through the main thread).
    // Sends "rellock" for the remote file Name.
    virtual void ReleaseFileLock(const QString& Name) = 0;
    // Uploads the changed local file Name from LocalFolder into RemoteFolder on the main connection;
    // true when uploaded, Cancelled when the user stopped it.
    virtual bool UploadChangedFile(
        const QString& Name, const QString& LocalFolder, const QString& RemoteFolder, bool& Cancelled)
        = 0;

    // One save-back that failed and waits for a retry: "LocalPath=RemotePath" and its monitor thread.
    struct PendingSave
    {
        QString Entry;
        TAppMonitorThread* Thread = nullptr; // not owned
    };

    // Serialises every command on `ftp` (re-entrant on one thread).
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
};
