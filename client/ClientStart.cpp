/*
 * Turns the command line, the process environment and the configuration into start-up decisions,
 * and starts the encrypting proxy. ParseCommandLine fills the switches that SplashWanted later
 * weighs; the other functions stand apart and share no state beyond the client configuration.
 * Where the user has to be asked, or other processes looked for, the caller passes in a function,
 * so no window is built here. GetStartLanguage and InitCryptoClient both check for a requested
 * program end after reading the configuration and before they ask or show anything.
 */
#include "client/ClientStart.h"

#include "client/MainRoutines.h"
#include "foundation/DialogService.h"
#include "foundation/LanguageSetting.h"
#include "foundation/LxConfig.h"
#include "foundation/LxCryptoDLL.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/ProgramObjects.h"
#include "foundation/Translate.h"

namespace client {

TCommandLine ParseCommandLine(const QStringList& Arguments)
{
    const QString open = QStringLiteral("/open");
    const QString noSplash = QStringLiteral("/nosplash");
    TCommandLine state;
    for (qsizetype i = 0; i < Arguments.size(); ++i) {
        // The index does not skip the argument it takes: "/open /nosplash" stores "/nosplash" as
        // the file and, one turn later, sets CmdNoSplash too.
        if (Arguments[i] == open && i + 1 < Arguments.size()) {
            state.CmdOpen = true;
            state.CmdOpenFile = Arguments[i + 1];
        } else if (Arguments[i] == noSplash) {
            state.CmdNoSplash = true;
        }
    }
    return state;
}

std::vector<TLanguageData> ParseTranslations(const QStringList& Entries)
{
    std::vector<TLanguageData> languages;
    languages.reserve(size_t(Entries.size()));
    // Taken by value because the replacement below edits the entry. The first ":" divides it, so
    // "My_Language:xx_yy" gives the name "My Language" and the code "xx yy", and a further ":"
    // stays in the code.
    for (QString entry : Entries) {
        entry.replace(QLatin1Char('_'), QLatin1Char(' '));
        const qsizetype colon = entry.indexOf(QLatin1Char(':'));
        if (colon < 0)
            languages.push_back({ entry, QString() });
        else
            languages.push_back({ entry.left(colon), entry.mid(colon + 1) });
    }
    return languages;
}

bool SplashWanted(const TCommandLine& CommandLine, const std::function<bool()>& FirstInstance)
{
    return !CommandLine.CmdOpen && !CommandLine.CmdNoSplash && FirstInstance() && IsWindowsNT();
}

QString ChosenWindowPlatform(const QProcessEnvironment& Environment)
{
    // An unset variable and one set to an empty text both count as not set, since value() gives an
    // empty string for either.
    const auto set = [&](const char* Name) { return !Environment.value(QLatin1String(Name)).isEmpty(); };
    if (set("WAYLAND_DISPLAY") && set("DISPLAY") && !set("QT_QPA_PLATFORM"))
        return QStringLiteral("xcb");
    return {};
}

std::optional<QString> GetStartLanguage(const std::function<std::optional<QString>()>& SelectLanguage)
{
    QString language = ClientConfig().GetLanguage();
    // An ending program gets the empty language rather than nullopt, which callers must keep
    // apart: nullopt means only that the user cancelled.
    if (!language.isEmpty() || foundation::terminateRequested())
        return language;

    const std::optional<QString> chosen = SelectLanguage();
    if (!chosen)
        return std::nullopt;
    language = *chosen;
    if (!language.isEmpty() && !ClientConfig().SetLanguage(language))
        DebugTrace(
            QStringLiteral("GetStartLanguage: the language could not be stored in ") + foundation::userSettingsFile());
    return language;
}

void InitCryptoClient()
{
    QString server;
    QString unusedPort;
    ClientConfig().GetServerAndPort(server, unusedPort);
    // Checked before the server name, so that a program already ending does not also show the
    // missing-server error.
    if (foundation::terminateRequested())
        return;
    if (server.isEmpty()) {
        foundation::showErrorMessage(_("No server set in ini file!"));
        foundation::requestTerminate();
        return;
    }

    DebugTrace(QStringLiteral("Calling crypto dll"));
    const int port = StartCryptoClient(server, 0, true);
    DebugTrace(QStringLiteral("Local port = ") + QString::number(port));
    // The loader gives no port as a number below 1.
    if (port <= 0) {
        DebugTrace(QStringLiteral("startorvancrypt failed."));
        foundation::showErrorMessage(_("Failed starting crypto client."));
    }
}

} // namespace client
