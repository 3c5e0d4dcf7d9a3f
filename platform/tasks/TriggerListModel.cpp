/*
 * Shows the triggers of one task as numbered sentences in a flat list and lets an editor change
 * them. Edits go to the model's own copy, m_item, and are announced through the usual model
 * signals. describe() words a trigger, problem() says why an edited one should be refused, and
 * nextRunText() asks the trigger engine about the whole task. The day-mask helpers turn a mask
 * into text and back.
 */
#include "platform/tasks/TriggerListModel.h"

#include "platform/tasks/TriggerEngine.h"

#include <QLocale>
#include <QRegularExpression>

namespace platform::tasks {

namespace {

QString dateText(quint16 year, quint16 month, quint16 day)
{
    const QDate date(year, month, day);
    // An invalid date is put into words, so that the sentence around it has no hole.
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : TriggerListModel::tr("no valid date");
}

QString beginText(const TaskTrigger& t)
{
    return dateText(t.beginYear, t.beginMonth, t.beginDay);
}

} // namespace

TriggerListModel::TriggerListModel(const WorkItem& item, QObject* parent)
    : QAbstractListModel(parent)
    , m_item(item)
{
}

int TriggerListModel::rowCount(const QModelIndex& parent) const
{
    // The rows have no children, so a valid parent has none to report.
    return parent.isValid() ? 0 : int(m_item.triggers.size());
}

QVariant TriggerListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    // The sentence is inserted last, so nothing in it can be taken for a place marker.
    return tr("%1. %2").arg(index.row() + 1).arg(describe(trigger(index.row())));
}

void TriggerListModel::setTrigger(int row, const TaskTrigger& trigger)
{
    // An unchanged trigger sends no signal. The row must exist, as at() does not check it in a way
    // a caller can recover from.
    if (m_item.triggers.at(row) == trigger)
        return;
    m_item.triggers[row] = trigger;
    emit dataChanged(index(row), index(row));
}

// The new trigger is complete as it stands: daily at 12:00 from `today`, which must be a valid
// date.
int TriggerListModel::addTrigger(const QDate& today)
{
    TaskTrigger trigger;
    trigger.beginYear = quint16(today.year());
    trigger.beginMonth = quint16(today.month());
    trigger.beginDay = quint16(today.day());
    trigger.startHour = 12;
    trigger.triggerType = quint32(TriggerType::Daily);
    // An interval of 0 would never start the task.
    trigger.typeWord0 = 1;
    const int row = rowCount();
    // Views rely on the announcement coming before the list changes, and on the matching end call
    // after it.
    beginInsertRows({}, row, row);
    m_item.triggers.append(trigger);
    endInsertRows();
    return row;
}

void TriggerListModel::removeTrigger(int row)
{
    beginRemoveRows({}, row, row);
    m_item.triggers.removeAt(row);
    endRemoveRows();
    // The rows behind it are numbered anew.
    if (row < rowCount())
        emit dataChanged(index(row), index(rowCount() - 1));
}

// No signal is sent, because no row's text mentions the idle wait.
void TriggerListModel::setIdleWait(quint16 minutes, quint16 deadlineMinutes)
{
    m_item.idleMinutes = minutes;
    m_item.idleDeadlineMinutes = deadlineMinutes;
}

std::optional<std::pair<int, QString>> TriggerListModel::firstProblem() const
{
    for (int row = 0; row < rowCount(); ++row) {
        if (const QString why = problem(trigger(row)); !why.isEmpty())
            return std::pair { row, why };
    }
    return std::nullopt;
}

QString TriggerListModel::nextRunText(const QDateTime& now) const
{
    if (const auto next = nextRunTime(m_item, now))
        return QLocale().toString(*next, QStringLiteral("ddd yyyy-MM-dd HH:mm"));
    // Only a task with no coming start time is described by an event, and then by the first kind
    // eventKinds lists: idle before system start before logon.
    if (const QList<TriggerType> events = eventKinds(m_item, now); !events.isEmpty()) {
        // A bare trigger with the type set is enough, since describe() reads no dates or times
        // into the text of event types.
        TaskTrigger event;
        event.triggerType = quint32(events.first());
        return describe(event);
    }
    return tr("Never");
}

// Words any record, including those the engine gives no time, so that odd values stay visible in
// the list.
QString TriggerListModel::describe(const TaskTrigger& t)
{
    const QLocale locale;
    const auto dayNames = [&locale](quint16 mask) {
        QStringList names;
        for (int i = 0; i < 7; ++i) {
            // weekDayBits has to run from Monday to Sunday, because QLocale counts Monday as day
            // 1.
            if (mask & weekDayBits[i])
                names << locale.dayName(i + 1, QLocale::ShortFormat);
        }
        return names.join(QStringLiteral(", "));
    };
    const auto monthNames = [&locale](quint16 mask) {
        // Only the low twelve bits are months; higher ones are ignored here as in the engine.
        if ((mask & 0xfff) == 0xfff)
            return tr("every month");
        QStringList names;
        for (int i = 0; i < 12; ++i) {
            if (mask & (1u << i))
                names << locale.monthName(i + 1, QLocale::ShortFormat);
        }
        return names.isEmpty() ? tr("no month") : names.join(QStringLiteral(", "));
    };
    // `many` needs a %1 for the number; 0 takes the plural.
    const auto count = [](quint32 n, const QString& one, const QString& many) { return n == 1 ? one : many.arg(n); };

    const QTime start(t.startHour, t.startMinute);
    const QString time = start.isValid() ? start.toString(QStringLiteral("HH:mm")) : tr("no valid time");
    QString text;
    switch (static_cast<TriggerType>(t.triggerType)) {
    case TriggerType::Once:
        text = tr("At %1 on %2").arg(time, beginText(t));
        break;
    case TriggerType::Daily:
        text = tr("At %1 %2").arg(time, count(t.typeWord0, tr("every day"), tr("every %1 days")));
        break;
    case TriggerType::Weekly: {
        const QString weeks = count(t.typeWord0, tr("every week"), tr("every %1 weeks"));
        const QString days = dayNames(t.typeWord1);
        text = days.isEmpty() ? tr("At %1 on no day of %2").arg(time, weeks)
                              : tr("At %1 every %2 of %3").arg(time, days, weeks);
        break;
    }
    case TriggerType::MonthlyDate: {
        const QString days = monthDaysText(t.typeWord0 | (quint32(t.typeWord1) << 16));
        text = days.isEmpty() ? tr("At %1 on no day of %2").arg(time, monthNames(t.typeWord2))
                              : tr("At %1 on day %2 of %3").arg(time, days, monthNames(t.typeWord2));
        break;
    }
    case TriggerType::MonthlyDayOfWeek: {
        // QT_TR_NOOP only marks the words for translation; tr() looks them up when the text is
        // made.
        static const char* const weeks[] = { QT_TR_NOOP("first"), QT_TR_NOOP("second"), QT_TR_NOOP("third"),
            QT_TR_NOOP("fourth"), QT_TR_NOOP("last") };
        // The range check also guards the array index: week 5 reads the entry 4, "last", and 0
        // becomes "unknown".
        const QString week = t.typeWord0 >= 1 && t.typeWord0 <= 5 ? tr(weeks[t.typeWord0 - 1]) : tr("unknown");
        const QString days = dayNames(t.typeWord1);
        text = days.isEmpty() ? tr("At %1 on no day of %2").arg(time, monthNames(t.typeWord2))
                              : tr("At %1 on the %2 %3 of %4").arg(time, week, days, monthNames(t.typeWord2));
        break;
    }
    case TriggerType::OnIdle:
        text = tr("When the computer is idle");
        break;
    case TriggerType::AtSystemStart:
        text = tr("At system start");
        break;
    case TriggerType::AtLogon:
        text = tr("At logon");
        break;
    default:
        text = tr("Of type %1, which this scheduler does not run").arg(t.triggerType);
        break;
    }
    if (hasStartTime(t.triggerType)) {
        // The text of a single start already names its date.
        if (t.triggerType != quint32(TriggerType::Once))
            text += tr(", starting %1").arg(beginText(t));
        if (t.flags & TriggerFlag::HasEndDate)
            text += tr(", until %1").arg(dateText(t.endYear, t.endMonth, t.endDay));
        // Either value is enough to show the repetition, even one the engine ignores.
        if (t.minutesInterval != 0 || t.minutesDuration != 0) {
            const quint32 hours = t.minutesDuration / 60;
            const quint32 minutes = t.minutesDuration % 60;
            QStringList duration;
            if (hours != 0)
                duration << count(hours, tr("1 hour"), tr("%1 hours"));
            // 125 minutes read "2 hours 5 minutes" and 60 just "1 hour"; a duration of 0 still
            // gives "0 minutes".
            if (minutes != 0 || hours == 0)
                duration << count(minutes, tr("1 minute"), tr("%1 minutes"));
            text += tr(", %1 for %2")
                        .arg(count(t.minutesInterval, tr("every minute"), tr("every %1 minutes")),
                            duration.join(QLatin1Char(' ')));
        }
    }
    if (t.flags & TriggerFlag::Disabled)
        text += tr(" (disabled)");
    return text;
}

// Returns an empty string when nothing is wrong. Only the end date and the repetition are judged;
// other fields that keep a trigger from starting are not reported.
QString TriggerListModel::problem(const TaskTrigger& t)
{
    if (!hasStartTime(t.triggerType))
        return {};
    if (t.flags & TriggerFlag::HasEndDate) {
        const QDate begin(t.beginYear, t.beginMonth, t.beginDay);
        const QDate end(t.endYear, t.endMonth, t.endDay);
        // Equal dates pass, as the end date is included. Invalid dates are not compared.
        if (begin.isValid() && end.isValid() && end < begin)
            return tr("The end date is before the start date.");
    }
    if (t.minutesInterval != 0 || t.minutesDuration != 0) {
        if (t.minutesInterval == 0)
            return tr("A repeated task needs the minutes between its starts.");
        // The engine drops such a repetition without a word, so 60 minutes every 60 minutes is
        // refused here.
        if (t.minutesDuration <= t.minutesInterval)
            return tr("The repetition must last longer than the minutes between its starts.");
        // The engine would cut the duration to 527040 minutes, which the message gives as 8784
        // hours.
        if (t.minutesDuration > longestRepetitionMinutes)
            return tr("A repetition lasts at most %1 hours (366 days).").arg(longestRepetitionMinutes / 60);
    }
    return {};
}

// An empty mask gives an empty text, which describe() takes as "no day".
QString TriggerListModel::monthDaysText(quint32 mask)
{
    QStringList days;
    // All 32 bits are shown, though parseMonthDays accepts days only up to 31.
    for (int day = 1; day <= 32; ++day) {
        if (mask & (1u << (day - 1)))
            days.append(QString::number(day));
    }
    return days.join(QStringLiteral(", "));
}

// "1, 15; 31" sets bits 0, 14 and 30. Repeated days merge, and one bad part such as "1-5" rejects
// the whole text. An empty text is accepted as mask 0, which callers must tell apart from no
// value.
std::optional<quint32> TriggerListModel::parseMonthDays(const QString& text)
{
    quint32 mask = 0;
    const QStringList parts = text.split(QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        bool ok = false;
        const int day = part.toInt(&ok);
        if (!ok || day < 1 || day > 31)
            return std::nullopt;
        mask |= 1u << (day - 1);
    }
    return mask;
}

} // namespace platform::tasks
