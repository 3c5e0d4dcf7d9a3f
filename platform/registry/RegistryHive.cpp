/*
 * Keeps keys and text values in an ini file, one section per key path. Queries load the file into
 * a temporary IniFile and answer from it; changes go through changeHive(), which locks, loads,
 * applies the caller's edit and saves. The edit reports what it did as a Change, and that decides
 * whether the file is written and what the caller gets back. Key paths pass through
 * normalizedKey() before they reach the ini file.
 */
#include "platform/registry/RegistryHive.h"

#include "platform/ini/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QLoggingCategory>
#include <QStandardPaths>

namespace platform::registry {

Q_LOGGING_CATEGORY(lcRegistry, "orvan.platform.registry")

namespace {

using platform::ini::IniFile;

// Writers hold the lock only for one read-change-write of a small file; waiting longer means a program hangs.
constexpr int lockTimeoutMs = 5000;

QString normalizedKey(const QString& keyPath)
{
    // "\Software\Orvan\" becomes "Software\Orvan"; a path of backslashes alone becomes empty.
    // Letter case stays as given.
    QString key = keyPath.trimmed();
    while (key.startsWith(QLatin1Char('\\')))
        key.remove(0, 1);
    while (key.endsWith(QLatin1Char('\\')))
        key.chop(1);
    return key;
}

// None means the file already is as wanted and counts as success; Refused means the IniFile would
// not take the change, and nothing is saved.
enum class Change { None, Made, Refused };

std::optional<IniFile> readHive(const QString& path)
{
    IniFile hive;
    if (hive.load(path) == IniFile::LoadResult::Failed)
        return std::nullopt;
    return hive;
}

template <typename Edit> bool changeHive(const QString& path, Edit edit)
{
    const QFileInfo info(path);
    // The lock file lies beside the hive, so the folder must exist before the lock can be taken.
    if (!QDir().mkpath(info.absolutePath())) {
        qCWarning(lcRegistry) << "cannot create the folder of" << path;
        return false;
    }
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(lockTimeoutMs)) {
        qCWarning(lcRegistry) << "cannot lock" << path << "error" << lock.error();
        return false;
    }
    // Reading after the lock is taken matters: a copy read earlier could lack another writer's
    // change, and saving it would undo that change. The lock is held until the function returns,
    // after save().
    auto hive = readHive(path);
    if (!hive)
        return false;
    switch (edit(*hive)) {
    case Change::None:
        return true;
    case Change::Refused:
        return false;
    case Change::Made:
        break;
    }
    return hive->save(path);
}

} // namespace

RegistryHive::RegistryHive(const QString& filePath)
    : m_filePath(filePath)
{
}

QString RegistryHive::defaultFilePath()
{
    const QString overridden = qEnvironmentVariable("ORVAN_REGISTRY");
    if (!overridden.isEmpty())
        return overridden;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Orvan/registry.ini");
}

bool RegistryHive::openKey(const QString& keyPath, bool create) const
{
    const QString key = normalizedKey(keyPath);
    if (key.isEmpty())
        return false;
    if (keyExists(key))
        return true;
    if (!create)
        return false;
    return changeHive(m_filePath, [&key](IniFile& hive) {
        // Another program may have made the key between keyExists() and the lock, so it is looked
        // up again.
        if (hive.sectionExists(key))
            return Change::None;
        return hive.addSection(key) ? Change::Made : Change::Refused;
    });
}

bool RegistryHive::keyExists(const QString& keyPath) const
{
    const auto hive = readHive(m_filePath);
    return hive && hive->sectionExists(normalizedKey(keyPath));
}

QStringList RegistryHive::valueNames(const QString& keyPath) const
{
    const auto hive = readHive(m_filePath);
    return hive ? hive->keys(normalizedKey(keyPath)) : QStringList();
}

bool RegistryHive::valueExists(const QString& keyPath, const QString& name) const
{
    return readValue(keyPath, name).has_value();
}

std::optional<QString> RegistryHive::readValue(const QString& keyPath, const QString& name) const
{
    const auto hive = readHive(m_filePath);
    if (!hive)
        return std::nullopt;
    return hive->value(normalizedKey(keyPath), name);
}

bool RegistryHive::writeValue(const QString& keyPath, const QString& name, const QString& value) const
{
    const QString key = normalizedKey(keyPath);
    return changeHive(m_filePath, [&](IniFile& hive) {
        // Writing the value already stored leaves the file untouched.
        if (hive.value(key, name) == value)
            return Change::None;
        return hive.setValue(key, name, value) ? Change::Made : Change::Refused;
    });
}

bool RegistryHive::deleteValue(const QString& keyPath, const QString& name) const
{
    const QString key = normalizedKey(keyPath);
    return changeHive(m_filePath, [&](IniFile& hive) {
        if (!hive.valueExists(key, name))
            return Change::None;
        hive.removeKey(key, name);
        return Change::Made;
    });
}

} // namespace platform::registry
