/*
 * Checks the life of the program-wide objects: a ProgramObjects on the stack brings up the vendor
 * record, the registry, the configuration, the entity table and the data folder, and its end takes
 * them down again. The order is read from the trace, whose lines with the shared prefix are
 * compared with an expected list. A ProgramFolder comes first in every case, since the objects
 * read their files from it as they are made.
 */
#include "foundation/ProgramObjects.h"
#include "foundation/LxConfig.h"
#include "foundation/LxPaths.h"
#include "foundation/LxRegistry.h"
#include "foundation/LxVendor.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/TestPrinters.h"
#include "tests/support/TraceCapture.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using foundation::Program;
using foundation::ProgramObjects;
using testsupport::ProgramFolder;
using testsupport::TraceCapture;

const QString prefix = QStringLiteral("ProgramObjects: ");

// Cuts the prefix by its length without looking for it, so the lines passed in must already begin
// with it, as those from linesStartingWith do.
QStringList steps(const QStringList& lines)
{
    QStringList result;
    for (const QString& line : lines)
        result.append(line.mid(prefix.size()));
    return result;
}

TEST(ProgramObjects, TheClientMakesItsObjectsInOrderAndFreesThemInReverse)
{
    const ProgramFolder folder;
    // A vendor name of its own shows that the registry key and the data folder were made after the vendor record.
    folder.write("data/vendor.ini", "[Vendor]\nAppName=Brand\n");
    // The last folder is the AppName written to vendor.ini above; without that file the name is
    // Orvan, as the next case shows.
    const QString dataFolder
        = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Brand/");
    TraceCapture trace;
    {
        // The inner block ends the objects while the trace still listens, so the "freed" lines are
        // in it too.
        const ProgramObjects objects(Program::Client);
        EXPECT_EQ(ProgramObjects::current(), &objects);
        EXPECT_EQ(UserRegistry().KeyPath, QStringLiteral("Software\\Brand"));
        EXPECT_EQ(ClientConfig().Server, QString());
    }
    // The entity table has a "made" line but no "freed" one, and the data folder is cleared before
    // the other three go in reverse order.
    EXPECT_EQ(steps(trace.linesStartingWith(prefix)),
        QStringList({ QStringLiteral("VendorInfo made"), QStringLiteral("UserRegistry made"),
            QStringLiteral("ClientConfig made"), QStringLiteral("EntityTable made"),
            QStringLiteral("DataFolder ") + dataFolder, QStringLiteral("DataFolder cleared"),
            QStringLiteral("ClientConfig freed"), QStringLiteral("UserRegistry freed"),
            QStringLiteral("VendorInfo freed") }));
    EXPECT_EQ(ProgramObjects::current(), nullptr);
    EXPECT_EQ(DataFolder(), QString());
}

TEST(ProgramObjects, TheBackupProgramsHaveNoRegistryAndNoConfiguration)
{
    const ProgramFolder folder;
    const QString dataFolder
        = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Orvan/");
    for (const Program program : { Program::BackupProgram, Program::BackupAgent }) {
        // A fresh trace for each program, so that the second turn does not see the lines of the
        // first.
        TraceCapture trace;
        {
            const ProgramObjects objects(program);
            EXPECT_EQ(objects.userRegistry(), nullptr);
            EXPECT_EQ(objects.clientConfig(), nullptr);
            EXPECT_EQ(VendorInfo().AppName, QStringLiteral("Orvan"));
        }
        EXPECT_EQ(steps(trace.linesStartingWith(prefix)),
            QStringList({ QStringLiteral("VendorInfo made"), QStringLiteral("EntityTable made"),
                QStringLiteral("DataFolder ") + dataFolder, QStringLiteral("DataFolder cleared"),
                QStringLiteral("VendorInfo freed") }));
    }
}

TEST(ProgramObjects, ReplacingTheConfigurationGivesANewEmptyOne)
{
    const ProgramFolder folder;
    const ProgramObjects objects(Program::Client);
    ClientConfig().Server = QStringLiteral("old.example");
    ClientConfig().DefaultWidth = 700;
    TLxConfig& replaced = ReplaceClientConfig();
    EXPECT_EQ(&replaced, &ClientConfig());
    EXPECT_EQ(ClientConfig().Server, QString());
    EXPECT_EQ(ClientConfig().DefaultWidth, 0);
}

TEST(ProgramObjects, ATerminateRequestEndsTheLoopAtItsFirstTurnAndLastsTheRun)
{
    const ProgramFolder folder;
    {
        const ProgramObjects objects(Program::Client);
        EXPECT_FALSE(foundation::terminateRequested());
        // No event loop runs yet. A plain QCoreApplication::exit() would have no effect at this
        // point, so the request has to be kept until exec() starts.
        foundation::requestTerminate();
        EXPECT_TRUE(foundation::terminateRequested());
        // Should the request not end the loop, this ends it with another code.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(10000);
        EXPECT_EQ(QCoreApplication::exec(), 0);
    }
    // The request belongs to the run that ended with the block above: new objects start without
    // it.
    const ProgramObjects next(Program::Client);
    EXPECT_FALSE(foundation::terminateRequested());
}

} // namespace
