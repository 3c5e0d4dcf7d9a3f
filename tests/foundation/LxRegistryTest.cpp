/*
 * Checks that TLxRegistry, reached through UserRegistry(), keeps booleans and strings in a hive
 * file, by reading and writing the same file past it with RegistryHive. The fixture points
 * ORVAN_REGISTRY at a registry.ini in a temporary folder before it builds ProgramObjects, so the
 * tests and the programs they start share one private hive. The last tests run a separate writer
 * program, to show that values written by another process are seen and not lost.
 */
#include "foundation/LxRegistry.h"
#include "foundation/ProgramObjects.h"
#include "platform/registry/RegistryHive.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TestPrinters.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using foundation::Program;
using foundation::ProgramObjects;
using platform::registry::RegistryHive;

const QString flagKey = QStringLiteral("Software\\Orvan");

class LxRegistryTest : public ::testing::Test
{
protected:
    // What is stored in the hive file, read past TLxRegistry.
    static std::optional<QString> stored(const QString& name) { return RegistryHive().readValue(flagKey, name); }

    // A hive of the test's own, for UserRegistry and the programs the test starts.
    struct OwnHive
    {
        // Must stay above location, whose initializer asks dir for the path. Being destroyed last,
        // the folder also outlives the variable that names it.
        QTemporaryDir dir;
        testsupport::ScopedVariable location { "ORVAN_REGISTRY", dir.filePath(QStringLiteral("registry.ini")) };
    };

    // Members are built in this order, so the variable is already set when ProgramObjects is made.
    OwnHive m_hive;
    testsupport::ProgramFolder m_folder;
    ProgramObjects m_objects { Program::Client };
};

struct ReadBoolCase : NamedCase
{
    // No value means nothing is written at all, while an empty QString is written as an empty
    // text.
    std::optional<QString> stored;
    bool expected;
};

class LxRegistryReadBool : public LxRegistryTest, public ::testing::WithParamInterface<ReadBoolCase>
{
};

TEST_P(LxRegistryReadBool, IsTrueOnlyForTrueInAnyCase)
{
    const ReadBoolCase& c = GetParam();
    if (c.stored) {
        // Written past WriteBool, which could not produce texts such as "yes" or "1". A failed
        // write must stop the case, or those expecting false would pass with nothing stored.
        ASSERT_TRUE(RegistryHive().writeValue(flagKey, QStringLiteral("CreateDefaultJobShown"), *c.stored));
    }
    EXPECT_EQ(UserRegistry().ReadBool(QStringLiteral("CreateDefaultJobShown")), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Values, LxRegistryReadBool,
    ::testing::Values(ReadBoolCase { "upper_case", QStringLiteral("TRUE"), true },
        ReadBoolCase { "as_written", QStringLiteral("True"), true },
        ReadBoolCase { "lower_case", QStringLiteral("true"), true }, ReadBoolCase { "one", QStringLiteral("1"), false },
        ReadBoolCase { "yes", QStringLiteral("yes"), false }, ReadBoolCase { "false", QStringLiteral("False"), false },
        // Values are kept as written, so blanks make it another text.
        ReadBoolCase { "blank_before", QStringLiteral(" true"), false }, ReadBoolCase { "empty", QString(), false },
        ReadBoolCase { "absent", std::nullopt, false }),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(LxRegistryTest, WritesTrueAndFalseAsText)
{
    EXPECT_TRUE(UserRegistry().WriteBool(QStringLiteral("WebAccessHasBeenEnabled"), true));
    EXPECT_EQ(stored(QStringLiteral("WebAccessHasBeenEnabled")), QStringLiteral("True"));
    EXPECT_TRUE(UserRegistry().ReadBool(QStringLiteral("WebAccessHasBeenEnabled")));

    EXPECT_TRUE(UserRegistry().WriteBool(QStringLiteral("WebAccessHasBeenEnabled"), false));
    EXPECT_EQ(stored(QStringLiteral("WebAccessHasBeenEnabled")), QStringLiteral("False"));
    EXPECT_FALSE(UserRegistry().ReadBool(QStringLiteral("WebAccessHasBeenEnabled")));
}

TEST_F(LxRegistryTest, StringsComeBackExactlyAndReadingMakesTheKey)
{
    EXPECT_EQ(UserRegistry().ReadString(QStringLiteral("Missing")), QString());
    // Checked before the first write, so that only reading can account for the key.
    EXPECT_TRUE(RegistryHive().keyExists(flagKey));

    const QString text = QStringLiteral(u" a=b; \t\"ö\" ");
    EXPECT_TRUE(UserRegistry().WriteString(QStringLiteral("Text"), text));
    // Written as "Text" and read as "text": value names ignore letter case.
    EXPECT_EQ(UserRegistry().ReadString(QStringLiteral("text")), text);
    // A value the hive file cannot hold is refused, and the old one stays.
    EXPECT_FALSE(UserRegistry().WriteString(QStringLiteral("Text"), QStringLiteral("two\nlines")));
    EXPECT_EQ(UserRegistry().ReadString(QStringLiteral("Text")), text);
}

TEST_F(LxRegistryTest, FailsWhenTheHiveCannotBeWritten)
{
    // The hive's folder is a file: nothing can be locked or saved there.
    const QString blocked = m_folder.filePath("not-a-folder");
    m_folder.write("not-a-folder", "x");
    // The variable names the blocked path only while the registry is built. The calls below still
    // fail, so the object must keep the location it was built with.
    const TLxRegistry registry = [&] {
        const testsupport::ScopedVariable location("ORVAN_REGISTRY", blocked + QStringLiteral("/registry.ini"));
        return TLxRegistry();
    }();
    EXPECT_FALSE(registry.WriteBool(QStringLiteral("CreateDefaultJobShown"), true));
    EXPECT_FALSE(registry.ReadBool(QStringLiteral("CreateDefaultJobShown")));
}

class LxRegistryProcesses : public LxRegistryTest
{
protected:
    std::unique_ptr<QProcess> startWriter(const char* prefix, int count)
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Returns without waiting for the program to end, which lets two writers overlap. The
        // child inherits this process's environment.
        process->start(QStringLiteral(REGISTRY_FLAG_WRITER), { QString::fromUtf8(prefix), QString::number(count) });
        return process;
    }

    static void expectFinishedWell(QProcess& process)
    {
        // Allows one minute. A failure here leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
    }
};

TEST_F(LxRegistryProcesses, TheNextCallSeesWhatAnotherProgramWrote)
{
    EXPECT_FALSE(UserRegistry().ReadBool(QStringLiteral("Flag0")));
    // A count of 1 makes the writer set Flag0 alone. The read above came first, so an answer
    // remembered from it would show up as false below.
    const auto writer = startWriter("Flag", 1);
    expectFinishedWell(*writer);
    EXPECT_TRUE(UserRegistry().ReadBool(QStringLiteral("Flag0")));
}

TEST_F(LxRegistryProcesses, ProgramsWritingAtOnceKeepEachOthersFlags)
{
    // Three writers of 40 flags each leave 120 in one hive. A writer that saved a copy loaded
    // before another's change would wipe out that flag, so the check waits until both programs
    // have ended.
    constexpr int count = 40;
    const auto first = startWriter("First", count);
    const auto second = startWriter("Second", count);
    for (int i = 0; i < count; ++i)
        EXPECT_TRUE(UserRegistry().WriteBool(QStringLiteral("Own%1").arg(i), true));
    expectFinishedWell(*first);
    expectFinishedWell(*second);
    for (int i = 0; i < count; ++i) {
        for (const char* prefix : { "First", "Second", "Own" })
            EXPECT_TRUE(UserRegistry().ReadBool(QString::fromUtf8(prefix) + QString::number(i))) << prefix << i;
    }
}

} // namespace
