#pragma once

#include <QString>

#include <optional>

namespace platform::ini {
class IniFile;
}

// Reading the values of the mail settings file as the service's programs wrote them.
namespace mail {

// The value as written; Default when the section or key is missing.
QString readText(
    const platform::ini::IniFile& ini, const QString& section, const QString& key, const QString& Default = QString());
// A decimal number (blanks around it allowed) that fits 64 bits; nothing when the key is missing or holds other text.
std::optional<qint64> readNumber(const platform::ini::IniFile& ini, const QString& section, const QString& key);
// A decimal number (blanks around it allowed) within the range of int; Default for any other text.
int readInteger(const platform::ini::IniFile& ini, const QString& section, const QString& key, int Default);
// "0" is false and any other number (as readInteger takes it) true; Default for any other text.
bool readBool(const platform::ini::IniFile& ini, const QString& section, const QString& key, bool Default);

} // namespace mail
