#include "session/LxTransfer.h"

#include "foundation/Boss.h"
#include "foundation/Format.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/LxStrUtils.h"
#include "foundation/Translate.h"
#include "session/LocalFiles.h"
#include "session/LxFtpClient.h"
#include "session/LxFtpUtils.h"
#include "session/ReplyCodes.h"
#include "session/ServerNames.h"
#include "session/Session.h"
#include "session/TransferView.h"
#include "session/WaitWithMessages.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <exception>
#include <mutex>

using foundation::MsgDlgBtn;
using foundation::MsgDlgType;

namespace session {

// One blocking Get or Put on the worker. Shared by the engine and the worker, so that a worker that outlives its
// job's place in the engine (skipped, cancelled, retried) only ever writes here.
struct TransferJob
{
    quint64 Id = 0;
    bool Upload = false;
    std::atomic<qint64> Bytes { 0 };
    std::atomic<bool> Cancelled { false };
    // Set when the blocking call has returned; what follows is written before it.
    std::atomic<bool> CallEnded { false };
    bool CallSucceeded = false;
    int StatusCode = 0;
    QString LastResponse;
    QString ErrorMessage;
    // The progress handler that the job's own replaced.
    std::function<void(platform::ftp::FtpClient&, qint64, bool&)> SavedProgress;
};

} // namespace session

using session::TransferJob;
using session::TransferRunState;

namespace {

// Beyond the client's own time-out, which ends any call that hangs.
constexpr int kCallEndMarginMs = 5000;
// How often a worker that waits for the command lock looks whether its job was cancelled.
constexpr unsigned long kLockPollMs = 5;

// Waits for Lock on a worker; gives up (an empty lock) once the job is cancelled, so that a worker never
// outlives its engine waiting for a lock that the main thread holds.
std::unique_lock<std::recursive_mutex> lockUnlessCancelled(std::recursive_mutex& Lock, const TransferJob& Job)
{
    std::unique_lock held(Lock, std::try_to_lock);
    while (!held.owns_lock() && !Job.Cancelled) {
        QThread::msleep(kLockPollMs);
        held.try_lock();
    }
    return held;
}

QString stateName(const TLxFtpClient& Client)
{
    QString name;
    Client.StateName(name);
    return name;
}

} // namespace

TLxTransfer::TLxTransfer(session::Session& Core, TLxFtpClient& Ftp, QObject* Owner)
    : QObject(Owner)
    , FSession(Core)
    , FFtp(&Ftp)
    , FRun(std::make_shared<session::TransferRun>(session::TransferRun { TransferRunState::Idle }))
    , FTimer(new QTimer(this))
    , FBoss(std::make_unique<TBoss>())
{
    FItem.Clear();
    FSavedBgException = Ftp.OnBgException;
    Ftp.OnBgException
        = [saved = FSavedBgException](platform::ftp::FtpClient& Sender, const std::exception& Error, bool& CanClose) {
              DebugTrace(QStringLiteral("FtpOnBgException:") + QString::fromLocal8Bit(Error.what()));
              if (saved)
                  saved(Sender, Error, CanClose);
          };
    if (!IsMainConnection())
        Ftp.OnSessionClosed = [this](platform::ftp::FtpClient&, int) { OnFtpSessionClosed(); };
    FTimer->setInterval(1000);
    connect(FTimer, &QTimer::timeout, this, &TLxTransfer::TimerTick);
    FTimer->start();
}

TLxTransfer::~TLxTransfer()
{
    FRun->State = TransferRunState::Idle;
    if (FModalLoop)
        FModalLoop->quit();
    if (FTransferWindow)
        FTransferWindow->CloseTransferWindow();
    const std::shared_ptr<TransferJob> job = DetachJob();
    if (job) {
        job->Cancelled = true;
        if (FFtp)
            FFtp->AbortXfer();
    }
    // Joins the worker's thread; the aborted call ends without the main thread's help.
    FBoss.reset();
    if (!FFtp)
        return;
    if (job)
        FFtp->OnProgress64 = job->SavedProgress;
    FFtp->OnBgException = FSavedBgException;
    if (!IsMainConnection())
        FFtp->OnSessionClosed = nullptr;
}

void TLxTransfer::SetTransferWindow(session::TransferView* Window)
{
    FTransferWindow = Window;
}

bool TLxTransfer::IsMainConnection() const
{
    return FFtp == &FSession.ftp();
}

QObject* TLxTransfer::DialogOwner() const
{
    return FTransferWindow ? FTransferWindow->DialogOwner() : nullptr;
}

// --- runs

void TLxTransfer::StartTransfer(const QStringList& Names, const QString& SourceFolder, const QString& DestFolder,
    const session::TFileFoundList& ListedFiles, TLxTransferDirection Direction, TLxTransferOptions Options)
{
    FUploadedCount = 0;
    FChangedFolders.clear();
    FQueue.Add(Direction, Names, SourceFolder, DestFolder, ListedFiles, Options);
    if (IsTransferring()) {
        DebugTrace(QStringLiteral("StartTransfer: Adding files to queue"));
        return;
    }
    TLxTransferItem* first = nullptr;
    if (!FQueue.GetFirst(first))
        return;
    FOverwriteMode = omAsk;
    BeginRun();
    DebugTrace(QStringLiteral("Set IsTransferring true"));
    FItem = *first;
    FSelfAnswered = 0;
    if (FTransferWindow)
        FTransferWindow->ShowTransferWindow(false);
    TransferItem();
}

void TLxTransfer::BeginRun()
{
    FRun = std::make_shared<session::TransferRun>();
}

void TLxTransfer::TransferItem()
{
    FRun->State = TransferRunState::Preparing;
    FItemState = session::TransferItemState::Preparing;
    FFailureCause.clear();
    FHeldFailure.reset();
    FNewRemoteFile = false;
    FElapsed = 0;
    if (FTransferWindow) {
        DebugTrace(QStringLiteral("TLxTransfer.TransferItem: FTransferWindow is assigned"));
        if (!FItem.IsFolder)
            FTransferWindow->UpdateDisplay();
    }
    switch (FItem.Direction) {
    case tdUpload:
        DebugTrace(QStringLiteral("TransferItem - upload"));
        if (FItem.IsFolder) {
            UploadFolder();
            return;
        }
        break;
    case tdDownload:
        DebugTrace(QStringLiteral("TransferItem - download"));
        if (session::IsUnsafeListedName(FItem.DestName)) {
            DebugTrace(QStringLiteral("TransferItem: skipping the listed name ") + FItem.DestName);
            SkipItem();
            return;
        }
        if (!session::ForceLocalDirectory(FItem.DestFolder)) {
            LocalFolderFailed(FItem.DestFolder);
            return;
        }
        if (FItem.IsFolder) {
            DownloadFolder();
            return;
        }
        break;
    case tdOpen: {
        DebugTrace(QStringLiteral("TransferItem - open"));
        if (!session::ForceLocalDirectory(FItem.DestFolder)) {
            LocalFolderFailed(FItem.DestFolder);
            return;
        }
        // The listing's size when it has one; else the size the server gave when the open began.
        const qint64 listed = session::GetListedFileSize(FItem.SourceName, FSession.ListedFiles);
        if (listed >= 0)
            FItem.FileSize = listed;
        break;
    }
    case tdNone:
        SkipItem();
        return;
    }
    TransferFile();
}

void TLxTransfer::TransferFile()
{
    DebugTrace(QStringLiteral("TransferFile"));
    // Each question and command lets events run; a run cancelled meanwhile goes no further.
    const RunRef run = FRun;
    const bool exists = DestFileExists();
    FNewRemoteFile = FItem.IsUpload() && !exists;
    if (exists) {
        DebugTrace(QStringLiteral("TransferFile: Destination file exists"));
        if (FOverwriteMode != omAsk || FItem.OverwriteSilently) {
            if (FOverwriteMode == omNoToAll) {
                ItemDone();
                return;
            }
        } else if (!AskOverwrite(FItem.DestPath())) {
            if (!run->GoesOn())
                return;
            if (FOverwriteMode == omCancel)
                CancelAll();
            else
                ItemDone();
            return;
        }
    }
    if (!run->GoesOn())
        return;
    if (!CheckFreeSpace()) {
        if (run->GoesOn())
            CancelAll();
        return;
    }
    if (FItem.IsUpload()) {
        // Gone since it was queued: GetOrPutFile reports it as not found, rather than as open elsewhere.
        if (!FItem.ToStream && !QFileInfo::exists(FItem.SourcePath()))
            FItem.FileSize = -1;
        if (FItem.FileSize >= 0 && !session::IsFileNotInUse(FItem.SourcePath())) {
            const bool anyway = AskUploadInUse();
            if (!run->GoesOn())
                return;
            if (!anyway) {
                SkipItem();
                return;
            }
        }
    }
    GetOrPutFile();
}

bool TLxTransfer::DestFileExists()
{
    DebugTrace(QStringLiteral("TLxTransfer.DestFileExists....)"));
    DebugTrace(
        FItem.IsUpload() ? QStringLiteral("FItem.IsUpload is true)") : QStringLiteral("FItem.IsUpload is false)"));
    const bool exists = FItem.IsUpload() ? RemoteFileExists(FItem.DestPath()) : QFileInfo::exists(FItem.DestPath());
    DebugTrace(Format(QStringLiteral("TLxTransfer.DestFileExists=%s)"), { BoolToText(exists) }));
    return exists;
}

bool TLxTransfer::RemoteFileExists(const QString& Path)
{
    DebugTrace(Format(QStringLiteral("TLxTransfer.RemoteFileExists: FullHostPath: %s"), { Path }));
    FFtp->SetHostFileName(Path);
    if (!RunCommand([this] { return FFtp->Size(); })) {
        DebugTrace(Format(QStringLiteral("SIZE failed, FTP state = %s, "), { stateName(*FFtp) }));
        return false;
    }
    const qint64 size = FFtp->SizeResult();
    const bool exists = size >= 0;
    DebugTrace(Format(exists ? QStringLiteral("TLxTransfer.RemoteFileExists: True (sizeresult=%d)")
                             : QStringLiteral("TLxTransfer.RemoteFileExists: False (sizeresult=%d)"),
        { size }));
    return exists;
}

qint64 TLxTransfer::RemoteFileSize(const QString& Path)
{
    if (!FSession.IsFtpConnected())
        return -1;
    FFtp->SetHostFileName(Path);
    if (!RunCommand([this] { return FFtp->Size(); }))
        return -1;
    return FFtp->SizeResult();
}

void TLxTransfer::GetOrPutFile()
{
    if (!FSession.IsLoggedIn()) {
        DebugTrace(QStringLiteral("GetOrPutFile: not logged in"));
        SkipItem();
        return;
    }
    FItem.Cancelled = false;
    FElapsed = 0;
    FItem.BytesDone = 0;
    const RunRef run = FRun;
    // A size the listing could not give is unknown, not missing: only a name the listing lacks is.
    if (FItem.FileSize < 0 && (FItem.IsUpload() || FItem.Unlisted)) {
        ShowMessage(FItem.IsUpload() ? _("Error uploading \"%s\". The file couldn't be found.")
                                     : _("Error downloading \"%s\". The file couldn't be found."),
            MsgDlgType::Error, { MsgDlgBtn::OK }, FItem.SourcePath());
        if (run->GoesOn())
            SkipItem();
        return;
    }
    try {
        // A retry after a dropped transfer connection must not fail at once on the closed connection.
        if (!IsMainConnection())
            EnsureConnected();
        TLxFtpClient& ftp = *FFtp;
        ftp.SetDisplayFileFlag(false);
        if (!FItem.ToStream)
            ftp.SetLocalStream(nullptr);
        if (FItem.IsUpload()) {
            if (IsMainConnection())
                FSession.AnnounceStoreSize(FItem.DestName, FItem.FileSize);
            else
                ftp.AnnounceStoreSize(FItem.DestName, FItem.FileSize);
            ftp.SetLocalFileName(FItem.ToStream ? QString() : FItem.SourcePath());
            ftp.SetHostFileName(FItem.DestPath());
            ftp.SetHostDirName(QString());
        } else {
            ftp.SetLocalFileName(FItem.ToStream ? QString() : FItem.DestPath());
            ftp.SetHostFileName(FItem.SourcePath());
            ftp.SetHostDirName(FItem.SourceFolder);
        }
        // The announcement let events run: a run cancelled meanwhile starts nothing.
        if (!run->GoesOn())
            return;
        DebugTrace(FItem.IsUpload() ? QStringLiteral("DoSyncPut") : QStringLiteral("DoSyncGet"));
        StartJob();
    } catch (const std::exception& e) {
        DebugTrace(QStringLiteral("Exception in LxTransfer.GetOrPutFile: ") + QString::fromLocal8Bit(e.what()));
        TransferFailedOrCancelled();
    }
}

void TLxTransfer::StartJob()
{
    auto job = std::make_shared<TransferJob>();
    job->Id = ++FLastJobId;
    job->Upload = FItem.IsUpload();
    FJob = job;
    TLxFtpClient* ftp = FFtp;
    // The handler holds the job, never the engine: a call that outlives its job's place here writes only there.
    job->SavedProgress = ftp->OnProgress64;
    ftp->OnProgress64 = [job](platform::ftp::FtpClient&, qint64 Count, bool& Abort) {
        if (job->Cancelled || QCoreApplication::closingDown())
            Abort = true;
        else
            job->Bytes = Count;
    };
    FRun->State = TransferRunState::Moving;
    FItemState = session::TransferItemState::Moving;
    const quint64 id = job->Id;
    // A transfer on the main connection holds its command lock for the whole call, like any other command.
    std::recursive_mutex* commandLock = IsMainConnection() ? &FSession.CommandLock : nullptr;
    FBoss->Start(
        0, QThread::NormalPriority,
        [job, ftp, commandLock](TWorker*) {
            DebugTrace(QStringLiteral("SyncTransferJob"));
            bool succeeded = false;
            std::unique_lock<std::recursive_mutex> held;
            try {
                if (commandLock)
                    held = lockUnlessCancelled(*commandLock, *job);
                if (commandLock && !held.owns_lock()) {
                    DebugTrace(QStringLiteral("SyncTransferJob: cancelled while the main connection was busy"));
                } else if (ftp->State() != platform::ftp::ftpReady) {
                    DebugTrace(Format(QStringLiteral("FTP component not ready! State = %s, LastResponse = %s"),
                        { stateName(*ftp), ftp->LastResponse() }));
                } else {
                    succeeded = job->Upload ? ftp->Put() : ftp->Get();
                }
            } catch (const std::exception& e) {
                DebugTrace(QStringLiteral("SyncTransferJob: ") + QString::fromLocal8Bit(e.what()));
                succeeded = false;
            }
            job->CallSucceeded = succeeded;
            job->StatusCode = ftp->StatusCode();
            job->LastResponse = ftp->LastResponse();
            job->ErrorMessage = ftp->ErrorMessage();
            job->CallEnded = true;
            DebugTrace(QStringLiteral("SyncTransferJob done"));
        },
        [this, id](TWorker*) {
            // Carried on from the engine's own event, so that the worker's thread ends while the questions of the
            // next steps are open.
            QMetaObject::invokeMethod(
                this, [this, id] { SyncTransferDoneJob(id); }, Qt::QueuedConnection);
        });
}

std::shared_ptr<TransferJob> TLxTransfer::DetachJob()
{
    return std::exchange(FJob, nullptr);
}

void TLxTransfer::WaitForCall(const std::shared_ptr<TransferJob>& Job)
{
    if (!Job)
        return;
    const int limitMs = (FFtp ? FFtp->Timeout() * 1000 : 0) + kCallEndMarginMs;
    const QDeadlineTimer deadline(limitMs);
    while (!Job->CallEnded && !deadline.hasExpired())
        session::WaitWithMessages(5);
    if (!Job->CallEnded) {
        // The handler stays: it writes into the job alone, and swapping it while the call runs would race.
        DebugTrace(QStringLiteral("TLxTransfer: the transfer call did not end in time"));
        return;
    }
    if (FFtp)
        FFtp->OnProgress64 = Job->SavedProgress;
}

void TLxTransfer::SyncTransferDoneJob(quint64 JobId)
{
    if (!FJob || FJob->Id != JobId) {
        DebugTrace(QStringLiteral("SyncTransferDoneJob: the completion of an earlier job is ignored"));
        return;
    }
    DebugTrace(QStringLiteral("SyncTransferDoneJob"));
    const std::shared_ptr<TransferJob> job = DetachJob();
    const RunRef run = FRun;
    run->State = TransferRunState::Preparing;
    WaitForCall(job);
    FItem.BytesDone = job->Bytes;
    const bool complete
        = job->CallSucceeded && session::classifyReply(job->StatusCode) == session::ReplyOutcome::TransferComplete;
    const bool failed
        = !job->CallSucceeded || FFtp->GetConnState() == TLxFtpClient::csLoggingIn || FSession.IsReconnecting;
    if (failed && !FItem.Cancelled) {
        DebugTrace(QStringLiteral("Transfer failed, LastResponse = ") + job->LastResponse);
        if (!job->CallSucceeded)
            FFailureCause = job->ErrorMessage;
        RemoveFailedUpload(complete);
        if (run->GoesOn())
            TransferFailedOrCancelled();
    } else {
        TransferDone(complete);
        RemoveFailedUpload(complete);
        if (run->GoesOn())
            ItemDone();
    }
    DebugTrace(QStringLiteral("SyncTransferDoneJob done"));
}

// A download whose local folder cannot be made (a file in its place, no room, no rights) fails like a transfer: the
// user is told and may retry once the folder can be made.
void TLxTransfer::LocalFolderFailed(const QString& Folder)
{
    FFailureCause = Format(QStringLiteral("Couldn't create the local folder \"%s\"."), { Folder });
    TransferFailedOrCancelled();
}

void TLxTransfer::TransferFailedOrCancelled()
{
    DebugTrace(QStringLiteral("TransferFailedOrCancelled"));
    if (FItem.Cancelled)
        return;
    FItemState = session::TransferItemState::Failed;
    FSingleFailed = FItem.SingleFile;
    if (FSession.IsReconnecting)
        FHeldFailure = std::exchange(FFailureCause, QString());
    else
        ReportFailure();
}

void TLxTransfer::ReportFailureIfAny()
{
    if (!FHeldFailure)
        return;
    FFailureCause = *std::exchange(FHeldFailure, std::nullopt);
    ReportFailure();
}

void TLxTransfer::TransferDone(bool JobSucceeded)
{
    DebugTrace(QStringLiteral("TransferDone"));
    if (std::exchange(FItemState, session::TransferItemState::Done) == session::TransferItemState::Done)
        return;
    // Only the transfer's own 226 counts, and never after an abort: a skip may come after the last byte.
    FItem.Succeeded = !FItem.Cancelled && JobSucceeded;
    if (FItem.Direction == tdOpen)
        return;
    if (FItem.IsUpload() && FItem.Succeeded) {
        ++FUploadedCount;
        if (!FChangedFolders.contains(FItem.DestFolder))
            FChangedFolders.append(FItem.DestFolder);
    }
}

void TLxTransfer::ItemDone()
{
    DebugTrace(QStringLiteral("ItemDone"));
    if (FItem.RetryRequested) {
        Retry();
    } else if (FItem.SingleFile) {
        AllTransfersDone();
    } else {
        FQueue.RemoveCurrentItem();
        StartNextTransfer();
    }
}

void TLxTransfer::SkipItem()
{
    DebugTrace(QStringLiteral("TLxTransfer: the item cannot go on and is skipped"));
    FItem.Cancelled = true;
    FItem.Succeeded = false;
    FItemState = session::TransferItemState::Done;
    ItemDone();
}

void TLxTransfer::StartNextTransfer()
{
    DebugTrace(QStringLiteral("StartNextTransfer"));
    TLxTransferItem* first = nullptr;
    if (!FQueue.GetFirst(first)) {
        DebugTrace(QStringLiteral("No items left"));
        AllTransfersDone();
        return;
    }
    FItem = *first;
    FSelfAnswered = 0;
    DebugTrace(QStringLiteral("Starting next transfer"));
    // From the event loop rather than from inside the item that just ended: a long run of items that end at once
    // (skipped, folders) would otherwise nest ever deeper, and the window would not repaint meanwhile.
    QMetaObject::invokeMethod(
        this,
        [this, run = FRun] {
            if (run->GoesOn())
                TransferItem();
        },
        Qt::QueuedConnection);
}

void TLxTransfer::AllTransfersDone()
{
    DebugTrace(QStringLiteral("AllTransfersDone"));
    // Ended before the window closes, so that closing it cancels nothing.
    FRun->State = TransferRunState::Idle;
    // A standing answer belongs to its run: a later save-back must never be skipped by an old "No to all".
    FOverwriteMode = omAsk;
    FQueue.Clear();
    CloseTransferWindow();
    if (FModalLoop)
        FModalLoop->quit();
    if (FChangedFolders.contains(FSession.session.RemoteDir))
        FSession.Client().RefreshList();
}

void TLxTransfer::Retry()
{
    DebugTrace(QStringLiteral("TLxTransfer.Retry"));
    FItem.RetryRequested = false;
    FItem.Cancelled = true;
    TransferDone();
    FItem.Cancelled = false;
    TransferItem();
}

void TLxTransfer::CancelAll()
{
    if (FRun->State == TransferRunState::Cancelling)
        return;
    DebugTrace(QStringLiteral("TLxTransfer.CancelAll"));
    // First of all, since the waits below let events run: no posted next item and no completion may act now.
    FRun->State = TransferRunState::Cancelling;
    const std::shared_ptr<TransferJob> job = DetachJob();
    if (job)
        job->Cancelled = true;
    FItem.Cancelled = true;
    // Killed without waiting for the boss: what matters is the aborted call itself, which the wait below sees end.
    FBoss->SuspendAll();
    if (!FChangedFolders.contains(FItem.DestFolder))
        FChangedFolders.append(FItem.DestFolder);
    if (job) {
        AbortTransfer(FSession, *FFtp);
        WaitForCall(job);
    }
    TransferDone();
    // Not while the aborted call still holds the client.
    if (!job || job->CallEnded)
        RemoveFailedUpload(job && job->CallSucceeded
            && session::classifyReply(job->StatusCode) == session::ReplyOutcome::TransferComplete);
    if (IsMainConnection())
        FSession.FIsTransferring = false;
    if (!FItem.SingleFile)
        FQueue.RemoveCurrentItem();
    AllTransfersDone();
}

void TLxTransfer::SkipFile()
{
    if (!FJob) {
        DebugTrace(QStringLiteral("TLxTransfer.SkipFile: no transfer is running"));
        return;
    }
    DebugTrace(QStringLiteral("TLxTransfer.SkipFile"));
    FItem.Cancelled = true;
    FJob->Cancelled = true;
    // The worker's call then ends by itself and its completion moves on to the next item.
    FFtp->AbortXfer();
    TransferDone();
}

void TLxTransfer::CloseTransferWindow()
{
    DebugTrace(QStringLiteral("Closing transfer window"));
    if (FTransferWindow)
        FTransferWindow->CloseTransferWindow();
}

bool TLxTransfer::RemoteDelete(const QString& Path)
{
    FFtp->SetHostFileName(Path);
    RunCommand([this] { return FFtp->Dele(); });
    return session::replyTaken(FFtp->StatusCode());
}

void TLxTransfer::RemoveFailedUpload(bool Complete)
{
    if (!std::exchange(FNewRemoteFile, false) || !FItem.IsUpload() || FItem.Succeeded || Complete)
        return;
    // Only what the upload made: nothing there, or a file that has gone meanwhile, stays as it is.
    const QString path = FItem.DestPath();
    if (!RemoteFileExists(path))
        return;
    DebugTrace(QStringLiteral("TLxTransfer: removing what the failed upload left: ") + path);
    if (RemoteDelete(path))
        return;
    DebugTrace(Format(QStringLiteral("TLxTransfer: removing %s failed: %s"), { path, FFtp->LastResponse() }));
    ShowMessage(_("Couldn't delete the file \"%s\"."), MsgDlgType::Information, { MsgDlgBtn::OK },
        session::GetDisplayPath(FSession, path));
}

bool TLxTransfer::ChangeDir(const QString& Folder)
{
    FFtp->SetHostDirName(Folder);
    const bool changed = RunCommand([this] { return FFtp->Cwd(); });
    if (!changed)
        DebugTrace(QStringLiteral("ChangeDir ") + Folder + QStringLiteral(" failed."));
    return changed;
}

bool TLxTransfer::RunCommand(const std::function<bool()>& Call)
{
    if (!IsMainConnection()) {
        EnsureConnected();
        return Call();
    }
    {
        const auto lock = FSession.LockCommand();
        if (!lock.owns_lock()) {
            DebugTrace(QStringLiteral("TLxTransfer.RunCommand: the main connection is busy, nothing sent"));
            return false;
        }
        // While the main window reconnects, its worker alone logs the connections in again.
        if (FFtp->Connected() || (!FSession.IsReconnecting && FFtp->Reconnect(FSession.session.RemoteDir)))
            return Call();
    }
    // The question of the connection-lost road comes without the lock, so that other users of the connection
    // are not held up while the user reads it. The command goes out afterwards, on whatever connection the road
    // left: a closed one fails it.
    FSession.Client().ConnectionLost();
    const auto lock = FSession.LockCommand();
    return lock.owns_lock() && Call();
}

void TLxTransfer::EnsureConnected()
{
    // While the main window reconnects, its worker alone logs the connections in again; the call that follows fails
    // on the closed connection, and the failure is held back until the reconnect has ended.
    if (FFtp->Connected() || FSession.IsReconnecting)
        return;
    if (!FFtp->Reconnect(FSession.session.RemoteDir))
        FSession.Client().ConnectionLost();
}

// --- single transfers

bool TLxTransfer::OpenFile(
    const QString& SourceName, const QString& DestName, const QString& SourceFolder, const QString& DestFolder)
{
    BeginSingleTransfer(tdOpen, taOpening, SourceName, DestName, SourceFolder, DestFolder);
    FItem.FileSize = RemoteFileSize(FItem.SourcePath());
    if (FItem.FileSize < 0) {
        FRun->State = TransferRunState::Idle;
        return false;
    }
    TransferItem();
    ShowModalWindow();
    return FItem.Cancelled;
}

bool TLxTransfer::UploadFile(
    const QString& Name, const QString& LocalFolder, const QString& RemoteFolder, bool& Cancelled)
{
    FUploadedCount = 0;
    BeginSingleTransfer(tdUpload, taSavingChanges, Name, Name, LocalFolder, RemoteFolder);
    FItem.OverwriteSilently = true;
    FItem.FileSize = session::LocalFileSize(FItem.SourcePath());
    TransferItem();
    ShowModalWindow();
    // Declining the retry of a failed upload ends the run like a cancel, yet the file was not saved.
    Cancelled = FItem.Cancelled && !FSingleFailed;
    return FUploadedCount > 0;
}

void TLxTransfer::BeginSingleTransfer(TLxTransferDirection Direction, TLxTransferActivity Activity,
    const QString& SourceName, const QString& DestName, const QString& SourceFolder, const QString& DestFolder)
{
    BeginRun();
    FOverwriteMode = omAsk;
    FSingleFailed = false;
    FSelfAnswered = 0;
    FItem.Clear();
    FItem.Direction = Direction;
    FItem.Activity = Activity;
    FItem.SourceName = SourceName;
    FItem.DestName = DestName;
    FItem.SourceFolder = SourceFolder;
    FItem.DestFolder = DestFolder;
    FItem.SingleFile = true;
}

void TLxTransfer::ShowModalWindow()
{
    // An item that has already ended (refused, skipped, failed and reported) has no window to show.
    if (!IsTransferring())
        return;
    if (FTransferWindow)
        FTransferWindow->ShowTransferWindow(true);
    if (!IsTransferring())
        return;
    QEventLoop loop;
    FModalLoop = &loop;
    loop.exec(QEventLoop::DialogExec);
    FModalLoop = nullptr;
}

bool TLxTransfer::GetFileDirect(const QString& Name, const QString& RemoteFolder)
{
    std::unique_lock<std::recursive_mutex> lock;
    if (IsMainConnection()) {
        lock = FSession.LockCommand();
        if (!lock.owns_lock()) {
            DebugTrace(QStringLiteral("TLxTransfer.GetFileDirect: the main connection is busy, nothing sent"));
            return false;
        }
    }
    FFtp->SetHostFileName(Name);
    FFtp->SetHostDirName(RemoteFolder);
    return FFtp->Get();
}

// --- events

void TLxTransfer::OnFtpSessionClosed()
{
    DebugTrace(QStringLiteral("LxTransfer: OnFtpSessionClosed - Transfer connection lost"));
    if (IsTransferring() && FJob)
        AbortTransfer(FSession, *FFtp);
    FSession.Client().ConnectionLost();
}

void TLxTransfer::TimerTick()
{
    FElapsed += FTimer->interval();
}

// --- derived values

qint64 TLxTransfer::Elapsed() const
{
    return std::max<qint64>(0, FElapsed);
}

qint64 TLxTransfer::ElapsedSeconds() const
{
    return Elapsed() / 1000;
}

qint64 TLxTransfer::BytesDone() const
{
    return FJob ? FJob->Bytes.load() : FItem.BytesDone;
}

qint64 TLxTransfer::AverageSpeed() const
{
    return session::averageSpeed(BytesDone(), Elapsed());
}

qint64 TLxTransfer::AverageSpeedKB() const
{
    return AverageSpeed() / 1024;
}

qint64 TLxTransfer::SecondsLeft() const
{
    return session::secondsLeft(FItem.FileSize, BytesDone(), AverageSpeed());
}

QString TLxTransfer::SourceDisplayPath() const
{
    return FItem.IsDownload() ? session::GetDisplayPath(FSession, FItem.SourcePath()) : FItem.SourcePath();
}

QString TLxTransfer::DestDisplayPath() const
{
    return FItem.IsUpload() ? session::GetDisplayPath(FSession, FItem.DestPath()) : FItem.DestPath();
}

session::TransferSnapshot TLxTransfer::Snapshot() const
{
    session::TransferSnapshot snapshot;
    snapshot.HasItem = FItem.Direction != tdNone;
    snapshot.IsFolder = FItem.IsFolder;
    snapshot.Direction = FItem.Direction;
    snapshot.Activity = FItem.Activity;
    snapshot.SourceName = FItem.SourceName;
    snapshot.DestName = FItem.DestName;
    snapshot.SourceDisplayPath = SourceDisplayPath();
    snapshot.DestDisplayPath = DestDisplayPath();
    snapshot.FileSize = FItem.FileSize;
    snapshot.BytesDone = BytesDone();
    snapshot.ElapsedMs = Elapsed();
    snapshot.QueueCount = FItem.SingleFile ? 0 : FQueue.Count();
    return snapshot;
}
