#pragma once

#include <QString>

// The values of the user-interface data file ExeFolder() + "data/gui.Orvan": one "name=value" per line, names
// matched ignoring case, the first line of a name winning. The file is read once, at the first value asked for;
// a missing file is reported once (ReportMissingDataFile, which asks the program to end) and every value is then
// empty. Main thread of the client, inside its ProgramObjects.

namespace client {

// The value of Name with "$APPNAME" expanded; '' when the file has no such name, which is traced when
// TraceMissing is set.
QString GetGuiValue(const QString& Name, bool TraceMissing = true);
// The value as an integer; -1 when it is missing, no integer, or beyond the range of an int.
int GetView(const QString& Name);
// Default when the value is missing or empty; otherwise as GetView.
int GetGuiInteger(const QString& Name, int Default);

// Every "$APPNAME" (case-sensitive) replaced by the product name.
QString ExpandAppName(const QString& Text);
// Every "%LANG" replaced by the configured language (ClientConfig), then every "%VERSION" by the running program's
// version as four numbers joined by dots.
QString ExpandUrlMacros(const QString& Text);

// Tells the user that FileName is missing (TLxConfig::ReportMissingFile of ClientConfig: with MainWindowText and a
// main window "The file "%s" couldn't be found.", otherwise the text that asks for a reinstallation); with
// EndProgram closes the main window and asks the program to end.
void ReportMissingDataFile(const QString& FileName, bool EndProgram, bool MainWindowText);

} // namespace client
