/*
 * Checks how TLxVendor takes product names from data/vendor.ini beside the program, and which
 * defaults stay when the file is absent, partial, unreadable or holds unusable names. Each test
 * sets up a ProgramFolder first and writes the file into it before anything loads it. Some tests
 * then build ProgramObjects and follow the name through VendorInfo(), UserRegistry() and
 * DataFolder(); the others call Load() on a TLxVendor of their own.
 */
#include "foundation/LxVendor.h"
#include "foundation/LxPaths.h"
#include "foundation/LxRegistry.h"
#include "foundation/ProgramObjects.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/TestPrinters.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using foundation::Program;
using foundation::ProgramObjects;
using testsupport::ProgramFolder;

QString appDataFolder()
{
    // Qt gives the location without a final slash, while DataFolder() is expected to end in one.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/');
}

// AppName is passed in because a vendor file may change it alone; the other fields must then still
// hold their defaults.
void expectDefaultsBut(const TLxVendor& vendor, const QString& appName)
{
    EXPECT_EQ(vendor.AppName, appName);
    EXPECT_EQ(vendor.VendorName, QStringLiteral("Kemtor"));
    EXPECT_EQ(vendor.SkinName, QStringLiteral("Orvan"));
    EXPECT_EQ(vendor.CryptoClientFn, QStringLiteral("orvan_net"));
    EXPECT_EQ(vendor.ClientFn, QStringLiteral("Orvan"));
    EXPECT_EQ(vendor.BackupFn, QStringLiteral("OrvanBackup"));
    EXPECT_EQ(vendor.BackupAgentFn, QStringLiteral("OrvanBackupAgent"));
    EXPECT_TRUE(vendor.UrlSignUp.startsWith(QStringLiteral("https://")));
}

TEST(LxVendor, WithoutAVendorFileTheProductIsOrvan)
{
    const ProgramFolder folder;
    const ProgramObjects objects(Program::Client);
    expectDefaultsBut(VendorInfo(), QStringLiteral("Orvan"));
    EXPECT_EQ(UserRegistry().KeyPath, QStringLiteral("Software\\Orvan"));
    EXPECT_EQ(DataFolder(), appDataFolder() + QStringLiteral("Orvan/"));
}

TEST(LxVendor, AnAppNameAloneRenamesKeyAndDataFolderOnly)
{
    const ProgramFolder folder;
    // Must be in place before ProgramObjects is built, so that it is there whenever the vendor
    // data is loaded.
    folder.write("data/vendor.ini", "[Vendor]\nAppName=Brenvale Store\n");
    const ProgramObjects objects(Program::Client);
    expectDefaultsBut(VendorInfo(), QStringLiteral("Brenvale Store"));
    EXPECT_EQ(UserRegistry().KeyPath, QStringLiteral("Software\\Brenvale Store"));
    EXPECT_EQ(DataFolder(), appDataFolder() + QStringLiteral("Brenvale Store/"));
    // The path must exist as a folder by now, not merely be spelled right.
    EXPECT_TRUE(QFileInfo(DataFolder()).isDir());
}

TEST(LxVendor, ReadsEveryFieldWhateverTheLetterCase)
{
    const ProgramFolder folder;
    // Mixes CRLF line ends, a comment line, blanks around a key and odd letter case. The URL holds
    // a second "=", so a line is split at its first one only.
    folder.write("data/vendor.ini",
        "; a branded build\r\n"
        "[vendor]\r\n"
        " VENDORNAME =Acme Ltd\r\n"
        "appname=Acme\r\n"
        "SkinName=AcmeSkin\r\n"
        "[FILENAMES]\r\n"
        "cryptoclientfn=acme_net\r\n"
        "ClientFn=Acme\r\n"
        "BackupFn=AcmeBackup\r\n"
        "BackupAgentFn=AcmeAgent\r\n"
        "[Urls]\r\n"
        "UrlSignUp=https://acme.example/join?from=client\r\n");
    TLxVendor vendor;
    EXPECT_TRUE(vendor.Load());
    EXPECT_EQ(vendor.VendorName, QStringLiteral("Acme Ltd"));
    EXPECT_EQ(vendor.AppName, QStringLiteral("Acme"));
    EXPECT_EQ(vendor.SkinName, QStringLiteral("AcmeSkin"));
    EXPECT_EQ(vendor.CryptoClientFn, QStringLiteral("acme_net"));
    EXPECT_EQ(vendor.ClientFn, QStringLiteral("Acme"));
    EXPECT_EQ(vendor.BackupFn, QStringLiteral("AcmeBackup"));
    EXPECT_EQ(vendor.BackupAgentFn, QStringLiteral("AcmeAgent"));
    EXPECT_EQ(vendor.UrlSignUp, QStringLiteral("https://acme.example/join?from=client"));
}

TEST(LxVendor, TheFileBesideTheProgramCountsNotTheOneInTheCurrentFolder)
{
    const ProgramFolder folder;
    folder.write("data/vendor.ini", "[Vendor]\nAppName=Beside\n");
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QDir().mkpath(elsewhere.filePath(QStringLiteral("data"))));
    QFile stray(elsewhere.filePath(QStringLiteral("data/vendor.ini")));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.write("[Vendor]\nAppName=Current\n");
    stray.close();
    const QString previous = QDir::currentPath();
    // From here a relative "data/vendor.ini" would find the stray file and give "Current".
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));

    TLxVendor vendor;
    const bool loaded = vendor.Load();
    // Restored before the checks and before elsewhere is removed, so that later tests do not run
    // in a deleted folder.
    QDir::setCurrent(previous);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(vendor.AppName, QStringLiteral("Beside"));
}

TEST(LxVendor, AFileThatCannotBeReadKeepsTheDefaults)
{
    const ProgramFolder folder;
    // A folder under the file's name exists but cannot be opened as a file, whatever rights the
    // user has.
    ASSERT_TRUE(QDir().mkpath(folder.filePath("data/vendor.ini")));
    TLxVendor vendor;
    EXPECT_FALSE(vendor.Load());
    expectDefaultsBut(vendor, QStringLiteral("Orvan"));
}

TEST(LxVendor, NamesThatCannotNameAFolderKeepTheDefault)
{
    // AppName and SkinName name folders: a value that would leave the folder, or name none, must not be used.
    for (const char* name : { "", "..", ".", "../../etc", "a/b", "a\\\\b" }) {
        const ProgramFolder folder;
        // The same text goes into three fields to show that only two are checked. For the empty
        // name, AppName and SkinName stay "Orvan" while VendorName becomes empty. The last name
        // holds two backslashes, and VendorName must keep both, so the reader undoes no escapes.
        folder.write("data/vendor.ini",
            QByteArray("[Vendor]\nAppName=") + name + "\nSkinName=" + name + "\nVendorName=" + name + "\n");
        TLxVendor vendor;
        // A refused name does not make the load fail; only that field falls back.
        EXPECT_TRUE(vendor.Load());
        EXPECT_EQ(vendor.AppName, QStringLiteral("Orvan")) << name;
        EXPECT_EQ(vendor.SkinName, QStringLiteral("Orvan")) << name;
        // Other texts are taken as written.
        EXPECT_EQ(vendor.VendorName, QString::fromUtf8(name)) << name;
    }
}

} // namespace
