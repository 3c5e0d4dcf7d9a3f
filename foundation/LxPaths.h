#pragma once

#include <QString>

// The user's data folder of the programs: the application-data folder followed by the AppName of VendorInfo and
// "/" (by default ~/.local/share/Orvan/). The backup programs keep their settings, job data and log there, and
// the client the user's own settings.
//
// '' before InitDataFolder, after the program's ProgramObjects has ended, and for a user without an
// application-data folder: a caller then has nowhere to keep files, and must not use '' as a folder.
QString DataFolder();

// Sets DataFolder and creates the folder with its missing parents. False when there is no application-data folder
// (DataFolder stays '') or the folder cannot be created (DataFolder is set, and writing there will fail). Called
// by ProgramObjects after VendorInfo is made; main thread.
bool InitDataFolder();

namespace foundation {

// Empties DataFolder at the program's end; ProgramObjects calls it.
void clearDataFolder();

} // namespace foundation
