/*
 * Runs a message dialog that can answer itself after a number of seconds. Execute builds the
 * dialog and, if a countdown applies, a timer whose ticks lower FSecondsLeft and redraw the
 * caption. The last tick sets the modal result, which ends the blocking execute() call.
 */
#include "foundation/ui/LxAutoDialogs.h"

#include "foundation/Format.h"
#include "foundation/ui/MessageDialog.h"

#include <QPushButton>
#include <QTimer>

namespace {

constexpr int tickMs = 1000;

} // namespace

TLxAutoDlg::~TLxAutoDlg() = default;

int TLxAutoDlg::Execute(QWidget* Form, const QString& Text, foundation::MsgDlgType DlgType,
    foundation::MsgDlgButtons Buttons, int DefaultButton, int Seconds)
{
    TLxAutoDlg dialog;
    dialog.FText = Text;
    dialog.FForm = std::make_unique<foundation::MessageDialog>(dialog.FText, DlgType, Buttons);
    // An index outside the table stands for no button, so nothing counts down.
    const bool known
        = DefaultButton >= int(foundation::MsgDlgBtn::Yes) && DefaultButton <= int(foundation::MsgDlgBtn::YesToAll);
    if (Seconds > 0 && known) {
        dialog.FSecondsLeft = Seconds;
        dialog.FDefaultResult = foundation::modalResultOf(foundation::MsgDlgBtn(DefaultButton));
        dialog.FTimer = new QTimer(dialog.FForm.get());
        dialog.FTimer->setObjectName(QStringLiteral("FTimer"));
        dialog.FTimer->setInterval(tickMs);
        // The lambda may refer to the local dialog because execute() blocks until the form is
        // done, and the timer dies with the form.
        QObject::connect(dialog.FTimer, &QTimer::timeout, dialog.FForm.get(), [&dialog] { dialog.TimerTick(); });
        dialog.FTimer->start();
    }
    dialog.FForm->centreOn(Form);
    dialog.DrawCountdown();
    return dialog.FForm->execute();
}

void TLxAutoDlg::DrawCountdown()
{
    QPushButton* button = FForm->buttonFor(FDefaultResult);
    if (!button)
        return;
    // An empty FSavedCaption marks the first draw. Later draws must not shrink the font again or
    // append a second count to the caption.
    if (FSavedCaption.isEmpty()) {
        FSavedCaption = button->text();
        QFont font = button->font();
        // A font set in pixels reports a point size of -1.
        if (font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() - 1);
        else
            font.setPixelSize(font.pixelSize() - 1);
        button->setFont(font);
    }
    button->setText(Format(QStringLiteral("%s (%d)"), { FSavedCaption, FSecondsLeft }));
}

void TLxAutoDlg::TimerTick()
{
    // With Seconds at 3, the third tick brings the count to 0 and ends the dialog.
    --FSecondsLeft;
    DrawCountdown();
    if (FSecondsLeft > 0)
        return;
    FTimer->stop();
    // Ends the dialog as if the default button had been pressed, even when the caller left that button out.
    FForm->setModalResult(FDefaultResult);
}
