/*
 * Gives the common mail dialog its caption and adds nothing else.
 */
#include "client/ui/MailLinkDlg.h"

#include "foundation/Translate.h"

TdlgMailLink::TdlgMailLink(QWidget* Owner)
    : MailDialog(Owner, QStringLiteral("TdlgMailLink"))
{
    setWindowTitle(_("E-mail a link"));
}
