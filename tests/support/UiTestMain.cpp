/*
 * Runs the GoogleTest cases inside one QApplication, offscreen unless the environment already
 * names a platform.
 */
#include "tests/support/ProcessState.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testsupport::TestEnvironment environment;
    // Must precede the QApplication, whose constructor reads the variable; an empty value counts
    // as unset.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::ProcessState::install(environment.root());
    return RUN_ALL_TESTS();
}
