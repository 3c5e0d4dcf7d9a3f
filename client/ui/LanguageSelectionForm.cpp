/*
 * Asks for a language in a small modal dialog and returns its code. Each show reads the
 * translations and fills the combo box, and OK turns the selected row back into a code. Languages
 * and the combo box must keep the same order, since the row number is their only link.
 */
#include "client/ui/LanguageSelectionForm.h"

#include "foundation/DialogService.h"
#include "foundation/LxConfig.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TfrmLanguageSelection::TfrmLanguageSelection(QWidget* Owner)
    : TLxForm(QStringLiteral("TfrmLanguageSelection"), foundation::FormBorder::Dialog, Owner)
{
    setObjectName(QStringLiteral("frmLanguageSelection"));
    setWindowTitle(QStringLiteral("Select language"));
    lblSelectLanguage = new QLabel(QStringLiteral("Select language to use for %1").arg(QStringLiteral("Orvan")), this);
    lblSelectLanguage->setObjectName(QStringLiteral("lblSelectLanguage"));
    cbLanguages = new QComboBox(this);
    cbLanguages->setObjectName(QStringLiteral("cbLanguages"));
    cbLanguages->setEditable(false);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(foundation::mrCancel); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(10);
    layout->addWidget(lblSelectLanguage);
    layout->addWidget(cbLanguages);
    layout->addStretch();
    layout->addLayout(buttons);
    setFixedSize(320, 130);
}

void TfrmLanguageSelection::showEvent(QShowEvent* event)
{
    // Filling at each show also resets an earlier choice to the first row.
    FormShow();
    // The available area leaves out panels and docks. On one of 1920 by 1040 at the origin, centre
    // (959, 519) less the dialog's own centre (159, 64) puts the corner at (800, 455).
    if (const QScreen* shownOn = screen())
        move(shownOn->availableGeometry().center() - rect().center());
    TLxForm::showEvent(event);
}

void TfrmLanguageSelection::FormShow()
{
    Languages = client::ParseTranslations(TLxConfig().GetTranslations());
    cbLanguages->clear();
    for (const client::TLanguageData& language : Languages)
        cbLanguages->addItem(language.DisplayName);
    // Without translations no row is selected, and OK stays usable.
    cbLanguages->setCurrentIndex(Languages.empty() ? -1 : 0);
}

void TfrmLanguageSelection::btnOKClick()
{
    const int row = cbLanguages->currentIndex();
    // The current index is -1 for an empty list, so it is tested before the cast to size_t. The
    // code is then empty, but the dialog still closes with OK.
    LanguageCode = row >= 0 && size_t(row) < Languages.size() ? Languages[size_t(row)].Code : QString();
    done(foundation::mrOk);
}

std::optional<QString> SelectLanguage()
{
    TfrmLanguageSelection dialog;
    // A result other than mrOk counts as cancelled and gives nullopt, which callers can tell from
    // the empty code of an empty list.
    if (dialog.exec() != foundation::mrOk)
        return std::nullopt;
    return dialog.LanguageCode;
}
