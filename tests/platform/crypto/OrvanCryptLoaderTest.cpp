#include "platform/crypto/OrvanCryptLoader.h"
#include "tests/support/FakeOrvanCryptLibrary.h"
#include "tests/support/TestPrinters.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>

using platform::crypto::startOrvanCrypt;

namespace {

using FakeLibrary = testsupport::FakeOrvanCryptLibrary;

} // namespace

struct PassThroughCase : NamedCase
{
    QByteArray host;
    int port;
    int flag;
    int result;
};

class OrvanCryptPassThrough : public ::testing::TestWithParam<PassThroughCase>
{
};

TEST_P(OrvanCryptPassThrough, CallsTheEntryOnceWithTheArgumentsAsGiven)
{
    const PassThroughCase& c = GetParam();
    const FakeLibrary fake;
    ASSERT_TRUE(fake.isLoaded()) << ::dlerror();
    fake.setResult(c.result);

    EXPECT_EQ(startOrvanCrypt(QStringLiteral(FAKE_ORVANCRYPT_DIR), c.host, c.port, c.flag), c.result);
    const FakeLibrary::Call call = fake.lastCall();
    EXPECT_EQ(call.count, 1);
    EXPECT_EQ(call.host, c.host.toStdString());
    EXPECT_EQ(call.port, c.port);
    EXPECT_EQ(call.flag, c.flag);
}

INSTANTIATE_TEST_SUITE_P(Calls, OrvanCryptPassThrough,
    ::testing::Values(
        // The client's start: port 0, flag 0.
        PassThroughCase { "client_start", "ftp.example.com", 0, 0, 4321 },
        // A backup run passes port -1; a failed start comes back as the library gave it.
        PassThroughCase { "backup_run_failing", "backup.example.com", -1, 0, -7 },
        // A caller whose Flag is False passes 1.
        PassThroughCase { "flag_false", "ftp.example.com:2121", 0, 1, 1501 },
        // Host bytes are not re-encoded on the way.
        PassThroughCase { "eight_bit_host", "h\xF6st", 0, 0, 4321 }),
    [](const auto& instance) { return std::string(instance.param.name); });

struct MissingLibraryCase : NamedCase
{
    QString folder; // empty: a new empty folder
    QByteArray fileContent; // written as liborvancrypt.so into the new folder when not empty
};

class OrvanCryptMissing : public ::testing::TestWithParam<MissingLibraryCase>
{
};

TEST_P(OrvanCryptMissing, GivesMinusOne)
{
    const MissingLibraryCase& c = GetParam();
    QTemporaryDir empty;
    QString folder = c.folder;
    if (folder.isEmpty()) {
        folder = empty.path();
        if (!c.fileContent.isEmpty()) {
            QFile file(empty.filePath(QStringLiteral("liborvancrypt.so")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.fileContent);
        }
    }
    EXPECT_EQ(startOrvanCrypt(folder, "ftp.example.com", 0, 0), -1);
}

INSTANTIATE_TEST_SUITE_P(Libraries, OrvanCryptMissing,
    ::testing::Values(
        // An installation without the library.
        MissingLibraryCase { "no_library", QString(), QByteArray() },
        MissingLibraryCase { "no_folder", QStringLiteral("/nonexistent/orvan"), QByteArray() },
        // A library of another make, without the entry.
        MissingLibraryCase { "no_entry", QStringLiteral(FAKE_ORVANCRYPT_WITHOUT_ENTRY_DIR), QByteArray() },
        // A damaged file under the library's name.
        MissingLibraryCase { "not_a_library", QString(), QByteArray("not an ELF file") }),
    [](const auto& instance) { return std::string(instance.param.name); });
