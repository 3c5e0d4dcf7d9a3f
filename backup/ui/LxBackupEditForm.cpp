/*
 * Edits a backup job in a modal form, on the working copy WorkJob, and keeps the job's two
 * scheduled tasks in step with it. Execute copies the job in, FormShow fills the fields, and
 * acSaveExecute checks them, writes them to WorkJob and sets up the tasks; only after OK does
 * Execute copy WorkJob back to the caller. The schedule settings may create tasks before the user
 * saves, so the editor remembers the names it created tasks for, and done deletes those that the
 * result does not need.
 */
#include "backup/ui/LxBackupEditForm.h"

#include "backup/JobEditRules.h"
#include "backup/ui/LxBackupEditSchedule.h"
#include "foundation/DialogService.h"
#include "foundation/Translate.h"
#include "foundation/ui/ActionList.h"
#include "platform/tasks/TaskStore.h"
#include "platform/tasks/ui/TaskScheduleDialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>

using foundation::DialogService;
using foundation::MsgDlgBtn;
using foundation::MsgDlgType;

namespace {

constexpr int userNameLength = 30;
constexpr int passwordLength = 12;
// Wide enough that no description wraps, so the editor is low enough for a 1366 x 768 screen with a panel.
constexpr int groupWidth = 540;
// Kept free of the screen's available height for the window manager's title bar and frame.
constexpr int screenAllowance = 48;

QAction* newAction(QObject* parent, const char* name, const QString& text)
{
    auto* action = new QAction(text, parent);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

QPushButton* buttonFor(QWidget* parent, const char* name, QAction* action)
{
    auto* button = new QPushButton(action->text(), parent);
    button->setObjectName(QString::fromLatin1(name));
    // QDialog lets a focused auto-default button take the Enter key; with this off, Enter stays
    // with Save.
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    QObject::connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
    return button;
}

// A group with its title and the line that explains it.
QGroupBox* newGroup(
    QWidget* parent, const char* name, const QString& title, const QString& description, QVBoxLayout*& layout)
{
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(QString::fromLatin1(name));
    group->setFixedWidth(groupWidth);
    layout = new QVBoxLayout(group);
    auto* text = new QLabel(description, group);
    text->setWordWrap(true);
    layout->addWidget(text);
    return group;
}

// The folders a drop names: local file URLs, or a path (or file URL) as text; only existing folders count.
QStringList droppedFolders(const QMimeData& data)
{
    QStringList paths;
    if (data.hasUrls()) {
        for (const QUrl& url : data.urls()) {
            if (url.isLocalFile())
                paths << url.toLocalFile();
        }
    } else if (data.hasText()) {
        const QString text = data.text().trimmed();
        const QUrl url(text);
        paths << (url.isLocalFile() ? url.toLocalFile() : text);
    }
    QStringList folders;
    for (const QString& path : paths) {
        // A relative path would be resolved against the program's working directory, so it is
        // refused before the disk is asked.
        if (QDir::isAbsolutePath(path) && QFileInfo(path).isDir())
            folders << path;
    }
    return folders;
}

QString withSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

TfrmEditBackup::TfrmEditBackup(QWidget* Owner, JobNameCheck JobNameExists, TLxTaskScheduleBase::StartRunner Starter,
    std::shared_ptr<platform::Clock> Clock)
    : TLxForm(QStringLiteral("TfrmEditBackup"), foundation::FormBorder::Dialog, Owner)
    , WorkJob(std::make_unique<TLxBackup>(Clock))
    , Schedule(std::make_unique<TLxTaskSchedule>(std::move(Starter)))
    , FJobNameExists(std::move(JobNameExists))
{
    setObjectName(QStringLiteral("frmEditBackup"));
    // JobTasks keeps references to the schedule and to WorkJob, so both must exist first and
    // WorkJob must stay the same object: a job is loaded into it with Assign instead of replacing
    // the pointer. Clock is moved only here because the initialiser list still had to copy it.
    FJobTasks = std::make_unique<backup::JobTasks>(*Schedule, *WorkJob, std::move(Clock));

    ActionList = new foundation::ActionList(this);
    ActionList->setObjectName(QStringLiteral("ActionList"));
    acFoldersAdd = newAction(this, "acFoldersAdd", _("&Add..."));
    acFoldersRemove = newAction(this, "acFoldersRemove", _("&Remove"));
    acFoldersChange = newAction(this, "acFoldersChange", _("&Change..."));
    acFoldersEditExcludeList = newAction(this, "acFoldersEditExcludeList", _("&Edit exclude list..."));
    acToggleStorePassword = newAction(this, "acToggleStorePassword", _("Store password"));
    acToggleStorePassword->setCheckable(true);
    acSave = newAction(this, "acSave", _("&Save"));
    ActionList->OnExecute(acFoldersAdd, [this] { acFoldersAddExecute(); });
    ActionList->OnExecute(acFoldersRemove, [this] { acFoldersRemoveExecute(); });
    ActionList->OnExecute(acFoldersChange, [this] { acFoldersChangeExecute(); });
    ActionList->OnExecute(acToggleStorePassword, [this] { acToggleStorePasswordExecute(); });
    ActionList->OnExecute(acSave, [this] { acSaveExecute(); });
    ActionList->SetOnUpdate([this] { ActionListUpdate(); });

    // newGroup points box at the layout of the group just made, so each addWidget or addLayout on
    // it belongs to the newGroup call before it.
    QVBoxLayout* box = nullptr;
    TntGroupBox1 = newGroup(this, "TntGroupBox1", _("Backup Name"), _("Enter a name for the backup."), box);
    edBackupName = new QLineEdit(TntGroupBox1);
    edBackupName->setObjectName(QStringLiteral("edBackupName"));
    edBackupName->installEventFilter(this);
    box->addWidget(edBackupName);

    gbFiles = newGroup(
        this, "gbFiles", _("Folders to backup"), _("Drag and drop folders here or click add to select a folder."), box);
    lbFolders = new QListWidget(gbFiles);
    lbFolders->setObjectName(QStringLiteral("lbFolders"));
    lbFolders->setAcceptDrops(true);
    lbFolders->viewport()->setAcceptDrops(true);
    // Drag and drop events of a scrolling view arrive at its viewport, so the filter has to sit
    // there and not on the list itself.
    lbFolders->viewport()->installEventFilter(this);
    // Five folders in view; a longer list scrolls.
    lbFolders->setFixedHeight(110);
    btnAddFolder = buttonFor(gbFiles, "btnAddFolder", acFoldersAdd);
    btnRemoveFolder = buttonFor(gbFiles, "btnRemoveFolder", acFoldersRemove);
    btnChangeFolder = buttonFor(gbFiles, "btnChangeFolder", acFoldersChange);
    btnEditExcludeList = buttonFor(gbFiles, "btnEditExcludeList", acFoldersEditExcludeList);
    btnEditExcludeList->hide();
    auto* folderButtons = new QVBoxLayout;
    folderButtons->addWidget(btnAddFolder);
    folderButtons->addWidget(btnRemoveFolder);
    folderButtons->addWidget(btnChangeFolder);
    folderButtons->addWidget(btnEditExcludeList);
    folderButtons->addStretch();
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(lbFolders, 1);
    folderRow->addLayout(folderButtons);
    box->addLayout(folderRow);

    pmFolders = new QMenu(this);
    pmFolders->setObjectName(QStringLiteral("pmFolders"));
    for (int i = 0; i < StandardFolders.Count(); ++i)
        pmFolders->addAction(StandardFolders.Items(i).DisplayName);
    pmFolders->addAction(_("Select folder..."));
    connect(pmFolders, &QMenu::triggered, this, [this](QAction* item) { StandardFolderClick(item); });

    gbAccount = newGroup(this, "gbAccount", _("Account to store backup on"),
        _("Enter account details for the account where you want to store the backup."), box);
    edLxUsername = new QLineEdit(gbAccount);
    edLxUsername->setObjectName(QStringLiteral("edLxUsername"));
    edLxUsername->setMaxLength(userNameLength);
    edLxPassword = new QLineEdit(gbAccount);
    edLxPassword->setObjectName(QStringLiteral("edLxPassword"));
    edLxPassword->setMaxLength(passwordLength);
    edLxPassword->setEchoMode(QLineEdit::Password);
    cbStorePassword = new QCheckBox(acToggleStorePassword->text(), gbAccount);
    cbStorePassword->setObjectName(QStringLiteral("cbStorePassword"));
    // clicked comes only from the user, unlike toggled: FormShow and the handler can set the box
    // with setChecked without raising the question about storing the password.
    connect(cbStorePassword, &QCheckBox::clicked, acToggleStorePassword, &QAction::trigger);
    connect(acToggleStorePassword, &QAction::changed, cbStorePassword,
        [this] { cbStorePassword->setEnabled(acToggleStorePassword->isEnabled()); });
    btnCheckAccount = new QPushButton(_("Check account"), gbAccount);
    btnCheckAccount->setObjectName(QStringLiteral("btnCheckAccount"));
    btnCheckAccount->setAutoDefault(false);
    connect(btnCheckAccount, &QPushButton::clicked, this, [this] { btnCheckAccountClick(); });
    auto* account = new QFormLayout;
    account->addRow(_("Username:"), edLxUsername);
    account->addRow(_("Password:"), edLxPassword);
    auto* accountRow = new QHBoxLayout;
    accountRow->addWidget(cbStorePassword);
    accountRow->addStretch();
    accountRow->addWidget(btnCheckAccount);
    account->addRow(accountRow);
    box->addLayout(account);

    Scheduling = newGroup(this, "Scheduling", _("Scheduling"),
        _("The backup can be scheduled to run automatically on regular intervals."), box);
    rbDisabled = new QRadioButton(_("&Disabled"), Scheduling);
    rbDisabled->setObjectName(QStringLiteral("rbDisabled"));
    rbDefault = new QRadioButton(_("&Weekly / Daily"), Scheduling);
    rbDefault->setObjectName(QStringLiteral("rbDefault"));
    rbAdvanced = new QRadioButton(_("&Advanced"), Scheduling);
    rbAdvanced->setObjectName(QStringLiteral("rbAdvanced"));
    btnSchedulingSettings = new QPushButton(_("Settings..."), Scheduling);
    btnSchedulingSettings->setObjectName(QStringLiteral("btnSchedulingSettings"));
    btnSchedulingSettings->setAutoDefault(false);
    connect(btnSchedulingSettings, &QPushButton::clicked, this, [this] { btnSchedulingSettingsClick(); });
    auto* modes = new QHBoxLayout;
    for (QRadioButton* radio : { rbDisabled, rbDefault, rbAdvanced }) {
        modes->addWidget(radio);
        connect(radio, &QRadioButton::toggled, ActionList, &foundation::ActionList::UpdateActions);
    }
    modes->addStretch();
    modes->addWidget(btnSchedulingSettings);
    box->addLayout(modes);

    gbAdvanced = newGroup(this, "gbAdvanced", _("Advanced options"), _("Advanced options for power users."), box);
    cbBackupHiddenFiles = new QCheckBox(_("Backup &hidden files"), gbAdvanced);
    cbBackupHiddenFiles->setObjectName(QStringLiteral("cbBackupHiddenFiles"));
    // No "Close Outlook" box: there is no Outlook to close here. The job keeps the option as its settings have it.
    auto* options = new QHBoxLayout;
    options->addWidget(cbBackupHiddenFiles);
    options->addStretch();
    box->addLayout(options);

    btnSave = new QPushButton(acSave->text(), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setDefault(true);
    connect(btnSave, &QPushButton::clicked, acSave, &QAction::trigger);
    connect(acSave, &QAction::changed, btnSave, [this] { btnSave->setEnabled(acSave->isEnabled()); });
    btnCancel = new QPushButton(_("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(foundation::mrCancel); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);

    // The groups scroll when the screen is too low for them (an 800 x 600 or 1366 x 768 screen with a panel);
    // Save and Cancel stay below them, always on the screen.
    auto* groups = new QWidget;
    groups->setObjectName(QStringLiteral("pnlGroups"));
    auto* groupsLayout = new QVBoxLayout(groups);
    groupsLayout->setContentsMargins(0, 0, 0, 0);
    for (QGroupBox* group : { TntGroupBox1, gbFiles, gbAccount, Scheduling, gbAdvanced })
        groupsLayout->addWidget(group);
    FGroupsScroll = new QScrollArea(this);
    FGroupsScroll->setObjectName(QStringLiteral("sbGroups"));
    FGroupsScroll->setFrameShape(QFrame::NoFrame);
    // Nothing needs to scroll sideways, since fitScreen adds the width of the vertical bar to the
    // form when the groups do not fit in height.
    FGroupsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FGroupsScroll->setWidgetResizable(true);
    FGroupsScroll->setWidget(groups);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FGroupsScroll);
    layout->addLayout(buttons);

    // WorkJob's name follows each change of the text, even to an invalid name; the checks come
    // when the field is left, when the advanced schedule is opened and on Save.
    connect(edBackupName, &QLineEdit::textChanged, this, [this] { WorkJob->SetBackupName(edBackupName->text()); });
    for (QLineEdit* edit : { edBackupName, edLxUsername, edLxPassword })
        connect(edit, &QLineEdit::textChanged, ActionList, &foundation::ActionList::UpdateActions);
    connect(lbFolders, &QListWidget::currentRowChanged, this, [this](int row) {
        // The hint shows the whole path of the selected entry, which the list may cut.
        lbFolders->setToolTip(row >= 0 ? lbFolders->item(row)->text() : QString());
        ActionList->UpdateActions();
    });
    // Save depends on the number of folders, which can change without the current row changing, so
    // the model's signals are needed besides currentRowChanged.
    connect(lbFolders->model(), &QAbstractItemModel::rowsInserted, ActionList, &foundation::ActionList::UpdateActions);
    connect(lbFolders->model(), &QAbstractItemModel::rowsRemoved, ActionList, &foundation::ActionList::UpdateActions);
    ActionList->UpdateActions();
}

TfrmEditBackup::~TfrmEditBackup() = default;

bool TfrmEditBackup::Execute(TLxBackup& Job)
{
    WorkJob->Assign(Job);
    // IsNew and FOriginalName describe the job as it came in. They are taken from Job because
    // WorkJob's name changes with typing, and the name check and the removal of old tasks compare
    // against the former name.
    IsNew = Job.BackupName.isEmpty();
    FOriginalName = Job.BackupName;
    FormShow();
    if (exec() != foundation::mrOk)
        return false;
    // After renaming "Docs" to "Photos" the tasks of "Photos" are already set up by saveTasks, if
    // scheduled, and those of "Docs" go here. Cancelling returns earlier, so the old tasks
    // survive. A new job has no original name and nothing to remove.
    if (!FOriginalName.isEmpty() && FOriginalName != WorkJob->BackupName)
        backup::deleteTasksOfJob(*Schedule, FOriginalName);
    Job.Assign(*WorkJob);
    return true;
}

// Runs before exec, so the form has its content, mode and size when it appears. The list of
// created names starts empty for each edit; JobTasks' own list does not, which SetupTask allows
// for.
void TfrmEditBackup::FormShow()
{
    TasksCreated = false;
    TasksCreatedFor.clear();
    FCreatedFor.clear();
    setWindowTitle(WorkJob->BackupName.isEmpty() ? _("New Backup Job") : _("Edit Backup Job"));
    lbFolders->clear();
    lbFolders->addItems(WorkJob->BackupFileList);
    edBackupName->setText(WorkJob->BackupName);
    edLxUsername->setText(WorkJob->GetUserName());
    edLxPassword->setText(WorkJob->GetPassword());
    cbStorePassword->setChecked(WorkJob->StoreLxPassword);
    cbBackupHiddenFiles->setChecked(WorkJob->IncludeHiddenFiles);
    TLxBackupAutomation shown = baDisabled;
    try {
        // The tasks in the store decide the mode, not the job alone. Tasks changed elsewhere show
        // up as Advanced, and saving in that mode leaves their triggers alone, where Weekly /
        // Daily would overwrite them. If the lookup raises, the editor still opens after the
        // message.
        if (FJobTasks->TasksMatchJob(shown))
            shown = WorkJob->BackupAutomation;
    } catch (const ETaskSchedulerError& error) {
        showError(error.Message());
    }
    selectAutomation(shown);
    fitScreen();
    SafeSetFocus(edBackupName);
    ActionList->UpdateActions();
}

// Gives the form the height its content needs, or what the screen can spare, whichever is less.
// With 750 pixels needed and 700 available, room is 700 - 48 = 652, so the height becomes 652 and
// the form is widened by the scroll bar. With 900 available, 750 fits and no width is added.
void TfrmEditBackup::fitScreen()
{
    QWidget* groups = FGroupsScroll->widget();
    const QSize wanted = groups->sizeHint();
    const QMargins margins = layout()->contentsMargins();
    const int buttonsHeight = btnSave->sizeHint().height() + layout()->spacing();
    const int fullHeight = wanted.height() + buttonsHeight + margins.top() + margins.bottom();
    const QScreen* shown = parentWidget() ? parentWidget()->screen() : screen();
    // What the screen leaves after a panel and the window's title bar.
    const int room = shown ? shown->availableGeometry().height() - screenAllowance : fullHeight;
    const int height = std::min(fullHeight, room);
    const int scrollBar = height < fullHeight ? FGroupsScroll->verticalScrollBar()->sizeHint().width() : 0;
    setFixedSize(wanted.width() + scrollBar + margins.left() + margins.right(), height);
}

// Derives each state from the widgets alone, so it can run after any change to them. The password
// is not needed for Save, and whether the name is valid or taken is left to acSaveExecute. The
// account and settings buttons have no action and are set directly.
void TfrmEditBackup::ActionListUpdate()
{
    const bool folderSelected = lbFolders->currentRow() >= 0;
    acFoldersChange->setEnabled(folderSelected);
    acFoldersRemove->setEnabled(folderSelected);
    acFoldersEditExcludeList->setEnabled(false);
    acSave->setEnabled(!edBackupName->text().isEmpty() && !edLxUsername->text().isEmpty() && lbFolders->count() > 0);
    btnCheckAccount->setEnabled(!edLxUsername->text().isEmpty() && !edLxPassword->text().isEmpty());
    btnSchedulingSettings->setEnabled(!rbDisabled->isChecked());
    acToggleStorePassword->setEnabled(!edLxPassword->text().isEmpty());
}

bool TfrmEditBackup::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edBackupName && event->type() == QEvent::FocusOut) {
        // Leaving the field for another control of this editor, not for a menu or another window.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            edBackupNameExit();
    } else if (watched == lbFolders->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
            // Returning true keeps the list's own drag handling from overruling the answer.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (drag->mimeData() && !droppedFolders(*drag->mimeData()).isEmpty())
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (drop->mimeData())
                dtFoldersDrop(*drop->mimeData());
            drop->acceptProposedAction();
            return true;
        }
        default:
            break;
        }
    }
    return TLxForm::eventFilter(watched, event);
}

void TfrmEditBackup::showError(const QString& Text, const QString& Arg)
{
    DialogService::instance()->messageDialog(this, Text, MsgDlgType::Error, { MsgDlgBtn::OK }, Arg, QString());
}

void TfrmEditBackup::edBackupNameExit()
{
    if (!IsValidBackupName(edBackupName->text())) {
        SafeSetFocus(edBackupName);
        showError(_("Illegal character in backup name."));
        return;
    }
    // Qt has already moved the focus when the name field gets FocusOut, so this is the control the
    // user went to. Going to Cancel skips the conflict check, whose message would only hold up
    // someone leaving the editor.
    if (QApplication::focusWidget() != btnCancel)
        CheckNewName();
}

// Returns whether the name may be used; when it may not, the user has been told. A store failure
// counts as a refusal, because a task conflict cannot be ruled out then.
bool TfrmEditBackup::CheckNewName()
{
    const QString name = edBackupName->text();
    // An empty name passes, as there is nothing to compare; Save is disabled for it and the
    // advanced settings test for it themselves.
    if (name.isEmpty())
        return true;
    backup::NameCheck check = backup::NameCheck::Ok;
    try {
        check = backup::checkJobName(name, IsNew ? QString() : FOriginalName, FJobNameExists, *Schedule);
    } catch (const ETaskSchedulerError& error) {
        showError(error.Message());
        return false;
    }
    WorkJob->SetBackupName(name);
    switch (check) {
    case backup::NameCheck::Ok:
        return true;
    case backup::NameCheck::JobExists:
        showError(_("A backup job named \"%s\" already exists. Please select a different name."), name);
        break;
    case backup::NameCheck::TaskExists:
        showError(_("A scheduled task with a conflicting name already exists. Please select a different name."));
        break;
    }
    SafeSetFocus(edBackupName);
    return false;
}

QStringList TfrmEditBackup::folders() const
{
    QStringList list;
    for (int i = 0; i < lbFolders->count(); ++i)
        list << lbFolders->item(i)->text();
    return list;
}

void TfrmEditBackup::AddFolder(const QString& Path)
{
    // backup::addFolder works on a temporary list; only its answer counts, and the widget gets
    // Path itself.
    QStringList list = folders();
    if (backup::addFolder(list, Path))
        lbFolders->addItem(Path);
}

void TfrmEditBackup::acFoldersAddExecute()
{
    pmFolders->popup(btnAddFolder->mapToGlobal(QPoint(1, btnAddFolder->height() + 1)));
}

void TfrmEditBackup::StandardFolderClick(QAction* Item)
{
    // An ampersand in a menu text marks a shortcut letter and is not part of the display name, so
    // it is removed before the lookup. A caption that matches no standard folder leads to the
    // folder chooser.
    const QString caption = Item->text().remove(QLatin1Char('&'));
    if (const TLxStandardFolder* folder = StandardFolders.FindByDisplayName(caption)) {
        AddFolder(folder->Path);
        return;
    }
    QString chosen;
    if (DialogService::instance()->chooseFolder(this, QString(), chosen) && !chosen.isEmpty())
        AddFolder(withSlash(chosen));
}

void TfrmEditBackup::acFoldersChangeExecute()
{
    QListWidgetItem* item = lbFolders->currentItem();
    if (!item)
        return;
    QString chosen;
    if (DialogService::instance()->chooseFolder(this, item->text(), chosen) && !chosen.isEmpty())
        item->setText(chosen);
}

void TfrmEditBackup::acFoldersRemoveExecute()
{
    // Deleting an item also takes it out of its list widget, which emits rowsRemoved and so
    // updates Save; with no current item this deletes null and does nothing.
    delete lbFolders->currentItem();
}

void TfrmEditBackup::dtFoldersDrop(const QMimeData& Data)
{
    for (const QString& folder : droppedFolders(Data))
        AddFolder(folder);
}

void TfrmEditBackup::btnCheckAccountClick()
{
    WorkJob->SetUserName(edLxUsername->text());
    WorkJob->SetPassword(edLxPassword->text());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int result = WorkJob->CheckAccount();
    QApplication::restoreOverrideCursor();
    switch (result) {
    case 0:
        DialogService::instance()->messageDialog(this, _("Success - Could connect and log in."),
            MsgDlgType::Information, { MsgDlgBtn::OK }, QString(), QString());
        break;
    case 2:
        showError(_("You must enter the master password for the account!"));
        SafeSetFocus(edLxPassword);
        break;
    case 3:
        showError(_("Failure - User is already connected maximum number of allowed times."));
        break;
    default:
        showError(_("Failure - Could not connect and login."));
        break;
    }
}

void TfrmEditBackup::acToggleStorePasswordExecute()
{
    // The box has already changed when the action runs, so checked means the user just asked to
    // store the password. Declining unchecks the box again but leaves the chosen schedule mode,
    // and acSaveExecute then refuses that combination.
    if (cbStorePassword->isChecked()) {
        const int answer = DialogService::instance()->messageDialog(this, _("Store password on your user account?"),
            MsgDlgType::Confirmation, { MsgDlgBtn::OK, MsgDlgBtn::Cancel }, QString(), QString());
        if (answer != foundation::mrOk)
            cbStorePassword->setChecked(false);
    } else if (!rbDisabled->isChecked()) {
        DialogService::instance()->messageDialog(this,
            _("Scheduling will be disabled as it requires that the password is saved."), MsgDlgType::Warning,
            { MsgDlgBtn::OK }, QString(), QString());
        rbDisabled->setChecked(true);
    }
    WorkJob->StoreLxPassword = cbStorePassword->isChecked();
}

TLxBackupAutomation TfrmEditBackup::selectedAutomation() const
{
    if (rbAdvanced->isChecked())
        return baAdvanced;
    return rbDefault->isChecked() ? baDefault : baDisabled;
}

void TfrmEditBackup::selectAutomation(TLxBackupAutomation Automation)
{
    switch (Automation) {
    case baDefault:
        rbDefault->setChecked(true);
        break;
    case baAdvanced:
        rbAdvanced->setChecked(true);
        break;
    case baDisabled:
        rbDisabled->setChecked(true);
        break;
    }
}

platform::tasks::WorkItem* TfrmEditBackup::SetupTask(TLxBackupType Type)
{
    // The names in JobTasks can only be read here, not removed, so entries up to its former size
    // may belong to tasks deleted since. Only what this call appended is taken over. Both types of
    // a job share its name, hence the test for duplicates.
    const qsizetype known = FJobTasks->CreatedTasksFor().size();
    platform::tasks::WorkItem* item = FJobTasks->SetupTask(Type);
    for (qsizetype i = known; i < FJobTasks->CreatedTasksFor().size(); ++i) {
        const QString name = FJobTasks->CreatedTasksFor().at(i);
        if (!FCreatedFor.contains(name))
            FCreatedFor << name;
    }
    TasksCreated = !FCreatedFor.isEmpty();
    TasksCreatedFor = TasksCreated ? FCreatedFor.last() : QString();
    return item;
}

// Deletes the tasks this editor created, except those of the name Keep.
void TfrmEditBackup::deleteCreatedTasks(const QString& Keep)
{
    // The loop removes names from FCreatedFor, so it walks a copy. A name goes only after its
    // tasks were deleted: if that raises, the name stays listed and done can try again. With "A"
    // and "B" created and Keep "B", "A" is deleted and TasksCreatedFor ends as "B"; an empty Keep
    // deletes both.
    const QStringList created = FCreatedFor;
    for (const QString& name : created) {
        if (name == Keep)
            continue;
        backup::deleteTasksOfJob(*Schedule, name);
        FCreatedFor.removeAll(name);
    }
    TasksCreated = !FCreatedFor.isEmpty();
    TasksCreatedFor = TasksCreated ? FCreatedFor.last() : QString();
}

void TfrmEditBackup::btnSchedulingSettingsClick()
{
    try {
        // The name may have been edited since the last visit; tasks made under an earlier name are
        // removed before new ones are made.
        deleteCreatedTasks(edBackupName->text());
        switch (selectedAutomation()) {
        case baDisabled:
            WorkJob->BackupAutomation = baDisabled;
            break;
        case baDefault:
            WorkJob->BackupAutomation = baDefault;
            // Works on the triggers of the working copy; saveTasks brings them into the tasks.
            EditSchedule(*WorkJob->IncTrigger, *WorkJob->FullTrigger, this);
            break;
        case baAdvanced: {
            // The tasks are named after the job: they need a name that may be used.
            WorkJob->SetBackupName(edBackupName->text());
            if (WorkJob->BackupName.isEmpty() || !IsValidBackupName(WorkJob->BackupName) || !CheckNewName()) {
                SafeSetFocus(edBackupName);
                return;
            }
            // The mode is set before the SetupTask calls because they depend on it: in advanced
            // mode an existing task keeps its triggers. Both tasks must be in the store before the
            // schedule dialog is opened for them by name.
            WorkJob->BackupAutomation = baAdvanced;
            SetupTask(btIncremental);
            SetupTask(btFull);
            platform::tasks::TaskStore store(TaskStoreFolder());
            for (const TLxBackupType type : { btIncremental, btFull })
                platform::tasks::editTaskSchedule(store, WorkJob->GetTaskName(type, Schedule->UserName()), this);
            // The dialog worked through a store object of its own, so Schedule's snapshot may be
            // out of date. The refresh invalidates earlier item pointers, and none are held here.
            Schedule->Refresh();
            break;
        }
        }
    } catch (const ETaskSchedulerError& error) {
        showError(error.Message());
    }
}

void TfrmEditBackup::acSaveExecute()
{
    // The toggle handler clears the schedule when storing is switched off, but the user can pick a
    // schedule again afterwards, so the pair is tested once more.
    if (!rbDisabled->isChecked() && !cbStorePassword->isChecked()) {
        showError(_("Scheduling can't work if password is not saved. Check \"Save password\" or disable scheduling."));
        return;
    }
    // Enter saves without leaving the name field, so its checks run here too.
    if (!IsValidBackupName(edBackupName->text())) {
        SafeSetFocus(edBackupName);
        showError(_("Illegal character in backup name."));
        return;
    }
    if (!CheckNewName())
        return;
    // From here WorkJob takes the fields; the tasks follow, since they are named after it. The
    // form closes only if they were saved, so a store failure leaves the editor open with the
    // caller's job untouched.
    WorkJob->BackupFileList = folders();
    WorkJob->SetBackupName(edBackupName->text());
    WorkJob->SetUserName(edLxUsername->text());
    WorkJob->SetPassword(edLxPassword->text());
    WorkJob->StoreLxPassword = cbStorePassword->isChecked();
    WorkJob->IncludeHiddenFiles = cbBackupHiddenFiles->isChecked();
    if (!saveTasks())
        return;
    done(foundation::mrOk);
}

bool TfrmEditBackup::saveTasks()
{
    const QString name = WorkJob->BackupName;
    try {
        switch (selectedAutomation()) {
        case baDisabled:
            WorkJob->BackupAutomation = baDisabled;
            // Disabling keeps the tasks with their triggers and only sets their flag. The snapshot
            // is re-read first, and a job without tasks gets none created.
            Schedule->Refresh();
            if (Schedule->TaskExists(WorkJob->GetTaskName(btFull, Schedule->UserName()))
                || Schedule->TaskExists(WorkJob->GetTaskName(btIncremental, Schedule->UserName())))
                Schedule->SetJobTasksFlag(name, platform::tasks::TaskFlag::Disabled, true);
            break;
        case baDefault:
            WorkJob->BackupAutomation = baDefault;
            // For a task that exists already SetupTask changes the trigger in memory only; the
            // flag call below both enables the tasks and writes them, so it must come last.
            SetupTask(btIncremental);
            SetupTask(btFull);
            Schedule->SetJobTasksFlag(name, platform::tasks::TaskFlag::Disabled, false);
            break;
        case baAdvanced:
            WorkJob->BackupAutomation = baAdvanced;
            // Creates and saves what is missing. Existing tasks already hold their own schedule,
            // so nothing is written for them.
            SetupTask(btIncremental);
            SetupTask(btFull);
            break;
        }
        return true;
    } catch (const ETaskSchedulerError& error) {
        showError(error.Message());
        return false;
    }
}

void TfrmEditBackup::done(int Result)
{
    try {
        // On OK the tasks of the final name stay and those of names tried on the way go; with any
        // other result the tasks this editor created all go. A failure is reported but does not
        // keep the form open.
        deleteCreatedTasks(Result == foundation::mrOk ? WorkJob->BackupName : QString());
    } catch (const ETaskSchedulerError& error) {
        showError(error.Message());
    }
    TLxForm::done(Result);
}

bool EditBackupJob(TLxBackup& Job, QWidget* Owner, TfrmEditBackup::JobNameCheck JobNameExists,
    TLxTaskScheduleBase::StartRunner Starter)
{
    // The job's own clock is passed on, so that the working copy and the begin dates of new
    // triggers follow the same time source.
    TfrmEditBackup editor(Owner, std::move(JobNameExists), std::move(Starter), Job.GetClock());
    return editor.Execute(Job);
}
