/*
 * Reads the client's settings from ini files, in bulk through ReadIniFile or one at a time through
 * OpenIni, which loads the shipped file afresh on each call. The helpers at the top trace empty
 * required values and turn malformed Booleans and numbers into defaults, so loading goes on past a
 * bad entry. The language alone goes through the LanguageSetting routines, which let the user's
 * file win. A missing shipped file leads from OpenIni to ReportMissingFile, which requests the end
 * of the program; later calls test that request and stay quiet.
 */
#include "foundation/LxConfig.h"

#include "foundation/CommaText.h"
#include "foundation/DialogService.h"
#include "foundation/Format.h"
#include "foundation/LanguageSetting.h"
#include "foundation/LxCryptoDLL.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/LxSharedUtils.h"
#include "foundation/LxStrUtils.h"
#include "foundation/ProgramObjects.h"
#include "foundation/Translate.h"
#include "platform/ini/IniFile.h"

#include <QDir>

#include <limits>

namespace {

using platform::ini::IniFile;

const QString configuration = QStringLiteral("configuration");
const QString mainWindow = QStringLiteral("main_window");

// Required means no more than traced: an empty value is still returned and loading goes on. With a
// default such as "5000" an absent key leaves no trace.
QString ReadRequired(const IniFile& file, const QString& section, const QString& key, const QString& defaultValue)
{
    const QString value = file.value(section, key, defaultValue);
    if (value.isEmpty())
        DebugTrace(Format(QStringLiteral("Couldn't find %s:%s in ini file!"), { section, key }));
    return value;
}

bool ReadBoolValue(const IniFile& file, const QString& section, const QString& key, bool defaultValue)
{
    bool error = false;
    const bool value = ParseStrictBool(file.value(section, key, BoolToText(defaultValue)), error);
    if (!error)
        return value;
    DebugTrace(Format(QStringLiteral("Invalid boolean %s:%s in ini file!"), { section, key }));
    return defaultValue;
}

int ReadIntValue(const IniFile& file, const QString& section, const QString& key, int defaultValue)
{
    const auto text = file.value(section, key);
    if (!text)
        return defaultValue;
    // Text that is no number gives the lowest qint64, which the range check below rejects, as it
    // does "3000000000", above the int maximum of 2147483647. Either way the default is returned
    // without a trace.
    const qint64 value = ParseInt64Def(*text, std::numeric_limits<qint64>::min());
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return defaultValue;
    return int(value);
}

QString ReadServer(const IniFile& file)
{
    return ReadRequired(file, configuration, QStringLiteral("server"), QString());
}

} // namespace

bool TLxConfig::ReadIniFile(const QString& FileName)
{
    DebugTrace(QStringLiteral("ReadIniFile ") + FileName);
    IniFile file;
    // absoluteFilePath leaves an absolute name as it is. Only Failed stops here, before any
    // setting has changed; a missing file goes on as an empty one.
    if (file.load(QDir(ExeFolder()).absoluteFilePath(FileName)) == IniFile::LoadResult::Failed) {
        DebugTrace(QStringLiteral("Error opening ini file"));
        return false;
    }

    Server = ReadServer(file);
    LocalPort = QString::number(CryptoLocalPort());
    Language = foundation::readLanguageSetting(file).value_or(QString());
    if (Language.isEmpty())
        DebugTrace(QStringLiteral("Couldn't find configuration:language in ini file!"));
    // The vendor names the section of the addresses below, so it must be read first: a value "abc"
    // selects "vendor.abc".
    const QString vendor = QStringLiteral("vendor.") + ReadRequired(file, configuration, QStringLiteral("vendor"), {});
    PlayerBuffer = ReadRequired(file, configuration, QStringLiteral("player.buffer"), QStringLiteral("5000"));
    KeepAliveEnabled = ReadBoolValue(file, configuration, QStringLiteral("keepalive.enabled"), false);
    KeepAliveInterval = ReadIntValue(file, configuration, QStringLiteral("keepalive.interval"), 0);

    UrlWelcome = ReadRequired(file, vendor, QStringLiteral("url.welcome"), {});
    UrlHelpOnline = ReadRequired(file, vendor, QStringLiteral("url.help.online"), {});
    UrlHelpOffline = ReadRequired(file, vendor, QStringLiteral("url.help.offline"), {});
    // Optional, so its absence leaves no trace, unlike the other addresses.
    UrlHelpLogout = file.value(vendor, QStringLiteral("url.help.logout"), QString());
    UrlTutorial = ReadRequired(file, vendor, QStringLiteral("url.tutorial"), {});
    ScriptMailALink = ReadRequired(file, vendor, QStringLiteral("script.mail_a_link"), {});
    UrlWebHome = ReadRequired(file, vendor, QStringLiteral("url.web.home"), {});
    UrlWebFiles = ReadRequired(file, vendor, QStringLiteral("url.web.files"), {});
    UrlWebBlog = ReadRequired(file, vendor, QStringLiteral("url.web.blog"), {});
    Campaign = ReadRequired(file, vendor, QStringLiteral("campaign"), {});

    DefaultWidth = ReadIntValue(file, mainWindow, QStringLiteral("default_width"), 610);
    DefaultHeight = ReadIntValue(file, mainWindow, QStringLiteral("default_height"), 580);
    MinWidth = ReadIntValue(file, mainWindow, QStringLiteral("min_width"), 451);
    MinHeight = ReadIntValue(file, mainWindow, QStringLiteral("min_height"), 420);

    // The product's own word, whatever the vendor record calls the product.
    WelcomeFolder = QStringLiteral("data/welcome/orvan/");
    // Needs Language from above; with none chosen the name ends in the bare point,
    // "data/strings.".
    StringsFile = QStringLiteral("data/strings.") + Language;
    return true;
}

bool TLxConfig::GetServerAndPort(QString& ServerName, QString& PortText)
{
    IniFile file;
    // Passes for a missing file too, which then gives an empty ServerName and the port "1501"; on
    // False neither argument is touched.
    if (!OpenIni(file))
        return false;
    ServerName = ReadServer(file);
    PortText = file.value(configuration, QStringLiteral("localport"), QStringLiteral("1501"));
    return true;
}

QString TLxConfig::GetLanguage()
{
    IniFile file;
    if (!OpenIni(file))
        return QString();
    return foundation::readLanguageSetting(file).value_or(QString());
}

QStringList TLxConfig::GetTranslations()
{
    return foundation::commaTextToList(ReadValue(configuration, QStringLiteral("translations"), QString()));
}

bool TLxConfig::SetLanguage(const QString& NewLanguage)
{
    IniFile file;
    // The order matters: OpenIni returns True for a missing file but has by then requested the
    // end, and the test after it catches that. The other way round, the language would still be
    // stored in that call.
    if (!OpenIni(file) || foundation::terminateRequested())
        return false;
    return foundation::writeLanguageSetting(NewLanguage);
}

QString TLxConfig::ReadValue(const QString& Section, const QString& Key, const QString& Default)
{
    IniFile file;
    if (!OpenIni(file))
        return Default;
    return file.value(Section, Key, Default);
}

bool TLxConfig::OpenIni(IniFile& file)
{
    const QString path = foundation::shippedSettingsFile();
    switch (file.load(path)) {
    case IniFile::LoadResult::Read:
        return true;
    case IniFile::LoadResult::Missing:
        // Once the program is ending, the user has been told enough.
        if (!foundation::terminateRequested())
            ReportMissingFile(path, true, true);
        return true;
    case IniFile::LoadResult::Failed:
        break;
    }
    DebugTrace(QStringLiteral("Exception while creating inifile"));
    return false;
}

void TLxConfig::ReportMissingFile(const QString& FileName, bool Terminate, bool PreferDialog)
{
    // Both texts keep their "%s": the dialog gets FileName as a separate argument, and the trace
    // fills it in through Format.
    const QString text = MainForm && PreferDialog ? _("The file \"%s\" couldn't be found.")
                                                  : _("The file \"%s\" is missing! Try reinstalling the program.");
    if (foundation::DialogService* dialogs = foundation::DialogService::instance())
        dialogs->messageDialog(
            nullptr, text, foundation::MsgDlgType::Error, { foundation::MsgDlgBtn::OK }, FileName, QString());
    else
        DebugTrace(Format(text, { FileName }));
    if (!Terminate)
        return;
    // The QPointer turns null when the window is deleted, so a late report skips the close. The
    // call goes by name because MainForm is known here only as a QObject.
    if (MainForm)
        QMetaObject::invokeMethod(MainForm.data(), "close");
    foundation::requestTerminate();
}
