#pragma once

#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// Gives the test process a private HOME and XDG folders, so that no test touches the real user's files
// or another test's. CTest runs every test case as its own process and several side by side; each
// process makes its own folder, and each test case gets folders of its own inside it (ProcessState.h).
// Must be constructed before the Qt application object, and outlive it.
class TestEnvironment
{
public:
    TestEnvironment();

    // The private folder every variable points into; removed when the process ends.
    QString root() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// The process's private folder (TestEnvironment's), for what is process-wide by nature and must outlive a test
// case's own folders; '' before the TestEnvironment is made.
QString processFolder();

// Makes Root's home, runtime and XDG folders (runtime with mode 0700) and points HOME, XDG_RUNTIME_DIR,
// XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_CACHE_HOME at them.
void pointUserFoldersInto(const QString& root);

} // namespace testsupport
