#pragma once

#include "platform/tasks/WorkItem.h"

#include <QAbstractListModel>
#include <QDateTime>

#include <optional>

namespace platform::tasks {

// The triggers of one task as the schedule window lists them: one row per trigger, in the task's order, shown as a
// sentence ("1. At 12:00 every Mon, Fri of every week, starting 2027-01-04"). The window adds, changes and deletes
// rows here and saves item() when the user confirms; what a row does not change of a trigger or of the task stays as
// it was given. Main thread only, like any model.
class TriggerListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit TriggerListModel(const WorkItem& item, QObject* parent = nullptr);

    const WorkItem& item() const { return m_item; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const TaskTrigger& trigger(int row) const { return m_item.triggers.at(row); }
    void setTrigger(int row, const TaskTrigger& trigger);
    // Appends a trigger that starts the task daily at noon from `today`; gives its row.
    int addTrigger(const QDate& today);
    void removeTrigger(int row);
    // The task's idle wait (WorkItem::idleMinutes and idleDeadlineMinutes), which its triggers on idle use.
    void setIdleWait(quint16 minutes, quint16 deadlineMinutes);

    // The first row whose trigger cannot be saved as it is, with the reason; none when all can.
    std::optional<std::pair<int, QString>> firstProblem() const;

    // When the task starts next after `now`: a time, the event it waits for when it has no time, or "Never".
    QString nextRunText(const QDateTime& now) const;

    // The day-mask bits from Monday to Sunday, the order in which the week is shown.
    static constexpr quint16 weekDayBits[7] = { DayBit::Monday, DayBit::Tuesday, DayBit::Wednesday, DayBit::Thursday,
        DayBit::Friday, DayBit::Saturday, DayBit::Sunday };
    // Whether triggers of the type start the task at a time of day, with dates and repetition (the others wait
    // for an event).
    static bool hasStartTime(quint32 type) { return type <= quint32(TriggerType::MonthlyDayOfWeek); }

    // The trigger as one sentence, without its row number.
    static QString describe(const TaskTrigger& trigger);
    // Why the trigger cannot be saved as it is; empty when it can.
    static QString problem(const TaskTrigger& trigger);

    // The days of a monthly trigger's day mask as the user types them ("1, 15, 31") and back; none when the text
    // holds anything but day numbers from 1 to 31.
    static QString monthDaysText(quint32 mask);
    static std::optional<quint32> parseMonthDays(const QString& text);

private:
    WorkItem m_item;
};

} // namespace platform::tasks
