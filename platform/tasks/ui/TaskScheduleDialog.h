#pragma once

#include "platform/tasks/WorkItem.h"

#include <QDialog>

class QLabel;
class QListView;
class QPushButton;

namespace platform::tasks {

class TaskStore;
class TriggerEditor;
class TriggerListModel;

// The scheduler's own window for one task's schedule: the list of its triggers with New and Delete, the fields of
// the selected trigger below it (with the task's idle wait for a trigger on idle), and when the task runs next. OK
// is refused, with the reason shown, while a trigger cannot be saved as it stands.
class TaskScheduleDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TaskScheduleDialog(const WorkItem& item, QWidget* parent = nullptr);

    // The task with the triggers and the idle wait as the window shows them.
    const WorkItem& item() const;

    void accept() override;

private:
    void selectRow(int row);
    void showSelected();
    void takeEdit();
    void showNextRun();
    int selectedRow() const;

    TriggerListModel* m_model;
    QListView* m_list;
    QPushButton* m_new;
    QPushButton* m_delete;
    TriggerEditor* m_editor;
    QLabel* m_noTrigger;
    QLabel* m_nextRun;
    QLabel* m_error;
};

// Lets the user change the schedule of a stored task and saves the task on OK, with its other settings and its run
// state as they are in the store then. False when the user cancelled or the task could not be read or saved (the
// user was told).
bool editTaskSchedule(TaskStore& store, const QString& taskName, QWidget* parent = nullptr);

} // namespace platform::tasks
