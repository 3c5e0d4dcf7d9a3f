#pragma once

#include <QString>

#include <optional>

namespace platform::ini {
class IniFile;
}

namespace foundation {

// The user-interface language the user chose, the one setting of "Orvan.ini" that is the user's own: it is read
// from the user's file DataFolder() + "Orvan.ini" when that holds a language, else from the shipped file
// ExeFolder() + "data/Orvan.ini", both at "configuration" "language". Every reader of the language goes through
// here: the client's configuration and the backup programs' start. Main thread.

// The user's file; '' when the program has no data folder.
QString userSettingsFile();
// The shipped file.
QString shippedSettingsFile();

// The language; '' when neither file holds one (an empty value counts as none). A user's file that exists but
// cannot be read is traced and passed over, so the shipped file's language serves. No value when the shipped file
// exists but cannot be read.
std::optional<QString> readLanguageSetting();
// The same, with the shipped file already read by the caller.
std::optional<QString> readLanguageSetting(const platform::ini::IniFile& shipped);

// Stores the language in the user's file, keeping whatever else it holds. False when there is no data folder or
// the file cannot be read or written.
bool writeLanguageSetting(const QString& language);

} // namespace foundation
