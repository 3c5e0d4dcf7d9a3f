/*
 * Builds an empty dialog-bordered window of fixed size, 274 by 75 pixels, titled "Connection
 * lost".
 */
#include "client/ReconnectDlg.h"

#include "foundation/Translate.h"

TfrmReconnect::TfrmReconnect(QWidget* Owner)
    : TLxForm(QStringLiteral("TfrmReconnect"), foundation::FormBorder::Dialog, Owner)
{
    setObjectName(QStringLiteral("frmReconnect"));
    setWindowTitle(_("Connection lost"));
    setFixedSize(274, 75);
}
