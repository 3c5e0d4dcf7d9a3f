/*
 * Takes a zip archive past the two limits that call for Zip64 records: a size that does not fit in
 * 32 bits and a count of entries that does not fit in 16. Each test builds a tree in a temporary
 * folder and packs it with ZipWriter into a FileZipOutput. The archive is then read back by unzip
 * and by Python's zipfile, so the writer is not judged by its own code.
 */
#include "platform/zip/ZipOutput.h"
#include "platform/zip/ZipWriter.h"

#include "ZipReadBack.h"
#include "ZipTestTree.h"
#include "tests/support/TestFiles.h"

#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

using platform::zip::FileZipOutput;
using platform::zip::ZipWriter;
using namespace ziptest;
using testsupport::writeFile;

namespace {

TEST(ZipLargeFileTest, FileAbove4GiBUsesZip64Records)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString tree = dir.path() + QStringLiteral("/tree");
    const QString big = tree + QStringLiteral("/big.bin");
    // Sparse: the disk holds almost nothing, the reader still gets every zero.
    constexpr qint64 kBigSize = (4LL << 30) + 4096 + 7;
    // resize() by name needs a file that exists, so an empty one is made first.
    writeFile(big, QByteArray());
    QFile bigFile(big);
    // The size is 4294971399 bytes. Cut to 32 bits it would be 4103, so a lost high half shows in
    // the check of the size.
    ASSERT_TRUE(bigFile.resize(kBigSize));
    // An entry after the large one must still be found and read.
    writeFile(tree + QStringLiteral("/z.txt"), "after the big file");
    const QString archive = dir.path() + QStringLiteral("/backup.zip");

    ZipWriter writer;
    FileZipOutput output(archive);
    const ZipWriter::Result result = writer.zip({ tree }, output);
    ASSERT_EQ(result.outcome, ZipWriter::Outcome::Ok) << result.error.toStdString();
    // Only files are counted here, not the folder that holds them.
    EXPECT_EQ(result.filesAdded, 2);

    QString unzipOutput;
    EXPECT_TRUE(testWithUnzip(archive, &unzipOutput)) << unzipOutput.toStdString();
    // unzip has inflated the 4 GiB and checked its CRC; zipfile still reads every header and the small entry.
    const ReadBack read = readWithZipfile(archive, CrcCheck::ReturnedEntries);
    ASSERT_TRUE(read.ok) << read.problem.toStdString();
    // Only the size is compared, because the reader returns no content for entries over 4096
    // bytes.
    EXPECT_EQ(read.entries.value(storedName(big)).size, kBigSize);
    EXPECT_EQ(read.entries.value(storedName(tree + QStringLiteral("/z.txt"))).content, "after the big file");
}

// Sixty-six thousand entries: fast in a normal build, minutes in the sanitizer run on two loaded cores.
TEST(ZipLargeFileTest, MoreThan65535EntriesUseZip64Records)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString tree = dir.path() + QStringLiteral("/tree");
    // 66 folders of 1000 files give 66000 entries, just over the 65535 that a 16-bit count can
    // hold.
    constexpr int kFolders = 66;
    constexpr int kFilesPerFolder = 1000;
    for (int f = 0; f < kFolders; ++f) {
        const QByteArray folder = QFile::encodeName(tree) + "/d" + QByteArray::number(f);
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(folder)));
        for (int i = 0; i < kFilesPerFolder; ++i) {
            // Empty files are enough, since only the number of entries matters.
            const int fd = ::open((folder + "/f" + QByteArray::number(i)).constData(), O_WRONLY | O_CREAT, 0644);
            ASSERT_GE(fd, 0);
            ::close(fd);
        }
    }
    writeFile(tree + QStringLiteral("/last.txt"), "last");
    const QString archive = dir.path() + QStringLiteral("/backup.zip");

    ZipWriter writer;
    FileZipOutput output(archive);
    const ZipWriter::Result result = writer.zip({ tree }, output);
    ASSERT_EQ(result.outcome, ZipWriter::Outcome::Ok) << result.error.toStdString();
    EXPECT_EQ(result.filesAdded, kFolders * kFilesPerFolder + 1);

    QString unzipOutput;
    EXPECT_TRUE(testWithUnzip(archive, &unzipOutput)) << unzipOutput.toStdString();
    const ReadBack read = readWithZipfile(archive);
    ASSERT_TRUE(read.ok) << read.problem.toStdString();
    // Folders are entries too: 66000 files, last.txt, the 66 folders and the tree folder itself
    // make 66068.
    EXPECT_EQ(read.entries.size(), kFolders * kFilesPerFolder + 1 + kFolders + 1);
    EXPECT_EQ(read.entries.value(storedName(tree + QStringLiteral("/last.txt"))).content, "last");
}

} // namespace
