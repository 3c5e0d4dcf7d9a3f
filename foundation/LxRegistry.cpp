/*
 * Stores text and boolean values under one key of the user's hive; the boolean methods go through
 * the string ones. VendorInfo must be ready before construction, which fixes the key path.
 */
#include "foundation/LxRegistry.h"

#include "foundation/LxVendor.h"

TLxRegistry::TLxRegistry()
    : KeyPath(QStringLiteral("Software\\") + VendorInfo().AppName)
{
}

QString TLxRegistry::ReadString(const QString& Name) const
{
    if (!m_hive.openKey(KeyPath, true))
        return QString();
    // An absent value and an empty one look alike to the caller.
    return m_hive.readValue(KeyPath, Name).value_or(QString());
}

bool TLxRegistry::WriteString(const QString& Name, const QString& Value) const
{
    return m_hive.writeValue(KeyPath, Name, Value);
}

bool TLxRegistry::ReadBool(const QString& Name) const
{
    return ReadString(Name).toLower() == QStringLiteral("true");
}

bool TLxRegistry::WriteBool(const QString& Name, bool Value) const
{
    return WriteString(Name, Value ? QStringLiteral("True") : QStringLiteral("False"));
}
