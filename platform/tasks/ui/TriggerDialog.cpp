/*
 * Edits one trigger record in a modal form and, in editTaskTrigger(), saves it as the task's first
 * trigger. The constructor spreads the record over widgets, and trigger() does the reverse on
 * demand, starting from the original record so that what the form does not show survives. The
 * meaning of typeWord0 to typeWord2 depends on the trigger type, so the constructor,
 * showTypeFields() and trigger() each branch on the type and have to agree. Changes to the fields
 * lead to showNextRun(), which builds a fresh record and computes the preview from it.
 */
#include "platform/tasks/ui/TriggerDialog.h"

#include "platform/tasks/TaskStore.h"
#include "platform/tasks/TriggerEngine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTimeEdit>

namespace platform::tasks {

namespace {

    // Monday first, as the days are shown; the bit of each in the day masks.
    const quint16 dayBits[7]
        = { DayBit::Monday, DayBit::Tuesday, DayBit::Wednesday, DayBit::Thursday, DayBit::Friday,
            DayBit::Saturday, DayBit::Sunday };

    // Compares by value, so it relies on the types up to MonthlyDayOfWeek being the ones the form
    // offers; a higher type gets its own entry in the type box.
    bool isShownType(quint32 type) { return type <= quint32(TriggerType::MonthlyDayOfWeek); }

    // Falls back to today when the three numbers are no real date, such as 0-0-0 or 31 April, so
    // that a date field starts with something the user can work from.
    QDate dateOf(quint16 year, quint16 month, quint16 day)
    {
        const QDate date(year, month, day);
        return date.isValid() ? date : QDate::currentDate();
    }

    // Wraps a layout in a widget, so that a form row of several controls can be shown and hidden
    // by one pointer. The new widget takes ownership of the layout and becomes the parent of the
    // controls in it.
    QWidget* row(QLayout* layout)
    {
        auto* widget = new QWidget;
        layout->setContentsMargins(0, 0, 0, 0);
        widget->setLayout(layout);
        return widget;
    }

} // namespace

// Fills the fields before it connects their signals, so that no preview is computed from a
// half-filled form; the two calls at the end then bring the rows and the preview up to date once.
TriggerDialog::TriggerDialog(const TaskTrigger& trigger, const QString& taskName, QWidget* parent)
    : QDialog(parent)
    , m_original(trigger)
{
    setObjectName(QStringLiteral("TriggerDialog"));
    setWindowTitle(tr("Schedule of %1").arg(taskName));

    m_type = new QComboBox;
    m_type->setObjectName(QStringLiteral("typeBox"));
    m_type->addItem(tr("Once"), quint32(TriggerType::Once));
    m_type->addItem(tr("Daily"), quint32(TriggerType::Daily));
    m_type->addItem(tr("Weekly"), quint32(TriggerType::Weekly));
    m_type->addItem(tr("Monthly, on days of the month"), quint32(TriggerType::MonthlyDate));
    m_type->addItem(tr("Monthly, on days of a week"), quint32(TriggerType::MonthlyDayOfWeek));
    // A type the form does not know gets an entry of its own. Without it findData() would give -1,
    // no type would be selected, and trigger() would read type 0 from the empty selection.
    if (!isShownType(trigger.triggerType))
        m_type->addItem(tr("Not run by this scheduler (type %1)").arg(trigger.triggerType), trigger.triggerType);
    m_type->setCurrentIndex(m_type->findData(trigger.triggerType));

    m_interval = new QSpinBox;
    m_interval->setObjectName(QStringLiteral("intervalBox"));
    // The upper limit is the largest quint16, so trigger() can narrow the value without loss; the
    // lower one rules out an interval of zero.
    m_interval->setRange(1, 65535);
    m_intervalUnit = new QLabel;
    auto* intervalLayout = new QHBoxLayout;
    intervalLayout->addWidget(m_interval);
    intervalLayout->addWidget(m_intervalUnit);
    intervalLayout->addStretch();
    m_intervalRow = row(intervalLayout);

    m_week = new QComboBox;
    m_week->setObjectName(QStringLiteral("weekBox"));
    m_week->addItem(tr("First"), 1);
    m_week->addItem(tr("Second"), 2);
    m_week->addItem(tr("Third"), 3);
    m_week->addItem(tr("Fourth"), 4);
    m_week->addItem(tr("Last"), 5);
    m_weekRow = m_week;

    auto* daysLayout = new QHBoxLayout;
    const QLocale locale;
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
    m_monthDaysRow = m_monthDays;

    auto* monthsLayout = new QGridLayout;
    for (int i = 0; i < 12; ++i) {
        m_months[i] = new QCheckBox(locale.monthName(i + 1, QLocale::ShortFormat));
        m_months[i]->setObjectName(QStringLiteral("monthBox%1").arg(i + 1));
        monthsLayout->addWidget(m_months[i], i / 6, i % 6);
    }
    m_monthsRow = row(monthsLayout);

    m_startTime = new QTimeEdit;
    m_startTime->setObjectName(QStringLiteral("startTimeEdit"));
    m_startTime->setDisplayFormat(QStringLiteral("HH:mm"));
    // An hour or minute out of range, such as 24:00, makes the time invalid and is shown as
    // midnight.
    const QTime start(trigger.startHour, trigger.startMinute);
    m_startTime->setTime(start.isValid() ? start : QTime(0, 0));

    m_beginDate = new QDateEdit(dateOf(trigger.beginYear, trigger.beginMonth, trigger.beginDay));
    m_beginDate->setObjectName(QStringLiteral("beginDateEdit"));
    m_beginDate->setCalendarPopup(true);
    m_beginDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));

    m_hasEndDate = new QCheckBox(tr("Until"));
    m_hasEndDate->setObjectName(QStringLiteral("endDateBox"));
    m_hasEndDate->setChecked(trigger.flags & TriggerFlag::HasEndDate);
    m_endDate = new QDateEdit(dateOf(trigger.endYear, trigger.endMonth, trigger.endDay));
    m_endDate->setObjectName(QStringLiteral("endDateEdit"));
    m_endDate->setCalendarPopup(true);
    m_endDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    auto* endLayout = new QHBoxLayout;
    endLayout->addWidget(m_hasEndDate);
    endLayout->addWidget(m_endDate);
    endLayout->addStretch();

    m_enabled = new QCheckBox(tr("Enabled"));
    m_enabled->setObjectName(QStringLiteral("enabledBox"));
    m_enabled->setChecked(!(trigger.flags & TriggerFlag::Disabled));

    m_nextRun = new QLabel;
    m_nextRun->setObjectName(QStringLiteral("nextRunLabel"));
    m_error = new QLabel;
    m_error->setObjectName(QStringLiteral("errorLabel"));
    m_error->setStyleSheet(QStringLiteral("color: #b00000"));
    m_error->hide();

    // The words of the type-dependent part as the record's type uses them.
    const quint32 monthDayMask = trigger.typeWord0 | (quint32(trigger.typeWord1) << 16);
    // Each type reads its own words. A monthly day mask is split, with days 1 to 16 in typeWord0
    // and those from 17 in typeWord1: the words 0x4001 and 0x4000 make 0x40004001, shown as "1,
    // 15, 31".
    switch (static_cast<TriggerType>(trigger.triggerType)) {
    case TriggerType::Daily:
    case TriggerType::Weekly:
        m_interval->setValue(std::max<int>(1, trigger.typeWord0));
        break;
    case TriggerType::MonthlyDate: {
        QStringList days;
        for (int day = 1; day <= 32; ++day) {
            if (monthDayMask & (1u << (day - 1)))
                days.append(QString::number(day));
        }
        m_monthDays->setText(days.join(QStringLiteral(", ")));
        break;
    }
    case TriggerType::MonthlyDayOfWeek:
        // A week number outside 1 to 5 is not found, and max() turns the -1 into the first entry.
        m_week->setCurrentIndex(std::max(0, m_week->findData(int(trigger.typeWord0))));
        break;
    default:
        break;
    }
    // typeWord1 holds weekday bits for these two types; for MonthlyDate it is the upper half of
    // the day mask, and reading it as weekdays would tick unrelated boxes.
    const bool hasDayMask = trigger.triggerType == quint32(TriggerType::Weekly)
        || trigger.triggerType == quint32(TriggerType::MonthlyDayOfWeek);
    for (int i = 0; i < 7; ++i)
        m_days[i]->setChecked(hasDayMask && (trigger.typeWord1 & dayBits[i]));
    // Other types start with all twelve months ticked, so that a switch to a monthly schedule
    // means the whole year until the user narrows it. Otherwise bit i stands for month i + 1: a
    // typeWord2 of 0x5 ticks January and March.
    const bool hasMonths = trigger.triggerType == quint32(TriggerType::MonthlyDate)
        || trigger.triggerType == quint32(TriggerType::MonthlyDayOfWeek);
    for (int i = 0; i < 12; ++i)
        m_months[i]->setChecked(!hasMonths || (trigger.typeWord2 & (1u << i)));

    auto* form = new QFormLayout;
    form->addRow(tr("Schedule:"), m_type);
    form->addRow(tr("Every:"), m_intervalRow);
    form->addRow(tr("Week of the month:"), m_weekRow);
    form->addRow(tr("On:"), m_daysRow);
    form->addRow(tr("Days of the month:"), m_monthDaysRow);
    form->addRow(tr("Months:"), m_monthsRow);
    form->addRow(tr("Start time:"), m_startTime);
    form->addRow(tr("Starting on:"), m_beginDate);
    form->addRow(tr("Ending:"), row(endLayout));
    form->addRow(QString(), m_enabled);
    form->addRow(tr("Next run:"), m_nextRun);
    form->addRow(QString(), m_error);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TriggerDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TriggerDialog::reject);
    auto* layout = new QVBoxLayout(this);
    // The form has to stay the first item: showTypeFields() finds it at index 0 and casts it
    // without a check.
    layout->addLayout(form);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_type, &QComboBox::currentIndexChanged, this, [this] {
        showTypeFields();
        showNextRun();
    });
    for (QCheckBox* box : m_days)
        connect(box, &QCheckBox::toggled, this, &TriggerDialog::showNextRun);
    for (QCheckBox* box : m_months)
        connect(box, &QCheckBox::toggled, this, &TriggerDialog::showNextRun);
    connect(m_interval, &QSpinBox::valueChanged, this, &TriggerDialog::showNextRun);
    connect(m_week, &QComboBox::currentIndexChanged, this, &TriggerDialog::showNextRun);
    connect(m_monthDays, &QLineEdit::textChanged, this, &TriggerDialog::showNextRun);
    connect(m_startTime, &QTimeEdit::timeChanged, this, &TriggerDialog::showNextRun);
    connect(m_beginDate, &QDateEdit::dateChanged, this, &TriggerDialog::showNextRun);
    connect(m_endDate, &QDateEdit::dateChanged, this, &TriggerDialog::showNextRun);
    connect(m_hasEndDate, &QCheckBox::toggled, m_endDate, &QWidget::setEnabled);
    connect(m_hasEndDate, &QCheckBox::toggled, this, &TriggerDialog::showNextRun);
    connect(m_enabled, &QCheckBox::toggled, this, &TriggerDialog::showNextRun);
    m_endDate->setEnabled(m_hasEndDate->isChecked());
    showTypeFields();
    showNextRun();
}

// Shows the rows the selected type uses. Hidden fields keep their values, so going from Weekly to
// Daily and back loses no ticked day; trigger() leaves out what the type does not use.
void TriggerDialog::showTypeFields()
{
    const quint32 type = m_type->currentData().toUInt();
    const auto form = static_cast<QFormLayout*>(static_cast<QVBoxLayout*>(layout())->itemAt(0)->layout());
    const bool daily = type == quint32(TriggerType::Daily);
    const bool weekly = type == quint32(TriggerType::Weekly);
    const bool byDate = type == quint32(TriggerType::MonthlyDate);
    const bool byWeekDay = type == quint32(TriggerType::MonthlyDayOfWeek);
    m_intervalUnit->setText(daily ? tr("days") : tr("weeks"));
    form->setRowVisible(m_intervalRow, daily || weekly);
    form->setRowVisible(m_weekRow, byWeekDay);
    form->setRowVisible(m_daysRow, weekly || byWeekDay);
    form->setRowVisible(m_monthDaysRow, byDate);
    form->setRowVisible(m_monthsRow, byDate || byWeekDay);
}

// Reads the day list into a mask with bit 0 for day 1: "1, 15, 31" gives 0x40004001. Commas,
// semicolons and white space separate in any mixture, and a repeated day sets the same bit again.
// One part that is not a number from 1 to 31 makes the whole result none, whereas blank text gives
// the mask 0.
std::optional<quint32> TriggerDialog::monthDays() const
{
    quint32 mask = 0;
    const QStringList parts
        = m_monthDays->text().split(QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        bool ok = false;
        const int day = part.toInt(&ok);
        if (!ok || day < 1 || day > 31)
            return std::nullopt;
        mask |= 1u << (day - 1);
    }
    return mask;
}

// Builds the record from the fields on a copy of the original, so that members not written here
// keep their values. The preview uses it as well as the final result, so it has to cope with
// half-typed input.
TaskTrigger TriggerDialog::trigger() const
{
    TaskTrigger result = m_original;
    result.triggerType = m_type->currentData().toUInt();
    result.startHour = quint16(m_startTime->time().hour());
    result.startMinute = quint16(m_startTime->time().minute());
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
        // Clears the flag but leaves the end date numbers of the original record in place.
        result.flags &= ~TriggerFlag::HasEndDate;
    }
    if (m_enabled->isChecked())
        result.flags &= ~TriggerFlag::Disabled;
    else
        result.flags |= TriggerFlag::Disabled;

    quint16 days = 0;
    for (int i = 0; i < 7; ++i) {
        if (m_days[i]->isChecked())
            days |= dayBits[i];
    }
    quint16 months = 0;
    for (int i = 0; i < 12; ++i) {
        if (m_months[i]->isChecked())
            months |= quint16(1u << i);
    }
    switch (static_cast<TriggerType>(result.triggerType)) {
    case TriggerType::Daily:
        result.typeWord0 = quint16(m_interval->value());
        break;
    case TriggerType::Weekly:
        result.typeWord0 = quint16(m_interval->value());
        result.typeWord1 = days;
        break;
    case TriggerType::MonthlyDate: {
        // Text that cannot be read counts as no days here, for the preview; accept() keeps such a
        // record from being confirmed.
        const quint32 mask = monthDays().value_or(0);
        result.typeWord0 = quint16(mask & 0xffff);
        result.typeWord1 = quint16(mask >> 16);
        result.typeWord2 = months;
        break;
    }
    case TriggerType::MonthlyDayOfWeek:
        result.typeWord0 = quint16(m_week->currentData().toUInt());
        result.typeWord1 = days;
        result.typeWord2 = months;
        break;
    // Once, and a type from outside the form, keep the words of the original record.
    default:
        break;
    }
    return result;
}

void TriggerDialog::showNextRun()
{
    const auto next = nextRunTime(trigger(), QDateTime::currentDateTime());
    m_nextRun->setText(next ? QLocale().toString(*next, QStringLiteral("ddd yyyy-MM-dd HH:mm")) : tr("never"));
}

void TriggerDialog::accept()
{
    // Tests for a missing mask, not for the mask 0. The type is checked too, since leftover text
    // in the hidden field must not block another type.
    if (m_type->currentData().toUInt() == quint32(TriggerType::MonthlyDate) && !monthDays()) {
        m_error->setText(tr("Days of the month are numbers from 1 to 31, separated by commas."));
        m_error->show();
        m_monthDays->setFocus();
        return;
    }
    QDialog::accept();
}

bool editTaskTrigger(TaskStore& store, const QString& taskName, QWidget* parent)
{
    const LoadedWorkItem loaded = store.load(taskName);
    if (!loaded.item) {
        QMessageBox::warning(parent, QObject::tr("Scheduled task"), loaded.error);
        return false;
    }
    WorkItem item = *loaded.item;
    TaskTrigger trigger;
    // A task without triggers is offered a new one: daily at 12:00, from today, with an interval
    // of one day. It joins the task when the user confirms.
    if (item.triggers.isEmpty()) {
        const QDate today = QDate::currentDate();
        trigger.beginYear = quint16(today.year());
        trigger.beginMonth = quint16(today.month());
        trigger.beginDay = quint16(today.day());
        trigger.startHour = 12;
        trigger.triggerType = quint32(TriggerType::Daily);
        trigger.typeWord0 = 1;
    } else {
        trigger = item.triggers.first();
    }
    TriggerDialog dialog(trigger, taskName, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The list is still as it was loaded, so the same test tells whether to add or to replace;
    // triggers after the first are left as they are.
    if (item.triggers.isEmpty())
        item.triggers.append(dialog.trigger());
    else
        item.triggers.first() = dialog.trigger();
    if (const StoreResult result = store.save(item); !result) {
        QMessageBox::warning(parent, QObject::tr("Scheduled task"), result.error);
        return false;
    }
    return true;
}

} // namespace platform::tasks
