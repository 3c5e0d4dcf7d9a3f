#pragma once

#include "session/Session.h"

#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>

class TWorker;

namespace client {

class MainSession;

// What the keep-alive asks of the mail view. Until the mail view exists nothing answers, and no mail is checked.
class NewMailSource
{
public:
    virtual ~NewMailSource() = default;
    // The mail view's IMAP session is logged in. Main thread.
    virtual bool MailLoggedIn() const = 0;
    // The count of new messages in the inbox, on a connection of its own (-1 on failure). Runs on the keep-alive's
    // worker.
    virtual int NewMailCount() = 0;
};

// The two timers of a logged-in session: the keep-alive tick, which runs a job on a worker that sends "keepalive"
// on both connections when due and checks for new mail every minute, and the status tick, which refreshes the file
// list's status text every twelfth time it is not skipped. The keep-alive's timer is its own, and it is the session's
// KeepAlive; the window's QTimer calls the status tick; tests call both ticks by hand. Main thread, except DoAliveJob
// and what it calls.
//
// The job reaches the keep-alive timer and the window (the mail alert) only through the session's peers, in calls it
// waits for on the main thread, never while it holds CommandLock. The session, its peers and Main outlive every job:
// Main's teardown waits for them.
class SessionTimers : public session::KeepAlive
{
public:
    // The keep-alive timer's interval, by which every job advances the counter.
    static constexpr int kAliveTickMs = 5000;

    explicit SessionTimers(MainSession& Main);

    SessionTimers(const SessionTimers&) = delete;
    SessionTimers& operator=(const SessionTimers&) = delete;

    // The keep-alive timer, every kAliveTickMs; off until enabled.
    void SetAliveTimerEnabled(bool Enabled) override;
    bool AliveTimerEnabled() const override { return tmAlive.isActive(); }
    // The keep-alive tick: DoAliveJob on the keep-alive boss, a new worker each tick; nothing after Stop.
    void tmAliveTimer() override;
    // Before the session's teardown: the keep-alive timer stops, no job starts any more, and a running one leaves the
    // timer off.
    void Stop();
    // The job: only while logged in, no listing and no command or single transfer runs, and no other job. Advances
    // the counter (back to 0 when it reaches 10,000 ticks), stops the keep-alive timer, sends under CommandLock what
    // is due, and then, whatever failed, frees the lock and the flag, and the timer again unless a reconnect began
    // meanwhile; then checks the mail every 60 s while the mail view is logged in.
    void DoAliveJob(TWorker* Worker);
    // Sends "keepalive" on `ftp`, then on the transfer connection, when the configuration enables it and Counter is
    // a multiple of its interval (0 or below: never). Nothing while the main connection is not ready or reconnects;
    // the transfer connection only while connected and TransferIdle (its engine runs nothing). The caller holds
    // CommandLock and found no listing running.
    void DoFtpConnectionKeepAlive(quint64 Counter, bool TransferIdle);
    // Asks the mail view for new messages and shows the mail alert for them; true when it was shown. Nothing for a
    // login with the secondary password. Runs on Worker's thread.
    bool CheckNewMail(TWorker* Worker);

    // The status tick: skipped (not counted) while a command, single transfer, listing or keep-alive job runs; lets
    // pending events run, then refreshes the status text on the first counted tick and every twelfth after it,
    // while the main connection is open and the file list shows.
    void tmStatusLabelTimer();

    // Whether the window shows the file list (not the web files); none: never.
    std::function<bool()> FileListShown;
    // The mail view; none until it exists. Not owned.
    NewMailSource* Mail = nullptr;

    // Keep-alive jobs in progress (0 or 1). Any thread.
    std::atomic<int> AliveJobs { 0 };
    // The status ticks that were not skipped.
    quint64 StatusTicks = 0;
    // The keep-alive timer, which runs tmAliveTimer.
    QTimer tmAlive;

private:
    MainSession& FMain;
    bool FStopped = false;
};

} // namespace client
