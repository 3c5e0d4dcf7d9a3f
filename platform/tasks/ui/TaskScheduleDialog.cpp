/*
 * Runs the window in which a user edits the triggers of one task. The constructor ties a list view
 * and an editor to one TriggerListModel, which holds the working copy: selecting a row loads that
 * trigger into the editor, and an edit goes back into the same row at once, so item() is current
 * without a final collecting step. accept() refuses to close while the editor's text or a row
 * cannot be saved. editTaskSchedule() puts a load before the window, and a second load and a save
 * after it.
 */
#include "platform/tasks/ui/TaskScheduleDialog.h"

#include "platform/tasks/TaskStore.h"
#include "platform/tasks/TriggerListModel.h"
#include "platform/tasks/ui/TriggerEditor.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform::tasks {

TaskScheduleDialog::TaskScheduleDialog(const WorkItem& item, QWidget* parent)
    : QDialog(parent)
    , m_model(new TriggerListModel(item, this))
{
    setObjectName(QStringLiteral("TaskScheduleDialog"));
    setWindowTitle(tr("Schedule of %1").arg(item.name));

    m_list = new QListView;
    m_list->setObjectName(QStringLiteral("triggerList"));
    m_list->setModel(m_model);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A long sentence is elided; its tool tip shows it whole.
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setTextElideMode(Qt::ElideRight);
    // Wide enough for a weekly trigger's sentence, so that the window keeps its width when the task has none.
    m_list->setMinimumWidth(m_list->fontMetrics().averageCharWidth() * 72);
    // Room for four rows of the height of the first one plus 4 pixels, so rows of 20 pixels give
    // 84. An empty list reports -1 as its row height, hence the fallback to five lines of text.
    m_list->setFixedHeight(
        m_list->sizeHintForRow(0) > 0 ? m_list->sizeHintForRow(0) * 4 + 4 : m_list->fontMetrics().height() * 5);

    m_new = new QPushButton(tr("&New"));
    m_new->setObjectName(QStringLiteral("newButton"));
    m_delete = new QPushButton(tr("&Delete"));
    m_delete->setObjectName(QStringLiteral("deleteButton"));
    auto* listButtons = new QHBoxLayout;
    listButtons->addStretch();
    listButtons->addWidget(m_new);
    listButtons->addWidget(m_delete);

    m_editor = new TriggerEditor;
    m_noTrigger = new QLabel(tr("The task has no schedule: it is not started."));
    m_noTrigger->setObjectName(QStringLiteral("noTriggerLabel"));

    m_nextRun = new QLabel;
    m_nextRun->setObjectName(QStringLiteral("nextRunLabel"));
    auto* nextRunForm = new QFormLayout;
    nextRunForm->addRow(tr("Next run:"), m_nextRun);

    m_error = new QLabel;
    m_error->setObjectName(QStringLiteral("errorLabel"));
    m_error->setStyleSheet(QStringLiteral("color: #b00000"));
    m_error->hide();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TaskScheduleDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TaskScheduleDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(listButtons);
    layout->addWidget(m_editor);
    layout->addWidget(m_noTrigger);
    layout->addStretch();
    layout->addLayout(nextRunForm);
    layout->addWidget(m_error);
    layout->addWidget(buttons);
    // Grows when a type shows more rows, but does not jump smaller when it shows fewer.
    layout->setSizeConstraint(QLayout::SetMinimumSize);

    // Has to come after setModel(): the view has no selection model to connect to before that
    // call.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, &TaskScheduleDialog::showSelected);
    connect(m_editor, &TriggerEditor::changed, this, &TaskScheduleDialog::takeEdit);
    // The idle wait belongs to the task and not to a trigger, so it goes to the model without a
    // row.
    connect(m_editor, &TriggerEditor::idleWaitChanged, this,
        [this] { m_model->setIdleWait(m_editor->idleMinutes(), m_editor->idleDeadlineMinutes()); });
    connect(m_new, &QPushButton::clicked, this, [this] { selectRow(m_model->addTrigger(QDate::currentDate())); });
    connect(m_delete, &QPushButton::clicked, this, [this] {
        const int row = selectedRow();
        if (row < 0)
            return;
        m_model->removeTrigger(row);
        // Selects the row that moved up, or else the new last one. With three rows, deleting row 1
        // selects row 1 again and deleting row 2 selects row 1; deleting the sole row gives -1,
        // which selects none.
        selectRow(std::min(row, m_model->rowCount() - 1));
    });
    selectRow(m_model->rowCount() > 0 ? 0 : -1);
}

const WorkItem& TaskScheduleDialog::item() const
{
    return m_model->item();
}

int TaskScheduleDialog::selectedRow() const
{
    const QModelIndex current = m_list->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TaskScheduleDialog::selectRow(int row)
{
    // Row -1 gives an invalid index, which clears the current row.
    m_list->setCurrentIndex(m_model->index(row));
    // A current index that did not change (the row deleted was the last one) sends no signal.
    showSelected();
}

// Brings what depends on the selected row up to date from the model, and drops an error message
// that was shown for the state before.
void TaskScheduleDialog::showSelected()
{
    const int row = selectedRow();
    if (row >= 0) {
        m_editor->setTrigger(m_model->trigger(row));
        m_editor->setIdleWait(m_model->item().idleMinutes, m_model->item().idleDeadlineMinutes);
    }
    m_editor->setVisible(row >= 0);
    m_noTrigger->setVisible(m_model->rowCount() == 0);
    m_delete->setEnabled(row >= 0);
    m_error->hide();
    showNextRun();
}

void TaskScheduleDialog::takeEdit()
{
    if (const int row = selectedRow(); row >= 0)
        m_model->setTrigger(row, m_editor->trigger());
    m_error->hide();
    showNextRun();
}

void TaskScheduleDialog::showNextRun()
{
    m_nextRun->setText(m_model->nextRunText(QDateTime::currentDateTime()));
}

void TaskScheduleDialog::accept()
{
    const auto refuse = [this](const QString& why) {
        m_error->setText(why);
        m_error->show();
    };
    // Checked first, because selectRow() below reloads the editor from the model, and a trigger
    // there holds a day mask, not the text as typed.
    if (!m_editor->monthDaysValid()) {
        refuse(tr("Days of the month are numbers from 1 to 31, separated by commas."));
        m_editor->focusMonthDays();
        return;
    }
    if (const auto problem = m_model->firstProblem()) {
        // In this order: selecting the row hides the error label, so the reason has to be shown
        // afterwards.
        selectRow(problem->first);
        refuse(problem->second);
        return;
    }
    QDialog::accept();
}

bool editTaskSchedule(TaskStore& store, const QString& taskName, QWidget* parent)
{
    // Gives false, so that a failed step can show its text and leave the function in one
    // statement.
    const auto warn = [parent](const QString& text) {
        QMessageBox::warning(parent, QObject::tr("Scheduled task"), text);
        return false;
    };
    const LoadedWorkItem loaded = store.load(taskName);
    if (!loaded.item)
        return warn(loaded.error);
    TaskScheduleDialog dialog(*loaded.item, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // What else changed in the store while the window was open stays.
    LoadedWorkItem current = store.load(taskName);
    // The task may have become unreadable since the first load; the edits are then dropped with a
    // message.
    if (!current.item)
        return warn(current.error);
    current.item->triggers = dialog.item().triggers;
    current.item->idleMinutes = dialog.item().idleMinutes;
    current.item->idleDeadlineMinutes = dialog.item().idleDeadlineMinutes;
    if (const StoreResult result = store.save(*current.item); !result)
        return warn(result.error);
    return true;
}

} // namespace platform::tasks
