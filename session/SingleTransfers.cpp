/*
 * Runs single downloads, folder downloads and quiet uploads on the session's main connection, each
 * inside the caller's call. While Get or Put runs, the client calls ftpOnProgress64, which either
 * aborts the transfer or posts an event; event() hands that to TransferProgress, which updates
 * FTransfer, the gauge and the status text. Commands are sent under the session's command lock,
 * and a lock that was not obtained means nothing is sent. IsAborting ties the parts together: it
 * stops the running transfer and keeps later steps from starting until it is cleared, as
 * SetBusy(false) does.
 */
#include "session/SingleTransfers.h"

#include "foundation/DialogService.h"
#include "foundation/Format.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/LxStrUtils.h"
#include "foundation/Translate.h"
#include "session/LocalFiles.h"
#include "session/LxFtpClient.h"
#include "session/LxFtpUtils.h"
#include "session/ServerNames.h"
#include "session/Session.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <exception>

using foundation::MsgDlgBtn;
using foundation::MsgDlgType;

namespace session {

namespace {

// The gauge moves in steps of this share of the file.
constexpr int kProgressSteps = 300;

// Both names are compared exactly, including case, and only in ListFolder, so they are left out of
// what a folder download finds below its start.
const QString kHiddenBlogFolder = QStringLiteral("._myblog_");
const QString kHiddenWebFolder = QStringLiteral("._mywebfiles_");

void traceBusy(const QString& Command)
{
    DebugTrace(Command + QStringLiteral(": the main connection is busy, nothing sent"));
}

} // namespace

SingleTransfers::SingleTransfers(Session& Core)
    : FCore(Core)
{
    FTransfer.Clear();
    AttachEvents();
}

SingleTransfers::~SingleTransfers()
{
    // The handlers capture this object, so a transfer run after its end would otherwise call into
    // freed memory.
    TLxFtpClient& ftp = FCore.ftp();
    ftp.OnProgress64 = nullptr;
    ftp.OnRequestDone = nullptr;
}

void SingleTransfers::AttachEvents()
{
    TLxFtpClient& ftp = FCore.ftp();
    // Assigning replaces the former handler, so hooking again never makes a step count twice.
    ftp.OnProgress64 = [this](platform::ftp::FtpClient&, qint64 Count, bool& Abort) { ftpOnProgress64(Count, Abort); };
    ftp.OnRequestDone = [this](platform::ftp::FtpClient&, bool) { ftpRequestDone(); };
}

bool SingleTransfers::ProtectedDownload(const QString& RemoteName, const QString& LocalFile, bool Quiet)
{
    if (FCore.IsAborting)
        return false;
    ProtectedConnect(FCore);
    // A transfer with a display may draw its status text at the first step, without waiting for a
    // timer tick.
    ShowTransfer = !Quiet;
    FTransfer.Quiet = Quiet;
    ProgressView& progress = FCore.Progress();
    // Held until the return, so that no other thread's command comes between SIZE and RETR or
    // changes the client's file names.
    const auto lock = FCore.LockCommand();
    if (!lock.owns_lock()) {
        traceBusy(QStringLiteral("RETR"));
        return false;
    }
    // Declared after the lock and so run before its release, on every return from here on.
    const auto showFolderAgain = qScopeGuard([&progress] { progress.ShowCurrentDir(); });
    if (!Quiet)
        progress.SetDirectoryCaption(Format(_("Downloading \"%s\"..."), { GetRelativeDisplayPath(FCore, RemoteName) }));
    TLxFtpClient& ftp = FCore.ftp();
    FTransfer.BytesDone = 0;
    // No byte count equals -1, so the final text is drawn even when this file is as large as the
    // one before.
    FShownCount = -1;
    ftp.SetLocalFileName(QString());
    ftp.SetHostFileName(RemoteName);
    // An empty file has size 0 and is still fetched; only a failed SIZE gives -1 and ends the
    // download as not found.
    FTransfer.FileSize = ftp.Size() ? ftp.SizeResult() : -1;
    if (FTransfer.FileSize < 0) {
        DebugTrace(Format(QStringLiteral("ProtectedDownload: Remote file \"%s\" not found"), { RemoteName }));
        return false;
    }
    bool received = false;
    // The gauge moves, and the keep-alive and the status refresh keep off, only while the connection counts as busy;
    // a caller that marked it busy itself keeps its mark.
    const bool wasBusy = FCore.FIsTransferring.exchange(true);
    try {
        ftp.SetDisplayFileFlag(false);
        if (!Quiet)
            StartProgress();
        progress.SetFileListEnabled(false);
        // Set only now, after SIZE has found the file, so a missing one never gets as far as the
        // local file.
        ftp.SetLocalFileName(LocalFile);
        received = ftp.Get();
        if (!received)
            DebugTrace(QStringLiteral("ProtectedDownload: RETR failed: ") + ftp.LastResponse());
    } catch (const std::exception& error) {
        DebugTrace(QStringLiteral("ProtectedDownload: ") + QString::fromLocal8Bit(error.what()));
        ftp.SetDisplayFileFlag(true);
        received = false;
    }
    // Success, a refused RETR and a caught exception all pass here, so the list cannot stay
    // disabled after any of them.
    progress.SetFileListEnabled(true);
    if (!Quiet)
        StopProgress();
    FCore.FIsTransferring = wasBusy;
    return received;
}

bool SingleTransfers::UploadQuiet(const QString& LocalFile, const QString& RemotePath)
{
    if (FCore.IsAborting || !QFileInfo(LocalFile).isFile())
        return false;
    ProtectedConnect(FCore);
    FTransfer.Quiet = true;
    // Asked before any change of folder, so a refusal leaves the connection where it was.
    if (CheckUploadQuota && CheckUploadQuota(LocalFile))
        return false;
    ShowTransfer = false;
    const QString folder = TextBeforeLast(QStringLiteral("/"), RemotePath);
    // With no folder on show there is none to go back to, so the connection then stays in the
    // upload's own folder.
    const QString keptFolder = FCore.session.RemoteDir.isEmpty() ? folder : FCore.session.RemoteDir;
    ProgressView& progress = FCore.Progress();
    // Set up before the first EnterFolder, so that the return for a file in use also goes back. At
    // a normal end it runs after SetBusy(false), which has emptied the client's names; EnterFolder
    // sets its own again.
    const auto back = qScopeGuard([&] {
        EnterFolder(keptFolder);
        progress.ShowCurrentDir();
    });
    EnterFolder(folder);
    FTransfer.BytesDone = 0;
    FTransfer.FileSize = LocalFileSize(LocalFile);
    if (!IsFileNotInUse(LocalFile)) {
        DebugTrace(QStringLiteral("UploadQuiet: the file is in use: ") + LocalFile);
        return false;
    }
    TLxFtpClient& ftp = FCore.ftp();
    bool stored = false;
    // Unlike ProtectedDownload, this keeps no earlier busy mark: SetBusy(false) below clears it
    // whoever set it.
    SetBusy(true);
    progress.SetFileListEnabled(false);
    try {
        // The lock lives only inside the try block, so this upload no longer holds it while the
        // question below waits for the user.
        const auto lock = FCore.LockCommand();
        if (!lock.owns_lock()) {
            traceBusy(QStringLiteral("STOR"));
        } else {
            ftp.SetLocalFileName(LocalFile);
            ftp.SetHostDirName(folder);
            ftp.SetHostFileName(RemotePath);
            stored = ftp.Put();
            if (!stored) {
                DebugTrace(QStringLiteral("Put failed"));
                DebugTrace(ftp.LastResponse());
            }
        }
    } catch (const std::exception& error) {
        DebugTrace(QStringLiteral("UploadQuiet: ") + QString::fromLocal8Bit(error.what()));
        stored = false;
    }
    // The reply to ABOR, or to the DELE below, is no sign that the file arrived: only the STOR's own success is.
    const bool aborted = FCore.IsAborting;
    // Only an abort opens the question. Any answer but Yes leaves the partial file on the server,
    // and the upload counts as failed either way.
    if (aborted
        && FCore.Window().Dialogs().messageDialog(nullptr,
               _("Upload was cancelled. Do you want to delete the unfinished file \"%s\"?"), MsgDlgType::Warning,
               { MsgDlgBtn::Yes, MsgDlgBtn::No }, TextAfterLast(QStringLiteral("/"), RemotePath), QString())
            == foundation::mrYes)
        DeleteRemoteFile(FCore, RemotePath, true);
    progress.SetFileListEnabled(true);
    SetBusy(false);
    // The copy taken above is needed because SetBusy(false) has already cleared IsAborting.
    return stored && !aborted;
}

void SingleTransfers::DownloadItem(const TFileFoundData& Entry, const QString& LocalFolder, LocalNames Names)
{
    // Depth 0 marks the start of the tree; that level alone leads the connection back to the
    // folder on show.
    DownloadEntry(Entry, FCore.session.RemoteDir, LocalFolder, Names, 0);
}

void SingleTransfers::DownloadEntry(
    const TFileFoundData& Entry, const QString& RemoteFolder, const QString& LocalFolder, LocalNames Names, int Depth)
{
    const QString& name = Entry.Name();
    // Tested for each entry, so one Esc skips the rest of the tree and not just the current file.
    if (FCore.IsAborting || IsUnsafeListedName(name))
        return;
    // Lets the window take an Esc between two entries. ProtectedDownload tests IsAborting again,
    // so an Esc handled here already stops the coming file.
    QCoreApplication::processEvents();
    if (!ForceLocalDirectory(LocalFolder))
        return;
    // Names matters to folders only; a file keeps its server name in both modes.
    if (Entry.IsDirectory())
        DownloadFolderRecursive(name, RemoteFolder, LocalFolder, Names, Depth);
    else
        ProtectedDownload(JoinRemotePath(name, RemoteFolder), JoinLocalPath(name, LocalFolder), false);
}

void SingleTransfers::DownloadFolderRecursive(
    const QString& Name, const QString& RemoteFolder, const QString& LocalFolder, LocalNames Names, int Depth)
{
    // The chosen folder has depth 0, so depths 0 to 63 are followed and a folder at depth 64 is
    // traced and skipped.
    if (Depth >= kMaxFolderDepth) {
        DebugTrace(Format(QStringLiteral("DownloadFolderRecursive: \"%s\" is %d folders deep, not followed"),
            { JoinRemotePath(Name, RemoteFolder), Depth }));
        return;
    }
    const QString folder = JoinRemotePath(Name, RemoteFolder);
    // Deeper levels need no way back, because each folder is entered and each file fetched by its
    // full path. The guard stands before EnterFolder so that a refused folder also ends in the one
    // on show.
    const auto back = qScopeGuard([&] {
        if (Depth == 0)
            EnterFolder(FCore.session.RemoteDir);
    });
    if (!EnterFolder(folder)) {
        DebugTrace(QStringLiteral("DownloadFolderRecursive: couldn't enter ") + folder);
        return;
    }
    const QString localName = Names == LocalNames::ServerNames ? Name : ToDisplayNames(FCore, Name, false);
    // Checked again because the display name may differ from the server name that DownloadEntry
    // checked.
    if (IsUnsafeListedName(localName))
        return;
    const QString localFolder = JoinLocalPath(localName, LocalFolder);
    if (!ForceLocalDirectory(localFolder))
        return;
    // The whole listing is read before the first entry is followed, since going into a subfolder
    // changes the connection's current folder.
    TFileFoundList entries;
    if (!ListFolder(entries)) {
        DebugTrace(QStringLiteral("DownloadFolderRecursive: couldn't list ") + folder);
        return;
    }
    for (const TFileFoundData& entry : entries)
        DownloadEntry(entry, folder, localFolder, Names, Depth + 1);
}

bool SingleTransfers::EnterFolder(const QString& Folder)
{
    ProtectedConnect(FCore);
    const auto lock = FCore.LockCommand();
    if (!lock.owns_lock()) {
        traceBusy(QStringLiteral("CWD"));
        return false;
    }
    TLxFtpClient& ftp = FCore.ftp();
    ftp.SetLocalFileName(QString());
    ftp.SetHostFileName(QString());
    ftp.SetHostDirName(Folder);
    return ftp.Cwd();
}

// Lists whatever folder the connection stands in, so a successful EnterFolder has to come just
// before it.
bool SingleTransfers::ListFolder(TFileFoundList& Entries)
{
    const auto lock = FCore.LockCommand();
    if (!lock.owns_lock()) {
        traceBusy(QStringLiteral("LIST"));
        return false;
    }
    if (!ListFolderEntries(FCore.ftp(), Entries))
        return false;
    std::erase_if(Entries, [](const TFileFoundData& Entry) {
        return Entry.Name() == kHiddenBlogFolder || Entry.Name() == kHiddenWebFolder;
    });
    return true;
}

void SingleTransfers::SetBusy(bool Busy)
{
    FCore.FIsTransferring = Busy;
    if (Busy) {
        FCore.Window().ShowBusyCursor();
        return;
    }
    FCore.Window().ShowDefaultCursor();
    HideProgress();
    // Ends the pending Esc, so code that still has to know about it must read the flag before this
    // call.
    FCore.IsAborting = false;
    FTransfer.BytesDone = 0;
    TLxFtpClient& ftp = FCore.ftp();
    ftp.SetLocalFileName(QString());
    ftp.SetHostDirName(QString());
    ftp.SetHostFileName(QString());
}

void SingleTransfers::StartProgress()
{
    FCore.Progress().SetProgressTimerEnabled(true);
    // Set to 0 while still hidden, so that the last transfer's value does not flash up.
    FCore.Progress().SetProgressGauge(0);
    FCore.Progress().ShowProgressGauge(true);
}

void SingleTransfers::StopProgress()
{
    FCore.Progress().SetProgressTimerEnabled(false);
    HideProgress();
}

void SingleTransfers::HideProgress()
{
    FCore.Progress().ShowProgressGauge(false);
}

void SingleTransfers::UpdateProgressBar()
{
    if (!FCore.FIsTransferring)
        return;
    const qint64 size = FTransfer.FileSize;
    // 500 of 2000 bytes give 25. A size of 0 or below gives 0, which leaves the gauge untouched,
    // and the cap holds it at 100 if more bytes arrive than SIZE announced.
    const double percent = size > 0 ? std::min(100.0, double(FTransfer.BytesDone) * 100.0 / double(size)) : 0.0;
    if (percent > 0)
        FCore.Progress().SetProgressGauge(int(std::lround(percent)));
}

void SingleTransfers::ftpOnProgress64(qint64 Count, bool& Abort)
{
    if (QCoreApplication::closingDown()) {
        Abort = true;
        DebugTrace(QStringLiteral("ftpOnProgress64 terminated"));
    } else if (FCore.files.AbortState != TLxAppFiles::asReady) {
        Abort = true;
        // This request is used up by the one transfer it stops, whereas IsAborting stays set below
        // for the callers to see.
        FCore.files.AbortState = TLxAppFiles::asReady;
        DebugTrace(QStringLiteral("files.AbortState := asReady;"));
    } else if (FCore.IsAborting) {
        Abort = true;
        LastProgressStep = 0;
        DebugTrace(QStringLiteral("TransferInterrupted"));
    } else if (FTransfer.BytesDone >= FCore.ftp().ByteCount()) {
        // No bytes have come since the last update, so no event is posted, and the gauge's step
        // count starts afresh.
        LastProgressStep = 0;
    } else {
        LastProgressCount = Count;
        // Drawing is left to the event loop instead of being done inside the client's callback.
        // Qt's queue owns the event and deletes it after delivery.
        QCoreApplication::postEvent(this, new QEvent(kTransferProgressEvent));
    }
}

void SingleTransfers::ftpRequestDone()
{
    const platform::ftp::FtpState state = FCore.ftp().State();
    // The end of a call in any other state leaves the count as it is, unless an abort or the
    // program's end is under way.
    if (FCore.IsAborting || QCoreApplication::closingDown() || state == platform::ftp::ftpReady
        || state == platform::ftp::ftpAbort)
        FTransfer.BytesDone = 0;
}

void SingleTransfers::tmProgressTimer()
{
    // A tick only gives permission: TransferProgress draws at the next step and withdraws it, so
    // steps arriving in quick succession share one redraw.
    ShowTransfer = true;
}

bool SingleTransfers::event(QEvent* Event)
{
    if (Event->type() != kTransferProgressEvent)
        return QObject::event(Event);
    TransferProgress();
    return true;
}

void SingleTransfers::TransferProgress()
{
    FTransfer.BytesDone = FCore.ftp().ByteCount();
    const qint64 size = FTransfer.FileSize;
    if (ShowTransfer && size != 0) {
        // 50000 of 100000 bytes give step 150. Only a higher step than the last moves the gauge,
        // so it never runs backwards, and a negative size never moves it.
        const int step = int(std::lround(double(kProgressSteps) * double(FTransfer.BytesDone) / double(size)));
        if (step > LastProgressStep) {
            LastProgressStep = step;
            if (FCore.FIsTransferring) {
                DebugTrace(QStringLiteral(
                    "ShowTransfer and (FTransfer.FFileSize <> 0) -FIsTransferring -> UpdateProgressBar;"));
                UpdateProgressBar();
            }
        }
    }
    // The count of this moment rather than of the step that posted the event: the last event may have been posted
    // before the last bytes arrived, and the final text must carry the whole size.
    const qint64 done = std::max(LastProgressCount, FTransfer.BytesDone);
    // Lets the finished size through without waiting for a tick. Once 1000 of 1000 is drawn,
    // FShownCount is 1000 and further events at that count draw nothing unless a tick allows it.
    const bool complete = FTransfer.BytesDone == size && FShownCount != done;
    if (FTransfer.Quiet || !(ShowTransfer || complete))
        return;
    ShowTransfer = false;
    FShownCount = done;
    FCore.Window().SetStatusText(
        Format(_("%s of %s sent/received (Press Esc to cancel)"), { FormatByteSize(done), FormatByteSize(size) }));
}

} // namespace session
