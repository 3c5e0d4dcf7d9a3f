#pragma once

#include <QString>

#include <memory>

namespace testsupport {

// The process-wide state that one test case may change and the next must not see, saved before every test case of
// every test program and restored after it, so that a program's cases pass in one process, in any order and
// repeated, as well as one case per process.
//
// Who calls: each test main (CoreTestMain, UiTestMain, X11TestMain) installs the scope once with install(), after
// its TestEnvironment and application object exist and before RUN_ALL_TESTS; no test refers to it. It runs as a
// GoogleTest event listener, on the main thread, around each case (inside its suite's SetUpTestSuite and
// TearDownTestSuite, which therefore see the process's own folders).
//
// What it resets, in this order at the start of a case and in reverse at its end:
//   1. the environment: every variable is given back its value from before the case (ORVAN_REGISTRY,
//      ORVAN_EXE_FOLDER, LANG, DISPLAY and the folders below among them);
//   2. the files: the case gets fresh, empty HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME and
//      XDG_RUNTIME_DIR folders of its own under the process's private folder, removed at its end, so the registry
//      hive, the user's data folder and settings, desktop folders and the private temp folder start empty;
//   3. the steps that the linked libraries register (below): the in-memory state of their units.
//
// How a library registers a step: a step library of a layer (tests/support/state/, e.g. orvan_test_state_client)
// defines a ProcessStateStep for each unit that keeps process-wide state and registers it with a static
// ProcessStateRegistration. orvan_add_test links the step library of every layer a test program links, as an
// object library, so its registrations are always part of the program. Steps are independent of each other: their
// order among themselves is that of static initialisation.
class ProcessStateStep
{
public:
    virtual ~ProcessStateStep() = default;
    // Before a case, after the case's folders exist: keeps what restore() gives back, or sets a fresh start.
    virtual void save() = 0;
    // After the case, before its folders go.
    virtual void restore() = 0;
};

// Registers Step for the life of the process. Made as a static object of a step library, before main().
class ProcessStateRegistration
{
public:
    explicit ProcessStateRegistration(std::unique_ptr<ProcessStateStep> step);
};

namespace ProcessState {

// Installs the scope; PrivateRoot is the process's private folder, where each case's folders are made.
void install(const QString& privateRoot);

} // namespace ProcessState

} // namespace testsupport
