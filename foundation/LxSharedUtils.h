#pragma once

#include <QString>

// The folder of the running program file, ending in "/": the place of the files that the programs read
// beside themselves. The environment variable ORVAN_EXE_FOLDER, when set, takes its place, so that a test
// can give its program a folder of its own. Safe from any thread.
QString ExeFolder();

// Switches the texts that pass through _() to Language (a code such as "sv"): loads the catalog
// data/locale/<Language>.qm beside the program (for "pt_BR" without its own, the one of "pt") in place of the
// one loaded before, and Qt's own catalog qt_<Language>.qm from Qt's translations folder for the texts of Qt's
// widgets. A code without a catalog ("en" among them), or one that is no plain code, leaves the texts in English. Each
// program calls it once at start, on the main thread, after the application object is made and before its first window.
// Returns whether a catalog is now in use.
bool InitLanguage(const QString& Language);
