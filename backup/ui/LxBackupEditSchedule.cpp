/*
 * Shows a modal dialog for the weekdays and start times of two task triggers, one for incremental
 * and one for full backups. SetTriggers copies the caller's triggers and shows them in the lists
 * and time pickers; OK writes the controls back into the copies, and EditSchedule hands them to
 * the caller. While both start times are equal, a day may belong to only one of the two backups,
 * which the check handlers enforce on each click and OK enforces once more.
 */
#include "backup/ui/LxBackupEditSchedule.h"

#include "foundation/DialogService.h"
#include "foundation/FormatSettings.h"
#include "foundation/Translate.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

constexpr quint32 weeklyTrigger = 2;

// Monday comes first, and a name's position is both its list row and its index in
// backup::WeekDays, so reordering these would shift the saved days.
const std::array<const char*, 7> dayNames { "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday",
    "Sunday" };

} // namespace

TfrmEditSchedule::TfrmEditSchedule(QWidget* Owner)
    : TLxForm(QStringLiteral("TfrmEditSchedule"), foundation::FormBorder::Dialog, Owner)
{
    setObjectName(QStringLiteral("frmEditSchedule"));
    setWindowTitle(_("Schedule settings"));

    gbIncremental = makeGroup(QStringLiteral("gbIncremental"), _("Incremental Backup"),
        _("Backups only files that are new or has changed since the last backup."), cbWeekDaysIncremental,
        dtpIncremental, QStringLiteral("cbWeekDaysIncremental"), QStringLiteral("dtpIncremental"));
    gbFull = makeGroup(QStringLiteral("gbFull"), _("Full Backup"), _("Backups all files every time."), cbWeekDaysFull,
        dtpFull, QStringLiteral("cbWeekDaysFull"), QStringLiteral("dtpFull"));

    const QString format = backup::qtPickerFormat(backup::pickerFormat(FormatSettings::current().ShortTimeFormat));
    for (QTimeEdit* picker : { dtpIncremental, dtpFull })
        picker->setDisplayFormat(format);

    // Connected after makeGroup has filled the lists, because itemChanged also fires for check
    // states set by code.
    connect(cbWeekDaysFull, &QListWidget::itemChanged, this,
        [this](QListWidgetItem* item) { cbWeekDaysFullClickCheck(cbWeekDaysFull->row(item)); });
    connect(cbWeekDaysIncremental, &QListWidget::itemChanged, this,
        [this](QListWidgetItem* item) { cbWeekDaysIncrementalClickCheck(cbWeekDaysIncremental->row(item)); });

    btnOK = new QPushButton(_("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(_("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(foundation::mrCancel); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto* groups = new QHBoxLayout;
    groups->addWidget(gbIncremental);
    groups->addWidget(gbFull);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Days and Time are references to the caller's member pointers and are set here, so both groups
// must be built before the constructor uses the lists and pickers.
QGroupBox* TfrmEditSchedule::makeGroup(const QString& Name, const QString& Title, const QString& Description,
    QListWidget*& Days, QTimeEdit*& Time, const QString& ListName, const QString& TimeName)
{
    auto* group = new QGroupBox(Title, this);
    group->setObjectName(Name);
    auto* description = new QLabel(Description, group);
    description->setWordWrap(true);
    description->setFixedWidth(220);
    Days = new QListWidget(group);
    Days->setObjectName(ListName);
    for (const char* day : dayNames) {
        auto* item = new QListWidgetItem(_(day), Days);
        // Without the selectable flag a row can be checked but not highlighted.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // Measured after the rows exist, to fit all seven: a row hint of 18 and a frame of 1 give 18 *
    // 7 + 2 + 4 = 132 pixels.
    Days->setFixedHeight(Days->sizeHintForRow(0) * int(dayNames.size()) + 2 * Days->frameWidth() + 4);
    Time = new QTimeEdit(group);
    Time->setObjectName(TimeName);

    auto* grid = new QGridLayout(group);
    grid->addWidget(description, 0, 0, 1, 2);
    grid->addWidget(new QLabel(_("Perform every"), group), 1, 0, Qt::AlignTop);
    grid->addWidget(Days, 1, 1);
    grid->addWidget(new QLabel(_("at"), group), 2, 0);
    grid->addWidget(Time, 2, 1);
    return group;
}

void TfrmEditSchedule::SetTriggers(const TLxTaskTrigger& Inc, const TLxTaskTrigger& Full)
{
    IncTrigger.Assign(Inc);
    FullTrigger.Assign(Full);
    // Mutes the check handlers: with equal times, showing a full Monday would otherwise uncheck
    // the incremental Monday just shown.
    FShowing = true;
    showTrigger(IncTrigger, cbWeekDaysIncremental, dtpIncremental);
    showTrigger(FullTrigger, cbWeekDaysFull, dtpFull);
    FShowing = false;
}

void TfrmEditSchedule::showTrigger(const TLxTaskTrigger& Trigger, QListWidget* List, QTimeEdit* Time)
{
    // The second union word is read as a day mask only for a weekly trigger; for another type the
    // days stay as they are and only the time is shown.
    if (Trigger.GetTriggerType() == weeklyTrigger)
        showDays(List, backup::daysOfMask(Trigger.GetTypeUnion()[1]));
    const QTime start(Trigger.GetStartHour(), Trigger.GetStartMinute());
    // An hour or minute out of range makes an invalid QTime, and the picker then keeps its present
    // time.
    if (start.isValid())
        Time->setTime(start);
}

bool TfrmEditSchedule::sameTimes() const
{
    return dtpFull->time().hour() == dtpIncremental->time().hour()
        && dtpFull->time().minute() == dtpIncremental->time().minute();
}

// The day checked last wins. Unchecking its twin fires the other handler, which finds the item
// unchecked and stops, so the two don't call each other endlessly.
void TfrmEditSchedule::cbWeekDaysFullClickCheck(int Day)
{
    if (!FShowing && sameTimes() && cbWeekDaysFull->item(Day)->checkState() == Qt::Checked)
        cbWeekDaysIncremental->item(Day)->setCheckState(Qt::Unchecked);
}

void TfrmEditSchedule::cbWeekDaysIncrementalClickCheck(int Day)
{
    if (!FShowing && sameTimes() && cbWeekDaysIncremental->item(Day)->checkState() == Qt::Checked)
        cbWeekDaysFull->item(Day)->setCheckState(Qt::Unchecked);
}

void TfrmEditSchedule::btnOKClick()
{
    const backup::WeekDays full = daysOf(cbWeekDaysFull);
    backup::WeekDays incremental = daysOf(cbWeekDaysIncremental);
    // Changing a time runs no day check, so days picked at different times can clash once the
    // times match; here the full backup takes precedence.
    if (sameTimes())
        backup::removeFullDays(incremental, full);
    takeValues(IncTrigger, incremental, dtpIncremental);
    takeValues(FullTrigger, full, dtpFull);
    done(foundation::mrOk);
}

backup::WeekDays TfrmEditSchedule::daysOf(const QListWidget* List)
{
    backup::WeekDays days {};
    for (size_t day = 0; day < days.size(); ++day)
        days[day] = List->item(int(day))->checkState() == Qt::Checked;
    return days;
}

void TfrmEditSchedule::showDays(QListWidget* List, const backup::WeekDays& Days)
{
    for (size_t day = 0; day < Days.size(); ++day)
        List->item(int(day))->setCheckState(Days[day] ? Qt::Checked : Qt::Unchecked);
}

// Makes the trigger weekly whatever it was before. The union is read, changed and written back
// whole, so words other than the first two keep their values.
void TfrmEditSchedule::takeValues(TLxTaskTrigger& Trigger, const backup::WeekDays& Days, const QTimeEdit* Time)
{
    Trigger.SetTriggerType(weeklyTrigger);
    TLxTaskTrigger::TypeUnion words = Trigger.GetTypeUnion();
    words[0] = 1; // every week
    words[1] = backup::dayMask(Days);
    Trigger.SetTypeUnion(words);
    Trigger.SetStartHour(quint16(Time->time().hour()));
    Trigger.SetStartMinute(quint16(Time->time().minute()));
}

// The caller's triggers change only on OK; any other result leaves both untouched and returns
// false.
bool EditSchedule(TLxTaskTrigger& IncTrigger, TLxTaskTrigger& FullTrigger, QWidget* Owner)
{
    TfrmEditSchedule dialog(Owner);
    dialog.SetTriggers(IncTrigger, FullTrigger);
    if (dialog.exec() != foundation::mrOk)
        return false;
    IncTrigger.Assign(dialog.IncTrigger);
    FullTrigger.Assign(dialog.FullTrigger);
    return true;
}
