#pragma once

#include "client/PlayerGlue.h"
#include "foundation/Boss.h"
#include "platform/clock/Clock.h"
#include "session/AppMonitor.h"
#include "session/LxTransfer.h"
#include "session/Session.h"

#include <QPoint>
#include <QSize>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TLxConfig;
class TLxRegistry;

namespace client {

// The main window's first size, before a remembered placement applies: the configured default, narrowed to the
// work area less 40 pixels in each direction the work area is smaller than the default.
QSize firstWindowSize(const QSize& WorkArea, int DefaultWidth, int DefaultHeight);

// Where a client window opens: a second client cascades 28 pixels right of and below Position.
QPoint cascadedPosition(const QPoint& Position, bool FirstInstance);

// Once per user, for the campaign "brenvale" (exactly so): starts the backup agent (ExeFolder + BackupAgentFn)
// with "CREATEDEFAULTJOB" in ExeFolder through the shell's launcher and sets the registry flag
// "CreateDefaultJobShown", also when the start failed (it is traced). True when the agent was asked to start.
bool startDefaultBackupJob(const TLxConfig& Config, const TLxRegistry& Registry);

// The last client to end takes the proxy's crypto client program (the vendor record's CryptoClientFn) down with
// it; while another client runs, that one still needs it.
void KillCryptoClientProcess(bool FirstInstance);

// QUIT on the main connection unless a worker's command holds it (the FTP layer would refuse the call then anyway).
void QuitMainConnection(session::Session& Core);

// The special folders' captions in the language in force, in the order of Session::SpecialFolderCaptions.
QStringList specialFolderCaptions();

// The server names of the special folders and their translated captions into the session.
void LoadFolderCaptions(session::Session& Core);

// The main window's half without a window: the session object and what runs beside it (the keep-alive boss, the two
// transfer engines once a login made them, the save-back watches), the window's start-up and its teardown. It
// reaches the window only through the session's peers, and is where the save-back watches release their locks and
// upload. Main thread.
//
// Login, file list, reconnect and the views work on Core() and the members below; they never free them.
class MainSession : public session::SaveBack
{
public:
    // FirstInstance: whether no other client process runs (the temp folder is cleaned only then). Clock: the
    // program's, which the client's objects read the time on; the program hands its own in.
    MainSession(const session::SessionPeers& Peers, std::function<bool()> FirstInstance,
        std::shared_ptr<platform::Clock> Clock = platform::Clock::system());
    // Teardown, when the window has not run it.
    ~MainSession() override;

    MainSession(const MainSession&) = delete;
    MainSession& operator=(const MainSession&) = delete;

    session::Session& Core() { return *FCore; }
    // Where selections, search hits and opened ".mp3" files become playlists; the window hands it its player
    // (PlayerGlue::SetPlayer).
    PlayerGlue& Player() { return *FPlayer; }
    const std::shared_ptr<platform::Clock>& Clock() const { return FClock; }

    // The window-free part of the window's creation: the account's quota unknown, the save-back watches allowed to
    // run, and an empty client configuration for ReadConfiguration.
    void InitMainForm();
    // Reads the shipped configuration into ClientConfig, points the main connection at the configured server and
    // the proxy's port, and sets the private temp folder. False when the set-up has to stop: the file exists but
    // cannot be read, or the program is ending already (its start found the file missing).
    bool ReadConfiguration();
    // Before the window's look: the session shows "not connected", the special folders get their captions and the
    // temp folder is cleaned and made.
    void PrepareSession();
    // After the window's look is in place: the main connection goes to the proxy on 127.0.0.1 with a 60 s time-out,
    // and the default backup job is offered.
    void FinishSetUp();

    // The close query: true when the window may close. While one runs, a second is refused; a logged-in session
    // closes only when Logout (the window's, which asks) returns true.
    bool CloseQuery(const std::function<bool()>& Logout);

    // Asks the server for the folder on show (PWD) into the session record, and for its rights; false, with the
    // record unchanged, when the connection is busy or the server refused (see client::UpdateRemoteDir).
    bool UpdateRemoteDir();
    // Releases the server's lock on the remote file Name ("SITE rellock").
    void ReleaseFileLock(const QString& Name) override;
    // The save-back's upload through the main connection's engine; false without one (no login yet).
    bool UploadChangedFile(
        const QString& Name, const QString& LocalFolder, const QString& RemoteFolder, bool& Cancelled) override;

    // Runs Done on the main thread, from the event loop, once every save-back watch of MonitorThreads has ended (its
    // program closed, its save-back done or reported, its lock released); soon when none runs. Nothing once Context
    // is gone.
    void WhenWatchesEnded(QObject& Context, std::function<void()> Done);

    // Ends everything that runs beside the window, in this order: the keep-alive job is waited for (events run, so
    // its calls to the main thread are served), the engines' transfers are cancelled and waited for, the save-back
    // watches are stopped and joined (their calls served and doing nothing), the connections are closed, the
    // engines freed, the temp folder cleaned and removed (see TLxAppFiles::RemoveTempFolder) and the session freed. The
    // window's timers are stopped before. Runs once; Core() is gone afterwards.
    void Teardown();

    // Runs the keep-alive job.
    TBoss bossAlive;
    // The engines of the main and the transfer connection; made by a login.
    std::unique_ptr<TLxTransfer> MainTransfer;
    std::unique_ptr<TLxTransfer> BulkTransfer;
    // The save-back watches of files opened into other programs.
    std::vector<std::unique_ptr<TAppMonitorThread>> MonitorThreads;
    // Milliseconds counted by the keep-alive tick.
    quint64 AliveCounter = 0;
    // The shipped configuration was read.
    bool ConfigLoaded = false;

private:
    std::shared_ptr<platform::Clock> FClock;
    std::unique_ptr<session::Session> FCore;
    std::unique_ptr<PlayerGlue> FPlayer;
};

} // namespace client
