#pragma once

#include "platform/tasks/TaskTrigger.h"

#include <QWidget>

#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFormLayout;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTimeEdit;

namespace platform::tasks {

// The fields of one trigger: its type, interval, days, start time, begin and end date, repetition within a
// duration, and whether it is enabled; for a trigger on idle also the task's idle wait, which all its triggers on
// idle share. Rows the chosen type does not use are hidden. The fields the editor does not show (random delay,
// reserved words, the words of the type-dependent part the chosen type does not use, the start time and repetition
// of a type without a start time) keep their values.
class TriggerEditor : public QWidget
{
    Q_OBJECT

public:
    explicit TriggerEditor(QWidget* parent = nullptr);

    // Shows `trigger`; emits no changed().
    void setTrigger(const TaskTrigger& trigger);
    // The trigger as the editor shows it.
    TaskTrigger trigger() const;
    // False when the days of the month cannot be read; the text is then left as typed and trigger() keeps the
    // days the trigger had.
    bool monthDaysValid() const;
    void focusMonthDays();

    // Shows the task's idle wait; emits no idleWaitChanged().
    void setIdleWait(quint16 minutes, quint16 deadlineMinutes);
    quint16 idleMinutes() const;
    quint16 idleDeadlineMinutes() const;

signals:
    // The user changed a field of the trigger.
    void changed();
    // The user changed the idle wait.
    void idleWaitChanged();

private:
    void showTypeFields();
    void fieldChanged();

    TaskTrigger m_original;
    bool m_loading = false;
    QFormLayout* m_form;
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
    QCheckBox* m_repeat;
    QSpinBox* m_repeatInterval;
    QSpinBox* m_repeatHours;
    QSpinBox* m_repeatMinutes;
    QCheckBox* m_stopAtEnd;
    QCheckBox* m_enabled;
    QSpinBox* m_idleMinutes;
    QSpinBox* m_idleDeadline;
    QWidget* m_intervalRow;
    QWidget* m_daysRow;
    QWidget* m_monthsRow;
    QWidget* m_endRow;
    QWidget* m_repeatRow;
    QWidget* m_durationRow;
    QWidget* m_idleRow;
};

} // namespace platform::tasks
