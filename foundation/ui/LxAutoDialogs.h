#pragma once

#include "foundation/DialogService.h"

#include <QString>

#include <memory>

class QTimer;
class QWidget;

namespace foundation {
class MessageDialog;
}

// A message dialog that presses its default button by itself: the button's caption counts the seconds down,
// "Yes (10)" to "Yes (1)", in a font one point smaller than the others, and at 0 the dialog returns that button's
// result as if it had been pressed. One object lives for one call of Execute. Main thread only; modal.
class TLxAutoDlg
{
public:
    // Shows Text (as it is) centred on Form, or where the window system puts it when Form is null.
    // DefaultButton is an index of foundation::MsgDlgBtn from Yes (0) to YesToAll (9); Seconds of 0 or less, or
    // an index outside that range, shows the dialog without a countdown. Returns the modal result of the button
    // pressed or pressed by itself (also when Buttons left the default button out).
    static int Execute(QWidget* Form, const QString& Text, foundation::MsgDlgType DlgType,
        foundation::MsgDlgButtons Buttons, int DefaultButton, int Seconds);

    ~TLxAutoDlg();

private:
    TLxAutoDlg() = default;

    void DrawCountdown();
    void TimerTick();

    std::unique_ptr<foundation::MessageDialog> FForm;
    QTimer* FTimer = nullptr; // a child of FForm, ticking once a second
    int FSecondsLeft = 0;
    QString FText;
    int FDefaultResult = foundation::mrNone;
    QString FSavedCaption;
};
