#pragma once

#include "backup/LxBackupDataClasses.h"
#include "backup/LxBackupStandardFolders.h"
#include "backup/LxTasks.h"
#include "foundation/ui/LxForm.h"

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QMenu;
class QMimeData;
class QPushButton;
class QRadioButton;
class QScrollArea;

namespace foundation {
class ActionList;
}

// The job editor: a job's name, folders, account, scheduling mode and options, on a private copy of the job that
// is handed back only on OK. Save (and "Settings..." in advanced mode) creates or changes the job's two tasks at
// once; every task this editor created is removed again when it closes any way but OK, and on OK those of names
// the job no longer has. Task deletions match the job name exactly, so that the tasks of a job whose name differs
// only in letter case stay. Questions and messages go through the dialog seam. Main thread.
class TfrmEditBackup : public TLxForm
{
    Q_OBJECT

public:
    // Whether the program holds a job of exactly that name.
    using JobNameCheck = std::function<bool(const QString&)>;

    // Starter: how saving a task starts the task runner (TLxTaskScheduleBase); Clock: today for the tasks' begin dates.
    explicit TfrmEditBackup(QWidget* Owner = nullptr, JobNameCheck JobNameExists = {},
        TLxTaskScheduleBase::StartRunner Starter = {},
        std::shared_ptr<platform::Clock> Clock = platform::Clock::system());
    ~TfrmEditBackup() override;

    // Edits a copy of Job modally; on OK the copy is written back (and the tasks of a former name deleted) and the
    // result is true.
    bool Execute(TLxBackup& Job);

    // Adds Path unless a listed folder holds it.
    void AddFolder(const QString& Path);
    // The handlers the window's events run; public so that they can be driven as the user would.
    void edBackupNameExit();
    void StandardFolderClick(QAction* Item);
    void dtFoldersDrop(const QMimeData& Data);
    void btnCheckAccountClick();
    void acToggleStorePasswordExecute();
    void btnSchedulingSettingsClick();
    // The name and task-name checks of a new or renamed job, with their messages; false keeps the name field.
    bool CheckNewName();

    std::unique_ptr<TLxBackup> WorkJob;
    std::unique_ptr<TLxTaskSchedule> Schedule;
    TLxStandardFoldersList StandardFolders;
    bool IsNew = false;
    bool TasksCreated = false;
    QString TasksCreatedFor;

    QGroupBox* TntGroupBox1 = nullptr;
    QLineEdit* edBackupName = nullptr;
    QGroupBox* gbFiles = nullptr;
    QListWidget* lbFolders = nullptr;
    QPushButton* btnAddFolder = nullptr;
    QPushButton* btnRemoveFolder = nullptr;
    QPushButton* btnChangeFolder = nullptr;
    QPushButton* btnEditExcludeList = nullptr;
    QMenu* pmFolders = nullptr;
    QGroupBox* gbAccount = nullptr;
    QLineEdit* edLxUsername = nullptr;
    QLineEdit* edLxPassword = nullptr;
    QCheckBox* cbStorePassword = nullptr;
    QPushButton* btnCheckAccount = nullptr;
    QGroupBox* Scheduling = nullptr;
    QRadioButton* rbDisabled = nullptr;
    QRadioButton* rbDefault = nullptr;
    QRadioButton* rbAdvanced = nullptr;
    QPushButton* btnSchedulingSettings = nullptr;
    QGroupBox* gbAdvanced = nullptr;
    QCheckBox* cbBackupHiddenFiles = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnCancel = nullptr;
    foundation::ActionList* ActionList = nullptr;
    QAction* acFoldersAdd = nullptr;
    QAction* acFoldersRemove = nullptr;
    QAction* acFoldersChange = nullptr;
    QAction* acFoldersEditExcludeList = nullptr;
    QAction* acToggleStorePassword = nullptr;
    QAction* acSave = nullptr;

    // Every close but OK removes the tasks this editor created.
    void done(int Result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    // Sized to the groups, but no higher than the screen allows: then the groups scroll.
    void fitScreen();
    void ActionListUpdate();
    void acFoldersAddExecute();
    void acFoldersRemoveExecute();
    void acFoldersChangeExecute();
    void acSaveExecute();
    bool saveTasks();
    platform::tasks::WorkItem* SetupTask(TLxBackupType Type);
    void deleteCreatedTasks(const QString& Keep);
    TLxBackupAutomation selectedAutomation() const;
    void selectAutomation(TLxBackupAutomation Automation);
    QStringList folders() const;
    void showError(const QString& Text, const QString& Arg = QString());

    JobNameCheck FJobNameExists;
    std::unique_ptr<backup::JobTasks> FJobTasks;
    // The name the job had when the editor opened; '' for a new job.
    QString FOriginalName;
    // The job names whose tasks this editor created and that still exist.
    QStringList FCreatedFor;
    QScrollArea* FGroupsScroll = nullptr;
};

// Edits Job in a new job editor: true when the user saved.
bool EditBackupJob(TLxBackup& Job, QWidget* Owner = nullptr, TfrmEditBackup::JobNameCheck JobNameExists = {},
    TLxTaskScheduleBase::StartRunner Starter = {});
