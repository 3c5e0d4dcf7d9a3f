#include "agent/BackupAgent.h"

#include "agent/StopSignals.h"
#include "backup/LxBackupDataClasses.h"
#include "backup/LxLogFiles.h"
#include "backup/LxTaskTriggers.h"
#include "backup/RunViews.h"
#include "foundation/DialogService.h"
#include "foundation/Format.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/LxSystemDirs.h"
#include "foundation/LxVendor.h"
#include "foundation/Translate.h"
#include "platform/tasks/TaskTrigger.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <cstdio>
#include <memory>

namespace agent {

namespace {

using foundation::MsgDlgBtn;
using foundation::MsgDlgType;

constexpr int alertDurationMs = 6000;
constexpr int desktopFolder = 0;

QString appName()
{
    return VendorInfo().AppName;
}

// A message to the user: a dialog on a desktop, the standard output (information) or error elsewhere. The text
// is handed over as an argument, so that nothing in it is read as a format.
int tell(AgentViews* Views, const QString& Text, MsgDlgType Type, foundation::MsgDlgButtons Buttons)
{
    foundation::DialogService* dialogs = foundation::DialogService::instance();
    if (Views && dialogs)
        return dialogs->messageDialog(nullptr, QStringLiteral("%s"), Type, Buttons, Text, QString());
    std::FILE* stream = Type == MsgDlgType::Information ? stdout : stderr;
    std::fputs(Text.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
    return foundation::mrNone;
}

void showUsage(AgentViews* Views, const QString& Program)
{
    const QString program = QFileInfo(Program).fileName();
    const QStringList lines {
        Format(_("Usage: %s <Name> <Type>"), { program }),
        _("<Name> - Name of backup job to run"),
        Format(_("<Type> - Type of backup. Specify '%s' or '%s'"),
            { QStringLiteral("Full"), QStringLiteral("Incremental") }),
        QString(),
        Format(_("Example: %s MyBackup %s"), { program, QStringLiteral("Incremental") }),
        _("will create an incremental backup of your backup job 'MyBackup'."),
    };
    tell(Views, lines.join(QLatin1Char('\n')) + QLatin1Char('\n'), MsgDlgType::Information, { MsgDlgBtn::OK });
}

// The default job's schedule: at 12:00 on the days of the mask Weekdays, every week, from today.
void setNoonTrigger(TLxTaskTrigger& Trigger, quint16 Weekdays, const QDate& Today)
{
    Trigger.SetBeginYear(quint16(Today.year()));
    Trigger.SetBeginMonth(quint16(Today.month()));
    Trigger.SetBeginDay(quint16(Today.day()));
    Trigger.SetStartHour(12);
    Trigger.SetStartMinute(0);
    Trigger.SetTypeUnion({ 1, Weekdays, 0 });
}

// The two tasks of the default job, each only when no task of its name exists. The incremental task starts on no
// day, since the full task backs up every day; the job keeps its incremental days for the editor.
void createDefaultTasks(TLxBackup& Job, const AgentOptions& Options)
{
    TLxTaskSchedule schedule(Options.StartRunner);
    schedule.Refresh();
    backup::JobTasks tasks(schedule, Job, Options.Clock);
    if (!schedule.TaskExists(Job.GetTaskName(btFull, schedule.UserName())))
        tasks.SetupTask(btFull);
    if (!schedule.TaskExists(Job.GetTaskName(btIncremental, schedule.UserName()))) {
        // The task is saved once, with no day: a runner never sees it with the job's days.
        const TLxTaskTrigger::TypeUnion jobDays = Job.IncTrigger->GetTypeUnion();
        const auto restoreDays = qScopeGuard([&] { Job.IncTrigger->SetTypeUnion(jobDays); });
        Job.IncTrigger->SetTypeUnion({ 1, 0, 0 });
        tasks.SetupTask(btIncremental);
    }
}

int createDefaultJob(AgentViews* Views, const AgentOptions& Options)
{
    TLxBackupList list(Options.Clock);
    // Jobs that could not be read may hold the default job already; adding it again would make two.
    if (!list.Load()) {
        DebugTrace(QStringLiteral("OrvanBackupAgent: the settings file cannot be read; no default job"));
        return ExitFailure;
    }
    const QString name = Format(_("Default %s Backup Job"), { appName() });
    if (list.FindByName(name))
        return ExitSuccess;
    if (!Views) {
        tell(Views, _("There is no display to offer the default backup job on; it was not created."), MsgDlgType::Error,
            { MsgDlgBtn::OK });
        return ExitFailure;
    }
    if (!Views->ConfirmDefaultJob())
        return ExitSuccess;

    auto job = std::make_unique<TLxBackup>(Options.Clock);
    job->SetBackupName(name);
    job->BackupAutomation = baDefault;

    const QString desktop = GetSpecialFolderPath(desktopFolder);
    const QString folder = desktop + Format(_("%s Backup - Default Folder"), { appName() });
    // Without a desktop folder the name alone would be a folder in the current folder.
    if (desktop.isEmpty() || (!QFileInfo(folder).isDir() && !QDir().mkdir(folder))) {
        tell(Views, _("Could not create default backup folder on desktop!"), MsgDlgType::Error, { MsgDlgBtn::OK });
        return ExitFailure;
    }
    job->BackupFileList.append(folder);

    const QDate today = Options.Clock->now().date();
    setNoonTrigger(*job->FullTrigger, platform::tasks::DayBit::AllDays, today);
    // The incremental trigger keeps the new job's days, Monday to Saturday.
    setNoonTrigger(*job->IncTrigger, job->IncTrigger->GetTypeUnion()[1], today);
    TLxBackup& added = *job;
    list.Add(std::move(job));

    try {
        createDefaultTasks(added, Options);
    } catch (const ETaskSchedulerError& error) {
        // The job is not saved, so that the next offer tries again; tasks already saved are then kept.
        tell(Views, error.Message(), MsgDlgType::Error, { MsgDlgBtn::OK });
        return ExitFailure;
    }
    return list.Save() ? ExitSuccess : ExitFailure;
}

int runJob(const QString& Name, const QString& Type, AgentViews* Views, const AgentOptions& Options)
{
    const QString title = Format(_("%s Backup Agent"), { appName() });
    if (Views) {
        Views->ShowTrayIcon(true);
        Views->TrayIcon().SetHint(title);
    }
    const auto hideIcon = qScopeGuard([Views] {
        if (Views)
            Views->ShowTrayIcon(false);
    });

    TLxBackupList list(Options.Clock);
    list.Load();
    TLxBackup* job = list.FindByName(Name);
    if (!job) {
        const QString text
            = Format(_("Backup name \"%s\" not found - no backup to start!"), { backup::loggedName(Name) });
        TLxLogFile(backup::logFileName(), true).Add(text);
        tell(Views, text, MsgDlgType::Error, { MsgDlgBtn::OK });
        return ExitFailure;
    }

    backup::RunAlert* alert = Views ? &Views->Alert() : nullptr;
    backup::RunTrayIcon* trayIcon = Views ? &Views->TrayIcon() : nullptr;
    job->dlgCredentials = Views ? &Views->Credentials() : nullptr;
    if (alert) {
        alert->ShowAlert(Format(_("%s Backup Agent %s"), { appName(), GetVersionText() }),
            Format(_("Running backup job %s"), { job->BackupName }), alertDurationMs);
    }

    bool stopped = false;
    {
        // The task runner ends a start that outlives its trigger's duration with SIGTERM: the run stops as the
        // user's Cancel stops it, with its line in the job's log, instead of the agent dying in the middle.
        StopSignals stopSignals([job] { job->requestStop(); });
        bool result = false;
        const QString type = asciiUpper(Type);
        if (type == QLatin1String("FULL"))
            result = job->Run(false, btFull, alert, trayIcon);
        else if (type == QLatin1String("INCREMENTAL"))
            result = job->Run(false, btIncremental, alert, trayIcon);
        stopped = stopSignals.received();

        // A stop that came after the upload leaves a complete backup, which is saved as such.
        if (result) {
            if (alert && !stopped) {
                alert->ShowAlertAndWait(
                    title, Format(_("Backup job \"%s\" completed successfully"), { job->BackupName }), alertDurationMs);
            }
            // A backup whose job was not saved would be taken for missing by the next incremental run.
            return list.Save() ? ExitSuccess : ExitFailure;
        }
    }
    // Whoever stopped the agent wants it gone, not waiting for an answer.
    if (stopped)
        return ExitFailure;

    if (Views && foundation::DialogService::instance()) {
        const QString paragraph = QStringLiteral("\n\n");
        const QString question = Format(
            _("Backup job \"%s\" did not complete successfully.%s%s%sDo you want to view the backup log for details?"),
            { Name, paragraph, job->LogFile->LastLine(), paragraph });
        if (tell(Views, question, MsgDlgType::Error, { MsgDlgBtn::Yes, MsgDlgBtn::No }) == foundation::mrYes)
            job->LogFile->OpenLogInViewer();
    }
    return ExitFailure;
}

} // namespace

QString asciiUpper(const QString& Text)
{
    QString upper = Text;
    for (QChar& ch : upper) {
        if (ch >= QLatin1Char('a') && ch <= QLatin1Char('z'))
            ch = QChar(ch.unicode() - ('a' - 'A'));
    }
    return upper;
}

int RunAgent(const QStringList& CommandLine, AgentViews* Views, const AgentOptions& Options)
{
    const QStringList arguments = CommandLine.mid(1);
    switch (arguments.size()) {
    case 1:
        if (asciiUpper(arguments[0]) == QLatin1String("CREATEDEFAULTJOB"))
            return createDefaultJob(Views, Options);
        return ExitFailure;
    case 2:
        return runJob(arguments[0], arguments[1], Views, Options);
    default:
        showUsage(Views, CommandLine.value(0));
        return ExitFailure;
    }
}

} // namespace agent
