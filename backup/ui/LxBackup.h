#pragma once

namespace foundation {
class DialogService;
}

// The backup program's block, run by its main() once the application object exists: the program's objects, the
// user's language, the dialog service, the skin and the window, then the event loop until the window closes.
// Returns the exit code and leaves the process as it found it (the previous dialog service back in place), so
// that tests run it in-process. Main thread; no ProgramObjects may live when it starts.
int LxBackupProgram(foundation::DialogService& Dialogs);
