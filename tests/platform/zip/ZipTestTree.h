#pragma once

#include "tests/support/TestPrinters.h"

#include <QDir>
#include <QString>

namespace ziptest {

// The name an absolute local path gets in an archive; a trailing "/" (a folder's) is kept.
inline QString storedName(const QString& path)
{
    const QString name = QDir::cleanPath(path).mid(1);
    return path.endsWith(QLatin1Char('/')) ? name + QLatin1Char('/') : name;
}

} // namespace ziptest
