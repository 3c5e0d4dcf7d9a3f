/*
 * Builds and runs the modal question whether to create the default backup job. ConfirmDefaultJob
 * makes the dialog on the stack and calls Execute, which blocks until the OK button's handler or a
 * closed window ends it. The answer joins two things, how the dialog ended and the state of the
 * tick, and is read while the dialog still exists. The clock picture is painted in code when the
 * dialog is constructed.
 */
#include "agent/ui/LxBackupConfirmStandardJobDlg.h"

#include "foundation/DialogService.h"
#include "foundation/Format.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/LxVendor.h"
#include "foundation/Translate.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace {

constexpr int textWidth = 300;

// A clock face in the colours of the agent's alerts: the job runs at noon.
QPixmap clockPicture()
{
    constexpr int size = 48;
    QPixmap pixmap(size, size);
    // A new pixmap's content is undefined until it is filled; transparent lets the dialog's
    // background show around the round face.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x11, 0x30, 0x33), 3));
    painter.setBrush(QColor(0xAE, 0xED, 0xF4));
    // The 3-pixel pen reaches 1.5 pixels beyond the outline, so the margin of 3 keeps the rim
    // inside the pixmap.
    painter.drawEllipse(QRectF(3, 3, size - 6, size - 6));
    painter.setPen(QPen(QColor(0x37, 0x95, 0x9F), 2));
    for (int hour = 0; hour < 12; ++hour) {
        // Each mark starts from the unrotated painter; without save and restore the shifts and
        // turns would add up. Hour 3 turns by 90 degrees, which puts its mark at the right, from x
        // = 38 to 41 at y = 24.
        painter.save();
        painter.translate(size / 2.0, size / 2.0);
        painter.rotate(hour * 30.0);
        painter.drawLine(QPointF(0, -17), QPointF(0, -14));
        painter.restore();
    }
    // Both hands on twelve.
    painter.setPen(QPen(QColor(0x11, 0x30, 0x33), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(size / 2.0, size / 2.0), QPointF(size / 2.0, 10));
    painter.setBrush(QColor(0x11, 0x30, 0x33));
    painter.drawEllipse(QPointF(size / 2.0, size / 2.0), 2.5, 2.5);
    // The painter must let go of the pixmap before it is returned.
    painter.end();
    return pixmap;
}

QLabel* wrappedLabel(QWidget* parent, const QString& name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // A wrapping label has no natural width of its own; the fixed one settles where lines break
    // and so how tall the label gets, also for longer translations.
    label->setFixedWidth(textWidth);
    return label;
}

} // namespace

TDlgConfirmStandardJob::TDlgConfirmStandardJob(QWidget* Owner)
    : TLxForm(QStringLiteral("TDlgConfirmStandardJob"), foundation::FormBorder::Dialog, Owner)
{
    setObjectName(QStringLiteral("DlgConfirmStandardJob"));
    setWindowTitle(Format(_("%s Default Backup Job"), { VendorInfo().AppName }));

    GbCreateJob = new QGroupBox(_("Information"), this);
    GbCreateJob->setObjectName(QStringLiteral("GbCreateJob"));
    ImgBackupClock = new QLabel(GbCreateJob);
    ImgBackupClock->setObjectName(QStringLiteral("ImgBackupClock"));
    ImgBackupClock->setPixmap(clockPicture());
    ImgBackupClock->setAlignment(Qt::AlignTop);
    LblStandardBackupJob = wrappedLabel(
        GbCreateJob, QStringLiteral("LblStandardBackupJob"), _("Do you want to create a default backup job?"));
    QFont bold = LblStandardBackupJob->font();
    bold.setBold(true);
    LblStandardBackupJob->setFont(bold);
    LblInfoText = wrappedLabel(GbCreateJob, QStringLiteral("LblInfoText"),
        _("If the default job is created you will get a folder on your desktop that is backed up every day at 12:00 "
          "noon."));
    CbCreateJob = new QCheckBox(_("Create default backup job"), GbCreateJob);
    CbCreateJob->setObjectName(QStringLiteral("CbCreateJob"));
    CbCreateJob->setChecked(true);

    auto* texts = new QVBoxLayout;
    texts->addWidget(LblStandardBackupJob);
    texts->addWidget(LblInfoText);
    texts->addSpacing(6);
    texts->addWidget(CbCreateJob);
    auto* information = new QHBoxLayout(GbCreateJob);
    information->addWidget(ImgBackupClock, 0, Qt::AlignTop);
    information->addLayout(texts);

    BtnOK = new QPushButton(_("&OK"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setDefault(true);
    connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOK);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GbCreateJob);
    layout->addLayout(buttons);
    // The window follows the layout's size hint and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool TDlgConfirmStandardJob::Execute()
{
    // The tick alone is not consent: it is set from the start, so a window closed without OK must
    // count as a refusal.
    return exec() == foundation::mrOk && CbCreateJob->isChecked();
}

void TDlgConfirmStandardJob::BtnOKClick()
{
    done(foundation::mrOk);
}

bool ConfirmDefaultJob()
{
    try {
        TDlgConfirmStandardJob dialog;
        return dialog.Execute();
    } catch (const std::exception& error) {
        // An exception counts as a refusal, so it does not reach the agent's run and no job is
        // created without an answer.
        DebugTrace(QStringLiteral("ConfirmDefaultJob: ") + QString::fromUtf8(error.what()));
        return false;
    }
}
