#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace platform::registry {

// The user's part of the registry (HKEY_CURRENT_USER) as one ini file: a section per key path
// ("Software\Orvan\TfrmMain"), text values. Key paths and value names are compared without regard to case.
//
// No state is kept between calls: every call reads the file afresh, so a value another program wrote is seen by the
// next call. Every change re-reads the file under a lock, changes that one value or key and renames a new file
// over the old one, so two programs that write at the same time both keep their values, and a reader never sees a
// half-written file. A call fails (false, or no value) when the file cannot be read, locked or written; the file is
// never overwritten with less than it held.
//
// Calls may come from any thread; each object only holds the file's path.
class RegistryHive
{
public:
    explicit RegistryHive(const QString& filePath = defaultFilePath());

    // $ORVAN_REGISTRY when set, else registry.ini in the "Orvan" folder of the user's configuration folder.
    static QString defaultFilePath();

    QString filePath() const { return m_filePath; }

    // True when the key exists afterwards; with create, a missing key is made.
    bool openKey(const QString& keyPath, bool create) const;
    bool keyExists(const QString& keyPath) const;
    // Names of the values directly under the key, in the order they were first written.
    QStringList valueNames(const QString& keyPath) const;
    bool valueExists(const QString& keyPath, const QString& name) const;
    // No value when the key or the value is absent.
    std::optional<QString> readValue(const QString& keyPath, const QString& name) const;
    // Creates the key when missing. A value cannot hold a line break.
    bool writeValue(const QString& keyPath, const QString& name, const QString& value) const;
    // True when the value is gone afterwards, also when it was never there.
    bool deleteValue(const QString& keyPath, const QString& name) const;

private:
    QString m_filePath;
};

} // namespace platform::registry
