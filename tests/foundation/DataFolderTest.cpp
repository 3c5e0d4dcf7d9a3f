/*
 * Checks how numbered special folders map to paths, and how the program's data folder is found,
 * created and reported when it cannot be made. The locations depend on HOME and XDG_DATA_HOME, so
 * the tests change these through ScopedVariable before they build ProgramObjects, whose lifetime
 * decides whether DataFolder gives a path.
 */
#include "foundation/LxPaths.h"
#include "foundation/LxSystemDirs.h"
#include "foundation/ProgramObjects.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TestPrinters.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

using foundation::Program;
using foundation::ProgramObjects;
using testsupport::ScopedVariable;

// Qt returns the location without a trailing slash, while GetSpecialFolderPath ends its paths with
// one.
QString withSlash(QStandardPaths::StandardLocation location)
{
    return QStandardPaths::writableLocation(location) + QLatin1Char('/');
}

TEST(GetSpecialFolderPath, MapsTheNumbersTheProgramsUse)
{
    const QString data = qEnvironmentVariable("XDG_DATA_HOME") + QLatin1Char('/');
    const struct
    {
        int csidl;
        QString expected;
    } cases[] = {
        { 0, withSlash(QStandardPaths::DesktopLocation) },
        { 5, withSlash(QStandardPaths::DocumentsLocation) },
        { 26, data },
        { 28, data },
        // No favourites folder on this system, and numbers nobody uses.
        { 6, QString() },
        { 1, QString() },
        { -1, QString() },
    };
    for (const auto& c : cases) {
        const QString path = GetSpecialFolderPath(c.csidl);
        EXPECT_EQ(path, c.expected) << c.csidl;
        if (!path.isEmpty()) {
            EXPECT_TRUE(path.endsWith(QLatin1Char('/'))) << c.csidl;
            EXPECT_FALSE(path.endsWith(QStringLiteral("//"))) << c.csidl;
        }
    }
    EXPECT_EQ(GetAppDataFolder(), data);
}

TEST(GetSpecialFolderPath, AUserWithoutHomeHasNoFolders)
{
    // An unset home, the root and a relative path all count as no home. XDG_DATA_HOME is unset as
    // well, because it could supply the data folder by itself.
    for (const std::optional<QString>& home : { std::optional<QString>(), std::optional(QStringLiteral("/")),
             std::optional(QStringLiteral("relative/home")) }) {
        const ScopedVariable noHome("HOME", home);
        const ScopedVariable noData("XDG_DATA_HOME", std::nullopt);
        for (const int csidl : { 0, 5, 26, 28 })
            EXPECT_EQ(GetSpecialFolderPath(csidl), QString())
                << csidl << " HOME=" << home.value_or(QString()).toStdString();
    }
}

TEST(DataFolder, IsCreatedWithItsMissingParents)
{
    const testsupport::ProgramFolder folder;
    // Three levels are missing here, so creating just the last folder would not be enough.
    const QString base = qEnvironmentVariable("HOME") + QStringLiteral("/not/yet/there");
    const ScopedVariable data("XDG_DATA_HOME", base);
    ASSERT_FALSE(QFileInfo::exists(base));
    {
        // The inner block ends the objects' life before the last check, which expects an empty
        // path once they are gone.
        const ProgramObjects objects(Program::BackupAgent);
        EXPECT_EQ(DataFolder(), base + QStringLiteral("/Orvan/"));
        EXPECT_TRUE(QFileInfo(DataFolder()).isDir());
    }
    EXPECT_EQ(DataFolder(), QString());
}

TEST(DataFolder, IsNeverAFolderAtTheFileSystemRoot)
{
    const testsupport::ProgramFolder folder;
    const ScopedVariable noHome("HOME", std::nullopt);
    const ScopedVariable noData("XDG_DATA_HOME", std::nullopt);
    // Without a base, simply appending the program's folder would give a path directly below "/".
    const ProgramObjects objects(Program::BackupProgram);
    EXPECT_EQ(DataFolder(), QString());
    EXPECT_FALSE(InitDataFolder());
}

TEST(DataFolder, ReportsAFolderThatCannotBeMade)
{
    const testsupport::ProgramFolder folder;
    const ProgramObjects objects(Program::BackupProgram);
    const QString taken = DataFolder();
    ASSERT_TRUE(QDir(taken).removeRecursively());
    folder.write("file", "x");
    // A plain file now takes the folder's name, so the folder cannot be created. chopped(1)
    // removes the trailing slash, as a file's path cannot end in one.
    ASSERT_TRUE(QFile::copy(folder.filePath("file"), taken.chopped(1)));
    EXPECT_FALSE(InitDataFolder());
    // The path is still reported after the failure, so a caller has to go by InitDataFolder's
    // result and not by an empty path.
    EXPECT_EQ(DataFolder(), taken);
    QFile::remove(taken.chopped(1));
}

} // namespace
