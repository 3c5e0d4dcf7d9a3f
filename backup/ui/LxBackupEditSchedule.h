#pragma once

#include "backup/JobEditRules.h"
#include "backup/LxTaskTriggers.h"
#include "foundation/ui/LxForm.h"

class QGroupBox;
class QListWidget;
class QPushButton;
class QTimeEdit;

// The schedule of a job's "Weekly / Daily" mode: the week days and the start time of the incremental and of the
// full backups. It works on copies of the two triggers and hands them back only on OK. A full and an incremental
// backup never start at the same time on the same day: with equal times, ticking a day in one list unticks it in
// the other, and OK takes the full days out of the incremental ones. Main thread.
class TfrmEditSchedule : public TLxForm
{
    Q_OBJECT

public:
    explicit TfrmEditSchedule(QWidget* Owner = nullptr);

    // Shows the two triggers: their days when they are weekly, and their start times.
    void SetTriggers(const TLxTaskTrigger& Inc, const TLxTaskTrigger& Full);

    QGroupBox* gbIncremental = nullptr;
    QListWidget* cbWeekDaysIncremental = nullptr;
    QTimeEdit* dtpIncremental = nullptr;
    QGroupBox* gbFull = nullptr;
    QListWidget* cbWeekDaysFull = nullptr;
    QTimeEdit* dtpFull = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // The working triggers; on OK they hold the dialog's values.
    TLxTaskTrigger IncTrigger;
    TLxTaskTrigger FullTrigger;

private:
    QGroupBox* makeGroup(const QString& Name, const QString& Title, const QString& Description, QListWidget*& Days,
        QTimeEdit*& Time, const QString& ListName, const QString& TimeName);
    void cbWeekDaysFullClickCheck(int Day);
    void cbWeekDaysIncrementalClickCheck(int Day);
    void btnOKClick();
    bool sameTimes() const;
    static backup::WeekDays daysOf(const QListWidget* List);
    static void showDays(QListWidget* List, const backup::WeekDays& Days);
    static void showTrigger(const TLxTaskTrigger& Trigger, QListWidget* List, QTimeEdit* Time);
    static void takeValues(TLxTaskTrigger& Trigger, const backup::WeekDays& Days, const QTimeEdit* Time);

    // The days are being filled from the triggers, not clicked.
    bool FShowing = false;
};

// Shows the schedule editor for the two triggers of a job; on OK both receive the dialog's values.
bool EditSchedule(TLxTaskTrigger& IncTrigger, TLxTaskTrigger& FullTrigger, QWidget* Owner = nullptr);
