/*
 * Gives dialogs a group box for their contents with OK and Cancel below it. A derived class puts a
 * layout into gbOuter and may override btnOKClick to act before closing. Showing first grows the
 * dialog to fit and then centres it on its owner; resizeEvent places the parts by hand.
 */
#include "client/ui/LxDialog.h"

#include "foundation/DialogService.h"
#include "foundation/Translate.h"

#include <QGroupBox>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>

namespace {

constexpr int margin = 8;
constexpr QSize buttonSize(75, 25);

} // namespace

TfrmLxDialog::TfrmLxDialog(QWidget* Owner, const QString& ClassName)
    : TLxForm(ClassName, foundation::FormBorder::Dialog, Owner)
{
    // Drops the leading letter: "TfrmLxDialog" becomes "frmLxDialog".
    setObjectName(ClassName.mid(1));
    gbOuter = new QGroupBox(this);
    gbOuter->setObjectName(QStringLiteral("gbOuter"));
    btnOK = new QPushButton(_("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(_("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton* button : { btnOK, btnCancel })
        button->resize(buttonSize);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &TfrmLxDialog::reject);
    setFixedSize(400, 260);
}

// Escape and the window's close button also come here, so they give mrCancel too.
void TfrmLxDialog::reject()
{
    done(foundation::mrCancel);
}

void TfrmLxDialog::btnOKClick()
{
    done(foundation::mrOk);
}

void TfrmLxDialog::showEvent(QShowEvent* event)
{
    FitContents();
    if (const QWidget* owner = parentWidget())
        CenterOnForm(*owner->window());
    TLxForm::showEvent(event);
}

void TfrmLxDialog::FitContents()
{
    if (!gbOuter->layout())
        return;
    // Style sheet fonts and padding must apply before the size hints are read.
    ensurePolished();
    const QSize minimum = gbOuter->minimumSizeHint();
    const int width = std::max(minimum.width(), this->width() - 2 * margin);
    int height = minimum.height();
    if (gbOuter->hasHeightForWidth())
        height = std::max(height, gbOuter->heightForWidth(width));
    // The three margins lie above the box, between box and buttons, and below them. A minimum
    // height of 300 needs 300 + 24 + 25 = 349.
    setFixedSize(size().expandedTo(QSize(width + 2 * margin, height + 3 * margin + buttonSize.height())));
}

void TfrmLxDialog::resizeEvent(QResizeEvent* event)
{
    const QSize size = event->size();
    // At 400 by 260 the buttons start at y 227, the box is 211 high, Cancel is at x 317 and OK at
    // 234.
    const int buttonTop = size.height() - margin - buttonSize.height();
    gbOuter->setGeometry(margin, margin, size.width() - 2 * margin, buttonTop - 2 * margin);
    btnCancel->move(size.width() - margin - buttonSize.width(), buttonTop);
    btnOK->move(btnCancel->x() - margin - buttonSize.width(), buttonTop);
    TLxForm::resizeEvent(event);
}
