#pragma once

#include "foundation/DialogService.h"

#include <QMessageBox>
#include <QPointer>

#include <utility>
#include <vector>

class QPushButton;

// The message dialog of the three programs. Main thread only; every call is modal. Nothing but the Qt
// DialogService calls these: logic code asks the installed service.

namespace foundation {

// The text a message dialog shows: Msg formatted with both arguments (a specifier that cannot be filled stays
// as written), "\n" written as the two characters or as a line feed breaking the line, each line wrapped at 65
// columns. Lines are separated by line feeds.
QString MessageDialogText(const QString& Msg, const QString& Arg1, const QString& Arg2);

// Shows Msg (MessageDialogText) centred on the window of Parent, or where the window system puts it when Parent
// is null, and returns the modal result of the button pressed.
int ShowMessageDialogOn(QWidget* Parent, const QString& Msg, MsgDlgType DlgType, MsgDlgButtons Buttons,
    const QString& Arg1, const QString& Arg2);
// ShowMessageDialogOn over the active window of the program.
int ShowMessageDialog(
    const QString& Msg, MsgDlgType DlgType, MsgDlgButtons Buttons, const QString& Arg1, const QString& Arg2);

// A stay-on-top message box whose buttons give the modal results of MsgDlgBtn, with captions from our own
// catalog. The default (Enter) button is OK, else Yes, else the first; Escape and closing the window give
// Cancel when there is a Cancel button, else No, else OK; without any of the three they leave the dialog open,
// since no result would tell the caller the truth. An empty button set gets an OK button. The text is shown
// as plain text, exactly as given.
class MessageDialog : public QMessageBox
{
    Q_OBJECT

public:
    MessageDialog(const QString& text, MsgDlgType dlgType, MsgDlgButtons buttons);

    // The window to centre on when the dialog is shown; none keeps the window system's placement.
    void centreOn(QWidget* form);
    // The first button that gives this modal result, in button order; null when there is none.
    QPushButton* buttonFor(int modalResult) const;
    // Closes the dialog as if the button giving this result had been pressed.
    void setModalResult(int modalResult);
    // Shows the dialog modally and returns the modal result of the button that ended it.
    int execute();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::vector<std::pair<QPushButton*, int>> m_buttons;
    QPointer<QWidget> m_centreOn;
    int m_escapeResult = mrNone;
    int m_modalResult = mrNone;
};

} // namespace foundation
