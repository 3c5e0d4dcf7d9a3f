#pragma once

#include <QTemporaryDir>

namespace testsupport {

// Gives the test process a private HOME and XDG folders, so that no test touches the real user's files
// or another test's. CTest runs every test case as its own process and several side by side; each
// process makes its own folder. Must be constructed before the Qt application object, and outlive it.
class TestEnvironment
{
public:
    TestEnvironment();

private:
    // The private folder every variable points into; removed when the process ends.
    QTemporaryDir m_dir;
};

} // namespace testsupport
