#include "backup/ui/LxBackupRunDlg.h"

#include "foundation/Format.h"
#include "foundation/Translate.h"
#include "foundation/ui/LxLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int dialogWidth = 420;
// What a window manager's title bar takes besides the title: the icon, the buttons and the margins.
constexpr int titleBarRoom = 180;

} // namespace

TdlgBackupRun::TdlgBackupRun(QWidget* Owner)
    : TLxForm(QStringLiteral("TdlgBackupRun"), foundation::FormBorder::Dialog, Owner,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("dlgBackupRun"));

    lblStatus = new TLxLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    // The status names files, and "&" in a file name is a character like any other.
    lblStatus->SetShowAccelChar(false);
    lblStatus->SetMinimizePath(true);
    lblStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setTextVisible(false);

    LblNote = new QLabel(this);
    LblNote->setObjectName(QStringLiteral("LblNote"));
    LblNote->setTextFormat(Qt::PlainText);
    LblNote->setWordWrap(true);

    btnOK = new QPushButton(_("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(_("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(lblStatus);
    layout->addWidget(ProgressBar);
    layout->addWidget(LblNote);
    layout->addStretch();
    layout->addLayout(buttons);

    // Until a run starts there is nothing to cancel.
    showOK();
    setFixedWidth(dialogWidth);
    fitHeight();
}

void TdlgBackupRun::fitHeight()
{
    // Only a label with text wraps, so only then does the height follow from the width.
    const int height = heightForWidth(width());
    setFixedHeight(height > 0 ? height : sizeHint().height());
}

void TdlgBackupRun::Start(const QString& Job, const QString& Note)
{
    ProgressBar->setValue(0);
    JobName = Job;
    const QString title = Format(_("Running unscheduled full backup job \"%s\""), { Job });
    setWindowTitle(title);
    // Wide enough that the title bar shows the whole title (a window manager cuts it in the middle), as far as the
    // screen allows.
    int wanted = std::max(dialogWidth, fontMetrics().horizontalAdvance(title) + titleBarRoom);
    if (const QScreen* shown = (parentWidget() ? parentWidget()->screen() : screen()))
        wanted = std::min(wanted, shown->availableGeometry().width() - 40);
    setFixedWidth(std::max(dialogWidth, wanted));
    CancelPressed = false;
    btnOK->hide();
    btnCancel->show();
    lblStatus->setText(_("Starting backup job..."));
    LblNote->setText(Note);
    fitHeight();
    show();
    raise();
}

bool TdlgBackupRun::UpdateStatus(int Percent, const QString& Text, bool Finished)
{
    lblStatus->setText(Text);
    // A value outside the bar's range would leave it where it was.
    ProgressBar->setValue(std::clamp(Percent, 0, 100));
    if (CancelPressed) {
        showOK();
        return true;
    }
    if (Finished)
        Finish();
    return false;
}

void TdlgBackupRun::Finish()
{
    showOK();
}

void TdlgBackupRun::showOK()
{
    btnCancel->hide();
    btnOK->setEnabled(true);
    btnOK->show();
}

void TdlgBackupRun::btnCancelClick()
{
    CancelPressed = true;
}

void TdlgBackupRun::btnOKClick()
{
    accept();
}

bool TdlgBackupRun::CloseQuery()
{
    if (!btnCancel->isHidden()) {
        btnCancelClick();
        return false;
    }
    return true;
}

void TdlgBackupRun::showEvent(QShowEvent* event)
{
    if (const QWidget* owner = parentWidget())
        CenterOnForm(*owner->window());
    TLxForm::showEvent(event);
}
