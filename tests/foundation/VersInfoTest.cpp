/*
 * Checks how TSMVersionInfo reads the version record of a program file, with the running test
 * program as the sample. The expected texts come from macros, and the record sits in an ELF
 * section named orvan_version. The fixture writes variants of the program to a temporary folder:
 * cut short, copied, or with a changed section table. They separate a file without a record, which
 * quietly gives the empty answers of expectNoVersionData, from a record that is there but cannot
 * be read, which raises EOSError.
 */
#include "foundation/VersInfo.h"
#include "foundation/Exception.h"
#include "tests/support/TestPrinters.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <elf.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

QString programFile()
{
    return QCoreApplication::applicationFilePath();
}

// A missing number is -1, because 0 is a valid part of a version; a missing date is 0.
void expectNoVersionData(const TSMVersionInfo& info)
{
    EXPECT_EQ(info.MajorVersion(), -1);
    EXPECT_EQ(info.MinorVersion(), -1);
    EXPECT_EQ(info.Release(), -1);
    EXPECT_EQ(info.Build(), -1);
    EXPECT_EQ(info.ProductName(), QString());
    EXPECT_EQ(info.FileVersion(), QString());
    EXPECT_EQ(info.DateTime(), 0);
}

TEST(VersionInfo, TheTestProgramCarriesTheProjectVersion)
{
    TSMVersionInfo info;
    info.SetFileName(programFile());
    QStringList expected = QStringLiteral(ORVAN_TEST_PROJECT_VERSION).split(QLatin1Char('.'));
    while (expected.size() < 4)
        expected << QStringLiteral("0");
    EXPECT_EQ(QString::number(info.MajorVersion()), expected.at(0));
    EXPECT_EQ(QString::number(info.MinorVersion()), expected.at(1));
    EXPECT_EQ(QString::number(info.Release()), expected.at(2));
    EXPECT_EQ(QString::number(info.Build()), expected.at(3));
    EXPECT_EQ(info.FileVersion(), expected.join(QLatin1Char('.')));
    EXPECT_EQ(info.ProductVersion(), QStringLiteral(ORVAN_TEST_PROJECT_VERSION));
    EXPECT_EQ(info.ProductName(), QStringLiteral(ORVAN_TEST_PROJECT_NAME));
    EXPECT_EQ(info.CompanyName(), QStringLiteral(ORVAN_TEST_COMPANY_NAME));
    EXPECT_EQ(info.LegalCopyright(), QStringLiteral(ORVAN_TEST_LEGAL_COPYRIGHT));
    // The program's own texts, which its own part of the record adds to the shared ones.
    EXPECT_EQ(info.FileDescription(), QStringLiteral("Orvan foundation tests"));
    EXPECT_EQ(info.OriginalFilename(), QFileInfo(programFile()).fileName());
    EXPECT_EQ(info.DateTime(), QDateTimeToDateTime(QFileInfo(programFile()).lastModified()));
    EXPECT_GT(info.DateTime(), 0);
    // Texts the record does not hold.
    EXPECT_EQ(info.LegalTrademarks(), QString());
    EXPECT_EQ(info.Comments(), QString());
}

class FilesOfOthers : public ::testing::Test
{
protected:
    QString writeFile(const QString& name, const QByteArray& content)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        // EXPECT and not ASSERT: a failed ASSERT returns without a value, which does not compile
        // in a function that returns one.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is flushed and closed when it goes out of scope, so the caller finds the whole
        // content under the path.
        file.write(content);
        return path;
    }

    QByteArray program() const
    {
        QFile file(programFile());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    QTemporaryDir dir;
};

TEST_F(FilesOfOthers, HaveNoVersionData)
{
    const QStringList files {
        QStringLiteral("/bin/sh"), // a program that is not ours
        writeFile(QStringLiteral("notes.txt"), "just text\n"),
        writeFile(QStringLiteral("empty"), QByteArray()),
        // The section table of a program sits at its end.
        writeFile(QStringLiteral("truncated"), program().left(4096)),
        dir.filePath(QStringLiteral("missing")),
    };
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        TSMVersionInfo info;
        info.SetFileName(file);
        expectNoVersionData(info);
    }
}

TEST_F(FilesOfOthers, ANewFileReplacesTheDataAndTheSameNameLoadsOnce)
{
    const QString copy = writeFile(QStringLiteral("copy"), program());
    // The file's own date, not the build's: a copy keeps the record and has a date of its own.
    const QDateTime modified(QDate(2021, 6, 5), QTime(14, 30, 12));
    {
        // The date is set after the content was written and the file closed, since a later write
        // would replace it; setFileTime needs an open file.
        QFile file(copy);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    TSMVersionInfo info;
    info.SetFileName(copy);
    ASSERT_GE(info.MajorVersion(), 0);
    EXPECT_EQ(DateTimeToQDateTime(info.DateTime()), modified);
    // With the copy gone, a second load would find nothing. Numbers that are still there show that
    // the same name was not read again.
    QFile::remove(copy);
    info.SetFileName(copy);
    EXPECT_GE(info.MajorVersion(), 0);
    EXPECT_EQ(DateTimeToQDateTime(info.DateTime()), modified);
    info.SetFileName(QStringLiteral("/bin/sh"));
    expectNoVersionData(info);
}

// A program whose version section points beyond the end of the file.
TEST_F(FilesOfOthers, ARecordThatCannotBeReadRaises)
{
    QByteArray bytes = program();
    Elf64_Ehdr header;
    // The headers are copied out with memcpy, because their place in the byte array need not be
    // aligned for the structs.
    std::memcpy(&header, bytes.constData(), sizeof header);
    Elf64_Shdr names;
    // e_shstrndx is the index of the section that holds the section names; each sh_name is an
    // offset into that section.
    std::memcpy(&names, bytes.constData() + header.e_shoff + header.e_shstrndx * sizeof(Elf64_Shdr), sizeof names);
    bool patched = false;
    for (int i = 0; i < header.e_shnum; ++i) {
        char* at = bytes.data() + header.e_shoff + i * sizeof(Elf64_Shdr);
        Elf64_Shdr section;
        std::memcpy(&section, at, sizeof section);
        if (std::strcmp(bytes.constData() + names.sh_offset + section.sh_name, "orvan_version") == 0) {
            // The offset equals the file size, so the first byte of the record already lies past
            // the end. The section table stays intact, so the section is still found by name.
            section.sh_offset = quint64(bytes.size());
            std::memcpy(at, &section, sizeof section);
            patched = true;
        }
    }
    ASSERT_TRUE(patched);

    TSMVersionInfo info;
    EXPECT_THROW(info.SetFileName(writeFile(QStringLiteral("broken"), bytes)), EOSError);
    // The failed load leaves no half-read data behind.
    expectNoVersionData(info);
}

} // namespace
