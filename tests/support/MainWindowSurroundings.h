#pragma once

#include "foundation/ProgramObjects.h"
#include "tests/support/AskingDialogs.h"
#include "tests/support/FakePaneFactory.h"
#include "tests/support/FakeProbes.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/RecordingLauncher.h"
#include "tests/support/RelayedService.h"

namespace testsupport {

// What the client's main window needs around it in a test: its program folder with the program's objects set up
// in it, scripted dialogs, a recording launcher, fake web panes and network probes, and the emulator behind the
// relay (the test suite's, given a fresh account when the test starts it). A window test's fixture derives from it,
// so that all of these are made before its window and outlive it.
struct MainWindowSurroundings
{
    ProgramFolder folder;
    foundation::ProgramObjects objects { foundation::Program::Client };
    AskingDialogs dialogs;
    RecordingLauncher launcher;
    FakePaneFactory panes;
    FakeProbes probes;
    RelayedService service;
};

} // namespace testsupport
