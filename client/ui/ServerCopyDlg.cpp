/*
 * Shows the progress text of a server copy in a small window that its user drives with two calls.
 * ShowCopyStatus may be called again and again: the first call opens the window, later ones only
 * replace the text. CloseCopyStatus hides the window but keeps it for the next copy.
 */
#include "client/ui/ServerCopyDlg.h"

#include "foundation/LxVendor.h"
#include "foundation/ui/LxLabel.h"

#include <QVBoxLayout>

TfrmServerCopy::TfrmServerCopy(QWidget* Owner)
    : TLxForm(QStringLiteral("TfrmServerCopy"), foundation::FormBorder::Dialog, Owner)
{
    setObjectName(QStringLiteral("frmServerCopy"));
    setWindowTitle(VendorInfo().AppName);
    lblStatus = new TLxLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->SetShortenCaption(true);
    lblStatus->SetShowAccelChar(false);
    lblStatus->setAlignment(Qt::AlignCenter);
    // The label takes the window's width; its caption is shortened to it, never the other way round.
    lblStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(lblStatus);
    setFixedSize(360, 72);
}

void TfrmServerCopy::showEvent(QShowEvent* event)
{
    if (const QWidget* owner = parentWidget())
        CenterOnForm(*owner->window());
    TLxForm::showEvent(event);
}

void TfrmServerCopy::ShowCopyStatus(const QString& Text)
{
    lblStatus->setText(Text);
    // Only a hidden window is shown, so showEvent centres it once per copy run and not at each new
    // text.
    if (!isVisible())
        show();
    // repaint() draws at once, where update() would wait for the event loop.
    repaint();
}

void TfrmServerCopy::CloseCopyStatus()
{
    hide();
}
