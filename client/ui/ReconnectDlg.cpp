/*
 * Acts as the visible side of the reconnect run: Run decides when to show, hide or change the
 * text, and this form carries that out. Every way of dismissing the window leads to
 * Run.btnCancelClick(), so the window does not close itself behind the run's back.
 */
#include "client/ui/ReconnectDlg.h"

#include "foundation/Translate.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

TfrmReconnect::TfrmReconnect(session::Session& Core, QWidget* Owner)
    : TLxForm(QStringLiteral("TfrmReconnect"), foundation::FormBorder::Dialog, Owner)
    , Run(Core, *this)
{
    setObjectName(QStringLiteral("frmReconnect"));
    setWindowTitle(_("Connection lost"));
    setFixedSize(274, 75);
    lblMessage = new QLabel(_("Reconnecting..."), this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setGeometry(16, 16, 241, lblMessage->sizeHint().height());
    btnCancel = new QPushButton(_("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Keeps Return from cancelling the reconnect by accident.
    btnCancel->setAutoDefault(false);
    btnCancel->setGeometry(0, height() - 25 - 10, 80, 25);
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    FormCreate();
}

// Centres Cancel horizontally: in the 274 pixel wide window an 80 pixel button gets x = 137 - 40 =
// 97.
void TfrmReconnect::FormCreate()
{
    btnCancel->move(width() / 2 - btnCancel->width() / 2, btnCancel->y());
}

void TfrmReconnect::SetMessage(const QString& Text)
{
    lblMessage->setText(Text);
}

void TfrmReconnect::ShowWindow()
{
    // Set before show(), since a change of modality has no effect on a window that is already
    // visible.
    setWindowModality(Qt::ApplicationModal);
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    show();
}

void TfrmReconnect::HideWindow()
{
    hide();
}

// The base method is not called, so Esc only asks the run to stop.
void TfrmReconnect::reject()
{
    btnCancelClick();
}

bool TfrmReconnect::CloseQuery()
{
    // The run closes the window once the attempt has been stopped.
    btnCancelClick();
    return false;
}
