#include "client/SessionTimers.h"

#include "client/AccountUsage.h"
#include "client/MainSession.h"
#include "foundation/Boss.h"
#include "foundation/Format.h"
#include "foundation/LxConfig.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/Translate.h"

#include <QCoreApplication>

#include <exception>

namespace client {

namespace {

// The counter starts again after this many milliseconds (about 13.9 hours); it is a multiple of every interval the
// checks below use, so the tick that resets it is due for all of them.
constexpr quint64 kAliveCounterWrap = quint64(SessionTimers::kAliveTickMs) * 10000;

constexpr quint64 kMailCheckMs = 60000;

// Runs a step of the keep-alive job; a failure ends the step (traced), never the job's clean-up after it.
template <typename Step> void guarded(Step&& Run)
{
    try {
        Run();
    } catch (const std::exception& e) {
        DebugTrace(QStringLiteral("DoAliveJob: ") + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        DebugTrace(QStringLiteral("DoAliveJob: unknown exception"));
    }
}

} // namespace

SessionTimers::SessionTimers(MainSession& Main)
    : FMain(Main)
{
    tmAlive.setInterval(kAliveTickMs);
    QObject::connect(&tmAlive, &QTimer::timeout, [this] { tmAliveTimer(); });
}

void SessionTimers::SetAliveTimerEnabled(bool Enabled)
{
    if (Enabled)
        tmAlive.start();
    else
        tmAlive.stop();
}

void SessionTimers::Stop()
{
    FStopped = true;
    tmAlive.stop();
}

void SessionTimers::tmAliveTimer()
{
    if (FStopped)
        return;
    FMain.bossAlive.Start(0, QThread::NormalPriority, [this](TWorker* Worker) { DoAliveJob(Worker); }, {});
}

void SessionTimers::DoAliveJob(TWorker* Worker)
{
    session::Session& core = FMain.Core();
    bool started = false;
    quint64 counter = 0;
    bool transferIdle = false;
    // What the job reads and writes of the window's state is the main thread's: the checks and the claim are made
    // there in one step, so that no listing or single transfer starts in between.
    const auto claim = [&](TWorker*) {
        if (core.FIsTransferring || !core.files.ListDone || AliveJobs > 0 || !core.IsLoggedIn())
            return;
        core.FIsTransferring = true;
        ++AliveJobs;
        started = true;
        FMain.AliveCounter += kAliveTickMs;
        if (FMain.AliveCounter == kAliveCounterWrap)
            FMain.AliveCounter = 0;
        counter = FMain.AliveCounter;
        transferIdle = !FMain.BulkTransfer || !FMain.BulkTransfer->IsTransferring();
        core.Alive().SetAliveTimerEnabled(false);
    };
    guarded([&] {
        Worker->SyncCall(claim);
        if (started && !Worker->IsKilled()) {
            const auto lock = core.LockCommand();
            DoFtpConnectionKeepAlive(counter, transferIdle);
        }
    });
    if (!started)
        return;

    core.FIsTransferring = false;
    --AliveJobs;
    bool mailDue = false;
    guarded([&] {
        Worker->SyncCall([&](TWorker*) {
            // A loss that this job's own commands found keeps the timer off until its reconnect has ended.
            if (!FStopped && !core.IsReconnecting)
                core.Alive().SetAliveTimerEnabled(true);
            mailDue = core.IsLoggedIn() && Mail && Mail->MailLoggedIn() && counter % kMailCheckMs == 0;
        });
        if (mailDue && !Worker->IsKilled())
            CheckNewMail(Worker);
    });
}

void SessionTimers::DoFtpConnectionKeepAlive(quint64 Counter, bool TransferIdle)
{
    const TLxConfig& config = ClientConfig();
    session::Session& core = FMain.Core();
    const qint64 intervalMs = qint64(config.KeepAliveInterval) * 1000;
    if (!config.KeepAliveEnabled || intervalMs <= 0 || core.IsReconnecting || !core.ftp().Connected()
        || core.ftp().State() != platform::ftp::ftpReady || Counter % quint64(intervalMs) != 0)
        return;
    DebugTrace(QStringLiteral("DoFtpConnectionKeepAlive"));
    core.ftp().KeepAlive();
    if (TransferIdle && !core.IsReconnecting && core.TransferFtp().Connected())
        core.TransferFtp().KeepAlive();
}

bool SessionTimers::CheckNewMail(TWorker* Worker)
{
    session::Session& core = FMain.Core();
    if (core.ftp().IsKompisLogin || !Mail)
        return false;
    DebugTrace(QStringLiteral("Checking mail..."));
    const int count = Mail->NewMailCount();
    if (count <= 0) {
        DebugTrace(QStringLiteral("User has no new mail"));
        return false;
    }
    DebugTrace(QStringLiteral("User has new mail"));
    const QString message = Format(_("You have %d new message(s)."), { count });
    Worker->SyncCall([&](TWorker*) { core.Window().ShowMailAlert(message); });
    return true;
}

void SessionTimers::tmStatusLabelTimer()
{
    session::Session& core = FMain.Core();
    if (core.FIsTransferring || !core.files.ListDone || AliveJobs > 0)
        return;
    QCoreApplication::processEvents();
    if (core.ftp().Connected() && !core.FIsTransferring && core.files.ListDone && StatusTicks % 12 == 0 && FileListShown
        && FileListShown())
        RefreshStatus(core);
    ++StatusTicks;
}

} // namespace client
