/*
 * Lets the user edit a blog's settings in a modal dialog that works on its own copy. Execute loads
 * the settings, ShowSettings fills the fields and the copy, and each later edit goes through
 * SettingsChange into the copy, which Execute assigns back on Save. FLoading separates filling the
 * fields from editing them.
 */
#include "blog/ui/LxBlogSettingsDlg.h"

#include "blog/BlogEditing.h"
#include "foundation/Translate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// QLabel by default guesses whether a text is rich text; fixing the format shows a translated
// caption literally.
QLabel* plainLabel(const QString& Text, QWidget* Parent)
{
    auto* label = new QLabel(Text, Parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// Working starts from the blog alone and the fields start empty, so ShowSettings must run before
// the dialog is executed.
TDlgBlogSettings::TDlgBlogSettings(blog::BlogSession& Blog, QWidget* Owner)
    : TLxForm(QStringLiteral("TDlgBlogSettings"), foundation::FormBorder::Dialog, Owner)
    , Working(Blog)
{
    SetStorePlacement(false);
    setObjectName(QStringLiteral("DlgBlogSettings"));
    setWindowTitle(_("Blog Settings"));

    gbSettings = new QGroupBox(_("Blog Settings"), this);
    gbSettings->setObjectName(QStringLiteral("gbSettings"));
    edName = new QLineEdit(gbSettings);
    edName->setObjectName(QStringLiteral("edName"));
    edSubtitle = new QLineEdit(gbSettings);
    edSubtitle->setObjectName(QStringLiteral("edSubtitle"));
    cbTemplateName = new QComboBox(gbSettings);
    cbTemplateName->setObjectName(QStringLiteral("cbTemplateName"));
    // Stands in the list only until ShowSettings clears it and adds the loaded templates.
    cbTemplateName->addItem(_("Default design template"));
    CbIndex = new QCheckBox(_("Notify blog search engines of changes in your blog."), gbSettings);
    CbIndex->setObjectName(QStringLiteral("CbIndex"));

    auto* grid = new QGridLayout(gbSettings);
    grid->addWidget(plainLabel(_("Name:"), gbSettings), 0, 0);
    grid->addWidget(edName, 0, 1);
    grid->addWidget(plainLabel(_("Subtitle:"), gbSettings), 1, 0);
    grid->addWidget(edSubtitle, 1, 1);
    grid->addWidget(plainLabel(_("Design template:"), gbSettings), 2, 0);
    grid->addWidget(cbTemplateName, 2, 1);
    grid->addWidget(CbIndex, 3, 0, 1, 2);
    grid->setColumnMinimumWidth(1, 280);

    btnSave = new QPushButton(_("Save"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setDefault(true);
    btnCancel = new QPushButton(_("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gbSettings);
    layout->addLayout(buttons);

    connect(btnSave, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Connected last, because adding the first item to the empty combo box above already changes
    // its current index and would call SettingsChange. The text and index signals also fire when
    // code sets the values, which is why FLoading is needed; the check box's clicked fires for the
    // user only.
    connect(edName, &QLineEdit::textChanged, this, &TDlgBlogSettings::SettingsChange);
    connect(edSubtitle, &QLineEdit::textChanged, this, &TDlgBlogSettings::SettingsChange);
    connect(cbTemplateName, &QComboBox::currentIndexChanged, this, &TDlgBlogSettings::SettingsChange);
    connect(CbIndex, &QCheckBox::clicked, this, &TDlgBlogSettings::SettingsChange);
}

void TDlgBlogSettings::ShowSettings(const TLxBlogSettings& Settings)
{
    // The fields take the loaded values without writing into the working copy, which becomes a whole copy below.
    FLoading = true;
    edName->setText(Settings.BlogName);
    edSubtitle->setText(Settings.Subtitle);
    cbTemplateName->clear();
    cbTemplateName->addItems(Settings.DesignTemplates);
    // indexOf gives -1 for a template that is not in the list, which leaves the box without a
    // selection. With templates A, B and C, a setting of B selects index 1 and a setting of D
    // selects nothing.
    cbTemplateName->setCurrentIndex(int(Settings.DesignTemplates.indexOf(Settings.DesignTemplate)));
    CbIndex->setChecked(Settings.NotifySearchEngines);
    FLoading = false;
    Working.Assign(Settings);
    edName->setFocus();
}

// Passes on the state of all the fields whichever one changed, so the working copy is current
// after every keystroke and Save has no fields to read.
void TDlgBlogSettings::SettingsChange()
{
    if (FLoading)
        return;
    const int selected = cbTemplateName->currentIndex();
    // Without a selection the template is passed as nullopt, which keeps "none chosen" distinct
    // from a template with an empty name.
    blog::settingsChange(Working, edName->text(), edSubtitle->text(),
        selected >= 0 ? std::optional(cbTemplateName->itemText(selected)) : std::nullopt, CbIndex->isChecked());
}

bool TDlgBlogSettings::Execute(TLxBlogSettings& Settings, QWidget* Owner)
{
    // Loaded before the dialog is built, so the user edits current values. It also means that
    // Settings holds the loaded values even when the user cancels.
    Settings.Load();
    TDlgBlogSettings dialog(Settings.Blog(), Owner);
    dialog.ShowSettings(Settings);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Reached on Save only. The edited values go back to the caller's object; storing them is left
    // to the caller.
    Settings.Assign(dialog.Working);
    return true;
}
