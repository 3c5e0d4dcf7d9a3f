#pragma once

#include <QString>

// The user's special folders, asked for by the CSIDL numbers the programs use:
//   0 desktop, 5 documents, 6 favourites, 26 application data, 28 local application data.
// Both application-data numbers give the user's data folder (XDG_DATA_HOME, by default ~/.local/share). There is
// no favourites folder on this system, so 6 gives '' like an unknown number; so does every number when the user
// has no home folder, rather than a folder at the file-system root. Safe from any thread.

// The folder followed by "/"; '' when the system has no such folder for the user.
QString GetSpecialFolderPath(int Csidl);
// GetSpecialFolderPath(26).
QString GetAppDataFolder();
