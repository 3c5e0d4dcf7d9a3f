#pragma once

#include "tests/support/ScopedVariable.h"
#include "tests/support/TestFiles.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A program folder of the test's own: ExeFolder() points into it while the object lives.
class ProgramFolder
{
public:
    ProgramFolder() = default;
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    QString path() const { return m_dir.path() + QLatin1Char('/'); }
    QString filePath(const char* relative) const { return path() + QString::fromUtf8(relative); }

    // Writes the file, making its folders.
    void write(const char* relative, const QByteArray& content) const { writeFile(filePath(relative), content); }

private:
    QTemporaryDir m_dir;
    ScopedVariable m_exeFolder { "ORVAN_EXE_FOLDER", m_dir.path() };
};

} // namespace testsupport
