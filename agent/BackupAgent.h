#pragma once

#include "backup/LxTasks.h"

#include <QString>
#include <QStringList>

namespace backup {
class CredentialsDialog;
class RunAlert;
class RunTrayIcon;
} // namespace backup

namespace agent {

// What the agent shows on a desktop: the notification-area icon and the desktop alert of a run, the account
// question of a run whose job has no stored credentials, and the offer of the default job. Messages and questions
// go through the installed foundation::DialogService. The agent's program block makes the windows that fill these;
// tests hand in fakes. Main thread; nothing here is owned by the agent.
class AgentViews
{
public:
    virtual ~AgentViews() = default;

    virtual backup::RunAlert& Alert() = 0;
    virtual backup::RunTrayIcon& TrayIcon() = 0;
    virtual void ShowTrayIcon(bool Visible) = 0;
    virtual backup::CredentialsDialog& Credentials() = 0;
    // Offers the default job; true when the user wants it created.
    virtual bool ConfirmDefaultJob() = 0;
};

struct AgentOptions
{
    // Starts the task store's runner after the default job's tasks are saved; empty: the real runner.
    TLxTaskScheduleBase::StartRunner StartRunner;
    // The clock of the jobs (a run's start time) and of the default job's schedule.
    std::shared_ptr<platform::Clock> Clock = platform::Clock::system();
};

constexpr int ExitSuccess = 0;
constexpr int ExitFailure = 1;

// The agent's work for one start, after the program's objects and language are set up. CommandLine is the
// program followed by its arguments:
//   - one argument, "CREATEDEFAULTJOB" in any ASCII letter case: offers the default job and, when the user wants
//     it, creates it with its folder on the desktop and its two tasks (tasks of that name that exist already are
//     left as they are); any other single argument does nothing;
//   - two arguments, a job name (exact) and "FULL" or "INCREMENTAL" (any ASCII letter case): runs that backup;
//   - any other count: the usage text.
// Views is null when there is no display: then nothing is shown and nothing asked. The log holds what a run did;
// a run that would need the account question fails with its log line; the usage text and the not-found message
// go to the standard output and error. Returns ExitSuccess when the run succeeded and its job was saved, or when
// the default job exists afterwards or the user declined it; ExitFailure otherwise. SIGTERM, SIGINT or SIGHUP
// during a run stops it as the user's Cancel does (logged; no archive left on the server) and returns ExitFailure
// at once, without a question; a stop after the upload leaves the backup done and saved.
int RunAgent(const QStringList& CommandLine, AgentViews* Views, const AgentOptions& Options = {});

// The text in upper case as far as it is ASCII: the argument words compare the same whatever the user's language
// (no dotless i, no long s becoming a match).
QString asciiUpper(const QString& Text);

} // namespace agent
