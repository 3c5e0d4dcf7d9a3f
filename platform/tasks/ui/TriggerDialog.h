#pragma once

#include "platform/tasks/TaskTrigger.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTimeEdit;
class QWidget;

namespace platform::tasks {

class TaskStore;

// The scheduler's own window for one task's trigger: its type, interval, days, start time, begin and end date, and
// whether it is enabled. The fields the window does not show (repetition, random delay, reserved words, the words
// of the type-dependent part the chosen type does not use) keep their values.
class TriggerDialog : public QDialog
{
    Q_OBJECT

public:
    TriggerDialog(const TaskTrigger& trigger, const QString& taskName, QWidget* parent = nullptr);

    // The trigger as the window shows it.
    TaskTrigger trigger() const;

    void accept() override;

private:
    void showTypeFields();
    void showNextRun();
    std::optional<quint32> monthDays() const;

    TaskTrigger m_original;
    QComboBox* m_type;
    QSpinBox* m_interval;
    QLabel* m_intervalUnit;
    QComboBox* m_week;
    std::array<QCheckBox*, 7> m_days {}; // Monday first
    QLineEdit* m_monthDays;
    std::array<QCheckBox*, 12> m_months {};
    QTimeEdit* m_startTime;
    QDateEdit* m_beginDate;
    QCheckBox* m_hasEndDate;
    QDateEdit* m_endDate;
    QCheckBox* m_enabled;
    QLabel* m_nextRun;
    QLabel* m_error;
    QWidget* m_intervalRow;
    QWidget* m_weekRow;
    QWidget* m_daysRow;
    QWidget* m_monthDaysRow;
    QWidget* m_monthsRow;
};

// Lets the user change the first trigger of a stored task (a daily one at noon from today when it has none) and
// saves the task on OK. False when the user cancelled or the task could not be read or saved (the user was told).
bool editTaskTrigger(TaskStore& store, const QString& taskName, QWidget* parent = nullptr);

} // namespace platform::tasks
