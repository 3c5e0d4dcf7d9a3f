#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>

namespace testsupport {

// Sets an environment variable (or removes it) while it lives, and gives back its earlier value after.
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

} // namespace testsupport
