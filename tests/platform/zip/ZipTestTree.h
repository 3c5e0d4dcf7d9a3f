#pragma once

#include "tests/support/TestPrinters.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

namespace ziptest {

// Writes a file, making its folders first.
inline void writeFile(const QString& path, const QByteArray& content)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(content), content.size());
}

// The name an absolute local path gets in an archive; a trailing "/" (a folder's) is kept.
inline QString storedName(const QString& path)
{
    const QString name = QDir::cleanPath(path).mid(1);
    return path.endsWith(QLatin1Char('/')) ? name + QLatin1Char('/') : name;
}

} // namespace ziptest
