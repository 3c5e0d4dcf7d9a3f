#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace platform::ini {
class IniFile;
}

// The client's installation-wide settings from the shipped file ExeFolder() + "data/Orvan.ini": the server, the
// language, keep-alive, the player's buffer, the main window's sizes, and the web addresses and campaign of the
// vendor section. Only the chosen language is the user's own: it is kept in DataFolder() + "Orvan.ini"
// (LanguageSetting.h), which takes precedence over the shipped file, so the program's folder may stay read-only.
//
// ClientConfig is filled by ReadIniFile when the main window is made; the start-up before it uses the single
// reads (GetServerAndPort, GetLanguage, GetTranslations, ReadValue), which open the shipped file every time. A
// missing shipped file is reported once and asks the program to end (foundation::requestTerminate). Main thread.
class TLxConfig
{
public:
    // Fills every field in a fixed order from FileName (relative to ExeFolder() unless absolute); the language
    // comes from the user's file when it holds one. Empty required values and invalid Booleans are traced and
    // give their defaults. A missing file gives the defaults; False only when the file exists but cannot be read
    // (the fields then keep their values).
    bool ReadIniFile(const QString& FileName);

    // ServerName: the required "configuration" "server"; PortText: "configuration" "localport", "1501" when absent.
    // False when the shipped file cannot be read.
    bool GetServerAndPort(QString& ServerName, QString& PortText);
    // The chosen language, '' when none is chosen (or the shipped file is missing).
    QString GetLanguage();
    // The offered languages: the comma text of "configuration" "translations".
    QStringList GetTranslations();
    // Stores the chosen language in the user's file; the shipped file is never written. False, writing nothing,
    // when the shipped file is missing, the program is ending, or the user's file cannot be written.
    bool SetLanguage(const QString& NewLanguage);
    // One value of the shipped file, Default when it is absent or the file cannot be read.
    QString ReadValue(const QString& Section, const QString& Key, const QString& Default);

    // Reads the shipped file into IniFile. A missing file is reported (once per run) and asks the program to end,
    // and IniFile is left empty: True. False, with a trace, when the file exists but cannot be read.
    bool OpenIni(platform::ini::IniFile& IniFile);
    // Shows "The file "%s" couldn't be found." (with a main window and PreferDialog) or "The file "%s" is missing!
    // Try reinstalling the program." with FileName, through the dialog service. With Terminate, closes MainForm
    // and asks the program to end.
    void ReportMissingFile(const QString& FileName, bool Terminate, bool PreferDialog);

    QPointer<QObject> MainForm; // the main window, set by it before ReadIniFile; closed by ReportMissingFile
    QString Server;
    QString LocalPort; // CryptoLocalPort as text when ReadIniFile ran
    QString UrlWelcome;
    QString UrlHelpOnline;
    QString UrlHelpOffline;
    QString UrlHelpLogout; // may be empty
    QString UrlTutorial;
    QString ScriptMailALink;
    QString UrlWebHome;
    QString UrlWebFiles;
    QString UrlWebBlog;
    bool KeepAliveEnabled = false;
    int KeepAliveInterval = 0; // seconds
    QString PlayerBuffer; // milliseconds, as text
    QString Language;
    QString StringsFile; // "data/strings." + Language, relative to ExeFolder()
    QString WelcomeFolder; // "data/welcome/orvan/", relative to ExeFolder()
    int DefaultWidth = 0;
    int DefaultHeight = 0;
    int MinWidth = 0;
    int MinHeight = 0;
    QString Campaign;
};

// The client's configuration, owned by its ProgramObjects: empty until the main window calls ReadIniFile. Asking
// for it outside the client's ProgramObjects ends the program with a message.
TLxConfig& ClientConfig();
// Replaces ClientConfig by a new, empty one and returns it; the old one is freed, so no reference to it may be
// kept.
TLxConfig& ReplaceClientConfig();
