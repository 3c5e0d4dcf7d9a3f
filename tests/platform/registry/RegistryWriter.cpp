// Another program writing to the registry hive, for the tests that need a second process.
//   registry_writer <hive file> <key path> <value name prefix> <count>
// Writes the values <prefix>0 .. <prefix><count - 1>, each holding its own name; exits with 1 when a write failed.

#include "platform/registry/RegistryHive.h"

#include <QString>

int main(int argc, char** argv)
{
    if (argc != 5)
        return 2;
    const platform::registry::RegistryHive hive(QString::fromLocal8Bit(argv[1]));
    const QString key = QString::fromLocal8Bit(argv[2]);
    const QString prefix = QString::fromLocal8Bit(argv[3]);
    const int count = QString::fromLocal8Bit(argv[4]).toInt();
    bool allWritten = true;
    for (int i = 0; i < count; ++i) {
        const QString name = prefix + QString::number(i);
        allWritten = hive.writeValue(key, name, name) && allWritten;
    }
    return allWritten ? 0 : 1;
}
