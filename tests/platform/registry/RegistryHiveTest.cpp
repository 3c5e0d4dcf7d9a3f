/*
 * Tests a registry kept in an ini-like file, where a key is a section and its values are the lines
 * below it. The fixture gives a test its own temporary folder, and the hive's path in it does not
 * exist until something writes there. The tests look at the result through the hive's own calls,
 * through the bytes of the file, and through separate writer processes working on the same path.
 * The last one covers how the path itself is chosen.
 */
#include "platform/registry/RegistryHive.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using platform::registry::RegistryHive;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

const QString flagKey = QStringLiteral("Software\\Orvan");

} // namespace

class RegistryHiveTest : public ::testing::Test
{
protected:
    // Only puts the path together. The folders config and Orvan are missing at first, so a first
    // write has to create them as well.
    QString hivePath() const { return m_dir.filePath(QStringLiteral("config/Orvan/registry.ini")); }

    // Starts another process that writes count values named prefix0, prefix1, ... under the key.
    std::unique_ptr<QProcess> startWriter(const QString& key, const QString& prefix, int count) const
    {
        auto process = std::make_unique<QProcess>();
        process->setProgram(QStringLiteral(REGISTRY_WRITER));
        process->setArguments({ hivePath(), key, prefix, QString::number(count) });
        // start() does not wait for the writer to finish, so several can run side by side. The
        // caller must keep the returned object until then, because destroying a running QProcess
        // kills its process.
        process->start();
        return process;
    }

    // A fatal failure in here leaves only this function, and the calling test goes on. The writer
    // exits with 1 when a write failed and with 2 when its arguments were wrong in number, so 0
    // means that all values were written.
    static void expectFinishedCleanly(QProcess& process)
    {
        ASSERT_TRUE(process.waitForFinished(60000)) << process.errorString().toStdString();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
    }

    QTemporaryDir m_dir;
};

TEST_F(RegistryHiveTest, WritesAndReadsValuesOfKeys)
{
    const RegistryHive hive(hivePath());
    // The file does not exist yet. Reading treats that as an empty registry and creates nothing
    // that would make the key exist.
    EXPECT_FALSE(hive.keyExists(flagKey));
    EXPECT_EQ(hive.readValue(flagKey, QStringLiteral("CreateDefaultJobShown")), std::nullopt);

    ASSERT_TRUE(hive.writeValue(flagKey, QStringLiteral("CreateDefaultJobShown"), QStringLiteral("True")));
    ASSERT_TRUE(hive.writeValue(flagKey + QStringLiteral("\\TfrmMain"), QStringLiteral("Left"), QStringLiteral("10")));
    ASSERT_TRUE(hive.writeValue(flagKey, QStringLiteral("WebAccessHasBeenEnabled"), QString()));

    // Key paths and value names are matched as the Windows registry matches them: without regard to case.
    EXPECT_EQ(hive.readValue(QStringLiteral("SOFTWARE\\orvan"), QStringLiteral("createdefaultjobshown")),
        QStringLiteral("True"));
    // A value written empty is still there: it reads as an empty string, whereas a value never
    // written gives nullopt.
    EXPECT_EQ(hive.readValue(flagKey, QStringLiteral("WebAccessHasBeenEnabled")), QString());
    EXPECT_TRUE(hive.valueExists(flagKey, QStringLiteral("WebAccessHasBeenEnabled")));
    EXPECT_EQ(hive.readValue(flagKey + QStringLiteral("\\tfrmmain"), QStringLiteral("left")), QStringLiteral("10"));
    // A sub-key's values are not the key's own.
    EXPECT_EQ(hive.valueNames(flagKey),
        QStringList({ QStringLiteral("CreateDefaultJobShown"), QStringLiteral("WebAccessHasBeenEnabled") }));

    // Another spelling of the same name replaces the value and does not add a second one, so the
    // read under the first spelling gives False.
    ASSERT_TRUE(hive.writeValue(flagKey, QStringLiteral("createdefaultjobshown"), QStringLiteral("False")));
    EXPECT_EQ(hive.readValue(flagKey, QStringLiteral("CreateDefaultJobShown")), QStringLiteral("False"));
    ASSERT_TRUE(hive.deleteValue(flagKey, QStringLiteral("CreateDefaultJobShown")));
    EXPECT_FALSE(hive.valueExists(flagKey, QStringLiteral("CreateDefaultJobShown")));
    // Deleting what is not there succeeds, since the value is absent afterwards either way.
    EXPECT_TRUE(hive.deleteValue(flagKey, QStringLiteral("NeverWritten")));

    // A value that would break the file is refused, and the file keeps what it held.
    const std::optional<QByteArray> before = readFile(hivePath());
    // In a file with one value to a line, the break would cut this value after "a" and leave "b"
    // as a line of its own.
    EXPECT_FALSE(hive.writeValue(flagKey, QStringLiteral("Broken"), QStringLiteral("a\r\nb")));
    EXPECT_FALSE(hive.writeValue(QString(), QStringLiteral("NoKey"), QStringLiteral("x")));
    EXPECT_EQ(readFile(hivePath()), before);
}

TEST_F(RegistryHiveTest, OpeningAKeyCreatesItOnlyWhenAsked)
{
    const RegistryHive hive(hivePath());
    const QString placement = QStringLiteral("Software\\Orvan\\TdlgOptions");
    EXPECT_FALSE(hive.openKey(placement, false));
    // A key that was only looked for must not leave an empty hive behind.
    EXPECT_FALSE(QFile::exists(hivePath()));
    EXPECT_TRUE(hive.openKey(placement, true));
    // Backslashes at the start and end of a key path make no difference, and neither does case.
    EXPECT_TRUE(hive.keyExists(QStringLiteral("\\software\\orvan\\tdlgoptions\\")));
    EXPECT_TRUE(hive.openKey(placement, false));
    EXPECT_TRUE(hive.valueNames(placement).isEmpty());
}

TEST_F(RegistryHiveTest, KeepsWhatOthersWroteInTheFile)
{
    const QByteArray foreign = "; kept by hand\n[Software\\Other]\nSetting= spaced \n\n";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(hivePath()).absolutePath()));
    ASSERT_NO_FATAL_FAILURE(writeFile(hivePath(), foreign));

    ASSERT_TRUE(RegistryHive(hivePath()).writeValue(flagKey, QStringLiteral("Flag"), QStringLiteral("True")));
    // Compared byte by byte: the comment, the spaces around "spaced" and the blank line stay as
    // they were, and the new section is added at the end.
    EXPECT_EQ(readFile(hivePath()), foreign + "[Software\\Orvan]\nFlag=True\n");
}

TEST_F(RegistryHiveTest, NeverReplacesAHiveItCannotRead)
{
    // The hive's name taken by a folder stands for any file that exists but cannot be read.
    ASSERT_TRUE(QDir().mkpath(hivePath()));
    const RegistryHive hive(hivePath());
    EXPECT_FALSE(hive.writeValue(flagKey, QStringLiteral("Flag"), QStringLiteral("True")));
    EXPECT_FALSE(hive.openKey(flagKey, true));
    // Reading has no separate sign for an unreadable file. It gives the same nullopt as a missing
    // value, and only the writing calls report the failure.
    EXPECT_EQ(hive.readValue(flagKey, QStringLiteral("Flag")), std::nullopt);
    EXPECT_TRUE(QFileInfo(hivePath()).isDir());
}

TEST_F(RegistryHiveTest, NextCallSeesWhatAnotherProcessWrote)
{
    const RegistryHive hive(hivePath());
    ASSERT_TRUE(hive.writeValue(flagKey, QStringLiteral("Other0"), QStringLiteral("mine")));
    // After this read the hive could hold the value in memory. If it did so without looking at the
    // file again, the last read would still give "mine".
    EXPECT_EQ(hive.readValue(flagKey, QStringLiteral("Other0")), QStringLiteral("mine"));

    const auto writer = startWriter(flagKey, QStringLiteral("Other"), 1);
    expectFinishedCleanly(*writer);
    EXPECT_EQ(hive.readValue(flagKey, QStringLiteral("Other0")), QStringLiteral("Other0"));
}

TEST_F(RegistryHiveTest, ProcessesWritingAtOnceKeepEachOthersValues)
{
    constexpr int valuesPerWriter = 40;
    std::vector<std::unique_ptr<QProcess>> writers;
    for (const char* prefix : { "First", "Second", "Third" })
        writers.push_back(startWriter(flagKey, QString::fromUtf8(prefix), valuesPerWriter));
    // Waiting begins only after all three writers have been started, so that their writes can
    // overlap.
    for (const auto& writer : writers)
        expectFinishedCleanly(*writer);

    const RegistryHive hive(hivePath());
    const QStringList names = hive.valueNames(flagKey);
    // Three writers with 40 values make 120. A writer that saved the file from an outdated copy
    // would drop values of the others, and fewer names would be left.
    EXPECT_EQ(names.size(), 3 * valuesPerWriter);
    for (const char* prefix : { "First", "Second", "Third" }) {
        for (int i = 0; i < valuesPerWriter; ++i) {
            const QString name = QString::fromUtf8(prefix) + QString::number(i);
            EXPECT_EQ(hive.readValue(flagKey, name), name);
        }
    }
}

TEST(RegistryHiveLocation, IsPerUserUnlessOverridden)
{
    EXPECT_EQ(RegistryHive::defaultFilePath(),
        qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Orvan/registry.ini"));
    // Set only after the default path has been checked, and in force until the end of the test. A
    // hive made without a path then takes the one named here.
    const testsupport::ScopedVariable location("ORVAN_REGISTRY", QStringLiteral("/elsewhere/hive.ini"));
    EXPECT_EQ(RegistryHive().filePath(), QStringLiteral("/elsewhere/hive.ini"));
}
