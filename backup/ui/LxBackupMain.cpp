/*
 * Builds the main window of the backup program and carries out its commands. Toolbar, menus,
 * shortcuts and double clicks all end in a few actions, whose handlers change the jobs in Jobs,
 * save them and rebuild the rows from Jobs and Schedule. The rows hold plain pointers to jobs that
 * Jobs owns, so rows must go before their jobs are freed. RunInProgress and Reload guard the time
 * a run or an editor holds such a pointer: the first switches actions off and blocks closing, the
 * second puts off the reload question, which the handlers therefore raise as their last step.
 */
#include "backup/ui/LxBackupMain.h"

#include "backup/JobEditRules.h"
#include "backup/JobListRows.h"
#include "backup/LxLogFiles.h"
#include "backup/ui/LxBackupCredentialsDlg.h"
#include "backup/ui/LxBackupEditForm.h"
#include "backup/ui/LxBackupRunDlg.h"
#include "foundation/DialogService.h"
#include "foundation/Format.h"
#include "foundation/LxSkinsGlobal.h"
#include "foundation/LxVendor.h"
#include "foundation/Translate.h"
#include "foundation/ui/ActionList.h"
#include "foundation/ui/LxSkinSpeedButton.h"
#include "foundation/ui/LxSkinStatusbar.h"
#include "foundation/ui/LxSkinToolbars.h"

#include <QAction>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

using foundation::DialogService;
using foundation::MsgDlgBtn;
using foundation::MsgDlgType;

namespace {

// The order must match both the header labels and the texts UpdateList gives each row.
enum Column { colName, colFolders, colLastRun, colNextRun };

constexpr int nameWidth = 135;
constexpr int timeWidth = 145;
constexpr int timeMinimum = 120;

// An empty hint makes the tool tip fall back to the text without its accelerator mark, so "&Save"
// gives "Save"; the status tip then stays empty.
QAction* newAction(QObject* parent, const char* name, const QString& text, const QString& hint,
    const QList<QKeySequence>& shortcuts = {})
{
    auto* action = new QAction(text, parent);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(hint.isEmpty() ? QString(text).remove(QLatin1Char('&')) : hint);
    action->setStatusTip(hint);
    action->setShortcuts(shortcuts);
    return action;
}

} // namespace

// The order matters towards the end: the handlers are connected and the widgets exist before Jobs
// and Schedule are made, and the closing refresh needs them all.
TFormLxBackup::TFormLxBackup(const TSkinData* Skin, QWidget* Owner, TLxTaskScheduleBase::StartRunner Starter,
    std::shared_ptr<platform::Clock> Clock)
    : TLxFormOf(QStringLiteral("TFormLxBackup"), foundation::FormBorder::Sizeable, Owner)
    , FStarter(std::move(Starter))
    , FClock(std::move(Clock))
{
    setObjectName(QStringLiteral("FormLxBackup"));
    if (Skin)
        setStyleSheet(Skin->StyleSheet);
    setWindowTitle(Format(_("%s Backup"), { VendorInfo().AppName }));
    resize(720, 380);

    ActionList = new foundation::ActionList(this);
    ActionList->setObjectName(QStringLiteral("ActionList"));
    acNew = newAction(this, "acNew", _("&New"), _("Create a new backup job"), { QKeySequence(Qt::CTRL | Qt::Key_N) });
    acEdit = newAction(this, "acEdit", _("&Edit"), _("Edit backup job"),
        { QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter) });
    acDelete = newAction(this, "acDelete", _("&Delete"), _("Delete backup job"), { QKeySequence(Qt::Key_Delete) });
    acRun = newAction(this, "acRun", _("Run"), _("Run backup job"), { QKeySequence(Qt::Key_F9) });
    acExit = newAction(this, "acExit", _("E&xit"), QString());
    acSave = newAction(this, "acSave", _("&Save"), QString(), { QKeySequence(Qt::CTRL | Qt::Key_S) });
    acViewLog = newAction(this, "acViewLog", _("View backup &log"), QString(), { QKeySequence(Qt::CTRL | Qt::Key_L) });
    acRefresh = newAction(this, "acRefresh", _("Refresh"), _("Refresh jobs list"), { QKeySequence(Qt::Key_F5) });
    ActionList->OnExecute(acNew, [this] { acNewExecute(); });
    ActionList->OnExecute(acEdit, [this] { acEditExecute(); });
    ActionList->OnExecute(acDelete, [this] { acDeleteExecute(); });
    ActionList->OnExecute(acRun, [this] { acRunExecute(); });
    ActionList->OnExecute(acExit, [this] { close(); });
    ActionList->OnExecute(acSave, [this] { acSaveExecute(); });
    ActionList->OnExecute(acViewLog, [this] { acViewLogExecute(); });
    ActionList->OnExecute(acRefresh, [this] { acRefreshExecute(); });
    ActionList->SetOnUpdate([this] { ActionListUpdate(); });
    // The shortcuts belong to the window.
    addActions({ acNew, acEdit, acDelete, acRun, acExit, acSave, acViewLog, acRefresh });

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("pnlClient"));
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    lblTopStatus = new QLabel(_("Backup"), client);
    lblTopStatus->setObjectName(QStringLiteral("lblTopStatus"));
    layout->addWidget(lblTopStatus);

    spToolbar = new TLxSkinToolbar(client);
    spToolbar->setObjectName(QStringLiteral("spToolbar"));
    spToolbar->setIconSize(QSize(24, 24));
    const std::pair<QAction*, QStyle::StandardPixmap> buttons[] = {
        // Not the plain page (SP_FileIcon), whose grey looks like a disabled button.
        { acNew, QStyle::SP_FileDialogNewFolder },
        { acRefresh, QStyle::SP_BrowserReload },
        { acEdit, QStyle::SP_FileDialogDetailedView },
        { acRun, QStyle::SP_MediaPlay },
        { acDelete, QStyle::SP_TrashIcon },
    };
    // The button's name comes from the action's, with "ac" replaced by "sb": acNew gives sbNew.
    // The icon is set on the action itself, so the menu entries share it. The event filter lets
    // eventFilter show a button's hint in lblTopStatus.
    for (const auto& [action, pixmap] : buttons) {
        action->setIcon(style()->standardIcon(pixmap));
        TLxSkinSpeedButton* button = spToolbar->AddButton(QStringLiteral("sb") + action->objectName().mid(2), action);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->SetCaption(QString());
        button->setToolTip(action->toolTip());
        button->installEventFilter(this);
    }
    layout->addWidget(spToolbar);

    lvJobs = new QTreeWidget(client);
    lvJobs->setObjectName(QStringLiteral("lvJobs"));
    lvJobs->setHeaderLabels({ _("Backup Name"), _("Folders to backup"), _("Last run time"), _("Next run time") });
    lvJobs->setRootIsDecorated(false);
    lvJobs->setItemsExpandable(false);
    lvJobs->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvJobs->setSelectionMode(QAbstractItemView::SingleSelection);
    lvJobs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvJobs->setAllColumnsShowFocus(true);
    lvJobs->setStyleSheet(QStringLiteral("QTreeView::item { border-right: 1px solid #D8DCE1; "
                                         "border-bottom: 1px solid #D8DCE1; padding: 3px; }"));
    lvJobs->setContextMenuPolicy(Qt::CustomContextMenu);
    QHeaderView* header = lvJobs->header();
    // With the last section not stretching, colFolders alone takes up the spare width.
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(40);
    header->resizeSection(colName, nameWidth);
    header->setSectionResizeMode(colFolders, QHeaderView::Stretch);
    header->resizeSection(colLastRun, timeWidth);
    header->resizeSection(colNextRun, timeWidth);
    // Pushes a time column back to its minimum when it is made narrower: 90 becomes 120. The inner
    // resize raises this signal again, but with 120, which is not below the minimum, so it ends
    // there.
    connect(header, &QHeaderView::sectionResized, this, [header](int section, int, int size) {
        if ((section == colLastRun || section == colNextRun) && size < timeMinimum)
            header->resizeSection(section, timeMinimum);
    });
    connect(lvJobs, &QTreeWidget::itemDoubleClicked, acEdit, &QAction::trigger);
    // Edit, Delete and Run depend on a selected row, so their state is worked out again at each
    // change of selection.
    connect(lvJobs, &QTreeWidget::itemSelectionChanged, ActionList, &foundation::ActionList::UpdateActions);
    layout->addWidget(lvJobs, 1);

    pmJobs = new QMenu(this);
    pmJobs->setObjectName(QStringLiteral("pmJobs"));
    pmJobs->addActions({ acNew, acEdit, acRun, acDelete });
    pmJobs->addSeparator();
    pmJobs->addAction(acViewLog);
    // The position arrives in the viewport's coordinates, below the header, so the viewport must
    // do the mapping.
    connect(lvJobs, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& at) { pmJobs->popup(lvJobs->viewport()->mapToGlobal(at)); });

    setCentralWidget(client);
    SB = new TLxSkinStatusbar(this);
    SB->setObjectName(QStringLiteral("SB"));
    SB->SetSizeGrip(true);
    spStatusText = new QLabel(SB);
    spStatusText->setObjectName(QStringLiteral("spStatusText"));
    SB->addWidget(spStatusText, 1);
    setStatusBar(SB);

    FRunDialog = new TdlgBackupRun(this);
    RunView = FRunDialog;
    FCredentials = std::make_unique<backup::CredentialsWindow>();
    CredentialsView = FCredentials.get();

    // Gives MouseLeaveSpeedButton a valid text even if no enabled button has been entered yet.
    TopStatusText = lblTopStatus->text();
    Jobs = std::make_unique<TLxBackupList>(FClock);
    Schedule = std::make_unique<TLxTaskSchedule>(FStarter);
    // FClock and FStarter are copied here, not moved, because later refreshes, new jobs and
    // editors use them again.
    Jobs->OnChanged = [this](TLxBackupList&) { SettingsChanged(); };
    Jobs->Load();
    acRefresh->trigger();
}

// Defined here because the header only declares backup::CredentialsDialog, and deleting
// FCredentials needs the complete type.
TFormLxBackup::~TFormLxBackup() = default;

// Serves as the editor's name check. A new job joins Jobs only after its editor has returned true,
// so its own name is not found while it is being edited.
bool TFormLxBackup::JobNameExists(const QString& Name) const
{
    return Jobs->FindByName(Name) != nullptr;
}

// The pointer is the one UpdateList stored in the row. It is valid only as long as Jobs keeps that
// job, so don't hold it across a reload or a removal.
TLxBackup* TFormLxBackup::SelectedJob() const
{
    const QList<QTreeWidgetItem*> selected = lvJobs->selectedItems();
    if (selected.isEmpty())
        return nullptr;
    return static_cast<TLxBackup*>(selected.first()->data(colName, Qt::UserRole).value<void*>());
}

// Rebuilds all rows against a single reading of the clock, so their relative times agree. If the
// task store can't be read, the jobs are still listed, each without a next run time.
void TFormLxBackup::UpdateList()
{
    const QDateTime now = FClock->now();
    bool storeRead = true;
    try {
        Schedule->Refresh();
    } catch (const ETaskSchedulerError&) {
        storeRead = false;
    }
    // Read before clear() destroys the rows; afterwards the pointer serves only to find the same
    // job's new row.
    const TLxBackup* selected = SelectedJob();
    lvJobs->setUpdatesEnabled(false);
    lvJobs->clear();
    for (int i = 0; i < Jobs->Count(); ++i) {
        TLxBackup* job = Jobs->Items(i);
        std::optional<QDateTime> next;
        if (storeRead)
            next = JobNextRunTime(*Schedule, job->BackupName, now);
        const backup::JobRow row = backup::jobRow(*job, next, now);
        auto* item = new QTreeWidgetItem(lvJobs, { row.name, row.folders, row.lastRun, row.nextRun });
        // SelectedJob reads the job back from this same column and role.
        item->setData(colName, Qt::UserRole, QVariant::fromValue(static_cast<void*>(job)));
        if (job == selected)
            item->setSelected(true);
    }
    lvJobs->setUpdatesEnabled(true);
    SetStatusText(backup::jobListStatusText(lvJobs->topLevelItemCount()));
    ActionList->UpdateActions();
}

void TFormLxBackup::SetStatusText(const QString& Text)
{
    spStatusText->setText(Text);
}

// Called by ActionList on each update. With a row selected and a run going on, all four actions
// are off; with no row and no run, only New is on. The other actions are left as they are.
void TFormLxBackup::ActionListUpdate()
{
    const bool selected = !lvJobs->selectedItems().isEmpty();
    acNew->setEnabled(!RunInProgress);
    acEdit->setEnabled(selected && !RunInProgress);
    acDelete->setEnabled(selected && !RunInProgress);
    acRun->setEnabled(selected && !RunInProgress);
}

// Leaves the reload question to the caller, which must first finish with the job, since a reload
// frees it.
bool TFormLxBackup::editJob(TLxBackup& Job)
{
    Reload.enterUse();
    const bool saved = EditBackupJob(
        Job, this, [this](const QString& Name) { return JobNameExists(Name); }, FStarter);
    Reload.leaveUse();
    return saved;
}

// The job belongs to this method until the editor is confirmed; on Cancel it is destroyed on
// return. The question comes last either way, as a change may have been reported while the editor
// was open.
void TFormLxBackup::acNewExecute()
{
    auto job = std::make_unique<TLxBackup>(FClock);
    if (editJob(*job)) {
        Jobs->Add(std::move(job));
        acSave->trigger();
        acRefresh->trigger();
    }
    askReloadWhenDue();
}

// After askReloadWhenDue the job may have been freed, so nothing may use it from there on.
void TFormLxBackup::acEditExecute()
{
    TLxBackup* job = SelectedJob();
    if (!job)
        return;
    if (editJob(*job)) {
        UpdateList();
        acSave->trigger();
    }
    acRefresh->trigger();
    askReloadWhenDue();
}

void TFormLxBackup::acDeleteExecute()
{
    TLxBackup* job = SelectedJob();
    if (!job)
        return;
    // Copied because the tasks are deleted by name after the job is gone.
    const QString name = job->BackupName;
    if (DialogService::instance()->messageDialog(this, _("Are you sure you want to delete the backup job \"%s\"?"),
            MsgDlgType::Confirmation, { MsgDlgBtn::Yes, MsgDlgBtn::No }, name, QString())
        != foundation::mrYes)
        return;
    // The row goes with the job, so that nothing points at a freed job until the list is rebuilt.
    qDeleteAll(lvJobs->selectedItems());
    Jobs->Remove(job);
    // A failure here is reported but does not bring the job back: the shortened list is still
    // saved below.
    try {
        backup::deleteTasksOfJob(*Schedule, name);
    } catch (const ETaskSchedulerError& error) {
        DialogService::instance()->messageDialog(
            this, error.Message(), MsgDlgType::Error, { MsgDlgBtn::OK }, QString(), QString());
    }
    acSave->trigger();
    acRefresh->trigger();
}

void TFormLxBackup::acRunExecute()
{
    TLxBackup* job = SelectedJob();
    if (!job)
        return;
    // Cancelling the prompt leaves before RunInProgress or Reload is touched, so there is nothing
    // to undo.
    if (job->GetPassword().isEmpty()) {
        QString password;
        if (!DialogService::instance()->inputQuery(
                _("Enter password for account"), _("Password"), password, QLatin1Char('*')))
            return;
        job->SetPassword(password);
    }
    // Both guards must be up before Run, because events are handled during the run and the user
    // can still click in this window. The flag comes before UpdateActions, which reads it.
    RunInProgress = true;
    Reload.enterUse();
    ActionList->UpdateActions();
    // The views are lent for this run only and taken back afterwards. RunView is used rather than
    // FRunDialog, so that a view put in by a caller takes effect.
    job->dlgBackupRun = RunView;
    job->dlgCredentials = CredentialsView;
    job->Run(true, btFull, nullptr, nullptr);
    job->dlgBackupRun = nullptr;
    job->dlgCredentials = nullptr;
    // A password the user chose not to store is asked again at the next run.
    if (!job->StoreLxPassword)
        job->SetPassword(QString());
    // Saved and refreshed with the guards still up, so the update inside UpdateList keeps the
    // actions off; a second one is needed once the flag is cleared.
    acSave->trigger();
    acRefresh->trigger();
    RunInProgress = false;
    Reload.leaveUse();
    ActionList->UpdateActions();
    askReloadWhenDue();
}

void TFormLxBackup::acSaveExecute()
{
    Jobs->Save();
}

void TFormLxBackup::acRefreshExecute()
{
    UpdateList();
}

void TFormLxBackup::acViewLogExecute()
{
    TLxLogFile(backup::logFileName(), true).OpenLogInViewer();
}

// Exit is held back too, as it goes through close().
bool TFormLxBackup::CloseQuery()
{
    if (!RunInProgress)
        return true;
    DialogService::instance()->messageDialog(this, _("Cannot close backup when manual backup is running."),
        MsgDlgType::Information, { MsgDlgBtn::OK }, QString(), QString());
    return false;
}

// Only records the change if a job is in use; the handler using it asks when it is done.
void TFormLxBackup::SettingsChanged()
{
    Reload.changed();
    askReloadWhenDue();
}

// Does nothing unless the gate lets the question start, so handlers may call it freely. Every
// question begun must be closed with questionAnswered, whatever the answer. On No, the jobs in
// memory stay as they are.
void TFormLxBackup::askReloadWhenDue()
{
    if (!Reload.beginQuestion())
        return;
    // The dialog keeps events flowing, so the poll is paused to keep it from reporting further
    // changes behind the open question.
    Jobs->Timer.stop();
    const int answer = DialogService::instance()->messageDialog(this,
        _("Backup settings were changed by an external application. Reload settings?"), MsgDlgType::Confirmation,
        { MsgDlgBtn::Yes, MsgDlgBtn::No }, QString(), QString());
    Reload.questionAnswered();
    Jobs->Timer.start();
    if (answer == foundation::mrYes) {
        lvJobs->clear(); // its rows point at the jobs the load frees
        Jobs->Load();
        acRefresh->trigger();
    }
}

// Saves the text now shown, then replaces it: "Backup" gives way to "Create a new backup job" and
// returns on leaving. This relies on a Leave coming before the next Enter; otherwise a hint would
// be saved as the normal text.
void TFormLxBackup::MouseEnterSpeedButton(TLxSkinSpeedButton* Button)
{
    if (!Button->isEnabled())
        return;
    TopStatusText = lblTopStatus->text();
    lblTopStatus->setText(Button->toolTip());
}

// Also runs for a button that was disabled on entry; the saved text is then the one already shown.
void TFormLxBackup::MouseLeaveSpeedButton()
{
    lblTopStatus->setText(TopStatusText);
}

// Only watches: the event still goes on to the base class, whose answer is returned, so the
// buttons keep their own hover behaviour.
bool TFormLxBackup::eventFilter(QObject* watched, QEvent* event)
{
    if (auto* button = qobject_cast<TLxSkinSpeedButton*>(watched)) {
        if (event->type() == QEvent::Enter)
            MouseEnterSpeedButton(button);
        else if (event->type() == QEvent::Leave)
            MouseLeaveSpeedButton();
    }
    return TLxFormOf::eventFilter(watched, event);
}
