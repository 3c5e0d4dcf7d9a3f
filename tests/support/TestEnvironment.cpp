/*
 * Creates a temporary folder and redirects the process's user folders into it through environment
 * variables. The constructor also records that folder for processFolder(), which keeps returning
 * it after a later pointUserFoldersInto() call has moved the variables to another root.
 */
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

namespace testsupport {

namespace {

    QString processRoot;

    void pointInto(const QString& root, const char* variable, const QString& sub,
                   QFileDevice::Permissions permissions = {})
    {
        const QString path = root + QLatin1Char('/') + sub;
        QDir().mkpath(path);
        // Without explicit permissions the folder keeps the mode that mkpath and the umask gave
        // it.
        if (permissions)
            QFile::setPermissions(path, permissions);
        qputenv(variable, QFile::encodeName(path));
    }

} // namespace

QString processFolder()
{
    return processRoot;
}

void pointUserFoldersInto(const QString& root)
{
    pointInto(root, "HOME", QStringLiteral("home"));
    pointInto(root, "XDG_RUNTIME_DIR", QStringLiteral("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    pointInto(root, "XDG_CONFIG_HOME", QStringLiteral("home/.config"));
    pointInto(root, "XDG_DATA_HOME", QStringLiteral("home/.local/share"));
    pointInto(root, "XDG_CACHE_HOME", QStringLiteral("home/.cache"));
}

TestEnvironment::TestEnvironment()
    : m_dir(QDir::tempPath() + QStringLiteral("/orvan-test-XXXXXX"))
{
    // The process must not go on: an invalid folder has an empty path, which would turn HOME into
    // "/home".
    if (!m_dir.isValid())
        qFatal("cannot create the private test folder: %s", qPrintable(m_dir.errorString()));
    processRoot = m_dir.path();
    pointUserFoldersInto(processRoot);
    // Overrides a developer may have set in the shell must not leak into tests.
    qunsetenv("ORVAN_REGISTRY");
    qunsetenv("ORVAN_EXE_FOLDER");
}

} // namespace testsupport
