#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// The client's start-up decisions, apart from its windows: what the command line asks for, the language to start
// in, the start of the encrypting proxy and whether a splash shows. The program block (ClientProgram.h) runs them
// in order; everything here runs on the main thread while the client's ProgramObjects live.

namespace client {

// What the command line asked for.
struct TCommandLine
{
    bool CmdOpen = false; // "/open" with an argument after it
    QString CmdOpenFile; // that argument: a desktop shortcut file
    bool CmdNoSplash = false; // "/nosplash"
};

// Arguments are the program's arguments without the program's own name. Only the exact, case-sensitive
// switches count; "/open" as the last argument opens nothing, a later "/open" replaces an earlier one, and the
// argument after "/open" is itself looked at as a switch too.
TCommandLine ParseCommandLine(const QStringList& Arguments);

// One language the user may choose from.
struct TLanguageData
{
    QString DisplayName;
    QString Code;

    bool operator==(const TLanguageData&) const = default;
};

// The offered languages from the entries of the configuration's translations list, in order: "Name:code", with
// every "_" standing for a blank (in the code too, as the list spells it). An entry without ":" is a name with
// an empty code.
std::vector<TLanguageData> ParseTranslations(const QStringList& Entries);

// Whether the splash shows: never with "/open" or "/nosplash", then only for the first running client.
// FirstInstance is asked only when the switches allow a splash.
bool SplashWanted(const TCommandLine& CommandLine, const std::function<bool()>& FirstInstance);

// The language to start in: the configured one, else the one the user chooses now, which is stored for the next
// start. SelectLanguage shows the question and gives the chosen code, or nothing when the user cancelled; an
// empty code (nothing to choose from) starts in English and stores nothing, so the next start asks again. Nothing
// when the user cancelled: the program then ends, nothing stored. Once the program is ending
// (foundation::terminateRequested) nothing is asked and '' comes back. A language that cannot be stored serves
// this run; the failure is traced.
std::optional<QString> GetStartLanguage(const std::function<std::optional<QString>()>& SelectLanguage);

// Starts the encrypting proxy for the configured server; the port is kept in CryptoLocalPort. No server: the error
// "No server set in ini file!" and the program is asked to end. A failed start: the error "Failed starting crypto
// client." and the start goes on. Once the program is ending, nothing is started or shown.
void InitCryptoClient();

// The window system to ask Qt for: "xcb" when the session offers both Wayland and X11 (WAYLAND_DISPLAY and
// DISPLAY set) and QT_QPA_PLATFORM does not choose, since only X11 lets a program place its windows (the help
// panel beside the main window, the splash, the cascade of a second window); '' leaves the choice to Qt.
QString ChosenWindowPlatform(const QProcessEnvironment& Environment);

} // namespace client
