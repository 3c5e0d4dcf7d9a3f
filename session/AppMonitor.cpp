#include "session/AppMonitor.h"

#include "foundation/DialogService.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/Translate.h"
#include "platform/shell/ProcessWatch.h"
#include "session/Session.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>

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
constexpr int kPassMs = 1000;
constexpr int kSliceMs = 100;

struct SyncCall
{
    TAppMonitorThread* Thread;
    void (TAppMonitorThread::*Step)();
    std::promise<void> Done;
};

std::mutex CallsMutex;
std::deque<std::shared_ptr<SyncCall>> Calls;

// The watches alive, for ending a session's watches.
std::mutex WatchesMutex;
std::vector<TAppMonitorThread*> Watches;

QString FileNameOf(const QString& Path)
{
    return QFileInfo(Path).fileName();
}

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

void RunAppMonitorCalls()
{
    for (;;) {
        std::shared_ptr<SyncCall> call;
        {
            const std::lock_guard<std::mutex> lock(CallsMutex);
            if (Calls.empty())
                return;
            call = Calls.front();
            Calls.pop_front();
        }
        try {
            if (!call->Thread->Stopped())
                (call->Thread->*call->Step)();
            call->Done.set_value();
        } catch (...) {
            call->Done.set_exception(std::current_exception());
        }
    }
}

TAppMonitorThread::TAppMonitorThread(const TLxBaseTransferItem& AItem)
    : FItem(AItem)
{
    {
        const std::lock_guard<std::mutex> lock(WatchesMutex);
        Watches.push_back(this);
    }
    DebugTrace(QStringLiteral("thread create: ") + QString::number(++AppMonitorThreadCount));
}

TAppMonitorThread::~TAppMonitorThread()
{
    FSessionEnded = true;
    while (!wait(QDeadlineTimer(20)))
        RunAppMonitorCalls();
    {
        const std::lock_guard<std::mutex> lock(WatchesMutex);
        Watches.erase(std::remove(Watches.begin(), Watches.end(), this), Watches.end());
    }
    DebugTrace(QStringLiteral("thread destroy: ") + QString::number(--AppMonitorThreadCount));
}

void TAppMonitorThread::Setup(
    session::Session& AMainForm, qint64 AProcessHandle, const QString& ALocalPath, const QString& ARemotePath)
{
    FMainForm = &AMainForm;
    FProcessHandle = AProcessHandle;
    FLocalPath = ALocalPath;
    FRemotePath = ARemotePath;
}

void TAppMonitorThread::Synchronize(void (TAppMonitorThread::*Step)())
{
    if (Stopped())
        return;
    auto call = std::make_shared<SyncCall>(SyncCall { this, Step, {} });
    std::future<void> done = call->Done.get_future();
    {
        const std::lock_guard<std::mutex> lock(CallsMutex);
        Calls.push_back(call);
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), &RunAppMonitorCalls, Qt::QueuedConnection);
    done.get();
}

bool TAppMonitorThread::Pause(int Ms)
{
    const QDeadlineTimer deadline(Ms);
    while (!Stopped() && !deadline.hasExpired())
        QThread::msleep(quint64(std::min<qint64>(kSliceMs, deadline.remainingTime())));
    return !Stopped();
}

std::optional<TAppMonitorThread::FileStamp> TAppMonitorThread::GetFileAge(const QString& Path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(Path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return FileStamp { qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec, qint64(info.st_size) };
}

bool TAppMonitorThread::FileChanged()
{
    const auto stamp = GetFileAge(FLocalPath);
    return stamp && FBaseline && !(*stamp == *FBaseline);
}

void TAppMonitorThread::run()
{
    if (Stopped())
        return;
    setPriority(QThread::LowPriority);
    FInitialAge = GetFileAge(FLocalPath);
    FBaseline = FInitialAge;
    bool changed = false;
    bool finished = false;
    FDoForceSave = false;
    FAsked = false;
    try {
        Synchronize(&TAppMonitorThread::IncOpenFileCount);
    } catch (...) {
        TraceException("Execute", std::current_exception());
    }

    ProcessWatch process(FProcessHandle);
    QElapsedTimer watching;
    watching.start();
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
                const QDeadlineTimer pass(kPassMs);
                do
                    wait = process.wait(int(std::min<qint64>(kSliceMs, pass.remainingTime())));
                while (wait == ProcessWatch::Result::TimedOut && !pass.hasExpired() && !Stopped());
                if (wait == ProcessWatch::Result::Ended && watching.elapsed() < kHandOverMs) {
                    DebugTrace(QStringLiteral("TAppMonitorThread: the program handed ") + FLocalPath
                        + QStringLiteral(" over; watching the file alone"));
                    handedOver = true;
                    wait = ProcessWatch::Result::TimedOut;
                }
            }
            if (Stopped())
                break;
            switch (wait) {
            case ProcessWatch::Result::Failed:
                finished = true;
                changed = false;
                break;
            case ProcessWatch::Result::Ended:
                finished = true;
                FProgramEnded = true;
                changed = FInitialAge && FileChanged();
                break;
            case ProcessWatch::Result::TimedOut:
                changed = FInitialAge && FileChanged();
                break;
            }
            if (!changed && !(FDoForceSave && FProgramEnded))
                continue;
            if (changed)
                Synchronize(&TAppMonitorThread::AskSaveChanges);
            else
                FSaveRequested = true;
            if (Stopped())
                break;
            // Read before the upload: a save the editor makes while the upload runs is a change of its own.
            const std::optional<FileStamp> handled = GetFileAge(FLocalPath);
            if (FSaveRequested) {
                try {
                    Synchronize(&TAppMonitorThread::SaveChanges);
                } catch (...) {
                    TraceException("Execute", std::current_exception());
                }
                if (Stopped())
                    break;
                if (FSaveFailed) {
                    DebugTrace(QStringLiteral("DoForceSave := true;"));
                    FDoForceSave = true;
                    // Once the program has ended there is no later save to promise.
                    if (FAsked && !FProgramEnded)
                        Synchronize(&TAppMonitorThread::ShowSaveLater);
                } else {
                    changed = false;
                    FSaveRequested = false;
                    DebugTrace(QStringLiteral("DoForceSave := false;"));
                    FDoForceSave = false;
                }
            }
            if (handled)
                FBaseline = handled;
            FAsked = false;
        } catch (...) {
            TraceException("Execute", std::current_exception());
        }
    }
    for (const auto step : { &TAppMonitorThread::ReleaseLock, &TAppMonitorThread::DecOpenFileCount,
             &TAppMonitorThread::FinishPendingSave }) {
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
    const std::lock_guard<std::mutex> lock(FLock);
    if (FCounted)
        return;
    FCounted = true;
    ++FMainForm->files.OpenFileCount;
    FMainForm->files.OpenFiles.append(FLocalPath);
}

void TAppMonitorThread::DecOpenFileCount()
{
    const std::lock_guard<std::mutex> lock(FLock);
    if (!FCounted)
        return;
    FCounted = false;
    --FMainForm->files.OpenFileCount;
    FMainForm->files.OpenFiles.removeOne(FLocalPath);
}

void TAppMonitorThread::AskSaveChanges()
{
    if (FAsked)
        return;
    FMainForm->Window().BringToFront();
    FAsked = true;
    FSaveRequested = FMainForm->Window().Dialogs().messageDialog(nullptr,
                         _("Do you want to save the changes in \"%s\"?"), MsgDlgType::Confirmation,
                         { MsgDlgBtn::Yes, MsgDlgBtn::No }, FileNameOf(FLocalPath), QString())
        == foundation::mrYes;
}

void TAppMonitorThread::SaveChanges()
{
    session::Session& core = *FMainForm;
    FSaveFailed = true;
    core.Window().SetAliveTimerEnabled(false);
    core.FIsTransferring = true;
    bool cancelled = false;
    bool uploaded = false;
    try {
        uploaded = core.Window().UploadChangedFile(FItem.DestName, FItem.DestFolder, FItem.SourceFolder, cancelled);
    } catch (...) {
        core.Window().SetAliveTimerEnabled(true);
        core.FIsTransferring = false;
        throw;
    }
    if (uploaded || cancelled) {
        FSaveFailed = false;
    } else {
        DebugTrace(QStringLiteral("Threaded save of ") + FLocalPath + QStringLiteral(" failed. Putting in queue"));
        const QString entry = FLocalPath + QLatin1Char('=') + FRemotePath;
        const bool listed = std::any_of(core.PendingSaves.begin(), core.PendingSaves.end(),
            [&](const session::Session::PendingSave& Pending) { return Pending.Entry == entry; });
        if (!listed && !FInPendingSaves)
            core.PendingSaves.push_back({ entry, this });
        FInPendingSaves = true;
    }
    core.Window().SetAliveTimerEnabled(true);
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
        _("The changes to \"%s\" could not be saved to the server. The file is kept in \"%s\"."),
        MsgDlgType::Error, { MsgDlgBtn::OK }, FileNameOf(FLocalPath), FLocalPath);
}

void TAppMonitorThread::ReleaseLock()
{
    if (std::exchange(FLockReleased, true))
        return;
    FMainForm->Window().ReleaseFileLock(FRemotePath);
}

void TAppMonitorThread::FinishPendingSave()
{
    session::Session& core = *FMainForm;
    {
        const std::unique_lock<std::recursive_mutex> lock = core.LockCommand();
        const bool alive = core.Window().AliveTimerEnabled();
        core.Window().SetAliveTimerEnabled(false);
        if (FSaveFailed) {
            core.Window().tmAliveTimer();
        } else {
            const QString prefix = FLocalPath + QLatin1Char('=');
            std::erase_if(core.PendingSaves,
                [&](const session::Session::PendingSave& Pending) { return Pending.Entry.startsWith(prefix); });
        }
        core.Window().SetAliveTimerEnabled(alive);
    }
    // Asked without the command lock; the entry stays, and with it the local copy.
    if (FSaveFailed)
        ShowSaveFailed();
}

void EndAppMonitorWatches(session::Session& Core)
{
    std::vector<TAppMonitorThread*> watches;
    {
        const std::lock_guard<std::mutex> lock(WatchesMutex);
        watches = Watches;
    }
    for (TAppMonitorThread* watch : watches) {
        if (watch->FMainForm != &Core || watch->FSessionEnded.exchange(true))
            continue;
        DebugTrace(QStringLiteral("TAppMonitorThread: the session ends the watch of ") + watch->FLocalPath);
        watch->ReleaseLock();
        watch->DecOpenFileCount();
    }
}

void StopAppMonitorThreads(std::vector<std::unique_ptr<TAppMonitorThread>>& Threads)
{
    AppMonitorTerminated = true;
    while (!Threads.empty())
        Threads.pop_back();
}
