#pragma once

#include "session/ListedFiles.h"
#include "session/LxTransferItem.h"

#include <QEvent>
#include <QObject>
#include <QString>

#include <functional>

namespace session {

class Session;

// Posted to the single transfers for every progress step of the main connection's running transfer, so that the
// display is brought up to date between the transfer's own steps.
constexpr QEvent::Type kTransferProgressEvent = QEvent::Type(2027);

// How a folder downloaded from the list names its local copy: a drag out of the list keeps the server's names, a
// paste shows the account's own folders under their display names.
enum class LocalNames : quint8 { ServerNames, DisplayNames };

// The transfers that run directly on the main connection `ftp`, without the transfer engine: the downloads of list
// entries (a drag out of the list, a paste into the desktop), of thumbnails and of settings files, and the quiet
// upload of files the client makes itself. Each runs inside its call, on the main thread, and shows its progress
// through the session's window: the folder line, the gauge and the status text, redrawn at most about once a
// second (tmProgressTimer), and Esc (IsAborting) stops it.
//
// The session owns exactly one (session::Session::Single) and hooks its handlers to `ftp` from the start; the
// transfer engine of the main connection borrows the progress handler for its own transfers and gives it back.
// Main thread.
class SingleTransfers : public QObject
{
public:
    explicit SingleTransfers(Session& Core);
    // Unhooks its handlers from `ftp`.
    ~SingleTransfers() override;

    // RETR of RemoteName into LocalFile, holding CommandLock throughout; the connection counts as busy meanwhile.
    // Not quiet: the folder line names the file and the gauge and the status text show the progress. True when the
    // server sent the whole file; false when Esc was pressed before or during it, when SIZE finds no file, the
    // connection is busy, or the transfer failed. A failed or aborted download leaves no local file behind (and an
    // existing LocalFile as it was).
    bool ProtectedDownload(const QString& RemoteName, const QString& LocalFile, bool Quiet);
    // STOR of LocalFile as the server path RemotePath, without a progress display, with the connection marked busy
    // (SetBusy). Refused when Esc was pressed, the file is missing or in use, or does not fit into the account
    // (CheckUploadQuota). Esc during the STOR asks whether to delete the unfinished file. True only when the server
    // took the whole file.
    bool UploadQuiet(const QString& LocalFile, const QString& RemotePath);
    // Downloads Entry of the folder on show into LocalFolder (made with its parents): a file by ProtectedDownload,
    // a folder with everything below it (see DownloadFolderRecursive). Nothing for "." and "..", a name that cannot
    // be a local name, or once Esc was pressed.
    void DownloadItem(const TFileFoundData& Entry, const QString& LocalFolder, LocalNames Names);

    // Marks the main connection busy (the keep-alive and the status refresh keep off it) or free again: free ends
    // the progress display and a pending Esc, and empties the connection's file names.
    void SetBusy(bool Busy);

    // The gauge of a transfer that shows its progress: shown at 0, its timer started; stopped and hidden.
    void StartProgress();
    void StopProgress();
    void HideProgress();
    // The gauge at the share of the file done, while the connection is busy.
    void UpdateProgressBar();
    // The handlers of `ftp`'s events: every progress step (Abort stops the transfer), the end of every call.
    void ftpOnProgress64(qint64 Count, bool& Abort);
    void ftpRequestDone();
    // The progress timer's tick: the next progress step may redraw.
    void tmProgressTimer();
    // Hooks the two handlers above to `ftp` again (after another user of the connection set its own).
    void AttachEvents();

    // Before a quiet upload: true, with its message, when the local file does not fit into the account. The client
    // sets it; without one nothing is refused for its size.
    std::function<bool(const QString& LocalFile)> CheckUploadQuota;

    // The running (or last) single transfer: its size and progress, and whether it shows a status text.
    TLxTransferItem FTransfer;
    // The next progress step redraws the status text.
    bool ShowTransfer = false;
    // The byte count of the last progress step, and the gauge's last step (in 1/300 of the file).
    qint64 LastProgressCount = 0;
    int LastProgressStep = 0;

    // Folders below a downloaded one are followed this deep, no deeper: a server-side link loop ends there.
    static constexpr int kMaxFolderDepth = 64;

protected:
    bool event(QEvent* Event) override;

private:
    // The handler of kTransferProgressEvent.
    void TransferProgress();
    void DownloadEntry(const TFileFoundData& Entry, const QString& RemoteFolder, const QString& LocalFolder,
        LocalNames Names, int Depth);
    // The folder Name of RemoteFolder with everything below it into LocalFolder; a folder that cannot be entered or
    // listed is skipped.
    void DownloadFolderRecursive(
        const QString& Name, const QString& RemoteFolder, const QString& LocalFolder, LocalNames Names, int Depth);
    // CWD on `ftp` (reconnecting first when it dropped); false when refused or busy.
    bool EnterFolder(const QString& Folder);
    // The entries of `ftp`'s current folder, without the hidden folders of the blog and the web files.
    bool ListFolder(TFileFoundList& Entries);

    Session& FCore;
    // The byte count the status text shows; the whole size is drawn once, however many steps still arrive after it.
    qint64 FShownCount = -1;
};

} // namespace session
