/*
 * Makes an empty top-level window, owned by Owner, without showing it.
 */
#include "client/HelpForm.h"

TfrmHelp::TfrmHelp(QWidget* Owner)
    : QWidget(Owner, Qt::Window)
{
    setObjectName(QStringLiteral("frmHelp"));
    resize(433, 413);
}
