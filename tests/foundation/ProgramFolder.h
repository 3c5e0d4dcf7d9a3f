#pragma once

#include "foundation/LxDebugUtils.h"
#include "tests/support/TraceCapture.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace testsupport {

// Sets an environment variable (or removes it) while it lives.
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const std::optional<QString>& value)
        : m_name(name)
        , m_saved(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt)
    {
        if (value)
            qputenv(name, QFile::encodeName(*value));
        else
            qunsetenv(name);
    }
    ~ScopedVariable()
    {
        if (m_saved)
            qputenv(m_name, *m_saved);
        else
            qunsetenv(m_name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    std::optional<QByteArray> m_saved;
};

// A program folder of the test's own: ExeFolder() points into it while the object lives.
class ProgramFolder
{
public:
    ProgramFolder() { qputenv("ORVAN_EXE_FOLDER", QFile::encodeName(m_dir.path())); }
    ~ProgramFolder() { qunsetenv("ORVAN_EXE_FOLDER"); }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    QString path() const { return m_dir.path() + QLatin1Char('/'); }
    QString filePath(const char* relative) const { return path() + QString::fromUtf8(relative); }

    // Writes the file, making its folders.
    void write(const char* relative, const QByteArray& content) const
    {
        const QString file = filePath(relative);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(out.write(content), content.size());
    }

private:
    QTemporaryDir m_dir;
};

// The whole content of a file; no value when it cannot be read.
inline std::optional<QByteArray> fileContent(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace testsupport
