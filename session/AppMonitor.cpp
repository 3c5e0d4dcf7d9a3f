/*
 * Watches the local copy of a remote file on a thread of its own and offers each saved change for
 * upload. run() compares the copy's stamp pass after pass, while dialogs, uploads and session
 * changes go through Synchronize, which queues a call and blocks until RunAppMonitorCalls has run
 * it on the main thread. That drain is started from the event loop and from the destructor's
 * joining loop. Both threads share the atomic FState, in which Ended is final, and the
 * mutex-guarded lists of calls and watches. Setup has to come before start(), because run() uses
 * its pointers and paths unguarded.
 */
#include "session/AppMonitor.h"

#include "foundation/DialogService.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/Translate.h"
#include "platform/shell/ProcessWatch.h"
#include "session/Session.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QScopeGuard>

#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <exception>
#include <future>

std::atomic<bool> AppMonitorTerminated { false };
std::atomic<int> AppMonitorThreadCount { 0 };

using foundation::MsgDlgBtn;
using foundation::MsgDlgType;
using platform::shell::ProcessWatch;

namespace {

// A started program that ends this soon has handed the file to an instance of its that was running already.
constexpr qint64 kHandOverMs = 2000;
// The time between two looks at the copy, and also how long a missing copy is given to come back.
constexpr qint64 kPassMs = 1000;
// The longest real wait for the program at a time, so that a stop or the pass's end on the clock is seen soon.
constexpr qint64 kSliceMs = 100;

// One step on its way to the main thread. The queue and the waiting watch share it, and Done has
// to be fulfilled on each path, or the watch would wait forever.
struct SyncCall
{
    // Not owned. It stays valid while the call is pending, since the watch is blocked in
    // Synchronize and its destructor joins the thread before the object goes.
    TAppMonitorThread* Thread;
    std::function<void()> Step;
    std::promise<void> Done;
};

// Held only to add or take a call, not while a step runs: a step may run events that lead back
// into RunAppMonitorCalls.
std::mutex CallsMutex;
std::deque<std::shared_ptr<SyncCall>> Calls;

// The watches alive, for ending a session's watches.
std::mutex WatchesMutex;
std::vector<TAppMonitorThread*> Watches;

QString FileNameOf(const QString& Path)
{
    return QFileInfo(Path).fileName();
}

// Rethrows the stored exception to reach its text; one not derived from std::exception is traced
// without a reason.
void TraceException(const char* Where, const std::exception_ptr& Error)
{
    QString what;
    try {
        std::rethrow_exception(Error);
    } catch (const std::exception& e) {
        what = QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    DebugTrace(QStringLiteral("Exception in TAppMonitorThread.") + QLatin1String(Where)
        + (what.isEmpty() ? QString() : QStringLiteral(": ") + what));
}

} // namespace

// Runs the waiting calls of whichever watches queued them, oldest first. A posted run may
// therefore find the queue empty, because an earlier one took its call as well.
void RunAppMonitorCalls()
{
    for (;;) {
        std::shared_ptr<SyncCall> call;
        {
            const std::lock_guard<std::mutex> lock(CallsMutex);
            if (Calls.empty())
                return;
            // Taken off the queue before it runs, so that a nested run during the step cannot
            // start it a second time.
            call = Calls.front();
            Calls.pop_front();
        }
        try {
            // Asked again here because the watch can be stopped between queueing and running. The
            // call is then completed without its step, which frees the waiting thread.
            if (!call->Thread->Stopped())
                call->Step();
            call->Done.set_value();
        } catch (...) {
            // Hands the exception to the watch's thread, where done.get() throws it again; the
            // main thread goes on with the next call.
            call->Done.set_exception(std::current_exception());
        }
    }
}

TAppMonitorThread::TAppMonitorThread(const TLxBaseTransferItem& AItem, std::shared_ptr<platform::Clock> AClock)
    : FClock(std::move(AClock))
    , FItem(AItem)
{
    {
        const std::lock_guard<std::mutex> lock(WatchesMutex);
        Watches.push_back(this);
    }
    DebugTrace(QStringLiteral("thread create: ") + QString::number(++AppMonitorThreadCount));
}

TAppMonitorThread::~TAppMonitorThread()
{
    // Ended comes first: it wakes a pause and makes later steps return. The thread may still be
    // blocked in a call it queued earlier, so the join alternates waits of 20 ms with running the
    // calls; a plain wait() here would deadlock.
    Enter(WatchState::Ended);
    while (!wait(QDeadlineTimer(20)))
        RunAppMonitorCalls();
    {
        const std::lock_guard<std::mutex> lock(WatchesMutex);
        Watches.erase(std::remove(Watches.begin(), Watches.end(), this), Watches.end());
    }
    DebugTrace(QStringLiteral("thread destroy: ") + QString::number(--AppMonitorThreadCount));
}

// Keeps plain pointers to the session and the save-back, so both have to outlive their use by the
// watch.
void TAppMonitorThread::Setup(session::Session& AMainForm, session::SaveBack& ASaveBack, qint64 AProcessHandle,
    const QString& ALocalPath, const QString& ARemotePath)
{
    FMainForm = &AMainForm;
    FSaveBack = &ASaveBack;
    FProcessHandle = AProcessHandle;
    FLocalPath = ALocalPath;
    FRemotePath = ARemotePath;
}

TAppMonitorThread::WatchState TAppMonitorThread::Enter(WatchState Next)
{
    WatchState current = FState;
    // A failed exchange reloads current, so Ended is checked against the fresh value and a stop
    // arriving in between is not overwritten. Leave(Closed) on a Watching state gets Watching
    // back; on an Ended one it gets Ended and nothing moves.
    while (current != WatchState::Ended && !FState.compare_exchange_weak(current, Next)) { }
    if (Next == WatchState::Ended)
        FClock->wake();
    return current;
}

// Not for the main thread, which would wait for itself. A stop makes this return normally without
// running Step, so callers check Stopped() before they rely on what the step should have set. Step
// may capture the caller's locals by reference, as the caller waits for it.
void TAppMonitorThread::Synchronize(std::function<void()> Step)
{
    if (Stopped())
        return;
    auto call = std::make_shared<SyncCall>(SyncCall { this, std::move(Step), {} });
    std::future<void> done = call->Done.get_future();
    {
        const std::lock_guard<std::mutex> lock(CallsMutex);
        Calls.push_back(call);
    }
    // Posted after the call is in the queue, so the posted run finds it unless another run has
    // already taken it.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &RunAppMonitorCalls, Qt::QueuedConnection);
    done.get();
}

bool TAppMonitorThread::Pause(qint64 Ms)
{
    FClock->waitFor(Ms, [this] { return Stopped(); });
    // Asks again rather than going by why the wait ended. Setting AppMonitorTerminated wakes
    // nobody by itself; the wake comes from Enter(Ended) in the destructor.
    return !Stopped();
}

std::optional<TAppMonitorThread::FileStamp> TAppMonitorThread::GetFileAge(const QString& Path)
{
    struct stat info
    {
    };
    // Only a regular file has a stamp; a missing path or a directory gives none. A symbolic link
    // is judged by its target.
    if (::stat(QFile::encodeName(Path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    // Seconds and nanoseconds become one number: 5 s and 250 ns give 5000000250.
    return FileStamp { qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec, qint64(info.st_size) };
}

bool TAppMonitorThread::FileChanged()
{
    const auto stamp = GetFileAge(FLocalPath);
    // A copy missing at this moment counts as unchanged. Stamps are compared for equality, so a
    // file replaced by an older one is a change too.
    return stamp && FBaseline && !(*stamp == *FBaseline);
}

void TAppMonitorThread::run()
{
    if (Stopped())
        return;
    // Read before the watch counts as open, so that whoever sees it counted knows when its hand-over time began.
    const qint64 started = FClock->monotonicMs();
    // Set from inside run() because setPriority works only on a running thread.
    setPriority(QThread::LowPriority);
    // FInitialAge stays as it is and only tells whether the copy existed at the start; FBaseline
    // moves on with each change dealt with.
    FInitialAge = GetFileAge(FLocalPath);
    FBaseline = FInitialAge;
    bool changed = false;
    bool finished = false;
    // The pass's own: the user was asked, the upload is wanted, the program has ended (not handed over).
    bool asked = false;
    bool saveRequested = false;
    bool programEnded = false;
    try {
        Synchronize([this] { IncOpenFileCount(); });
    } catch (...) {
        TraceException("Execute", std::current_exception());
    }

    ProcessWatch process(FProcessHandle);
    bool handedOver = false;
    while (!finished && !Stopped()) {
        try {
            if (!QFileInfo::exists(FLocalPath)) {
                if (!Pause(kPassMs) || !QFileInfo::exists(FLocalPath))
                    break;
            }
            ProcessWatch::Result wait = ProcessWatch::Result::TimedOut;
            if (handedOver) {
                Pause(kPassMs);
            } else {
                const qint64 passEnd = FClock->monotonicMs() + kPassMs;
                qint64 left = kPassMs;
                do {
                    // Waits in slices: with 1000 ms left it waits 100, with 40 left it waits 40.
                    wait = process.wait(int(std::clamp<qint64>(left, 0, kSliceMs)));
                    left = passEnd - FClock->monotonicMs();
                } while (wait == ProcessWatch::Result::TimedOut && left > 0 && !Stopped());
                // An end 1500 ms after the start is a hand-over, one at 2000 ms or later is the
                // program's real end. Turning the result into TimedOut lets this pass still look
                // at the copy. After a hand-over programEnded stays false, so a failed upload gets
                // no unasked repeat.
                if (wait == ProcessWatch::Result::Ended && FClock->monotonicMs() - started < kHandOverMs) {
                    DebugTrace(QStringLiteral("TAppMonitorThread: the program handed ") + FLocalPath
                        + QStringLiteral(" over; watching the file alone"));
                    handedOver = true;
                    wait = ProcessWatch::Result::TimedOut;
                }
            }
            if (Stopped())
                break;
            switch (wait) {
            // With changed and programEnded both false, the check below goes straight to the end
            // of the loop.
            case ProcessWatch::Result::Failed:
                finished = true;
                changed = false;
                break;
            // The program may have saved just before it ended, so the copy is compared once more,
            // and the rest of this pass still asks and uploads before the loop ends.
            case ProcessWatch::Result::Ended:
                finished = true;
                programEnded = true;
                changed = FInitialAge && FileChanged();
                break;
            case ProcessWatch::Result::TimedOut:
                changed = FInitialAge && FileChanged();
                break;
            }
            // Goes on for a new change, or without one to repeat a failed upload after the
            // program's end.
            if (!changed && !(FState == WatchState::SaveFailed && programEnded))
                continue;
            if (changed) {
                Synchronize([&] {
                    if (asked)
                        return;
                    FMainForm->Window().BringToFront();
                    asked = true;
                    saveRequested = AskSaveChanges();
                });
            } else {
                saveRequested = true;
            }
            // A stop may have kept the question from being asked, in which case saveRequested
            // holds no answer.
            if (Stopped())
                break;
            // Read before the upload: a save the editor makes while the upload runs is a change of its own.
            const std::optional<FileStamp> handled = GetFileAge(FLocalPath);
            if (saveRequested) {
                // Caught here and not by the outer handler, so that the SaveFailed state left by
                // SaveChanges is still told to the user and the baseline still moves.
                try {
                    Synchronize([this] { SaveChanges(); });
                } catch (...) {
                    TraceException("Execute", std::current_exception());
                }
                if (Stopped())
                    break;
                if (FState == WatchState::SaveFailed) {
                    DebugTrace(QStringLiteral("DoForceSave := true;"));
                    // Once the program has ended there is no later save to promise.
                    if (asked && !programEnded)
                        Synchronize([this] { ShowSaveLater(); });
                } else {
                    changed = false;
                    saveRequested = false;
                    DebugTrace(QStringLiteral("DoForceSave := false;"));
                }
            }
            // Moves on whether the change was uploaded, declined or failed, so one version is
            // asked about once. With baseline A, a change B being uploaded and C saved meanwhile,
            // the baseline becomes B and a following pass sees C as new.
            if (handled)
                FBaseline = handled;
            asked = false;
        } catch (...) {
            TraceException("Execute", std::current_exception());
        }
    }
    // Read before Leave(Closed) overwrites the state. The two steps then run as separate calls, so
    // an exception in the first does not skip the second.
    const bool saveFailed = FState == WatchState::SaveFailed;
    for (const auto& step : { std::function<void()>([this] { Leave(WatchState::Closed); }),
             std::function<void()>([this, saveFailed] { FinishPendingSave(saveFailed); }) }) {
        try {
            Synchronize(step);
        } catch (...) {
            TraceException("Execute", std::current_exception());
        }
    }
}

// --- the steps on the main thread

void TAppMonitorThread::IncOpenFileCount()
{
    WatchState starting = WatchState::Starting;
    // Fails when the session ended the watch before this step ran; the file is then not counted,
    // and Leave, which found Starting, takes nothing off. The strong form is needed because a
    // spurious failure would not be retried.
    if (!FState.compare_exchange_strong(starting, WatchState::Watching))
        return;
    ++FMainForm->files.OpenFileCount;
    FMainForm->files.OpenFiles.append(FLocalPath);
}

bool TAppMonitorThread::AskSaveChanges()
{
    // Any answer but Yes declines the upload.
    return FMainForm->Window().Dialogs().messageDialog(nullptr, _("Do you want to save the changes in \"%s\"?"),
               MsgDlgType::Confirmation, { MsgDlgBtn::Yes, MsgDlgBtn::No }, FileNameOf(FLocalPath), QString())
        == foundation::mrYes;
}

void TAppMonitorThread::SaveChanges()
{
    session::Session& core = *FMainForm;
    // Whatever ends the save short leaves it failed.
    auto failed = qScopeGuard([this] { Enter(WatchState::SaveFailed); });
    core.Alive().SetAliveTimerEnabled(false);
    core.FIsTransferring = true;
    bool cancelled = false;
    bool uploaded = false;
    try {
        uploaded = FSaveBack->UploadChangedFile(FItem.DestName, FItem.DestFolder, FItem.SourceFolder, cancelled);
    } catch (...) {
        core.Alive().SetAliveTimerEnabled(true);
        core.FIsTransferring = false;
        throw;
    }
    // A cancelled upload counts as dealt with: the state returns to Watching, and the program's
    // end does not repeat it.
    if (uploaded || cancelled) {
        failed.dismiss();
        Enter(WatchState::Watching);
    } else {
        DebugTrace(QStringLiteral("Threaded save of ") + FLocalPath + QStringLiteral(" failed. Putting in queue"));
        // Has the form "/tmp/a.txt=docs/a.txt". FinishPendingSave finds it by "/tmp/a.txt=", where
        // the equals sign keeps "/tmp/a.txt2" from matching.
        const QString entry = FLocalPath + QLatin1Char('=') + FRemotePath;
        // A watch whose upload fails again adds no second entry.
        const bool listed = std::any_of(
            core.PendingSaves.begin(), core.PendingSaves.end(), [&](const session::Session::PendingSave& Pending) {
                return Pending.Entry == entry || Pending.Thread == this;
            });
        if (!listed)
            core.PendingSaves.push_back({ entry, this });
    }
    core.Alive().SetAliveTimerEnabled(true);
    core.FIsTransferring = false;
}

void TAppMonitorThread::ShowSaveLater()
{
    FMainForm->Window().Dialogs().messageDialog(nullptr, _("\"%s\" will be saved when the file is closed."),
        MsgDlgType::Information, { MsgDlgBtn::OK }, FileNameOf(FLocalPath), QString());
}

void TAppMonitorThread::ShowSaveFailed()
{
    FMainForm->Window().Dialogs().messageDialog(nullptr,
        _("The changes to \"%s\" could not be saved to the server. The file is kept in \"%s\"."), MsgDlgType::Error,
        { MsgDlgBtn::OK }, FileNameOf(FLocalPath), FLocalPath);
}

void TAppMonitorThread::Leave(WatchState To)
{
    const WatchState was = Enter(To);
    // Both run() and EndAppMonitorWatches can get here; the one that comes second finds Closed or
    // Ended and does not release the lock again.
    if (was == WatchState::Ended || was == WatchState::Closed)
        return;
    // The release may run events, in which the session can end the watch: the state has moved on before it.
    const auto uncount = qScopeGuard([this, counted = was != WatchState::Starting] {
        if (!counted)
            return;
        --FMainForm->files.OpenFileCount;
        // Takes out a single occurrence, as another watch may have listed the same path.
        FMainForm->files.OpenFiles.removeOne(FLocalPath);
    });
    // Also done for a watch that was not counted. The guard above updates the open files
    // afterwards, even if this throws.
    FSaveBack->ReleaseFileLock(FRemotePath);
}

void TAppMonitorThread::FinishPendingSave(bool SaveFailed)
{
    session::Session& core = *FMainForm;
    {
        const std::unique_lock<std::recursive_mutex> lock = core.LockCommand();
        // The timer may already be off, so its earlier setting is put back instead of simply
        // turning it on.
        const bool alive = core.Alive().AliveTimerEnabled();
        core.Alive().SetAliveTimerEnabled(false);
        if (SaveFailed) {
            core.Alive().tmAliveTimer();
        } else {
            const QString prefix = FLocalPath + QLatin1Char('=');
            std::erase_if(core.PendingSaves,
                [&](const session::Session::PendingSave& Pending) { return Pending.Entry.startsWith(prefix); });
        }
        core.Alive().SetAliveTimerEnabled(alive);
    }
    // Asked without the command lock; the entry stays, and with it the local copy.
    if (SaveFailed)
        ShowSaveFailed();
}

void EndAppMonitorWatches(session::Session& Core)
{
    std::vector<TAppMonitorThread*> watches;
    {
        const std::lock_guard<std::mutex> lock(WatchesMutex);
        // Works on a copy because Leave may run events, and the constructor and destructor of a
        // watch lock this same non-recursive mutex.
        watches = Watches;
    }
    for (TAppMonitorThread* watch : watches) {
        // A watch before Setup has no session and is passed over. The threads are not joined here;
        // each ends at its next check.
        if (watch->FMainForm != &Core || watch->FState == TAppMonitorThread::WatchState::Ended)
            continue;
        DebugTrace(QStringLiteral("TAppMonitorThread: the session ends the watch of ") + watch->FLocalPath);
        watch->Leave(TAppMonitorThread::WatchState::Ended);
    }
}

void StopAppMonitorThreads(std::vector<std::unique_ptr<TAppMonitorThread>>& Threads)
{
    // Set before the first join, because the join of one watch also runs the queued calls of the
    // others, and those have to do nothing by then.
    AppMonitorTerminated = true;
    while (!Threads.empty())
        Threads.pop_back();
}
