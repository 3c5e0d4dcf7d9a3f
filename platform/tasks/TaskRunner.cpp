#include "platform/tasks/TaskRunner.h"

#include "platform/tasks/CommandLine.h"
#include "platform/tasks/TriggerEngine.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <unistd.h>

namespace platform::tasks {

Q_LOGGING_CATEGORY(lcTaskRunner, "orvan.platform.tasks.runner")

namespace {

// The longest sleep: a clock jump or a wake-up from sleep is noticed within it.
constexpr qint64 longestSleepMs = 60 * 1000;
// Several files of one save (the temporary file, the rename) make one reading.
constexpr int reloadDelayMs = 50;

} // namespace

TaskRunner::TaskRunner(const QString& storeFolder, std::shared_ptr<platform::Clock> clock,
    std::unique_ptr<ProcessStarter> starter, std::unique_ptr<SessionEvents> sessionEvents, QObject* parent)
    : QObject(parent)
    , m_store(storeFolder)
    , m_clock(std::move(clock))
    , m_starter(std::move(starter))
    , m_sessionEvents(std::move(sessionEvents))
{
    if (m_sessionEvents)
        connect(m_sessionEvents.get(), &SessionEvents::changed, this, &TaskRunner::runSessionTasks);
    m_reloadTimer.setSingleShot(true);
    m_reloadTimer.setInterval(reloadDelayMs);
    connect(&m_reloadTimer, &QTimer::timeout, this, &TaskRunner::reload);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_reloadTimer, qOverload<>(&QTimer::start));
    m_wakeUp.setSingleShot(true);
    m_wakeUp.setTimerType(Qt::PreciseTimer);
    connect(&m_wakeUp, &QTimer::timeout, this, &TaskRunner::runDueTasks);
}

// The starter goes first, so that no program's end calls back into a runner half gone.
TaskRunner::~TaskRunner()
{
    m_starter.reset();
}

void TaskRunner::start()
{
    m_started = true;
    m_lastCheck = m_clock->now();
    watchFolder();
    reload();
    // The start itself may be the system start or a logon, so the store is read first.
    runSessionTasks();
}

void TaskRunner::watchFolder()
{
    if (!m_watcher.directories().isEmpty())
        return;
    if (m_watcher.addPath(m_store.folder()))
        return;
    qCWarning(lcTaskRunner) << "cannot watch the task folder" << m_store.folder();
}

void TaskRunner::reload()
{
    const StoreListing listing = m_store.list();
    if (!listing.error.isEmpty()) {
        qCWarning(lcTaskRunner) << "cannot read the tasks:" << listing.error;
    } else {
        for (const UnreadableTask& unreadable : listing.unreadable)
            qCWarning(lcTaskRunner) << "task skipped:" << unreadable.error;
        m_items = listing.items;
    }
    emit storeRead(taskCount());
    if (m_started)
        scheduleWakeUp();
}

void TaskRunner::runSessionTasks()
{
    if (!m_sessionEvents)
        return;
    const SessionEvents::Events events = m_sessionEvents->look();
    const QDateTime now = m_clock->now();
    for (const WorkItem& item : std::as_const(m_items)) {
        const QList<TriggerType> kinds = eventKinds(item, now);
        if ((events.systemStart && kinds.contains(TriggerType::AtSystemStart))
            || (!events.newSessions.isEmpty() && kinds.contains(TriggerType::AtLogon))) {
            startTask(item, now);
        } else if (const auto idleStart = nextIdleStart(item, now); idleStart && *idleStart <= now) {
            // Once per time the user is idle, whether or not this start is made.
            m_idleStarts.insert(item.name, m_sessionEvents->idleSince());
            startTask(item, now);
        }
    }
    if (events.lastSessionEnded) {
        qCInfo(lcTaskRunner) << "the user's last session has ended";
        emit lastSessionEnded();
    }
}

// When the task starts if the user stays idle, as far as the last look at the sessions tells.
std::optional<QDateTime> TaskRunner::nextIdleStart(const WorkItem& item, const QDateTime& now) const
{
    const QDateTime idleSince = m_sessionEvents ? m_sessionEvents->idleSince() : QDateTime();
    if (!idleSince.isValid() || m_idleStarts.value(item.name) == idleSince
        || !eventKinds(item, now).contains(TriggerType::OnIdle))
        return std::nullopt;
    return idleSince.addSecs(60 * qint64(item.idleMinutes));
}

void TaskRunner::runDueTasks()
{
    // First, so that a task that runs only while the user is logged on sees the sessions as they are now.
    runSessionTasks();
    const QDateTime now = m_clock->now();
    // A clock set back starts afresh from the new time.
    if (!m_lastCheck.isValid() || now < m_lastCheck)
        m_lastCheck = now;
    stopEndedRuns(now);
    for (const WorkItem& item : std::as_const(m_items)) {
        const DueStart due = dueStart(item, m_lastCheck, now, lastStartRuns(item));
        switch (due.check) {
        case StartCheck::NotDue:
            break;
        case StartCheck::Start:
            startTask(item, now, stopTime(item, due.start));
            break;
        case StartCheck::StillRunning:
            qCInfo(lcTaskRunner) << "not started, its last start still runs:" << item.name;
            break;
        }
    }
    m_lastCheck = now;
    // A folder that was removed and made again needs a new watch.
    if (m_watcher.directories().isEmpty() && QFileInfo(m_store.folder()).isDir()) {
        watchFolder();
        reload();
        return;
    }
    scheduleWakeUp();
}

void TaskRunner::stopEndedRuns(const QDateTime& now)
{
    for (auto stop = m_stopTimes.begin(); stop != m_stopTimes.end();) {
        if (stop.value() > now) {
            ++stop;
            continue;
        }
        qCInfo(lcTaskRunner) << "stopping" << stop.key() << "at the end of its duration";
        m_starter->stop(m_running.value(stop.key()));
        stop = m_stopTimes.erase(stop);
    }
}

void TaskRunner::scheduleWakeUp()
{
    const QDateTime now = m_clock->now();
    qint64 sleep = longestSleepMs;
    for (const QDateTime& stopAt : std::as_const(m_stopTimes))
        sleep = std::min(sleep, std::max<qint64>(0, now.msecsTo(stopAt)));
    for (const WorkItem& item : std::as_const(m_items)) {
        if (const auto next = nextRunTime(item, std::max(m_lastCheck, now).addMSecs(1)))
            sleep = std::min(sleep, std::max<qint64>(0, now.msecsTo(*next)));
        if (const auto idleStart = nextIdleStart(item, now))
            sleep = std::min(sleep, std::max<qint64>(0, now.msecsTo(*idleStart)));
    }
    m_wakeUp.start(int(sleep));
}

// A start recorded by an earlier runner (one that was ended, or crashed) still runs when its process id names a
// process of this program. A process id taken over by another program, or a process that ended, does not count.
bool TaskRunner::earlierStartRuns(const WorkItem& item)
{
    if (item.runState.processId <= 0)
        return false;
    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(item.runState.processId));
    if (!commandLine.open(QIODevice::ReadOnly))
        return false;
    return commandLine.readAll().split('\0').value(0) == QFile::encodeName(item.application);
}

bool TaskRunner::isTrusted(const QString& path) const
{
    const auto trusted = [](const QFileInfo& info) {
        return !info.isSymLink() && info.ownerId() == ::geteuid()
            && !(info.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther));
    };
    return trusted(QFileInfo(m_store.folder())) && trusted(QFileInfo(path));
}

bool TaskRunner::lastStartRuns(const WorkItem& item) const
{
    return m_running.contains(item.name) || earlierStartRuns(item);
}

// Every start passes here, whatever made it due, so none starts a task twice at once.
void TaskRunner::startTask(const WorkItem& item, const QDateTime& now, const std::optional<QDateTime>& stopAt)
{
    if ((item.flags & TaskFlag::RunOnlyIfLoggedOn) && m_sessionEvents && !m_sessionEvents->loggedOn()) {
        qCInfo(lcTaskRunner) << "not started, the user has no session:" << item.name;
        return;
    }
    if (lastStartRuns(item)) {
        qCInfo(lcTaskRunner) << "not started, its last start still runs:" << item.name;
        return;
    }
    if (!isTrusted(m_store.filePath(item.name))) {
        qCWarning(lcTaskRunner) << "not started, the task file or its folder is not the user's alone:" << item.name;
        return;
    }
    const QStringList arguments = splitCommandLine(item.parameters);
    const QString name = item.name;
    const ProcessStarter::Started started = m_starter->start(item.application, arguments, item.workingDirectory,
        [this, name](int exitCode) { taskFinished(name, exitCode); });

    // The file may hold a newer run state than the copy read before, such as the end of the previous start.
    const LoadedWorkItem current = m_store.load(name);
    TaskRunState state = current.item ? current.item->runState : item.runState;
    state.lastStart = now;
    if (started.processId == 0) {
        qCWarning(lcTaskRunner) << "cannot start" << item.name << item.application << started.error;
        state.lastExitCode = TaskRunState::FailedStart;
        state.processId = 0;
    } else {
        qCInfo(lcTaskRunner) << "started" << item.name << "as process" << started.processId;
        m_running.insert(name, started.processId);
        if (stopAt)
            m_stopTimes.insert(name, *stopAt);
        state.processId = started.processId;
    }
    if (const StoreResult result = m_store.setRunState(name, state); !result)
        qCWarning(lcTaskRunner) << "cannot record the start:" << result.error;
}

void TaskRunner::taskFinished(const QString& name, int exitCode)
{
    m_running.remove(name);
    m_stopTimes.remove(name);
    qCInfo(lcTaskRunner) << name << "ended with exit code" << exitCode;
    const LoadedWorkItem loaded = m_store.load(name);
    if (!loaded.item) {
        qCWarning(lcTaskRunner) << "cannot record the end:" << loaded.error;
        return;
    }
    TaskRunState state = loaded.item->runState;
    state.lastExitCode = exitCode;
    state.processId = 0;
    if (const StoreResult result = m_store.setRunState(name, state); !result)
        qCWarning(lcTaskRunner) << "cannot record the end:" << result.error;
}

} // namespace platform::tasks
