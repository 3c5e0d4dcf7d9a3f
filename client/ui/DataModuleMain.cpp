/*
 * Keeps equally sized pictures by index and formats the running program's version.
 */
#include "client/ui/DataModuleMain.h"

#include "foundation/Format.h"

#include <QCoreApplication>
#include <QPainter>

int TImageList::Add(const QPixmap& Picture)
{
    // A null picture still takes a slot, as a transparent image, so each call adds exactly one
    // index. In a 96x96 list a 192x96 picture is scaled to 96x48 and drawn at (0, 24); smaller
    // ones are enlarged.
    QPixmap image(m_size);
    image.fill(Qt::transparent);
    if (!Picture.isNull()) {
        const QPixmap fitted = Picture.size() == m_size
            ? Picture
            : Picture.scaled(m_size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPainter painter(&image);
        painter.drawPixmap((m_size.width() - fitted.width()) / 2, (m_size.height() - fitted.height()) / 2, fitted);
    }
    m_images.append(image);
    return int(m_images.size()) - 1;
}

TdmMain::TdmMain(QObject* Parent)
    : QObject(Parent)
{
    setObjectName(QStringLiteral("dmMain"));
    // Needs the application object to exist already, since Qt takes the path from it.
    SMVersionInfo.SetFileName(QCoreApplication::applicationFilePath());
}

QString TdmMain::GetVersionString(bool AddBlank) const
{
    QString version = Format(QStringLiteral("%d.%d.%d"),
        { SMVersionInfo.MajorVersion(), SMVersionInfo.MinorVersion(), SMVersionInfo.Release() });
    if (AddBlank)
        version += QLatin1Char(' ');
    return version;
}
