/*
 * Turns the texts of the settings file into typed values and falls back to the caller's default
 * when that fails. readBool and readInteger share one path: readNumber parses 64 bits, number
 * narrows the result to int, and a failure at either step arrives as an empty optional. readText
 * skips all parsing.
 */
#include "mail/MailConfigValues.h"

#include "platform/ini/IniFile.h"

#include <limits>
#include <optional>

namespace mail {

namespace {

std::optional<int> number(const platform::ini::IniFile& ini, const QString& section, const QString& key)
{
    const std::optional<qint64> value = readNumber(ini, section, key);
    // Checked before the cast: 3000000000 fits qint64 but not int, and gives nothing instead of a
    // wrapped number.
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*value);
}

} // namespace

std::optional<qint64> readNumber(const platform::ini::IniFile& ini, const QString& section, const QString& key)
{
    const std::optional<QString> text = ini.value(section, key);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 value = text->trimmed().toLongLong(&ok, 10);
    // A failed conversion also returns 0, so ok is what tells bad text from a real 0.
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QString readText(const platform::ini::IniFile& ini, const QString& section, const QString& key, const QString& Default)
{
    return ini.value(section, key, Default);
}

int readInteger(const platform::ini::IniFile& ini, const QString& section, const QString& key, int Default)
{
    return number(ini, section, key).value_or(Default);
}

bool readBool(const platform::ini::IniFile& ini, const QString& section, const QString& key, bool Default)
{
    const std::optional<int> value = number(ini, section, key);
    return value ? *value != 0 : Default;
}

} // namespace mail
