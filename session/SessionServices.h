#pragma once

#include <QString>
#include <QStringList>

#include <mutex>

namespace session {

class Session;

// The small server services that the parts beside the file list share on the main connection `ftp`: settings
// files kept in the account's home folder (the mail rules, the playlist, the search results), the stream token
// and the end of a stream (the player), and the list of MP3 files of a folder (streaming a selection). Window
// free: what it shows goes through the session's SessionWindow. The session owns exactly one
// (Session::Services). Main thread.
class SessionServices
{
public:
    explicit SessionServices(Session& Core);

    SessionServices(const SessionServices&) = delete;
    SessionServices& operator=(const SessionServices&) = delete;

    // Stores the local file LocalPath in the home folder under its own name (STOR under CommandLock, waiting for
    // a worker that holds the lock), traces the outcome, waits at most kTransferWaitMs for the connection to be free
    // again and deletes the local file in every case. True when the server took the whole file.
    bool UploadSettingsFile(const QString& LocalPath);
    // Fetches home folder + "/" + Name into a new temporary sub-folder as LocalPath. False, with nothing written,
    // for a name that is empty, ".", ".." or holds "/", when the file is missing or the download fails.
    bool DownloadSettingsFile(const QString& Name, QString& LocalPath);
    // "SITE STREAM Path": True with Token the second word of the 200 reply; else False, an empty Token, traced.
    bool GetStreamToken(const QString& Path, QString& Token);
    // "SITE PLKILL Name", its outcome traced; nothing for an empty Name.
    void KillPlaylist(const QString& Name);
    // The MP3 files and sub-folders (these ending in "?Dir") of FolderName in the folder on show, from
    // "SITE MP3LIST", each relative to the folder on show; empty when the server refused or the list could not be
    // fetched.
    QStringList GetMp3List(const QString& FolderName);
    // Fetches the server file RemotePath (exactly as given) into a new temporary sub-folder under its last
    // segment, without a progress display, then deletes it on the server. False, with no local file, when Esc was
    // pressed, the name's last segment cannot be a local name, the file is missing or the download fails.
    bool FetchServerFile(const QString& RemotePath, QString& LocalPath);

    // How long UploadSettingsFile waits for the connection to be free after its STOR.
    static constexpr int kTransferWaitMs = 60000;

private:
    Session& FCore;
};

// The main connection held for one transfer of the caller's own: CommandLock, waited for at most TimeoutMs
// (Session::LockCommandWaiting), the connection marked busy so that the keep-alive leaves it alone, and the client's
// HostFileName set to RemotePath. The caller sends nothing unless Ready; it sets the local file or stream and runs
// the command. The end gives the client its former file name back, clears the local file and stream, and restores
// the busy mark. Main thread.
class MainConnectionTransfer
{
public:
    MainConnectionTransfer(Session& Core, const QString& RemotePath, int TimeoutMs);
    ~MainConnectionTransfer();
    MainConnectionTransfer(const MainConnectionTransfer&) = delete;
    MainConnectionTransfer& operator=(const MainConnectionTransfer&) = delete;

    bool Ready() const { return FLock.owns_lock(); }

private:
    Session& FCore;
    std::unique_lock<std::recursive_mutex> FLock;
    QString FPrevious;
    bool FWasBusy = false;
};

// The lines of an MP3 list file (CR LF or LF; UTF-8 when valid, else Windows-1252), empty lines left out.
QStringList ReadMp3List(const QByteArray& Bytes);
// The names of an MP3 list file of a folder below Folder: each line's text after the first occurrence of Folder +
// "/" (empty for a line without it), in file order.
QStringList Mp3ListNames(const QByteArray& Bytes, const QString& Folder);

} // namespace session
