/*
 * Builds a form for one trigger and converts between the trigger's packed words and flags and the
 * form's widgets. setTrigger() keeps a copy of the trigger and fills the widgets from it;
 * trigger() starts from that copy and overwrites what the chosen type uses, so the rest comes back
 * unchanged. Edits to trigger fields go through fieldChanged(), which refreshes the visible rows
 * and emits changed(). While m_loading is set the same handlers run but emit nothing, so filling
 * the form does not count as an edit. The idle wait travels apart from the trigger, with its own
 * setter, getters and signal.
 */
#include "platform/tasks/ui/TriggerEditor.h"

#include "platform/tasks/TriggerListModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSpinBox>
#include <QTimeEdit>

#include <limits>

namespace platform::tasks {

namespace {

// setTrigger() takes every type above this value as unknown, so AtLogon has to stay the highest of
// the types listed in the constructor.
constexpr quint32 lastKnownType = quint32(TriggerType::AtLogon);

// A stored date that is no calendar date, such as 0-0-0 or 30 February, becomes today, because a
// date edit has to show some valid date.
QDate dateOf(quint16 year, quint16 month, quint16 day)
{
    const QDate date(year, month, day);
    return date.isValid() ? date : QDate::currentDate();
}

// Wraps a layout in one widget, so that the form can show, hide or disable several controls as a
// single field. The margins are zero so that the row lines up with the plain fields.
QWidget* row(QLayout* layout)
{
    auto* widget = new QWidget;
    layout->setContentsMargins(0, 0, 0, 0);
    widget->setLayout(layout);
    return widget;
}

// The range also limits later setValue() calls: a value outside it is moved to the nearest end.
QSpinBox* spinBox(const char* name, int minimum, int maximum)
{
    auto* box = new QSpinBox;
    box->setObjectName(QLatin1String(name));
    box->setRange(minimum, maximum);
    return box;
}

QDateEdit* dateEdit(const char* name)
{
    auto* edit = new QDateEdit;
    edit->setObjectName(QLatin1String(name));
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return edit;
}

// What a repetition that the user switches on offers first.
constexpr int offeredRepeatMinutes = 10;
// Together with the ten minutes above, this fills the repetition boxes while they are disabled;
// trigger() writes zeros until the user checks "Every".
constexpr int offeredRepeatHours = 1;

} // namespace

// The widgets are made without a parent and get one when their layout joins the form. The signals
// are connected before the first setTrigger(), which therefore relies on m_loading to stay silent.
TriggerEditor::TriggerEditor(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TriggerEditor"));

    // Each item carries its type as data, and the other methods read that data rather than the
    // index.
    m_type = new QComboBox;
    m_type->setObjectName(QStringLiteral("typeBox"));
    m_type->addItem(tr("Once"), quint32(TriggerType::Once));
    m_type->addItem(tr("Daily"), quint32(TriggerType::Daily));
    m_type->addItem(tr("Weekly"), quint32(TriggerType::Weekly));
    m_type->addItem(tr("Monthly, on days of the month"), quint32(TriggerType::MonthlyDate));
    m_type->addItem(tr("Monthly, on days of a week"), quint32(TriggerType::MonthlyDayOfWeek));
    m_type->addItem(tr("When the computer is idle"), quint32(TriggerType::OnIdle));
    m_type->addItem(tr("At system start"), quint32(TriggerType::AtSystemStart));
    m_type->addItem(tr("At logon"), quint32(TriggerType::AtLogon));

    // The upper limit is the largest value that fits in the 16-bit typeWord0, where trigger()
    // stores it.
    m_interval = spinBox("intervalBox", 1, 65535);
    m_intervalUnit = new QLabel;
    auto* intervalLayout = new QHBoxLayout;
    intervalLayout->addWidget(m_interval);
    intervalLayout->addWidget(m_intervalUnit);
    intervalLayout->addStretch();
    m_intervalRow = row(intervalLayout);

    // The item data, 1 to 5, is the number kept in typeWord0 for a monthly trigger on days of a
    // week.
    m_week = new QComboBox;
    m_week->setObjectName(QStringLiteral("weekBox"));
    m_week->addItem(tr("First"), 1);
    m_week->addItem(tr("Second"), 2);
    m_week->addItem(tr("Third"), 3);
    m_week->addItem(tr("Fourth"), 4);
    m_week->addItem(tr("Last"), 5);

    auto* daysLayout = new QHBoxLayout;
    const QLocale locale;
    // QLocale counts days from 1 for Monday, so index 0 is Monday here and must match index 0 of
    // weekDayBits.
    for (int i = 0; i < 7; ++i) {
        m_days[i] = new QCheckBox(locale.dayName(i + 1, QLocale::ShortFormat));
        m_days[i]->setObjectName(QStringLiteral("dayBox%1").arg(i + 1));
        daysLayout->addWidget(m_days[i]);
    }
    daysLayout->addStretch();
    m_daysRow = row(daysLayout);

    m_monthDays = new QLineEdit;
    m_monthDays->setObjectName(QStringLiteral("monthDaysEdit"));
    m_monthDays->setPlaceholderText(tr("for example 1, 15, 31"));

    auto* monthsLayout = new QGridLayout;
    // Two rows of six: July, at index 6, starts the second row at column 0.
    for (int i = 0; i < 12; ++i) {
        m_months[i] = new QCheckBox(locale.monthName(i + 1, QLocale::ShortFormat));
        m_months[i]->setObjectName(QStringLiteral("monthBox%1").arg(i + 1));
        monthsLayout->addWidget(m_months[i], i / 6, i % 6);
    }
    m_monthsRow = row(monthsLayout);

    m_startTime = new QTimeEdit;
    m_startTime->setObjectName(QStringLiteral("startTimeEdit"));
    m_startTime->setDisplayFormat(QStringLiteral("HH:mm"));

    m_beginDate = dateEdit("beginDateEdit");
    m_hasEndDate = new QCheckBox(tr("Until"));
    m_hasEndDate->setObjectName(QStringLiteral("endDateBox"));
    m_endDate = dateEdit("endDateEdit");
    auto* endLayout = new QHBoxLayout;
    endLayout->addWidget(m_hasEndDate);
    endLayout->addWidget(m_endDate);
    endLayout->addStretch();
    m_endRow = row(endLayout);

    m_repeat = new QCheckBox(tr("Every"));
    m_repeat->setObjectName(QStringLiteral("repeatBox"));
    // A spin box holds an int while the stored interval is an unsigned 32-bit number, so the range
    // ends at the int maximum and setTrigger() caps larger values to it.
    m_repeatInterval = spinBox("repeatIntervalBox", 1, std::numeric_limits<int>::max());
    auto* repeatLayout = new QHBoxLayout;
    repeatLayout->addWidget(m_repeat);
    repeatLayout->addWidget(m_repeatInterval);
    repeatLayout->addWidget(new QLabel(tr("minutes")));
    repeatLayout->addStretch();
    m_repeatRow = row(repeatLayout);

    // The duration is a 32-bit count of minutes.
    m_repeatHours = spinBox("repeatHoursBox", 0, int(std::numeric_limits<quint32>::max() / 60));
    m_repeatMinutes = spinBox("repeatMinutesBox", 0, 59);
    m_stopAtEnd = new QCheckBox(tr("then stop a start that still runs"));
    m_stopAtEnd->setObjectName(QStringLiteral("stopAtEndBox"));
    auto* durationLayout = new QHBoxLayout;
    durationLayout->addWidget(m_repeatHours);
    durationLayout->addWidget(new QLabel(tr("hours")));
    durationLayout->addWidget(m_repeatMinutes);
    durationLayout->addWidget(new QLabel(tr("minutes,")));
    durationLayout->addWidget(m_stopAtEnd);
    durationLayout->addStretch();
    m_durationRow = row(durationLayout);

    // Every stored value can be shown as it is.
    m_idleMinutes = spinBox("idleMinutesBox", 0, std::numeric_limits<quint16>::max());
    m_idleDeadline = spinBox("idleDeadlineBox", 0, std::numeric_limits<quint16>::max());
    auto* idleLayout = new QHBoxLayout;
    idleLayout->addWidget(m_idleMinutes);
    idleLayout->addWidget(new QLabel(tr("minutes, waiting up to")));
    idleLayout->addWidget(m_idleDeadline);
    idleLayout->addWidget(new QLabel(tr("minutes for that")));
    idleLayout->addStretch();
    m_idleRow = row(idleLayout);

    m_enabled = new QCheckBox(tr("Enabled"));
    m_enabled->setObjectName(QStringLiteral("enabledBox"));

    // showTypeFields() finds rows by their field widget, so the widget passed to addRow() here
    // must be the same one that it passes to setRowVisible().
    m_form = new QFormLayout(this);
    m_form->setContentsMargins(0, 0, 0, 0);
    m_form->addRow(tr("Schedule:"), m_type);
    m_form->addRow(tr("Every:"), m_intervalRow);
    m_form->addRow(tr("Week of the month:"), m_week);
    m_form->addRow(tr("On:"), m_daysRow);
    m_form->addRow(tr("Days of the month:"), m_monthDays);
    m_form->addRow(tr("Months:"), m_monthsRow);
    m_form->addRow(tr("Start time:"), m_startTime);
    m_form->addRow(tr("Starting on:"), m_beginDate);
    m_form->addRow(tr("Ending:"), m_endRow);
    m_form->addRow(tr("Repeat:"), m_repeatRow);
    m_form->addRow(tr("For:"), m_durationRow);
    m_form->addRow(tr("Idle for:"), m_idleRow);
    m_form->addRow(QString(), m_enabled);

    connect(m_type, &QComboBox::currentIndexChanged, this, [this] {
        showTypeFields();
        fieldChanged();
    });
    for (QCheckBox* box : m_days)
        connect(box, &QCheckBox::toggled, this, &TriggerEditor::fieldChanged);
    for (QCheckBox* box : m_months)
        connect(box, &QCheckBox::toggled, this, &TriggerEditor::fieldChanged);
    for (QCheckBox* box : { m_hasEndDate, m_repeat, m_stopAtEnd, m_enabled })
        connect(box, &QCheckBox::toggled, this, &TriggerEditor::fieldChanged);
    for (QSpinBox* box : { m_interval, m_repeatInterval, m_repeatHours, m_repeatMinutes })
        connect(box, &QSpinBox::valueChanged, this, &TriggerEditor::fieldChanged);
    connect(m_week, &QComboBox::currentIndexChanged, this, &TriggerEditor::fieldChanged);
    connect(m_monthDays, &QLineEdit::textChanged, this, &TriggerEditor::fieldChanged);
    connect(m_startTime, &QTimeEdit::timeChanged, this, &TriggerEditor::fieldChanged);
    connect(m_beginDate, &QDateEdit::dateChanged, this, &TriggerEditor::fieldChanged);
    connect(m_endDate, &QDateEdit::dateChanged, this, &TriggerEditor::fieldChanged);
    // The idle wait is not part of what trigger() returns, so these boxes bypass fieldChanged()
    // and emit their own signal under the same m_loading guard.
    for (QSpinBox* box : { m_idleMinutes, m_idleDeadline }) {
        connect(box, &QSpinBox::valueChanged, this, [this] {
            if (!m_loading)
                emit idleWaitChanged();
        });
    }
    // Puts the widgets in a consistent state from a default trigger before the caller sets one. It
    // has to come after the form is built, since showTypeFields() works on its rows.
    setTrigger(m_original);
}

void TriggerEditor::setTrigger(const TaskTrigger& trigger)
{
    // The setters below fire the connected signals at once, so the flag has to cover all of them.
    m_loading = true;
    m_original = trigger;

    // A type this scheduler does not know stays selectable as it was read, so that it is not lost.
    for (int i = m_type->count() - 1; i >= 0 && m_type->itemData(i).toUInt() > lastKnownType; --i)
        m_type->removeItem(i);
    if (trigger.triggerType > lastKnownType)
        m_type->addItem(tr("Not run by this scheduler (type %1)").arg(trigger.triggerType), trigger.triggerType);
    // The lookup finds an unknown type too, because its item was added just above.
    m_type->setCurrentIndex(m_type->findData(trigger.triggerType));

    const TriggerType type = static_cast<TriggerType>(trigger.triggerType);
    const bool hasInterval = type == TriggerType::Daily || type == TriggerType::Weekly;
    // A stored interval of 0 is shown as 1. Types without an interval also show 1, which is then
    // the starting value when the user switches to daily or weekly.
    m_interval->setValue(hasInterval ? std::max<int>(1, trigger.typeWord0) : 1);
    // A week number that is not in the list gives -1 from findData(), which becomes index 0,
    // "First".
    m_week->setCurrentIndex(
        type == TriggerType::MonthlyDayOfWeek ? std::max(0, m_week->findData(int(trigger.typeWord0))) : 0);
    const bool hasDayMask = type == TriggerType::Weekly || type == TriggerType::MonthlyDayOfWeek;
    for (int i = 0; i < 7; ++i)
        m_days[i]->setChecked(hasDayMask && (trigger.typeWord1 & TriggerListModel::weekDayBits[i]));
    // The days of the month form one 32-bit mask, with its low half in typeWord0 and its high half
    // in typeWord1: words 0x8001 and 0x4000 join to 0x40008001.
    m_monthDays->setText(type == TriggerType::MonthlyDate
            ? TriggerListModel::monthDaysText(trigger.typeWord0 | (quint32(trigger.typeWord1) << 16))
            : QString());
    const bool hasMonths = type == TriggerType::MonthlyDate || type == TriggerType::MonthlyDayOfWeek;
    // For a type without months all twelve boxes are checked, so that a switch to a monthly type
    // starts with every month. The week days, in contrast, start unchecked.
    for (int i = 0; i < 12; ++i)
        m_months[i]->setChecked(!hasMonths || (trigger.typeWord2 & (1u << i)));

    // An impossible time, such as hour 24, is shown as midnight.
    const QTime start(trigger.startHour, trigger.startMinute);
    m_startTime->setTime(start.isValid() ? start : QTime(0, 0));
    m_beginDate->setDate(dateOf(trigger.beginYear, trigger.beginMonth, trigger.beginDay));
    m_hasEndDate->setChecked(trigger.flags & TriggerFlag::HasEndDate);
    m_endDate->setDate(dateOf(trigger.endYear, trigger.endMonth, trigger.endDay));

    // Either number alone counts as a repetition, so a trigger with only a duration still shows
    // the box checked.
    const bool repeats = trigger.minutesInterval != 0 || trigger.minutesDuration != 0;
    m_repeat->setChecked(repeats);
    m_repeatInterval->setValue(repeats
            ? int(std::min<quint32>(trigger.minutesInterval, std::numeric_limits<int>::max()))
            : offeredRepeatMinutes);
    // The duration is split for display: 90 minutes show as 1 hour and 30 minutes.
    m_repeatHours->setValue(repeats ? int(trigger.minutesDuration / 60) : offeredRepeatHours);
    m_repeatMinutes->setValue(repeats ? int(trigger.minutesDuration % 60) : 0);
    m_stopAtEnd->setChecked(trigger.flags & TriggerFlag::KillAtDurationEnd);

    m_enabled->setChecked(!(trigger.flags & TriggerFlag::Disabled));
    // Needed even though the handlers call it, because a widget emits nothing when it is set to
    // the value it already has.
    showTypeFields();
    m_loading = false;
}

// Sets row visibility from the chosen type and the enabled state from the check boxes. It only
// reads the type and the boxes and changes none of the values, so handlers may call it at any
// time, also during loading.
void TriggerEditor::showTypeFields()
{
    const quint32 type = m_type->currentData().toUInt();
    const bool daily = type == quint32(TriggerType::Daily);
    const bool weekly = type == quint32(TriggerType::Weekly);
    const bool byDate = type == quint32(TriggerType::MonthlyDate);
    const bool byWeekDay = type == quint32(TriggerType::MonthlyDayOfWeek);
    const bool timed = TriggerListModel::hasStartTime(type);
    m_intervalUnit->setText(daily ? tr("days") : tr("weeks"));
    if (auto* dateLabel = qobject_cast<QLabel*>(m_form->labelForField(m_beginDate)))
        dateLabel->setText(type == quint32(TriggerType::Once) ? tr("On the day:") : tr("Starting on:"));
    m_form->setRowVisible(m_intervalRow, daily || weekly);
    m_form->setRowVisible(m_week, byWeekDay);
    m_form->setRowVisible(m_daysRow, weekly || byWeekDay);
    m_form->setRowVisible(m_monthDays, byDate);
    m_form->setRowVisible(m_monthsRow, byDate || byWeekDay);
    // An event starts the task at no time of its own: no start time and no repetition. Its begin and end dates
    // hold, as those of every trigger.
    for (QWidget* field : { static_cast<QWidget*>(m_startTime), m_repeatRow, m_durationRow })
        m_form->setRowVisible(field, timed);
    // A trigger that runs once has no use for an end date. The hidden box and date keep their
    // values, and trigger() still reads them.
    m_form->setRowVisible(m_endRow, type != quint32(TriggerType::Once));
    m_form->setRowVisible(m_idleRow, type == quint32(TriggerType::OnIdle));
    m_endDate->setEnabled(m_hasEndDate->isChecked());
    m_repeatInterval->setEnabled(m_repeat->isChecked());
    m_durationRow->setEnabled(m_repeat->isChecked());
}

// The rows are refreshed also while loading, since the enabled state of the end date and
// repetition fields follows the check boxes; only the signal is held back.
void TriggerEditor::fieldChanged()
{
    showTypeFields();
    if (!m_loading)
        emit changed();
}

// The text matters only for the type that uses it; for the others the answer is true whatever the
// hidden field holds.
bool TriggerEditor::monthDaysValid() const
{
    return m_type->currentData().toUInt() != quint32(TriggerType::MonthlyDate)
        || TriggerListModel::parseMonthDays(m_monthDays->text()).has_value();
}

// The field's row is shown only for MonthlyDate, the one type for which monthDaysValid() can be
// false.
void TriggerEditor::focusMonthDays()
{
    m_monthDays->setFocus();
}

// Clears m_loading at its end, so it must not be called in the middle of setTrigger(), whose
// remaining setters would then emit changed().
void TriggerEditor::setIdleWait(quint16 minutes, quint16 deadlineMinutes)
{
    m_loading = true;
    m_idleMinutes->setValue(minutes);
    m_idleDeadline->setValue(deadlineMinutes);
    m_loading = false;
}

// The box's range is that of a quint16, so the cast loses nothing.
quint16 TriggerEditor::idleMinutes() const
{
    return quint16(m_idleMinutes->value());
}

quint16 TriggerEditor::idleDeadlineMinutes() const
{
    return quint16(m_idleDeadline->value());
}

// Reads the widgets without changing the editor: m_original stays as setTrigger() left it, so
// repeated calls start from the same base.
TaskTrigger TriggerEditor::trigger() const
{
    TaskTrigger result = m_original;
    result.triggerType = m_type->currentData().toUInt();
    if (m_enabled->isChecked())
        result.flags &= ~TriggerFlag::Disabled;
    else
        result.flags |= TriggerFlag::Disabled;
    const QDate begin = m_beginDate->date();
    result.beginYear = quint16(begin.year());
    result.beginMonth = quint16(begin.month());
    result.beginDay = quint16(begin.day());
    if (m_hasEndDate->isChecked()) {
        const QDate end = m_endDate->date();
        result.endYear = quint16(end.year());
        result.endMonth = quint16(end.month());
        result.endDay = quint16(end.day());
        result.flags |= TriggerFlag::HasEndDate;
    } else {
        // Only the flag is cleared; the end date words stay as they were loaded.
        result.flags &= ~TriggerFlag::HasEndDate;
    }
    // Types without a start time stop here, so their start time, repetition, stop flag and type
    // words stay those of the loaded trigger.
    if (!TriggerListModel::hasStartTime(result.triggerType))
        return result;

    result.startHour = quint16(m_startTime->time().hour());
    result.startMinute = quint16(m_startTime->time().minute());
    if (m_repeat->isChecked()) {
        result.minutesInterval = quint32(m_repeatInterval->value());
        // The sum is made in 64 bits because the boxes can exceed the field: 71582788 hours and 59
        // minutes are 4294967339 minutes, which is capped to 4294967295.
        const quint64 minutes = quint64(m_repeatHours->value()) * 60 + quint64(m_repeatMinutes->value());
        result.minutesDuration = quint32(std::min<quint64>(minutes, std::numeric_limits<quint32>::max()));
    } else {
        // Both must be zero, since setTrigger() takes either one as a sign of a repetition.
        result.minutesInterval = 0;
        result.minutesDuration = 0;
    }
    if (m_stopAtEnd->isChecked())
        result.flags |= TriggerFlag::KillAtDurationEnd;
    else
        result.flags &= ~TriggerFlag::KillAtDurationEnd;

    quint16 days = 0;
    for (int i = 0; i < 7; ++i) {
        if (m_days[i]->isChecked())
            days |= TriggerListModel::weekDayBits[i];
    }
    // Bit 0 is January, as in setTrigger(): January and December together give 0x0801.
    quint16 months = 0;
    for (int i = 0; i < 12; ++i) {
        if (m_months[i]->isChecked())
            months |= quint16(1u << i);
    }
    // Each type writes only the words it uses; a daily trigger, for example, leaves typeWord1 and
    // typeWord2 as loaded.
    switch (static_cast<TriggerType>(result.triggerType)) {
    case TriggerType::Daily:
        result.typeWord0 = quint16(m_interval->value());
        break;
    case TriggerType::Weekly:
        result.typeWord0 = quint16(m_interval->value());
        result.typeWord1 = days;
        break;
    case TriggerType::MonthlyDate:
        // Splits the mask the way setTrigger() joins it. Text that cannot be parsed leaves both
        // words untouched.
        if (const auto mask = TriggerListModel::parseMonthDays(m_monthDays->text())) {
            result.typeWord0 = quint16(*mask & 0xffff);
            result.typeWord1 = quint16(*mask >> 16);
        }
        result.typeWord2 = months;
        break;
    case TriggerType::MonthlyDayOfWeek:
        result.typeWord0 = quint16(m_week->currentData().toUInt());
        result.typeWord1 = days;
        result.typeWord2 = months;
        break;
    default:
        break;
    }
    return result;
}

} // namespace platform::tasks
