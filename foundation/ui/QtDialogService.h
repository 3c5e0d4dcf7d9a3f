#pragma once

#include "foundation/DialogService.h"

namespace foundation {

// The dialog service of the programs: real Qt dialogs (ShowMessageDialogOn, InputQueryEx, TLxAutoDlg, a folder
// chooser, a files chooser, a list chooser). Each program installs one at start, before its first window. Main thread
// only.
class QtDialogService : public DialogService
{
public:
    int messageDialog(QObject* Parent, const QString& Msg, MsgDlgType DlgType, MsgDlgButtons Buttons,
        const QString& Arg1, const QString& Arg2) override;
    bool inputQuery(const QString& Caption, const QString& Prompt, QString& Value, QChar PasswordChar) override;
    int autoDialog(QObject* Form, const QString& Text, MsgDlgType DlgType, MsgDlgButtons Buttons, int DefaultButton,
        int Seconds) override;
    bool chooseFolder(QObject* Parent, const QString& StartFolder, QString& Folder) override;
    bool chooseFiles(QObject* Parent, const QString& Caption, const QString& Filter, QStringList& Files) override;
    bool chooseSaveFile(QObject* Parent, const QString& Caption, const QString& Filter, const QString& DefaultSuffix,
        QString& FileName) override;
    bool chooseItem(QObject* Parent, const QString& Caption, const QString& Prompt, const QList<ChoiceItem>& Items,
        int& Index) override;
};

} // namespace foundation
