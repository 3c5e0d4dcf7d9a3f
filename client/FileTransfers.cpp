/*
 * Hands uploads and downloads to the bulk engine and opens single files of the server in local
 * programs. The menu and drop routines only work out names and folders and all meet in
 * StartTransfer, which does nothing without an engine. Opening runs in a fixed order: the file's
 * lock on the server, the download into a new temporary folder, the program's start, and then a
 * watch thread that takes the lock over. Until that handover a scope guard in ExecuteFile owns the
 * lock.
 */
#include "client/FileTransfers.h"

#include "client/AccountUsage.h"
#include "client/MainRoutines.h"
#include "client/MainSession.h"
#include "foundation/DialogService.h"
#include "foundation/Format.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/Translate.h"
#include "session/AppMonitor.h"
#include "session/LocalFiles.h"
#include "session/LxFtpUtils.h"
#include "session/LxTransfer.h"
#include "session/Session.h"
#include "session/SingleTransfers.h"
#include "session/WaitWithMessages.h"

#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>

using foundation::MsgDlgBtn;
using foundation::MsgDlgType;

namespace client {

namespace {

// Every caller of the engine's queue passes this.
constexpr int kQueueOptions = 1;

foundation::DialogService& dialogs(MainSession& Main)
{
    return Main.Core().Window().Dialogs();
}

} // namespace

void StartTransfer(MainSession& Main, const QStringList& Names, const QString& SourceFolder, int Options,
    TLxTransferDirection Direction, const QString& DestFolder, const session::TFileFoundList& Entries)
{
    if (!Main.BulkTransfer) {
        DebugTrace(QStringLiteral("StartTransfer: no transfer engine (not logged in)"));
        return;
    }
    // The engine takes the same values in another order: the target folder and the entries come
    // before the direction and the options.
    Main.BulkTransfer->StartTransfer(Names, SourceFolder, DestFolder, Entries, Direction, Options);
}

void UploadFiles(MainSession& Main, const QStringList& LocalPaths)
{
    if (LocalPaths.isEmpty())
        return;
    // The source folder comes from the first path alone, so all paths must lie in one folder;
    // mixed ones belong in UploadFilesByFolder.
    StartTransfer(Main, session::ExtractFileNames(LocalPaths), QFileInfo(LocalPaths.first()).absolutePath(),
        kQueueOptions, tdUpload, Main.Core().session.RemoteDir);
}

void UploadFilesByFolder(MainSession& Main, const QStringList& LocalPaths, const QString& TargetFolder)
{
    // The hash groups the names but has no order of its own, so this list keeps the folders as
    // they first appear. "/a/1", "/b/2", "/a/3" start two transfers: "/a" with 1 and 3, then "/b"
    // with 2.
    QStringList folders;
    QHash<QString, QStringList> names;
    for (const QString& path : LocalPaths) {
        const QFileInfo file(path);
        const QString folder = file.absolutePath();
        // Must come before names[folder], which creates the entry and would make each folder look
        // known.
        if (!names.contains(folder))
            folders.append(folder);
        names[folder].append(file.fileName());
    }
    for (const QString& folder : folders)
        StartTransfer(Main, names.value(folder), folder, kQueueOptions, tdUpload, TargetFolder);
}

void miUploadClick(MainSession& Main, QObject* Parent)
{
    QStringList files;
    if (!dialogs(Main).chooseFiles(Parent, _("Upload"), _("All files (*)"), files))
        return;
    files.sort();
    UploadFiles(Main, files);
}

void acUploadFolderExecute(MainSession& Main, QObject* Parent)
{
    QString folder;
    // The chosen folder is passed as a single path: "/tmp/pics" uploads the entry "pics" from the
    // source folder "/tmp".
    if (dialogs(Main).chooseFolder(Parent, QString(), folder))
        UploadFiles(Main, { folder });
}

void miDownloadClick(MainSession& Main, const session::TFileFoundList& Selected, QObject* Parent)
{
    session::Session& core = Main.Core();
    if (CheckQuotaExceeded(core))
        return;
    QString folder;
    if (!dialogs(Main).chooseFolder(Parent, QString(), folder))
        return;
    QStringList selected;
    for (const TFileFoundData& entry : Selected)
        selected.append(entry.Name());
    const QStringList names = SelectedFileNames(selected);
    if (names.isEmpty()) {
        DebugTrace(QStringLiteral("miDownloadClick: filenames.Count = 0 !!!"));
        return;
    }
    StartTransfer(Main, names, core.session.RemoteDir, kQueueOptions, tdDownload, folder, Selected);
}

QString GetFilesTargetDir(const session::Session& Core, const std::optional<TFileFoundData>& Target)
{
    // A folder "docs" as the target gives RemoteDir + "/docs"; a file, or no target at all, gives
    // the folder on show.
    if (Target && Target->IsDirectory())
        return Core.session.RemoteDir + QLatin1Char('/') + Target->Name();
    return Core.session.RemoteDir;
}

bool FilesOpen(MainSession& Main, const QString& Name, const QString& DestFolder)
{
    if (Name.isEmpty()) {
        DebugTrace(QStringLiteral("FilesOpen: Empty filename!"));
        return false;
    }
    if (!Main.MainTransfer)
        return false;
    session::Session& core = Main.Core();
    // True means cancelled only. A finished and a failed download both give false, so the caller
    // has to look for the local file.
    const bool cancelled = Main.MainTransfer->OpenFile(Name, Name, core.session.RemoteDir, DestFolder);
    core.Single().AttachEvents();
    return cancelled;
}

void ExecuteFile(MainSession& Main, const TFileFoundData& Entry, ExecuteMode Mode)
{
    session::Session& core = Main.Core();
    session::SessionWindow& window = core.Window();
    const QString name = Entry.Name();
    DebugTrace(QStringLiteral("ExecuteFile ") + name);
    if (CheckQuotaExceeded(core))
        return;
    // The player is an MP3 file's own program; a program chosen for it takes the file like any other.
    if (session::IsMp3(name) && Mode == emOpen) {
        // The player gets the server's name and folder; this way takes no file lock and makes no
        // temporary copy.
        Main.Player().PlayFile(name, core.session.RemoteDir);
        return;
    }
    // The name comes from the server: as a local name it must stay inside its temporary folder.
    if (session::IsUnsafeListedName(name) || Entry.IsDirectory())
        return;
    // Built once, so that the lock is released under the path it was taken for, even if the folder
    // on show changes meanwhile.
    const QString remotePath = session::JoinRemotePath(name, core.session.RemoteDir);
    // The lock questions wait for a keep-alive; a busy connection is told once, as such.
    const session::Session::UserAction action(core);
    core.Alive().SetAliveTimerEnabled(false);
    bool lockTaken = false;
    // The guard sees lockTaken by reference and acts on its value at the exit. It was declared
    // after the action and so runs before the action ends, which puts the release of the lock
    // inside it.
    const auto finally = qScopeGuard([&] {
        if (lockTaken) {
            core.Single().AttachEvents();
            Main.ReleaseFileLock(remotePath);
        }
        core.Alive().SetAliveTimerEnabled(true);
        window.ShowDefaultCursor();
    });
    bool readOnly = true;
    if (!CheckFileLock(core, core.ftp(), remotePath, readOnly))
        return;
    if (!readOnly) {
        if (!AcquireFileLock(core, core.ftp(), remotePath, readOnly))
            return;
        // readOnly is read again after the attempt: when it has become true, the file is still
        // opened, but without a lock to release.
        lockTaken = !readOnly;
    }

    const QString folder = core.files.NewTempFolder();
    bool cancelled = false;
    // Without a temporary folder the download is left out, and the check below reports it like any
    // failed download.
    if (!folder.isEmpty()) {
        core.FIsTransferring = true;
        cancelled = FilesOpen(Main, name, folder);
        // Cleared before the wait loop below, which would otherwise wait for this routine's own
        // flag.
        core.FIsTransferring = false;
    }
    if (cancelled)
        return;
    const QString localPath = session::JoinLocalPath(name, folder);
    // The file on the disk is the proof of success, since FilesOpen does not report a failure.
    if (folder.isEmpty() || !QFileInfo(localPath).isFile()) {
        window.Dialogs().messageDialog(nullptr, _("The download was not successful, please try again."),
            MsgDlgType::Error, { MsgDlgBtn::OK }, QString(), QString());
        return;
    }
    // Another operation on the main connection may have begun while the download's window was open.
    while (core.FIsTransferring)
        session::WaitWithMessages(10);
    const std::optional<platform::shell::Launch> launch = OpenLocalFile(localPath, Mode == emChooseProgram);
    if (!launch)
        return;
    if (!launch->started()) {
        // The file came down, but nothing shows it: the user is told why, and how to keep it.
        const bool noProgram = launch->outcome == platform::shell::Launch::Outcome::NoDefaultProgram;
        const QString text = noProgram
            ? _("No program on this computer opens \"%s\". To keep the file, choose \"Download to...\" in the "
                "file list's menu and save it in a folder of your own.")
            : _("The program for \"%s\" could not be started. To keep the file, choose \"Download to...\" in the "
                "file list's menu and save it in a folder of your own.");
        window.Dialogs().messageDialog(
            nullptr, text, noProgram ? MsgDlgType::Information : MsgDlgType::Error, { MsgDlgBtn::OK }, name, QString());
        return;
    }
    const qint64 process = launch->pid;
    // Without a process there is nothing to watch, and without a lock nothing to give back later.
    // A lock that was taken is released by the guard on this return.
    if (process <= 0 || !lockTaken)
        return;

    window.ShowDefaultCursor();
    TLxBaseTransferItem item;
    item.SourceName = name;
    item.SourceFolder = core.session.RemoteDir;
    item.DestName = name;
    item.DestFolder = folder;
    item.Direction = tdOpen;
    auto watch = std::make_unique<TAppMonitorThread>(item, Main.Clock());
    // Setup comes before start, so that the thread finds its process and paths in place. If
    // anything throws up to the handover, lockTaken is still true and the guard releases the lock.
    watch->Setup(core, Main, process, localPath, remotePath);
    Main.MonitorThreads.push_back(std::move(watch));
    // From here the watch owns the lock and releases it when it ends.
    lockTaken = false;
    // The move left watch empty, so the thread is reached through the list that now owns it.
    Main.MonitorThreads.back()->start();
}

} // namespace client
