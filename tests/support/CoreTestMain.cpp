/*
 * Runs the GoogleTest cases under a Qt application object without a GUI, after the test
 * environment is made and the process state installed.
 */
#include "tests/support/ProcessState.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testsupport::TestEnvironment environment;
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::ProcessState::install(environment.root());
    return RUN_ALL_TESTS();
}
