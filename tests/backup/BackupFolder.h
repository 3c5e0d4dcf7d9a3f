/*
 * Gives tests of the backup program a fixture that keeps its process-wide objects alive for one
 * test, with helpers to write and read files.
 */
#pragma once

#include "foundation/LxPaths.h"
#include "foundation/ProgramObjects.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <optional>

namespace testsupport {

// The backup program's process-wide objects, so that DataFolder() is the test's private data folder.
class BackupProgramTest : public ::testing::Test
{
protected:
    static QString dataFile(const char* name) { return DataFolder() + QString::fromUtf8(name); }

    // A failed assertion leaves only this helper; the calling test runs on.
    static void writeFile(const QString& path, const QByteArray& content)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        ASSERT_EQ(file.write(content), content.size());
    }

    // A file that cannot be opened reads as empty, just like an empty one.
    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    foundation::ProgramObjects m_objects { foundation::Program::BackupProgram };
};

} // namespace testsupport
