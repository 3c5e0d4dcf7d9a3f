#include "foundation/DialogService.h"
#include "foundation/FormatSettings.h"
#include "tests/support/ScriptedDialogService.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTranslator>

#include <gtest/gtest.h>

// The cases of a test program share one process: whatever one case leaves behind, the next one must not find. Two
// instances of one case, each checking and then leaving everything behind, see that in either order.

namespace {

const QString leftBehind = QStringLiteral("left-behind");

class ProcessStateScope : public ::testing::TestWithParam<int>
{
};

TEST_P(ProcessStateScope, ACaseFindsNothingAnEarlierCaseLeft)
{
    // Its own folders, inside the process's.
    const QString home = QDir::homePath();
    EXPECT_TRUE(home.startsWith(testsupport::processFolder() + QLatin1Char('/'))) << home.toStdString();
    // The folders of the cases before it are gone.
    EXPECT_EQ(QDir(testsupport::processFolder()).entryList({ QStringLiteral("case-*") }, QDir::Dirs).size(), 1);
    for (const char* variable : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR" }) {
        const QString folder = qEnvironmentVariable(variable);
        EXPECT_TRUE(QFileInfo(folder).isDir()) << variable;
        EXPECT_FALSE(QFileInfo::exists(folder + QLatin1Char('/') + leftBehind)) << variable;
    }
    EXPECT_FALSE(qEnvironmentVariableIsSet("ORVAN_REGISTRY"));
    EXPECT_NE(QCoreApplication::applicationName(), leftBehind);
    EXPECT_NE(QLocale().language(), QLocale::Finnish);
    EXPECT_NE(FormatSettings::current().DecimalSeparator, QStringLiteral("#"));
    EXPECT_EQ(foundation::DialogService::instance(), nullptr);
    EXPECT_TRUE(QCoreApplication::instance()->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly).isEmpty());

    for (const char* variable : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR" }) {
        QFile file(qEnvironmentVariable(variable) + QLatin1Char('/') + leftBehind);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << variable;
    }
    // A folder the case took its own write permission from goes too.
    const QString locked = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/locked");
    ASSERT_TRUE(QDir().mkpath(locked + QStringLiteral("/inner")));
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    qputenv("ORVAN_REGISTRY", QFile::encodeName(home + QStringLiteral("/elsewhere.ini")));
    qputenv("HOME", "/nonexistent");
    QCoreApplication::setApplicationName(leftBehind);
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    FormatSettings settings = FormatSettings::current();
    settings.DecimalSeparator = QStringLiteral("#");
    FormatSettings::setCurrent(settings);
    static testsupport::ScriptedDialogService dialogs;
    foundation::DialogService::setInstance(&dialogs);
    QCoreApplication::installTranslator(new QTranslator(QCoreApplication::instance()));
}

INSTANTIATE_TEST_SUITE_P(TwoCases, ProcessStateScope, ::testing::Values(1, 2));

} // namespace
