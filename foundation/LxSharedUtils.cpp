#include "foundation/LxSharedUtils.h"

#include <QFile>
#include <QFileInfo>

QString ExeFolder()
{
    QString folder = qEnvironmentVariable("ORVAN_EXE_FOLDER");
    if (folder.isEmpty())
        folder = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}
