#pragma once

#include <QString>

namespace testsupport {

// A local file system that is full after 64 KiB, for tests of what a full disk does, without root: the test runs
// itself once more as a child process in a private user and mount namespace (unshare -rm), where a new folder is a
// 64 KiB tmpfs. The child does the test's work there; the parent only reports how the child did.
//
//     TEST_F(Suite, Name)
//     {
//         const QString folder = testsupport::smallDiskFolder();
//         if (folder.isEmpty())
//             return testsupport::runCurrentTestOnSmallDisk();
//         ... the work, in folder ...
//     }
//
// The fixture's set-up runs in both processes.

// The small file system's folder in the child; empty in the parent.
QString smallDiskFolder();

// In the parent: runs the current test as the child, and fails the test when the child failed or could not run.
void runCurrentTestOnSmallDisk();

} // namespace testsupport
