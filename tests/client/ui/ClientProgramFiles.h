#pragma once

#include "tests/support/ProgramFolder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace clienttest {

// The built skins and welcome pages, linked into the test's program folder where the client looks for them beside
// itself, and the built user-interface values. Call it under ASSERT_NO_FATAL_FAILURE.
inline void linkProgramFiles(const testsupport::ProgramFolder& Folder)
{
    ASSERT_TRUE(QFile::link(QStringLiteral(ORVAN_TEST_SKINS_FOLDER), Folder.filePath("skins")));
    ASSERT_TRUE(QDir().mkpath(Folder.filePath("data")));
    ASSERT_TRUE(QFile::link(QStringLiteral(ORVAN_TEST_WELCOME_FOLDER), Folder.filePath("data/welcome")));
    // A copy: tests write their own values over it.
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(ORVAN_TEST_WELCOME_FOLDER "/../gui.Orvan"), Folder.filePath("data/gui.Orvan")));
}

} // namespace clienttest
