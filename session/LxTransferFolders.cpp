// The transfer engine's folder items: a folder to upload is made on the server and its entries queued; a folder to
// download is made locally, listed on the server and its entries queued. Every command lets events run, so each
// step goes on only while its run does.
#include "session/LxTransfer.h"

#include "foundation/LxDebugUtils.h"
#include "foundation/LxStrUtils.h"
#include "session/LocalFiles.h"
#include "session/LxFtpClient.h"
#include "session/LxFtpUtils.h"
#include "session/ServerNames.h"

void TLxTransfer::DownloadFolder()
{
    const RunRef run = FRun;
    const QString keptFolder = FItem.SourceFolder;
    if (!session::ForceLocalDirectory(FItem.DestPath())) {
        LocalFolderFailed(FItem.DestPath());
        return;
    }
    if (!ChangeDir(FItem.SourcePath())) {
        if (run->GoesOn())
            SkipItem();
        return;
    }
    const bool listed = ListRemoteFolder();
    if (!run->GoesOn())
        return;
    QStringList names;
    for (const QString& name : session::GetListedFileNames(FRemoteListing)) {
        if (session::IsUnsafeListedName(name))
            DebugTrace(QStringLiteral("DownloadFolder: skipping the listed name ") + name);
        else
            names.append(name);
    }
    if (listed && !names.isEmpty())
        FQueue.Add(tdDownload, names, FItem.SourcePath(), FItem.DestPath(), FRemoteListing, 0);
    ChangeDir(keptFolder);
    if (!run->GoesOn())
        return;
    if (!listed) {
        SkipItem();
        return;
    }
    ItemDone();
}

void TLxTransfer::UploadFolder()
{
    const RunRef run = FRun;
    if (!RemoteFileExists(FItem.DestPath())) {
        if (!run->GoesOn())
            return;
        FFtp->SetHostFileName(FItem.DestPath());
        const bool made = RunCommand([this] { return FFtp->Mkd(); });
        if (!run->GoesOn())
            return;
        if (!made) {
            DebugTrace(QStringLiteral("UploadFolder: MKD failed: ") + FFtp->LastResponse());
            SkipItem();
            return;
        }
        const QString parent = TextBeforeLast(QStringLiteral("/"), FItem.DestPath());
        if (!FChangedFolders.contains(parent))
            FChangedFolders.append(parent);
    }
    if (!run->GoesOn())
        return;
    FQueue.Add(tdUpload, session::ListLocalFolder(FItem.SourcePath(), false), FItem.SourcePath(), FItem.DestPath(),
        session::TFileFoundList(), 0);
    FItem.Succeeded = true;
    ItemDone();
}

bool TLxTransfer::ListRemoteFolder()
{
    FRemoteListing.clear();
    return RunCommand([this] { return ListFolderEntries(*FFtp, FRemoteListing); });
}
