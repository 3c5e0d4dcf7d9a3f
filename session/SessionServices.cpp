/*
 * Runs small server jobs over the session's main connection: files stored in and fetched from the
 * home folder, and SITE commands answered by a token, a plain success or the path of a list file.
 * Downloads go through the session's single transfers, while the upload issues its own Put inside
 * a MainConnectionTransfer, which holds the command lock and the busy mark for its scope.
 * GetMp3List is the longest path: the reply names a server file, FetchServerFile brings it down
 * and deletes it there, and Mp3ListNames turns its bytes into names.
 */
#include "session/SessionServices.h"

#include "foundation/Format.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/LxStrUtils.h"
#include "platform/net/EventPump.h"
#include "session/LocalFiles.h"
#include "session/LxFtpUtils.h"
#include "session/Session.h"
#include "session/SingleTransfers.h"
#include "text/Windows1252.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>

namespace session {

namespace {

// Replies are compared with this exact code, so another 2xx reply counts as a refusal.
constexpr int kReplyOk = 200;

// The reply's text after its first blank; empty without one.
QString replyText(const QString& Reply)
{
    // Only the first blank splits, so "200 /tmp/my list.txt" gives "/tmp/my list.txt" with its own
    // blank kept.
    const qsizetype blank = Reply.indexOf(QLatin1Char(' '));
    return blank < 0 ? QString() : Reply.mid(blank + 1);
}

// A name that may become a local file's name in its own temporary folder.
bool isLocalFileName(const QString& Name)
{
    // On Windows a backslash separates folders, so a name holding one could point outside the
    // intended folder.
    return !IsUnsafeListedName(Name) && !Name.contains(QLatin1Char('\\'));
}

// The temporary sub-folder of a download that brought no file goes again.
void removeEmptyFolderOf(const QString& LocalFile)
{
    // rmdir removes only an empty folder, so one that still holds a file stays.
    if (!LocalFile.isEmpty())
        QDir().rmdir(QFileInfo(LocalFile).path());
}

} // namespace

SessionServices::SessionServices(Session& Core)
    : FCore(Core)
{
}

bool SessionServices::UploadSettingsFile(const QString& LocalPath)
{
    const QString name = QFileInfo(LocalPath).fileName();
    bool stored = false;
    // The guard must end with this block: its destructor puts the busy mark back, and the wait
    // further down would otherwise wait for this upload's own mark.
    if (QFileInfo(LocalPath).isFile()) {
        ProtectedConnect(FCore);
        TLxFtpClient& ftp = FCore.ftp();
        // A worker's command holds the lock only for that command; the user's settings are worth the wait.
        MainConnectionTransfer transfer(FCore, FCore.session.HomeDir + QLatin1Char('/') + name, kTransferWaitMs);
        if (transfer.Ready()) {
            try {
                ftp.SetLocalFileName(LocalPath);
                stored = ftp.Put();
            } catch (const std::exception& error) {
                // A throw becomes a plain failure here, so that the wait and the deletion below
                // still run.
                DebugTrace(QStringLiteral("UploadSettingsFile: ") + QString::fromLocal8Bit(error.what()));
                stored = false;
            }
        } else {
            DebugTrace(QStringLiteral("UploadSettingsFile: the main connection stayed busy"));
        }
    }
    if (stored)
        DebugTrace(Format(QStringLiteral("Settings file \"%s\" saved."), { name }));
    else
        DebugTrace(Format(QStringLiteral("Error saving settings file \"%s\"."), { name }));
    // Another single transfer that runs further up this thread's stack would never end while this one waits.
    platform::net::processEventsUntil(
        [this] { return !FCore.FIsTransferring.load(); }, QDeadlineTimer(kTransferWaitMs));
    // Reached after 60 seconds at the latest, even if the connection is still busy. A failed
    // upload loses the local copy too, so a caller that wants to retry must write the file again.
    DeleteLocalFile(LocalPath);
    return stored;
}

bool SessionServices::DownloadSettingsFile(const QString& Name, QString& LocalPath)
{
    LocalPath.clear();
    // Name goes into both the server path and the temporary file's name, so it is checked before
    // either is built.
    if (!isLocalFileName(Name)) {
        DebugTrace(Format(QStringLiteral("DownloadSettingsFile: \"%s\" is no file name of the home folder"), { Name }));
        return false;
    }
    const QString local = FCore.files.TempFileName(Name);
    if (local.isEmpty())
        return false;
    // Success needs both the transfer's own result and a file that is really on the disk.
    const bool fetched = FCore.Single().ProtectedDownload(FCore.session.HomeDir + QLatin1Char('/') + Name, local, true)
        && QFileInfo(local).isFile();
    if (!fetched) {
        removeEmptyFolderOf(local);
        return false;
    }
    LocalPath = local;
    return true;
}

bool SessionServices::GetStreamToken(const QString& Path, QString& Token)
{
    Token.clear();
    QString reply;
    if (SendSiteCommand(FCore, FCore.ftp(), QStringLiteral("STREAM"), Path, reply) == kReplyOk) {
        // GetWord would answer the code itself for a reply without a second word.
        const QStringList words = reply.split(QLatin1Char(' '));
        // "200 abc rest" gives "abc". A bare "200" has one piece and "200  abc" with two blanks
        // has an empty second one; both count as failures.
        if (words.size() >= 2 && !words.at(1).isEmpty()) {
            Token = words.at(1);
            return true;
        }
    }
    DebugTrace(QStringLiteral("STREAM failed"));
    return false;
}

void SessionServices::KillPlaylist(const QString& Name)
{
    if (Name.isEmpty())
        return;
    QString reply;
    // The outcome reaches only the trace; the caller gets no result.
    if (SendSiteCommand(FCore, FCore.ftp(), QStringLiteral("PLKILL"), Name, reply) == kReplyOk)
        DebugTrace(Format(QStringLiteral("Playlist \"%s\" killed on the server."), { Name }));
    else
        DebugTrace(Format(QStringLiteral("Killing playlist \"%s\" on the server failed: %s"), { Name, reply }));
}

QStringList SessionServices::GetMp3List(const QString& FolderName)
{
    // Copied once, so that the prefix cut off at the end is the folder the request was built with,
    // even if RemoteDir changes meanwhile.
    const QString folder = FCore.session.RemoteDir;
    QString reply;
    if (SendSiteCommand(FCore, FCore.ftp(), QStringLiteral("MP3LIST"), JoinRemotePath(FolderName, folder), reply)
        != kReplyOk)
        return {};
    QString local;
    if (!FetchServerFile(replyText(reply), local))
        return {};
    QFile file(local);
    // An unreadable file gives no bytes and so an empty list, but its temporary copy is still
    // removed.
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // Closed before the deletion, because Windows normally refuses to delete an open file.
    file.close();
    DeleteLocalFile(local);
    removeEmptyFolderOf(local);
    return Mp3ListNames(bytes, folder);
}

bool SessionServices::FetchServerFile(const QString& RemotePath, QString& LocalPath)
{
    LocalPath.clear();
    if (FCore.IsAborting)
        return false;
    const QString name = TextAfterLast(QStringLiteral("/"), RemotePath);
    if (!isLocalFileName(name)) {
        DebugTrace(Format(QStringLiteral("FetchServerFile: \"%s\" names no file"), { RemotePath }));
        return false;
    }
    const QString local = FCore.files.TempFileName(name);
    const bool fetched
        = !local.isEmpty() && FCore.Single().ProtectedDownload(RemotePath, local, true) && QFileInfo(local).isFile();
    if (!fetched)
        removeEmptyFolderOf(local);
    // Sent after a failed download as well, so a second fetch of the same path cannot be counted
    // on. Only the early returns above leave the server's file alone.
    DeleteRemoteFile(FCore, RemotePath, true);
    if (fetched)
        LocalPath = local;
    return fetched;
}

// Members are initialised in the order of their declaration: the lock comes before FPrevious, so
// that the former file name is read under the lock when it was obtained.
MainConnectionTransfer::MainConnectionTransfer(Session& Core, const QString& RemotePath, int TimeoutMs)
    : FCore(Core)
    , FLock(Core.LockCommandWaiting(TimeoutMs))
    , FPrevious(Core.ftp().HostFileName())
{
    if (!FLock.owns_lock())
        return;
    // exchange returns the earlier mark, so a guard nested in another busy transfer gives true
    // back and does not free the connection too soon.
    FWasBusy = FCore.FIsTransferring.exchange(true);
    // Set before the caller's stream: a name set after it would end the stream's use.
    FCore.ftp().SetHostFileName(RemotePath);
}

MainConnectionTransfer::~MainConnectionTransfer()
{
    // Without the lock the constructor changed nothing, so there is nothing to restore. With it,
    // the lock is released only after this body, when the client's fields are already back.
    if (!FLock.owns_lock())
        return;
    TLxFtpClient& ftp = FCore.ftp();
    ftp.SetLocalStream(nullptr);
    ftp.SetLocalFileName(QString());
    ftp.SetHostFileName(FPrevious);
    FCore.FIsTransferring = FWasBusy;
}

QStringList ReadMp3List(const QByteArray& Bytes)
{
    QStringList lines;
    for (QString line : text::decodeUtf8OrWindows1252(Bytes).split(QLatin1Char('\n'))) {
        // The CR goes before the test for emptiness, so that a blank line ending in CR LF is
        // dropped too.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

QStringList Mp3ListNames(const QByteArray& Bytes, const QString& Folder)
{
    // The root "/" already ends in a slash; adding another would search for "//" and match nothing
    // usual.
    const QString prefix = Folder.endsWith(QLatin1Char('/')) ? Folder : Folder + QLatin1Char('/');
    QStringList names;
    for (const QString& line : ReadMp3List(Bytes)) {
        // With Folder "/music", the line "/music/rock/a.mp3" becomes "rock/a.mp3". Text ahead of
        // the folder is cut as well, since the match may start anywhere.
        const qsizetype at = line.indexOf(prefix);
        names.append(at < 0 ? QString() : line.mid(at + prefix.size()));
    }
    return names;
}

} // namespace session
