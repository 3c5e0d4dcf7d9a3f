#include "foundation/ui/QtDialogService.h"

#include "foundation/Translate.h"
#include "foundation/ui/ListChooser.h"
#include "foundation/ui/LxAutoDialogs.h"
#include "foundation/ui/LxInputQuery.h"
#include "foundation/ui/MessageDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QWidget>

namespace foundation {

namespace {

// Qt's own chooser, in its non-native form so that it looks and validates alike on every desktop: folders of the
// file system only, an edit line for a typed path, no "new folder" button. A typed path that is no folder gets the
// programs' own message instead of Qt's, and the chooser stays open.
class FolderChooser : public QFileDialog
{
public:
    FolderChooser(QWidget* parent, DialogService& messages)
        : QFileDialog(parent)
        , m_messages(messages)
    {
        setFileMode(QFileDialog::Directory);
        setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog | QFileDialog::ReadOnly);
    }

    void accept() override
    {
        const QStringList chosen = selectedFiles();
        const QString folder = chosen.isEmpty() ? QString() : chosen.first();
        if (folder.isEmpty())
            return;
        if (!QFileInfo(folder).isDir()) {
            m_messages.messageDialog(this, _("\"%s\" not found!"), MsgDlgType::Error, { MsgDlgBtn::OK },
                QDir::toNativeSeparators(folder), QString());
            return;
        }
        QFileDialog::accept();
    }

private:
    DialogService& m_messages;
};

} // namespace

int QtDialogService::messageDialog(QObject* Parent, const QString& Msg, MsgDlgType DlgType, MsgDlgButtons Buttons,
    const QString& Arg1, const QString& Arg2)
{
    if (auto* parent = qobject_cast<QWidget*>(Parent))
        return ShowMessageDialogOn(parent, Msg, DlgType, Buttons, Arg1, Arg2);
    return ShowMessageDialog(Msg, DlgType, Buttons, Arg1, Arg2);
}

bool QtDialogService::inputQuery(const QString& Caption, const QString& Prompt, QString& Value, QChar PasswordChar)
{
    return InputQueryEx(Caption, Prompt, Value, PasswordChar);
}

int QtDialogService::autoDialog(
    QObject* Form, const QString& Text, MsgDlgType DlgType, MsgDlgButtons Buttons, int DefaultButton, int Seconds)
{
    return TLxAutoDlg::Execute(qobject_cast<QWidget*>(Form), Text, DlgType, Buttons, DefaultButton, Seconds);
}

bool QtDialogService::chooseFolder(QObject* Parent, const QString& StartFolder, QString& Folder)
{
    // Its message goes through the installed service, like every other message of the programs.
    DialogService* installed = DialogService::instance();
    FolderChooser chooser(qobject_cast<QWidget*>(Parent), installed ? *installed : *this);
    if (!StartFolder.isEmpty())
        chooser.setDirectory(StartFolder);
    if (chooser.exec() != QDialog::Accepted)
        return false;
    Folder = QDir::cleanPath(QFileInfo(chooser.selectedFiles().first()).absoluteFilePath());
    return true;
}

bool QtDialogService::chooseFiles(QObject* Parent, const QString& Caption, const QString& Filter, QStringList& Files)
{
    // Qt's own chooser, so that it looks and matches alike on every desktop.
    QFileDialog chooser(qobject_cast<QWidget*>(Parent), Caption);
    chooser.setFileMode(QFileDialog::ExistingFiles);
    chooser.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ReadOnly);
    chooser.setNameFilters(Filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts));
    if (chooser.exec() != QDialog::Accepted)
        return false;
    Files = chooser.selectedFiles();
    return true;
}

bool QtDialogService::chooseSaveFile(
    QObject* Parent, const QString& Caption, const QString& Filter, const QString& DefaultSuffix, QString& FileName)
{
    QFileDialog chooser(qobject_cast<QWidget*>(Parent), Caption);
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.setFileMode(QFileDialog::AnyFile);
    chooser.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    chooser.setNameFilters(Filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts));
    chooser.setDefaultSuffix(DefaultSuffix);
    chooser.selectFile(FileName);
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return false;
    FileName = chooser.selectedFiles().constFirst();
    return true;
}

bool QtDialogService::chooseItem(
    QObject* Parent, const QString& Caption, const QString& Prompt, const QList<ChoiceItem>& Items, int& Index)
{
    ListChooser chooser(qobject_cast<QWidget*>(Parent), Caption, Prompt, Items, Index);
    if (chooser.exec() != QDialog::Accepted || chooser.Chosen() < 0)
        return false;
    Index = chooser.Chosen();
    return true;
}

} // namespace foundation
