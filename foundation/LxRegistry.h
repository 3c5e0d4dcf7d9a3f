#pragma once

#include "platform/registry/RegistryHive.h"

#include <QString>

// The client's flags in the user's registry hive: text values directly under the key "Software\" + AppName,
// written "True" and "False". No key is kept open between calls, so every call sees what another program wrote
// just before, and two programs that write different flags at once both keep theirs. Main thread.
class TLxRegistry
{
public:
    // KeyPath from the AppName of VendorInfo; the hive is the user's (RegistryHive's default file).
    TLxRegistry();

    // The value's text; '' when it is absent or the hive cannot be read. Opening the key creates it when missing.
    QString ReadString(const QString& Name) const;
    // False when the value could not be written (the hive cannot be read, locked or saved, or Value holds a
    // line break).
    bool WriteString(const QString& Name, const QString& Value) const;
    // True exactly when the text is "true" in any letter case; "1", "yes" and an absent value are False.
    bool ReadBool(const QString& Name) const;
    // Stores "True" or "False".
    bool WriteBool(const QString& Name, bool Value) const;

    QString KeyPath;

private:
    platform::registry::RegistryHive m_hive;
};

// The client's flag store. Exists from the start of the client's ProgramObjects to its end (the backup programs
// have none); asking for it outside that time ends the program with a message.
const TLxRegistry& UserRegistry();
