/*
 * Extends the common mail dialog with an explanation above the address field and a caption that
 * names the folder.
 */
#include "client/ui/MailSharedFolderInfoDlg.h"

#include "client/GuiValues.h"
#include "foundation/Format.h"
#include "foundation/Translate.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

TdlgMailSharedFolderInfo::TdlgMailSharedFolderInfo(QWidget* Owner)
    : MailDialog(Owner, QStringLiteral("TdlgMailSharedFolderInfo"))
{
    lblDescription
        = new QLabel(client::ExpandAppName(_("This sends an email with the username and password required to "
                                             "access this folder. The email will also include a download link "
                                             "for the $APPNAME client.")),
            gbOuter);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->setWordWrap(true);
    // Index 0 puts the text above the rows the base constructor added; the spacing at 1 then
    // separates the two.
    body->insertWidget(0, lblDescription);
    body->insertSpacing(1, 6);
    setFixedSize(400, 360);
}

void TdlgMailSharedFolderInfo::showEvent(QShowEvent* event)
{
    MailDialog::showEvent(event);
    // The caption is made here, not in the constructor, because FolderName is set only afterwards.
    setWindowTitle(Format(_("E-mail login info for \"%s\""), { FolderName }));
}
