/*
 * Works out when a task's triggers start it, whether a start is due now, and when a running start
 * has to end. A trigger's fields go through Search into nextOwnStart, which finds the plain
 * starts; nextRunTime adds the repetitions, and dueStart and stopTime build on its answer. A
 * search includes its `from`, so a walk over successive starts goes on from the last one plus 1
 * ms. Nothing is kept between calls: the caller remembers when it last looked, and a record that
 * makes no sense yields no time.
 */
#include "platform/tasks/TriggerEngine.h"

#include <algorithm>

namespace platform::tasks {

namespace {

// Monthly triggers are looked for this far ahead: a 29th of February can be eight years away.
constexpr int monthsAhead = 12 * 9;

// A start is due for the rest of its minute.
constexpr qint64 dueWindowMs = 60 * 1000;

// The local start on a date. A time inside a skipped hour moves to the first minute after the gap; a time that
// occurs twice gives its earlier occurrence.
QDateTime startOn(const QDate& date, const QTime& time)
{
    const QDateTime start(date, time);
    // Date and time are compared as well as validity, because a QDateTime made in a skipped hour
    // may come back valid but moved.
    if (!start.isValid() || start.date() != date || start.time() != time) {
        // With 02:00 to 03:00 skipped, 02:30 tries 02:31, 02:32 and so on until 03:00 holds. QTime
        // wraps at midnight, which makes `later` smaller than `time` and ends the loop.
        for (QTime later = time.addSecs(60); later > time; later = later.addSecs(60)) {
            const QDateTime candidate(date, later);
            if (candidate.isValid() && candidate.date() == date && candidate.time() == later)
                return candidate;
        }
        return {};
    }
    // Positive on a day the clocks go back: an offset of 7200 s at its midnight and 3600 s at the
    // next gives 3600.
    const int fallBack
        = QDateTime(date, QTime(0, 0)).offsetFromUtc() - QDateTime(date.addDays(1), QTime(0, 0)).offsetFromUtc();
    if (fallBack > 0) {
        const QDateTime earlier = start.addSecs(-fallBack);
        // The same wall-clock time an hour of elapsed time earlier means `start` was the second
        // occurrence. On the rest of that day the clock shows another time and `start` stands.
        if (earlier.date() == date && earlier.time() == time)
            return earlier;
    }
    return start;
}

quint16 dayBit(const QDate& date)
{
    // Qt counts Monday as 1 and Sunday as 7; the remainder makes Sunday 0, so Wednesday gives 1 <<
    // 3 = 0x08, as in DayBit.
    return quint16(1u << (date.dayOfWeek() % 7));
}

QDate weekStart(const QDate& date)
{
    return date.addDays(-(date.dayOfWeek() % 7));
}

// The limits of one search: the trigger's begin and end dates, its start time and the moment to
// search from. The other members mean something only once usable() has returned true.
class Search
{
public:
    Search(const TaskTrigger& trigger, const QDateTime& from)
        : m_from(from)
        , m_begin(trigger.beginYear, trigger.beginMonth, trigger.beginDay)
        , m_time(trigger.startHour, trigger.startMinute)
    {
        // Without the flag the end fields are ignored, whatever they hold; with it, an invalid end
        // date makes the trigger unusable.
        if (trigger.flags & TriggerFlag::HasEndDate)
            m_end = QDate(trigger.endYear, trigger.endMonth, trigger.endDay);
        // The first date worth trying. It is never before the begin date, so the day and week
        // counts taken from it are not negative.
        m_first = std::max(m_begin, from.toLocalTime().date());
    }

    bool usable() const
    {
        return m_begin.isValid() && m_time.isValid() && (!m_end || m_end->isValid()) && m_from.isValid();
    }
    QDate first() const { return m_first; }
    // The end date itself still starts the task.
    bool pastEnd(const QDate& date) const { return m_end && date > *m_end; }

    // The start on the date when it is a start at or after `from`.
    std::optional<QDateTime> startAt(const QDate& date) const
    {
        if (date < m_begin || pastEnd(date))
            return std::nullopt;
        const QDateTime start = startOn(date, m_time);
        if (!start.isValid() || start < m_from)
            return std::nullopt;
        return start;
    }

private:
    QDateTime m_from;
    QDate m_begin;
    std::optional<QDate> m_end;
    QTime m_time;
    QDate m_first;
};

// The first start of the trigger itself (no repetition) at or after `from`.
std::optional<QDateTime> nextOwnStart(const TaskTrigger& trigger, const QDateTime& from)
{
    if (trigger.flags & TriggerFlag::Disabled)
        return std::nullopt;
    const Search search(trigger, from);
    if (!search.usable())
        return std::nullopt;
    const QDate begin(trigger.beginYear, trigger.beginMonth, trigger.beginDay);

    // The stored number may match no enumerator; it then passes every case and reaches the empty
    // result at the end.
    switch (static_cast<TriggerType>(trigger.triggerType)) {
    case TriggerType::Once:
        return search.startAt(begin);

    case TriggerType::Daily: {
        const qint64 every = trigger.typeWord0;
        if (every == 0)
            return std::nullopt;
        const qint64 sinceBegin = begin.daysTo(search.first());
        // Rounds up to a whole number of intervals from the begin date: begin on the 1st, every 3
        // days, first date the 6th gives (5 + 2) / 3 * 3 = 6, so the 7th.
        QDate date = begin.addDays((sinceBegin + every - 1) / every * every);
        // The start on the first day can lie before `from`; the next one cannot.
        for (int attempt = 0; attempt < 2 && !search.pastEnd(date); ++attempt, date = date.addDays(every)) {
            if (const auto start = search.startAt(date))
                return start;
        }
        return std::nullopt;
    }

    case TriggerType::Weekly: {
        const qint64 every = trigger.typeWord0;
        const quint16 days = trigger.typeWord1 & DayBit::AllDays;
        if (every == 0 || days == 0)
            return std::nullopt;
        // Weeks run from Sunday; the week of the begin date is the first week that starts the task.
        const QDate firstWeek = weekStart(begin);
        const qint64 weeksSince = firstWeek.daysTo(weekStart(search.first())) / 7;
        QDate week = firstWeek.addDays((weeksSince + every - 1) / every * every * 7);
        // The selected days of the first week may all have passed; the second week lies wholly
        // ahead.
        for (int attempt = 0; attempt < 2; ++attempt, week = week.addDays(every * 7)) {
            for (QDate date = std::max(week, search.first()); date < week.addDays(7); date = date.addDays(1)) {
                if (search.pastEnd(date))
                    return std::nullopt;
                if (dayBit(date) & days) {
                    if (const auto start = search.startAt(date))
                        return start;
                }
            }
        }
        return std::nullopt;
    }

    case TriggerType::MonthlyDate:
    case TriggerType::MonthlyDayOfWeek: {
        const bool byDate = trigger.triggerType == quint32(TriggerType::MonthlyDate);
        // Both words make one mask for dates, while by day of week typeWord0 is the week and
        // typeWord1 the days; only the reading that fits the type is used below.
        const quint32 monthDays = trigger.typeWord0 | (quint32(trigger.typeWord1) << 16);
        const quint16 weekDays = trigger.typeWord1 & DayBit::AllDays;
        const quint16 week = trigger.typeWord0;
        const quint16 months = trigger.typeWord2 & 0xfff;
        const bool daysGiven
            = byDate ? monthDays != 0 : weekDays != 0 && week >= WhichWeek::First && week <= WhichWeek::Last;
        if (months == 0 || !daysGiven)
            return std::nullopt;
        const QDate first = search.first();
        // The limit also ends the search for a day that no selected month has, such as the 30th of
        // February.
        for (int ahead = 0; ahead < monthsAhead; ++ahead) {
            // Counted from the 1st, since adding months to a 31st would be clipped in shorter
            // months.
            const QDate month = QDate(first.year(), first.month(), 1).addMonths(ahead);
            if (search.pastEnd(month))
                return std::nullopt;
            if (!(months & (1u << (month.month() - 1))))
                continue;
            for (int day = 1; day <= month.daysInMonth(); ++day) {
                const QDate date(month.year(), month.month(), day);
                // The last week is the final seven days, 24 to 30 in a month of 30; otherwise days
                // 1 to 7 are week 1, 8 to 14 week 2.
                const bool selected = byDate ? (monthDays & (1u << (day - 1))) != 0
                                             : (dayBit(date) & weekDays)
                        && (week == WhichWeek::Last ? day + 7 > month.daysInMonth() : (day - 1) / 7 + 1 == week);
                if (selected && date >= first) {
                    if (const auto start = search.startAt(date))
                        return start;
                }
            }
        }
        return std::nullopt;
    }

    case TriggerType::OnIdle:
    case TriggerType::AtSystemStart:
    case TriggerType::AtLogon:
        break;
    }
    return std::nullopt;
}

struct Repetition
{
    qint64 intervalMs = 0;
    qint64 durationMs = 0;
};

// The trigger's repetition, when it has one.
std::optional<Repetition> repetitionOf(const TaskTrigger& trigger)
{
    // Widened before multiplying: 32 bits would overflow from 71583 minutes on.
    const qint64 intervalMs = qint64(trigger.minutesInterval) * 60 * 1000;
    const qint64 durationMs = qint64(std::min(trigger.minutesDuration, longestRepetitionMinutes)) * 60 * 1000;
    // A repetition must fall before the duration ends, so a duration equal to the interval leaves
    // none.
    if (intervalMs == 0 || durationMs <= intervalMs)
        return std::nullopt;
    return Repetition { intervalMs, durationMs };
}

// The end of the trigger's repetition duration that the start, one of the trigger's starts, lies in.
std::optional<QDateTime> durationEnd(const TaskTrigger& trigger, const QDateTime& start)
{
    const auto repetition = repetitionOf(trigger);
    if (!repetition || !(trigger.flags & TriggerFlag::KillAtDurationEnd))
        return std::nullopt;
    std::optional<QDateTime> latest;
    for (auto own = nextOwnStart(trigger, start.addMSecs(1 - repetition->durationMs)); own && *own <= start;
         own = nextOwnStart(trigger, own->addMSecs(1))) {
        // Own starts come in rising order, so the last match has the latest end. Own start 08:00,
        // every 10 minutes for 60: the start at 08:50 is 50 minutes on, a multiple of 10, and ends
        // at 09:00.
        if (own->msecsTo(start) % repetition->intervalMs == 0)
            latest = own->addMSecs(repetition->durationMs);
    }
    return latest;
}

} // namespace

std::optional<QDateTime> nextRunTime(const TaskTrigger& trigger, const QDateTime& from)
{
    std::optional<QDateTime> earliest = nextOwnStart(trigger, from);
    const auto repeats = repetitionOf(trigger);
    if (!repeats || !from.isValid())
        return earliest;
    const qint64 intervalMs = repeats->intervalMs;
    const qint64 durationMs = repeats->durationMs;
    // Repetitions count elapsed time from their start, so a change of the clocks neither skips nor doubles one.
    // Only the starts within the duration before `from` can repeat at or after it.
    for (auto start = nextOwnStart(trigger, from.addMSecs(1 - durationMs)); start && *start < from;
         start = nextOwnStart(trigger, start->addMSecs(1))) {
        // Rounds up to the first repetition not before `from`: from 08:12, a start at 08:00 every
        // 10 minutes gives 2 steps, 08:20.
        const qint64 steps = (start->msecsTo(from) + intervalMs - 1) / intervalMs;
        // The end of the duration is excluded: with 60 minutes, 08:51 needs 6 steps, and 09:00 is
        // no start.
        if (steps * intervalMs >= durationMs)
            continue;
        const QDateTime repetition = start->addMSecs(steps * intervalMs);
        if (!earliest || repetition < *earliest)
            earliest = repetition;
    }
    return earliest;
}

std::optional<QDateTime> nextRunTime(const WorkItem& item, const QDateTime& from)
{
    if (item.flags & TaskFlag::Disabled)
        return std::nullopt;
    std::optional<QDateTime> earliest;
    for (const TaskTrigger& trigger : item.triggers) {
        const auto next = nextRunTime(trigger, from);
        if (next && (!earliest || *next < *earliest))
            earliest = next;
    }
    return earliest;
}

QList<TriggerType> eventKinds(const WorkItem& item, const QDateTime& now)
{
    QList<TriggerType> kinds;
    if (item.flags & TaskFlag::Disabled)
        return kinds;
    const QDate today = now.toLocalTime().date();
    const auto inForce = [&](const TaskTrigger& trigger) {
        const QDate begin(trigger.beginYear, trigger.beginMonth, trigger.beginDay);
        // An invalid QDate compares below every valid one, so a flagged but invalid end date
        // counts as ended.
        const bool ended = (trigger.flags & TriggerFlag::HasEndDate)
            && !(QDate(trigger.endYear, trigger.endMonth, trigger.endDay) >= today);
        return !(trigger.flags & TriggerFlag::Disabled) && !(begin.isValid() && begin > today) && !ended;
    };
    for (const TriggerType kind : { TriggerType::OnIdle, TriggerType::AtSystemStart, TriggerType::AtLogon }) {
        const bool starts = std::any_of(item.triggers.cbegin(), item.triggers.cend(),
            [&](const TaskTrigger& t) { return t.triggerType == quint32(kind) && inForce(t); });
        if (starts)
            kinds.append(kind);
    }
    return kinds;
}

std::optional<QDateTime> stopTime(const WorkItem& item, const QDateTime& start)
{
    if (!start.isValid())
        return std::nullopt;
    std::optional<QDateTime> latest;
    for (const TaskTrigger& trigger : item.triggers) {
        // `start` must be the exact time of the trigger, not the moment the program was launched,
        // or no trigger matches and there is no stop time.
        if (nextRunTime(trigger, start) != start)
            continue;
        const auto end = durationEnd(trigger, start);
        // One trigger without an end outweighs the ends of the others.
        if (!end)
            return std::nullopt;
        if (!latest || *end > *latest)
            latest = end;
    }
    return latest;
}

DueStart dueStart(const WorkItem& item, const QDateTime& lastLook, const QDateTime& now, bool lastStartRuns)
{
    // Covers the 60 s up to `now`, its old edge excluded: a start at 08:00 is found until
    // 08:00:59.999 and no longer at 08:01:00.
    QDateTime from = now.addMSecs(1 - dueWindowMs);
    if (lastLook.isValid() && lastLook >= from)
        from = lastLook.addMSecs(1);
    const auto start = nextRunTime(item, from);
    if (!start || *start > now)
        return {};
    return { lastStartRuns ? StartCheck::StillRunning : StartCheck::Start, *start };
}

} // namespace platform::tasks
