/*
 * Finds and stores the interface language across two ini files, the user's and the shipped one.
 * Reading takes the user's entry when it is not empty and falls back to the shipped one; writing
 * touches the user's file alone. An optional without a value stands for a file that could not be
 * read, an empty string for a language not chosen.
 */
#include "foundation/LanguageSetting.h"

#include "foundation/LxDebugUtils.h"
#include "foundation/LxPaths.h"
#include "foundation/LxSharedUtils.h"
#include "platform/ini/IniFile.h"

namespace foundation {

namespace {

using platform::ini::IniFile;

QString languageOf(const IniFile& file)
{
    return file.value(QStringLiteral("configuration"), QStringLiteral("language"), QString());
}

// The user's choice: '' when there is none, no value when the user's file cannot be read.
std::optional<QString> userLanguage()
{
    const QString path = userSettingsFile();
    if (path.isEmpty())
        return QString();
    IniFile user;
    if (user.load(path) == IniFile::LoadResult::Failed)
        return std::nullopt;
    return languageOf(user);
}

} // namespace

QString userSettingsFile()
{
    const QString folder = DataFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("Orvan.ini");
}

QString shippedSettingsFile()
{
    return ExeFolder() + QStringLiteral("data/Orvan.ini");
}

std::optional<QString> readLanguageSetting(const IniFile& shipped)
{
    const auto chosen = userLanguage();
    if (!chosen)
        DebugTrace(QStringLiteral("readLanguageSetting: cannot read ") + userSettingsFile()
            + QStringLiteral(", the language comes from ") + shippedSettingsFile());
    else if (!chosen->isEmpty())
        return chosen;
    return languageOf(shipped);
}

std::optional<QString> readLanguageSetting()
{
    IniFile shipped;
    // An unreadable shipped file ends the read here, even if the user's file holds a language.
    if (shipped.load(shippedSettingsFile()) == IniFile::LoadResult::Failed)
        return std::nullopt;
    return readLanguageSetting(shipped);
}

bool writeLanguageSetting(const QString& language)
{
    const QString path = userSettingsFile();
    if (path.isEmpty())
        return false;
    IniFile user;
    // The load comes before setValue so that save writes back the user's other entries; a missing
    // file is no failure and starts from an empty one.
    if (user.load(path) == IniFile::LoadResult::Failed)
        return false;
    return user.setValue(QStringLiteral("configuration"), QStringLiteral("language"), language) && user.save(path);
}

} // namespace foundation
