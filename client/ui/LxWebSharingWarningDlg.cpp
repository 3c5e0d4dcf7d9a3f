/*
 * Asks for consent to a legal text and hands back the answer as the form's modal result. The
 * constructor builds the widgets and wires both buttons to done(), so mrOk or mrCancel is what the
 * caller learns. Nothing here records the acceptance. Each time the form is shown, it is first
 * moved over the top-level window of its owner.
 */
#include "client/ui/LxWebSharingWarningDlg.h"

#include "client/GuiValues.h"
#include "foundation/DialogService.h"
#include "foundation/Translate.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TdlgWebSharingWarning::TdlgWebSharingWarning(QWidget* Owner)
    : TLxForm(QStringLiteral("TdlgWebSharingWarning"), foundation::FormBorder::Dialog, Owner)
{
    setObjectName(QStringLiteral("dlgWebSharingWarning"));
    setWindowTitle(_("Legal warning"));
    memLongWarning = new QPlainTextEdit(this);
    memLongWarning->setObjectName(QStringLiteral("memLongWarning"));
    memLongWarning->setReadOnly(true);
    // The text takes no keyboard focus, so Tab moves between the two buttons only.
    memLongWarning->setFocusPolicy(Qt::NoFocus);
    memLongWarning->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The name is put in after the translation, so the key that _() looks up contains the literal
    // $APPNAME.
    memLongWarning->setPlainText(client::ExpandAppName(_(
        "I, as a $APPNAME user, have when registering for $APPNAME been informed and accept (through the User "
        "Agreement) that it is illegal to share any copyright protected material such as for example music files, "
        "movies and computer programs etc. I have been informed and accept that if I share such copyright protected "
        "material I risk being shut down from $APPNAME, lose all my files and being reported to the local police "
        "authority. $APPNAME shall be held harmless by me from any and all damages it may be forced to pay to a third "
        "party due to copyright infringement committed by me.")));
    btnOK = new QPushButton(_("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(_("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, [this] { done(foundation::mrOk); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(foundation::mrCancel); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* body = new QVBoxLayout(this);
    // The stretch of 1 gives the text all the height that the button row leaves.
    body->addWidget(memLongWarning, 1);
    body->addLayout(buttons);
    setFixedSize(420, 260);
}

void TdlgWebSharingWarning::showEvent(QShowEvent* event)
{
    // The owner may be a widget inside a window, so window() finds the top-level one. Without an
    // owner this step is skipped.
    if (const QWidget* owner = parentWidget())
        CenterOnForm(*owner->window());
    TLxForm::showEvent(event);
}
