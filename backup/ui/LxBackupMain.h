#pragma once

#include "backup/LxBackupDataClasses.h"
#include "backup/LxTasks.h"
#include "backup/ReloadGate.h"
#include "foundation/ui/LxForm.h"

#include <QDateTime>
#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QTreeWidget;
class TdlgBackupRun;
class TLxSkinSpeedButton;
class TLxSkinStatusbar;
class TLxSkinToolbar;
struct TSkinData;

namespace backup {
class CredentialsDialog;
class RunDialog;
} // namespace backup

namespace foundation {
class ActionList;
}

// The backup program's window: the user's backup jobs with their folders and their last and next runs, and the
// actions on them (New, Edit, Delete, Run, Refresh, Save, View backup log, Exit). Every change is saved at once.
// A manual run runs here, with the progress dialog; while it runs the window cannot close and New, Edit, Delete
// and Run are off. When another program saves the settings file the window offers to reload it, but never while a
// run or an editor uses a job (see backup::ReloadGate). Main thread only.
class TFormLxBackup : public foundation::TLxFormOf<QMainWindow>
{
    Q_OBJECT

public:
    // Skin: the main skin set (SkinModule.sdMain); none leaves the window plain. Starter: how saving a task
    // starts the task runner (TLxTaskScheduleBase). Clock: the time of the jobs, their runs and tasks and of the
    // relative time texts.
    explicit TFormLxBackup(const TSkinData* Skin = nullptr, QWidget* Owner = nullptr,
        TLxTaskScheduleBase::StartRunner Starter = {},
        std::shared_ptr<platform::Clock> Clock = platform::Clock::system());
    ~TFormLxBackup() override;

    // The X11 window class of the program's windows (the application name), as a desktop file's StartupWMClass.
    static QString CreateParams() { return QStringLiteral("LxBackup"); }

    bool JobNameExists(const QString& Name) const;
    // The job of the selected row; null when none is selected.
    TLxBackup* SelectedJob() const;
    // Re-reads the task store and rebuilds the list.
    void UpdateList();
    void SetStatusText(const QString& Text);
    // The change poll's event: asks whether to reload, now or once the jobs are no longer in use.
    void SettingsChanged();

    QString TopStatusText;
    std::unique_ptr<TLxBackupList> Jobs;
    std::unique_ptr<TLxTaskSchedule> Schedule;
    bool RunInProgress = false;
    backup::ReloadGate Reload;

    // What a manual run reports through; the window's own unless a caller puts others in place.
    backup::RunDialog* RunView = nullptr;
    backup::CredentialsDialog* CredentialsView = nullptr;

    QTreeWidget* lvJobs = nullptr;
    QLabel* lblTopStatus = nullptr;
    TLxSkinToolbar* spToolbar = nullptr;
    TLxSkinStatusbar* SB = nullptr;
    QLabel* spStatusText = nullptr;
    QMenu* pmJobs = nullptr;
    foundation::ActionList* ActionList = nullptr;
    QAction* acNew = nullptr;
    QAction* acEdit = nullptr;
    QAction* acDelete = nullptr;
    QAction* acRun = nullptr;
    QAction* acExit = nullptr;
    QAction* acSave = nullptr;
    QAction* acViewLog = nullptr;
    QAction* acRefresh = nullptr;

protected:
    bool CloseQuery() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void acNewExecute();
    void acEditExecute();
    void acDeleteExecute();
    void acRunExecute();
    void acSaveExecute();
    void acRefreshExecute();
    void acViewLogExecute();
    void ActionListUpdate();
    void MouseEnterSpeedButton(TLxSkinSpeedButton* Button);
    void MouseLeaveSpeedButton();
    void askReloadWhenDue();
    // Runs Edit with the jobs in use, so that no reload frees them meanwhile.
    bool editJob(TLxBackup& Job);

    TLxTaskScheduleBase::StartRunner FStarter;
    std::shared_ptr<platform::Clock> FClock;
    TdlgBackupRun* FRunDialog = nullptr; // a child of the window
    std::unique_ptr<backup::CredentialsDialog> FCredentials;
};
