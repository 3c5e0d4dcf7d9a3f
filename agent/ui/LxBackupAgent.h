#pragma once

#include "agent/BackupAgent.h"

#include <QString>
#include <QStringList>

// The language the user chose for the programs (the user's settings, else the shipped ones beside the program,
// whatever the current folder); '' when none is set or the settings cannot be read.
QString ReadUiLanguage();

namespace agent {

// The backup agent's program block: makes the program's objects, switches the language, and does what the command
// line asks (RunAgent), with the tray icon, the desktop alert and the dialogs when the application object is a
// QApplication, and headless when it is a plain QCoreApplication (no display). Messages and questions go through
// the installed foundation::DialogService, which main() sets to the Qt dialogs and tests to a scripted one.
// Returns the process's exit code; it never ends the process itself. Main thread, once per ProgramObjects.
int BackupAgentProgram(const QStringList& CommandLine, const AgentOptions& Options = {});

} // namespace agent
