/*
 * Checks that ExeFolder() ends in exactly one slash, whether the folder is the program's own or
 * comes from ORVAN_EXE_FOLDER with or without a slash.
 */
#include "foundation/LxSharedUtils.h"
#include "tests/support/TestPrinters.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

TEST(ExeFolder, IsTheFolderOfTheRunningProgram)
{
    EXPECT_EQ(ExeFolder(), QCoreApplication::applicationDirPath() + QLatin1Char('/'));
}

TEST(ExeFolder, TheEnvironmentGivesATestItsOwnFolder)
{
    qputenv("ORVAN_EXE_FOLDER", "/tmp/orvan-program");
    EXPECT_EQ(ExeFolder(), QStringLiteral("/tmp/orvan-program/"));
    qputenv("ORVAN_EXE_FOLDER", "/tmp/orvan-program/");
    EXPECT_EQ(ExeFolder(), QStringLiteral("/tmp/orvan-program/"));
    // Otherwise later tests in this process would get the folder above.
    qunsetenv("ORVAN_EXE_FOLDER");
}

} // namespace
