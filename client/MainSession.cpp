#include "client/MainSession.h"

#include "client/FileListing.h"

#include "foundation/LxConfig.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/LxRegistry.h"
#include "foundation/LxSharedUtils.h"
#include "foundation/LxVendor.h"
#include "foundation/ProgramObjects.h"
#include "foundation/Translate.h"
#include "platform/shell/Launcher.h"
#include "session/LxFtpUtils.h"
#include "session/Processes.h"
#include "session/ReplyCodes.h"
#include "session/SingleTransfers.h"
#include "session/WaitWithMessages.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QThread>

namespace client {

namespace {

// How long a lock release waits for an abort of the main connection's transfer to take effect.
constexpr int kAbortWaitMs = 20000;

// Set while a close query runs: the logout question it may ask lets events run, and a second close request
// meanwhile must not ask again.
bool closeQueryRunning = false;

} // namespace

QSize firstWindowSize(const QSize& WorkArea, int DefaultWidth, int DefaultHeight)
{
    return QSize(WorkArea.width() < DefaultWidth ? WorkArea.width() - 40 : DefaultWidth,
        WorkArea.height() < DefaultHeight ? WorkArea.height() - 40 : DefaultHeight);
}

QPoint cascadedPosition(const QPoint& Position, bool FirstInstance)
{
    return FirstInstance ? Position : Position + QPoint(28, 28);
}

bool startDefaultBackupJob(const TLxConfig& Config, const TLxRegistry& Registry)
{
    const QString flag = QStringLiteral("CreateDefaultJobShown");
    if (Config.Campaign != QStringLiteral("brenvale") || Registry.ReadBool(flag))
        return false;
    const QString folder = ExeFolder();
    const platform::shell::Launch launch = platform::shell::Launcher::instance().startProgram(
        folder + VendorInfo().BackupAgentFn, { QStringLiteral("CREATEDEFAULTJOB") }, folder);
    if (!launch.started())
        DebugTrace(QStringLiteral("Couldn't start the backup agent for the default job: ") + launch.error);
    if (!Registry.WriteBool(flag, true))
        DebugTrace(QStringLiteral("Couldn't store CreateDefaultJobShown"));
    return true;
}

void KillCryptoClientProcess(bool FirstInstance)
{
    if (FirstInstance)
        session::KillProcesses(VendorInfo().CryptoClientFn);
}

void QuitMainConnection(session::Session& Core)
{
    const auto lock = Core.LockCommand();
    if (lock.owns_lock())
        QuitIfConnected(Core.ftp());
    else
        DebugTrace(QStringLiteral("QuitIfConnected: the main connection is busy, nothing sent"));
}

QStringList specialFolderCaptions()
{
    return QStringList { _("My Backups"), _("My Music"), _("My Photo Album"), _("My Videos"), _("My Work Files"),
        _("My Blog"), _("My Postslot") };
}

void LoadFolderCaptions(session::Session& Core)
{
    Core.SpecialFolderCaptions = specialFolderCaptions();
    Core.SpecialFolders = QStringList { QStringLiteral("_mybackups_"), QStringLiteral("_mymusic_"),
        QStringLiteral("_myphotoalbum_"), QStringLiteral("_myvideos_"), QStringLiteral("_myworkfiles_"),
        QStringLiteral("_mydropbox_"), QStringLiteral("._myblog_") };
}

MainSession::MainSession(
    const session::SessionPeers& Peers, std::function<bool()> FirstInstance, std::shared_ptr<platform::Clock> Clock)
    : FClock(std::move(Clock))
    , FCore(std::make_unique<session::Session>(Peers, std::move(FirstInstance)))
    , FPlayer(std::make_unique<PlayerGlue>(*FCore))
{
}

MainSession::~MainSession()
{
    Teardown();
}

void MainSession::InitMainForm()
{
    FCore->session.QuotaKB = session::kFreeSpaceUnknown;
    // A window made after another one's teardown (which stopped every watch) must let its own watches run.
    AppMonitorTerminated = false;
    ReplaceClientConfig();
}

bool MainSession::ReadConfiguration()
{
    TLxConfig& config = ClientConfig();
    ConfigLoaded = config.ReadIniFile(QStringLiteral("data/Orvan.ini"));
    FCore->ftp().SetHostName(config.Server);
    FCore->ftp().SetPort(config.LocalPort);
    FCore->session.ServerAddress = config.Server;
    FCore->files.TempFolder = DefaultTempFolder();
    return ConfigLoaded && !foundation::terminateRequested();
}

void MainSession::PrepareSession()
{
    FCore->SetSessionState(TLxSessionInfo::ssNotConnected);
    LoadFolderCaptions(*FCore);
    FCore->files.CleanTempFolder();
    FCore->files.CreateTempFolder();
}

void MainSession::FinishSetUp()
{
    FCore->ftp().SetTimeout(60);
    // The proxy listens on the loopback address whatever server it relays to.
    FCore->ftp().SetHostName(QStringLiteral("127.0.0.1"));
    startDefaultBackupJob(ClientConfig(), UserRegistry());
}

bool MainSession::CloseQuery(const std::function<bool()>& Logout)
{
    if (closeQueryRunning)
        return false;
    closeQueryRunning = true;
    const bool canClose = !FCore->IsLoggedIn() || Logout();
    closeQueryRunning = false;
    return canClose;
}

bool MainSession::UpdateRemoteDir()
{
    return client::UpdateRemoteDir(*FCore);
}

void MainSession::ReleaseFileLock(const QString& Name)
{
    // An abort asked of the main connection's transfer ends at that transfer's next step; the release waits for it,
    // but not for ever: with no transfer running nothing would ever end it.
    const QDeadlineTimer limit(kAbortWaitMs);
    while (FCore->files.AbortState != TLxAppFiles::asReady && !limit.hasExpired()) {
        DebugTrace(QStringLiteral("ReleaseFileLock: waiting for transfer to be aborted...."));
        session::WaitWithMessages(100);
    }
    QString reply;
    if (session::classifyReply(SendSiteCommand(*FCore, FCore->ftp(), QStringLiteral("rellock"), Name, reply))
        == session::ReplyOutcome::Ok)
        DebugTrace(QStringLiteral("File lock released for ") + Name);
    else
        DebugTrace(QStringLiteral("Error releasing file lock for ") + Name);
}

bool MainSession::UploadChangedFile(
    const QString& Name, const QString& LocalFolder, const QString& RemoteFolder, bool& Cancelled)
{
    Cancelled = false;
    const bool uploaded = MainTransfer && MainTransfer->UploadFile(Name, LocalFolder, RemoteFolder, Cancelled);
    FCore->Single().AttachEvents();
    return uploaded;
}

void MainSession::WhenWatchesEnded(QObject& Context, std::function<void()> Done)
{
    // The watches still running, and Done until it ran. A watch's end is listened for before the first look at
    // whether it ended already, so that no end falls in between.
    struct Waiting
    {
        QList<QPointer<QThread>> Running;
        std::function<void()> Done;
    };
    auto waiting = std::make_shared<Waiting>();
    waiting->Done = std::move(Done);
    // Ended: the watch whose end was just told (it may not count as finished yet), or none.
    const auto look = [waiting](const QThread* Ended) {
        waiting->Running.removeIf(
            [Ended](const QPointer<QThread>& Watch) { return !Watch || Watch.data() == Ended || Watch->isFinished(); });
        if (waiting->Running.isEmpty() && waiting->Done)
            std::exchange(waiting->Done, {})();
    };
    for (const std::unique_ptr<TAppMonitorThread>& watch : MonitorThreads) {
        const QThread* thread = watch.get();
        waiting->Running.append(QPointer<QThread>(watch.get()));
        QObject::connect(
            watch.get(), &QThread::finished, &Context, [look, thread] { look(thread); }, Qt::QueuedConnection);
    }
    QMetaObject::invokeMethod(
        &Context, [look] { look(nullptr); }, Qt::QueuedConnection);
}

void MainSession::Teardown()
{
    if (!FCore)
        return;
    // Waited for rather than killed: the job may hold CommandLock in the middle of a command, and it may wait for
    // the main thread, which WaitAll serves.
    bossAlive.WaitAll(nullptr);
    for (TLxTransfer* engine : { MainTransfer.get(), BulkTransfer.get() }) {
        if (engine && engine->IsTransferring())
            engine->CancelAll();
    }
    // The watches save through the session and its engine: they go before either.
    StopAppMonitorThreads(MonitorThreads);
    QuitMainConnection(*FCore);
    QuitIfConnected(FCore->TransferFtp());
    MainTransfer.reset();
    BulkTransfer.reset();
    FCore->files.RemoveTempFolder();
    FCore.reset();
}

} // namespace client
