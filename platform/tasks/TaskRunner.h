#pragma once

#include "platform/clock/Clock.h"
#include "platform/tasks/ProcessStarter.h"
#include "platform/tasks/SessionEvents.h"
#include "platform/tasks/TaskStore.h"

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>

namespace platform::tasks {

// Starts the tasks of one user's store when they are due; the heart of orvan-taskd.
//
// It keeps the store's tasks in memory, reads them again whenever the folder changes, and sleeps until the next
// start, but never longer than a minute, so that a clock set forward or back, or a machine waking from sleep, is
// noticed. A task is due while the minute of one of its starts is on: a start that passed while nothing looked
// (the machine slept, nobody was logged in, the runner was not running) is not caught up. A task whose last start
// still runs, also one made by an earlier runner, is not started again; ending the runner ends none of them. A start
// of a repeating trigger marked to stop at the end of its duration is stopped then (stopTime in TriggerEngine.h)
// when it still runs, if this runner made it. Every start and every end goes into the task's run state.
//
// Only files of the user's own store, owned by the user running it and writable by nobody else, are started; they
// run as that user. Lives on the thread that made it; the starter is its own.
//
// With the user's session events, it also starts the tasks that wait for a system start or a logon when those
// happen, and a task that waits for the user to be idle once every time the user has been idle for its idle
// minutes; it starts a task marked to run only while the user is logged on only while the user has a session, and
// tells when the user's last session has ended. Without them (tests of the time loop) the user counts as logged
// on and no such event comes.
class TaskRunner : public QObject
{
    Q_OBJECT

public:
    TaskRunner(const QString& storeFolder, std::shared_ptr<platform::Clock> clock,
        std::unique_ptr<ProcessStarter> starter, std::unique_ptr<SessionEvents> sessionEvents = {},
        QObject* parent = nullptr);
    ~TaskRunner() override;

    // Reads the store, starts watching it and from now on starts due tasks. Times before this call are not due.
    void start();
    // Reads the store again; called on every change of the folder.
    void reload();
    // Starts every task due at the clock's present time; called by the timer.
    void runDueTasks();
    // Looks at the user's sessions and starts the tasks their events are due for; called when sessions come or go,
    // and by runDueTasks().
    void runSessionTasks();

    const TaskStore& store() const { return m_store; }
    int taskCount() const { return int(m_items.size()); }
    // Names of tasks whose last start still runs.
    QStringList runningTasks() const { return m_running.keys(); }

signals:
    // After every reading of the store, with the number of tasks it holds.
    void storeRead(int taskCount);
    // The user had a session and has none now: the runner has no more work until the next login.
    void lastSessionEnded();

private:
    void startTask(const WorkItem& item, const QDateTime& now, const std::optional<QDateTime>& stopAt = std::nullopt);
    void stopEndedRuns(const QDateTime& now);
    void taskFinished(const QString& name, int exitCode);
    bool isTrusted(const QString& path) const;
    static bool earlierStartRuns(const WorkItem& item);
    bool lastStartRuns(const WorkItem& item) const;
    void watchFolder();
    void scheduleWakeUp();
    std::optional<QDateTime> nextIdleStart(const WorkItem& item, const QDateTime& now) const;

    TaskStore m_store;
    std::shared_ptr<platform::Clock> m_clock;
    std::unique_ptr<ProcessStarter> m_starter;
    std::unique_ptr<SessionEvents> m_sessionEvents; // none: always logged on, no events
    QList<WorkItem> m_items;
    QHash<QString, qint64> m_running; // task name -> process id
    QHash<QString, QDateTime> m_stopTimes; // task name -> when its running start is stopped
    QHash<QString, QDateTime> m_idleStarts; // task name -> since when the user was idle at its last idle start
    QDateTime m_lastCheck; // starts up to this time are done with
    QFileSystemWatcher m_watcher;
    QTimer m_reloadTimer; // gathers a burst of folder changes into one reading
    QTimer m_wakeUp;
    bool m_started = false;
};

} // namespace platform::tasks
