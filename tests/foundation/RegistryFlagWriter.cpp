// A second program that sets registry flags, for the tests that need another process:
//   registry_flag_writer <flag name prefix> <count>
// Starts like a client (its folders come from the environment) and sets the flags <prefix>0 .. <prefix><count - 1>
// to True; exits with 1 when a write failed.

#include "foundation/LxRegistry.h"
#include "foundation/ProgramObjects.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 3)
        return 2;
    const foundation::ProgramObjects objects(foundation::Program::Client);
    const QString prefix = QString::fromLocal8Bit(argv[1]);
    const int count = QString::fromLocal8Bit(argv[2]).toInt();
    bool allWritten = true;
    for (int i = 0; i < count; ++i)
        allWritten = UserRegistry().WriteBool(prefix + QString::number(i), true) && allWritten;
    return allWritten ? 0 : 1;
}
