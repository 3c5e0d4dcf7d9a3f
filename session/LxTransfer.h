#pragma once

#include "foundation/DialogService.h"
#include "session/ListedFiles.h"
#include "session/LxTransferItem.h"
#include "session/LxTransferList.h"
#include "session/TransferDisplay.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QEventLoop;
class QTimer;
namespace session {
class Session;
}
class TBoss;
class TLxFtpClient;
namespace platform::ftp {
class FtpClient;
}

namespace session {
class TransferView;
struct TransferJob;

// What a run of the engine is doing. Only Preparing, Asking and Moving count as transferring.
enum class TransferRunState : quint8 {
    // No run: nothing queued, nothing asked, nothing moving. A run that has ended stays here for good.
    Idle,
    // The main thread works on the current item: looks at it, expands a folder, sends its commands, ends it.
    Preparing,
    // A question to the user is open; the run's previous state comes back when it is answered.
    Asking,
    // A worker moves the current file.
    Moving,
    // CancelAll is ending the run: the rest of the queue is dropped and nothing else may act.
    Cancelling,
};

// Where the engine's current item stands.
enum class TransferItemState : quint8 {
    Preparing,
    Moving,
    // Its transfer failed: the failure is reported (or held back while the main window reconnects), and the answer
    // retries it or ends the run.
    Failed,
    // TransferDone has run for it (a skip runs it before the job's completion does), or it was skipped.
    Done,
};

// One run: from a start out of idle (a queued run or a single transfer) until it has ended. Every step that lets
// events run (a command, a question, a wait) holds its run and goes on only while that run does, so a step of a run
// that was cancelled meanwhile, even when another run has begun since, ends quietly.
struct TransferRun
{
    TransferRunState State = TransferRunState::Preparing;

    bool GoesOn() const
    {
        return State == TransferRunState::Preparing || State == TransferRunState::Asking
            || State == TransferRunState::Moving;
    }
};
} // namespace session

// The standing answer to the overwrite question for the rest of a run.
enum TLxOverwriteMode : quint8 { omAsk = 0, omYesToAll = 1, omNoToAll = 2, omCancel = 3 };

// Runs transfers between the local disk and the account on one TLxFtpClient: a queue of uploads and downloads of
// files and whole folders (StartTransfer, on the transfer connection), or one file opened from or saved back to the
// server (OpenFile, UploadFile: modal, on the main connection). It asks before overwriting, checks the account's
// free space and whether a local file is in use, reports failures with a retry question, and refreshes the file
// list when the folder on show received files.
//
// The run loop (LxTransfer.cpp) takes the queue item by item; the expansion of folder items into their entries
// (LxTransferFolders.cpp) and the questions to the user (LxTransferQuestions.cpp) are units of their own. The run
// has one TransferRunState and the current item one TransferItemState.
//
// Threads: everything runs on the main thread except the blocking Get or Put of a file, which runs on a worker of
// the engine's TBoss. Every such job carries an id; only the completion of the current job is acted on, so a job
// that was skipped, cancelled or retried never moves the queue again. Cancel, skip and retry abort the data
// connection from the main thread. While a job runs the worker owns the client; the engine sets the client's
// properties and handlers only while no call runs. On the session's `ftp` every command of the engine, and its
// worker's Get or Put, runs under the session's CommandLock (see session::Session::LockCommand): the main thread
// finds a held lock busy and sends nothing, a worker waits for it until its job is cancelled, and the questions
// (also the connection-lost road) come without it. Cancel, skip and retry never wait for the lock.
//
// Ownership: the session (with its window) and the client outlive the engine. The current item is the engine's own
// copy of the queue's first item, so it stays valid when the queue drops it. The progress window is not owned: it
// links itself with SetTransferWindow and unlinks itself before it goes. Downloads into a file go to a temporary
// file beside the target that replaces it only after the transfer succeeded (the FTP layer's way), so a cancelled
// or failed download leaves the target as it was. An upload of a file the server did not have that fails or is
// aborted is deleted again on the server, so that no truncated file stays under the real name. A failure's message
// carries the FTP layer's reason. The engine never deletes a folder.
class TLxTransfer : public QObject
{
    Q_OBJECT

public:
    // Hooks the client's background-exception event and, when the client is not the session's `ftp`, its
    // session-closed event.
    TLxTransfer(session::Session& Core, TLxFtpClient& Ftp, QObject* Owner = nullptr);
    ~TLxTransfer() override;

    // The progress window; null unlinks it.
    void SetTransferWindow(session::TransferView* Window);

    // Queues one item per name and starts the run when none is going on; a run going on takes them in turn.
    void StartTransfer(const QStringList& Names, const QString& SourceFolder, const QString& DestFolder,
        const session::TFileFoundList& ListedFiles, TLxTransferDirection Direction, TLxTransferOptions Options);
    // One modal download for opening; true when it was cancelled.
    bool OpenFile(
        const QString& SourceName, const QString& DestName, const QString& SourceFolder, const QString& DestFolder);
    // One modal upload of a changed file, replacing the remote file without asking; true when it was uploaded.
    // Cancelled: the user stopped it, never when it failed (also when the retry of a failure was declined).
    bool UploadFile(const QString& Name, const QString& LocalFolder, const QString& RemoteFolder, bool& Cancelled);
    // A blocking Get of RemoteFolder/Name on the engine's client into the file or stream the caller has set.
    bool GetFileDirect(const QString& Name, const QString& RemoteFolder);

    // Ends the run: the running transfer is aborted, the rest of the queue dropped, the window closed.
    void CancelAll();
    // Cancels the running file only; the run goes on with the next item.
    void SkipFile();
    void CloseTransferWindow();
    // Reports the failure that was held back while the main window reconnected.
    void ReportFailureIfAny();
    // Shows a message with the elapsed-time timer stopped meanwhile; the modal result.
    int ShowMessage(const QString& Text, foundation::MsgDlgType DlgType, foundation::MsgDlgButtons Buttons,
        const QString& Arg = QString(), const QString& Arg2 = QString());

    // A run or a single transfer is going on (from its start until it has ended).
    bool IsTransferring() const { return FRun->GoesOn(); }
    session::TransferRunState RunState() const { return FRun->State; }
    session::TransferItemState ItemState() const { return FItemState; }
    const TLxTransferList& Queue() const { return FQueue; }
    const TLxTransferItem& Item() const { return FItem; }
    int UploadedCount() const { return FUploadedCount; }
    const QStringList& ChangedFolders() const { return FChangedFolders; }
    TLxOverwriteMode OverwriteMode() const { return FOverwriteMode; }
    // The current item's failure waits until the main window has reconnected.
    bool Failed() const { return FHeldFailure.has_value(); }
    const session::TFileFoundList& RemoteListing() const { return FRemoteListing; }

    // Derived from the current item and the elapsed time.
    qint64 Elapsed() const;
    qint64 ElapsedSeconds() const;
    qint64 AverageSpeed() const;
    qint64 AverageSpeedKB() const;
    qint64 SecondsLeft() const;
    QString SourceDisplayPath() const;
    QString DestDisplayPath() const;
    // What the progress window shows now.
    session::TransferSnapshot Snapshot() const;

    // Seconds after which the retry question answers Yes by itself.
    void SetRetrySeconds(int Seconds) { FRetrySeconds = Seconds; }
    // How many retry questions about one item answer themselves; the next ones wait for the user.
    static constexpr int kSelfAnsweredRetries = 3;

private:
    using RunRef = std::shared_ptr<session::TransferRun>;

    // --- the run loop (LxTransfer.cpp)
    // A new run out of idle, in Preparing.
    void BeginRun();
    void TransferItem();
    void TransferFile();
    void GetOrPutFile();
    void StartJob();
    void SyncTransferDoneJob(quint64 JobId);
    void TransferFailedOrCancelled();
    void LocalFolderFailed(const QString& Folder);
    // JobSucceeded: the item's own transfer call ended with 226.
    void TransferDone(bool JobSucceeded = false);
    void ItemDone();
    // An item that cannot go on ends like a skipped one, and the run goes on.
    void SkipItem();
    void StartNextTransfer();
    void AllTransfersDone();
    void Retry();
    bool DestFileExists();
    bool RemoteFileExists(const QString& Path);
    qint64 RemoteFileSize(const QString& Path);
    // DELE; true when the server took it.
    bool RemoteDelete(const QString& Path);
    // An upload of a file that the server did not have before, which failed or was aborted, may have left a
    // truncated file under the real name: it is deleted, and a refusal is reported. Complete: the upload call itself
    // succeeded (the server took every byte, though the item does not count), so there is nothing to remove.
    void RemoveFailedUpload(bool Complete);
    bool ChangeDir(const QString& Folder);
    bool RunCommand(const std::function<bool()>& Call);
    void EnsureConnected();
    // The item of a single modal transfer on the main connection; the run counts as going on from here.
    void BeginSingleTransfer(TLxTransferDirection Direction, TLxTransferActivity Activity, const QString& SourceName,
        const QString& DestName, const QString& SourceFolder, const QString& DestFolder);
    void ShowModalWindow();
    void TimerTick();
    void OnFtpSessionClosed();
    // Takes the running job off the engine, so that its completion is ignored; returns it.
    std::shared_ptr<session::TransferJob> DetachJob();
    // Waits, dispatching events, until the job's blocking call has returned (at most a few seconds beyond the
    // client's own time-out), then gives the client's progress handler back.
    void WaitForCall(const std::shared_ptr<session::TransferJob>& Job);
    bool IsMainConnection() const;
    QObject* DialogOwner() const;
    // Of the running job while there is one, else of the item.
    qint64 BytesDone() const;

    // --- the expansion of folder items (LxTransferFolders.cpp)
    void DownloadFolder();
    void UploadFolder();
    bool ListRemoteFolder();

    // --- the questions to the user (LxTransferQuestions.cpp)
    bool CheckFreeSpace();
    bool AskOverwrite(const QString& Path);
    // An upload whose local file another program has open: whether to upload it all the same.
    bool AskUploadInUse();
    void ReportFailure();
    // The modal result of Ask, with the elapsed-time timer stopped and a going run in Asking meanwhile.
    int Asked(const std::function<int()>& Ask);

    session::Session& FSession;
    QPointer<TLxFtpClient> FFtp;
    qint64 FElapsed = 0;
    session::TFileFoundList FRemoteListing;
    // Never null: the run going on, or the one that ended last.
    RunRef FRun;
    TLxTransferList FQueue;
    session::TransferView* FTransferWindow = nullptr;
    QTimer* FTimer = nullptr;
    int FUploadedCount = 0;
    QStringList FChangedFolders;
    std::unique_ptr<TBoss> FBoss;
    // The connection's handler of background exceptions before this engine's: the main window's, which still runs
    // after this engine's trace and is put back when the engine goes.
    std::function<void(platform::ftp::FtpClient&, const std::exception&, bool&)> FSavedBgException;
    TLxTransferItem FItem;
    session::TransferItemState FItemState = session::TransferItemState::Done;
    TLxOverwriteMode FOverwriteMode = omAsk;

    // The single transfer going on, or the last one, has failed at least once.
    bool FSingleFailed = false;
    // The current item uploads a file that the server did not have (a fact about its destination, found before the
    // transfer, used once when it fails).
    bool FNewRemoteFile = false;
    // The FTP layer's reason for the current item's failure, for the failure's message.
    QString FFailureCause;
    // A failure held back while the main window reconnects, with its reason; it outlives a run that ends meanwhile,
    // since the user is still owed the message.
    std::optional<QString> FHeldFailure;
    std::shared_ptr<session::TransferJob> FJob;
    quint64 FLastJobId = 0;
    QEventLoop* FModalLoop = nullptr;
    int FRetrySeconds = 10;
    // Retry questions with a countdown asked about the current item: a failure that cannot heal (a file gone from
    // the server) must not be retried for ever while nobody is there to answer.
    int FSelfAnswered = 0;
};
