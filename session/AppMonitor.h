#pragma once

#include "platform/clock/Clock.h"
#include "session/LxBaseTransferItem.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace session {

class Session;

// What a save-back watch does on the server: the release of the file's lock and the upload of the changed copy. The
// client's session owner (client::MainSession) is the one implementation; tests use a fake. Main thread.
class SaveBack
{
public:
    virtual ~SaveBack() = default;

    // Sends "rellock" for the remote file Name.
    virtual void ReleaseFileLock(const QString& Name) = 0;
    // Uploads the changed local file Name from LocalFolder into RemoteFolder on the main connection, in the
    // transfer's progress window; true when uploaded, Cancelled when the user stopped it.
    virtual bool UploadChangedFile(
        const QString& Name, const QString& LocalFolder, const QString& RemoteFolder, bool& Cancelled)
        = 0;
};

} // namespace session

// Set once, by the main window's teardown, before it joins the watches: from then on every step of every watch
// returns at once, doing nothing. Only ever goes from false to true while watches run.
extern std::atomic<bool> AppMonitorTerminated;
// Watches alive (created and not yet destroyed).
extern std::atomic<int> AppMonitorThreadCount;

// The watch of one remote file opened into a program on this machine: while the program runs, every saved change
// of the local copy is offered for upload and, when the user agrees, sent back to the file's folder on the
// server; an upload that failed is repeated, without asking, once the program has ended; at the end the file's
// lock on the server is released (once, on every path).
//
// Programs that hand the file to an instance of theirs already running end at once: when the started process
// ends within two seconds, the watch goes on with the file alone, a pass a second, until the local copy is gone
// for good, the session's watches are ended (EndAppMonitorWatches) or the window closes. A copy missing on one
// pass is looked at once more a second later (editors that delete and re-create the file on save). A change is
// a different modification time (to its full resolution) or size.
//
// Threads: the watch runs on a thread of its own at low priority. Everything it does on the server, the session or
// the user interface runs on the main thread, through a call that the watch waits for; the destructor runs such
// calls while it joins, so the main thread can join a watch that waits for it.
class TAppMonitorThread : public QThread
{
public:
    // A copy of the open item's names: the remote file's name and folder (source), the local copy's (destination);
    // AClock (the program's) times the passes and the hand-over.
    TAppMonitorThread(const TLxBaseTransferItem& AItem, std::shared_ptr<platform::Clock> AClock);
    // Ends the watch and waits for it, running its calls to the main thread meanwhile (they do nothing once
    // AppMonitorTerminated is set). Main thread.
    ~TAppMonitorThread() override;

    TAppMonitorThread(const TAppMonitorThread&) = delete;
    TAppMonitorThread& operator=(const TAppMonitorThread&) = delete;

    // Before start(): the session, where its saves and its lock's release go, the id of the program's process (0 when
    // unknown: watched as handed over), the local copy and the remote file.
    void Setup(session::Session& AMainForm, session::SaveBack& ASaveBack, qint64 AProcessHandle,
        const QString& ALocalPath, const QString& ARemotePath);

    const QString& LocalPath() const { return FLocalPath; }
    const QString& RemotePath() const { return FRemotePath; }

protected:
    void run() override;

private:
    // Where the watch is. Main thread, except that the watch's thread reads it and a stop (Ended) may come from the
    // destructor.
    enum class WatchState : quint8 {
        // Not yet among the session's open files.
        Starting,
        // Among the open files, its lock held; every change so far is on the server or was declined.
        Watching,
        // Among the open files, its lock held; the last upload failed: the entry waits in the session's PendingSaves,
        // and the upload is repeated, unasked, once the program has ended.
        SaveFailed,
        // Ended on its own: the lock released and the open files left.
        Closed,
        // The session's watches were ended or the watch is going: every step returns at once.
        Ended,
    };

    // The modification time (nanoseconds) and size of a file.
    struct FileStamp
    {
        qint64 Time = 0;
        qint64 Size = 0;
        bool operator==(const FileStamp&) const = default;
    };

    friend void EndAppMonitorWatches(session::Session& Core);
    friend void RunAppMonitorCalls();

    // The watch stops: the window is going or the session's watches were ended.
    bool Stopped() const { return AppMonitorTerminated || FState == WatchState::Ended; }
    // Moves to Next unless the watch has stopped meanwhile; the state it found. A move to Ended wakes a pause.
    WatchState Enter(WatchState Next);
    // Runs Step on the main thread and waits for it; returns at once when stopped. An exception of Step comes back.
    void Synchronize(std::function<void()> Step);
    // Waits Ms on the clock, woken by a stop; false when stopped.
    bool Pause(qint64 Ms);
    static std::optional<FileStamp> GetFileAge(const QString& Path);
    bool FileChanged();

    // --- the steps on the main thread
    void IncOpenFileCount();
    // Asks to upload the changed copy; true when the user agreed.
    bool AskSaveChanges();
    // Uploads the copy: the state becomes Watching, or SaveFailed with the entry in PendingSaves.
    void SaveChanges();
    void ShowSaveLater();
    void ShowSaveFailed();
    // The watch leaves, once, whether it ends on its own (Closed) or the session ends it (Ended): the lock is released
    // and, when it counted, the open files are left.
    void Leave(WatchState To);
    // After Leave(Closed): a failed save (SaveFailed) keeps its entry and runs a keep-alive tick, and is told; else the
    // entries of the copy go.
    void FinishPendingSave(bool SaveFailed);

    std::shared_ptr<platform::Clock> FClock;
    session::Session* FMainForm = nullptr;
    session::SaveBack* FSaveBack = nullptr;
    qint64 FProcessHandle = 0;
    TLxBaseTransferItem FItem;
    QString FLocalPath;
    QString FRemotePath;
    std::optional<FileStamp> FBaseline;
    // The copy's stamp at the start; none when it did not exist then (it is never reported as changed).
    std::optional<FileStamp> FInitialAge;
    std::atomic<WatchState> FState { WatchState::Starting };
};

// Ends the watches of the session before it logs out: each releases its lock and leaves the open files now, and
// stops at its next check without asking or uploading. An entry of a failed save stays in PendingSaves, so that
// its local copy is kept. Main thread.
void EndAppMonitorWatches(session::Session& Core);

// The teardown of the window: sets AppMonitorTerminated and destroys the watches, last to first, each joined while
// its calls to the main thread are run (and do nothing). Main thread.
void StopAppMonitorThreads(std::vector<std::unique_ptr<TAppMonitorThread>>& Threads);

// Runs the calls that watches wait for on the main thread; they are also run from the main thread's event loop.
void RunAppMonitorCalls();
