/*
 * Hands dialog requests to the widget dialogs and their results back unchanged, turning the
 * QObject a caller passes as parent into a QWidget on the way.
 */
#include "foundation/QtDialogService.h"

#include "foundation/LxAutoDialogs.h"
#include "foundation/LxInputQuery.h"
#include "foundation/LxMessageDialog.h"

#include <QWidget>

namespace foundation {

int QtDialogService::messageDialog(QObject* Parent, const QString& Msg, MsgDlgType DlgType, MsgDlgButtons Buttons,
    const QString& Arg1, const QString& Arg2)
{
    // The cast gives null for a null Parent and for an object that is no widget; both get the
    // dialog without a parent.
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

} // namespace foundation
