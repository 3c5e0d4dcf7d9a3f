#pragma once

#include <QString>

// The folder of the running program file, ending in "/": the place of the files that the programs read
// beside themselves. The environment variable ORVAN_EXE_FOLDER, when set, takes its place, so that a test
// can give its program a folder of its own. Safe from any thread.
QString ExeFolder();
