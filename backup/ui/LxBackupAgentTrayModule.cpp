#include "backup/ui/LxBackupAgentTrayModule.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace {

// The agent's picture: an arrow going up, out of a tray, in the colours of its alerts.
QIcon trayPicture()
{
    constexpr int size = 64;
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x37, 0x95, 0x9F));
    painter.drawRoundedRect(QRectF(2, 2, size - 4, size - 4), 12, 12);
    painter.setBrush(QColor(0xAE, 0xED, 0xF4));
    QPainterPath arrow;
    arrow.moveTo(32, 10);
    arrow.lineTo(50, 30);
    arrow.lineTo(39, 30);
    arrow.lineTo(39, 44);
    arrow.lineTo(25, 44);
    arrow.lineTo(25, 30);
    arrow.lineTo(14, 30);
    arrow.closeSubpath();
    painter.drawPath(arrow);
    painter.drawRect(QRectF(12, 49, 40, 5));
    painter.end();
    return QIcon(pixmap);
}

} // namespace

TTrayModule::TTrayModule(QObject* Owner)
    : QObject(Owner)
    , ILTrayIcon(trayPicture())
{
    setObjectName(QStringLiteral("TrayModule"));
    TrayIcon = new QSystemTrayIcon(ILTrayIcon, this);
    TrayIcon->setObjectName(QStringLiteral("TrayIcon"));
}

TTrayModule::~TTrayModule()
{
    TrayIcon->hide();
}

void TTrayModule::ShowIcon()
{
    // Qt would look for an X11 tray of its own and complain where there is none.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        TrayIcon->show();
}

void TTrayModule::SetHint(const QString& Hint)
{
    TrayIcon->setToolTip(Hint);
}
