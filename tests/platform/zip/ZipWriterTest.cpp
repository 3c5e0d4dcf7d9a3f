/*
 * Packs small trees with the zip writer and judges each run by what other tools read from the
 * archive, the events sent and the result returned. The fixture puts the tree and the archive's
 * folder side by side below one temporary folder. Tests of content go through zipAndRead, which
 * writes a real file and reads it back; cancelling and a full disk are tried on an output in
 * memory. Opener and reader hooks put errors at chosen paths and byte counts, and event callbacks
 * skip files or cancel from inside a run. Hooks and events are set before zip() and must outlive
 * it.
 */
#include "platform/zip/ZipWriter.h"
#include "platform/zip/ZipOutput.h"

#include "ZipReadBack.h"
#include "ZipTestTree.h"
#include "tests/support/TestFiles.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::zip::FileZipOutput;
using platform::zip::ZipEvents;
using platform::zip::ZipFileInfo;
using platform::zip::ZipOutput;
using platform::zip::ZipWriter;
using namespace ziptest;
using testsupport::writeFile;

namespace {

// Every event as one line, with the tree's folder shown as "~".
class RecordedEvents : public ZipEvents
{
public:
    explicit RecordedEvents(const QString& base)
        : m_base(base)
    {
    }

    // The line is written before the callback runs, so a file that the callback skips still has
    // its start line. Without a callback, skip keeps the writer's value.
    void startFile(const ZipFileInfo& file, bool& skip) override
    {
        lines.append(QStringLiteral("start %1 %2").arg(shown(file.path)).arg(file.size));
        if (onStart)
            onStart(file, skip);
    }
    void totalPercentDone(int percent) override
    {
        lines.append(QStringLiteral("percent %1").arg(percent));
        if (onPercent)
            onPercent(percent);
    }
    void message(int code, const QString& text, const QString& fileName) override
    {
        // Both texts go in with one arg() call after the code, so a percent sign followed by a
        // digit in the error text is not taken for a place to fill.
        lines.append(QStringLiteral("message %1 %2 %3").arg(code).arg(text, shown(fileName)));
    }
    void skippingFile(const QString& reason, const QString& fileName) override
    {
        lines.append(QStringLiteral("skipping %1: %2").arg(shown(fileName), reason));
    }
    void folderLoop(const QString& linkName, const QString& folderName) override
    {
        lines.append(QStringLiteral("loop %1 -> %2").arg(shown(linkName), shown(folderName)));
    }

    // In the order the events came, and never cleared: a second run with the same object adds to
    // the lines of the first.
    QStringList lines;
    std::function<void(const ZipFileInfo&, bool&)> onStart;
    std::function<void(int)> onPercent;

private:
    // path is taken by value because replace() changes it in place. With the base /tmp/x/tree,
    // /tmp/x/tree/sub/b.txt becomes ~/sub/b.txt; a relative or empty path stays as it is.
    QString shown(QString path) const { return path.replace(m_base, QStringLiteral("~")); }

    QString m_base;
};

// An output in memory that runs out of space at a chosen point.
class LimitedOutput : public ZipOutput
{
public:
    enum class FailAt { Never, Open, Write, Close };

    explicit LimitedOutput(FailAt failAt = FailAt::Never, qint64 room = 0)
        : m_failAt(failAt)
        , m_room(room)
    {
    }

    // fail() returns false, so the right side runs only at the chosen stage and both notes the
    // error and gives the result.
    bool open() override { return m_failAt != FailAt::Open || fail(); }
    bool write(const char* data, qint64 size) override
    {
        if (closed)
            return fail();
        // A block is taken whole or not at all, and one that fills the room exactly still fits:
        // with room 10 and 8 bytes held, 2 more pass and 3 fail.
        if (m_failAt == FailAt::Write && bytes.size() + size > m_room)
            return fail();
        bytes.append(data, size);
        return true;
    }
    bool cutBack(qint64 size) override
    {
        bytes.truncate(size);
        return true;
    }
    bool close() override
    {
        // Set before the result is known: it tells that close() was called, also when that call
        // reports a failure.
        closed = true;
        return m_failAt != FailAt::Close || fail();
    }
    QString errorString() const override { return m_error; }

    QByteArray bytes;
    bool closed = false;

private:
    bool fail()
    {
        m_error = QString::fromLocal8Bit(std::strerror(ENOSPC));
        return false;
    }

    FailAt m_failAt;
    qint64 m_room;
    QString m_error;
};

// Bytes that deflating cannot shrink, the same in each run because the seed is fixed. size must be
// a multiple of 4, as the buffer is filled in 32-bit words: 3000 bytes take 750 of them.
QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(27);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / qsizetype(sizeof(quint32)));
    return bytes;
}

// Each test gets its own temporary folder. The archive lies outside the tree, so it is not among
// the files packed unless a test moves m_archive there.
class ZipWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_tree = m_dir.path() + QStringLiteral("/tree");
        m_archive = m_dir.path() + QStringLiteral("/out/backup.zip");
        ASSERT_TRUE(QDir().mkpath(m_tree));
        // The output does not create the folder of its archive: the last test expects ENOENT for
        // one that is missing.
        ASSERT_TRUE(QDir().mkpath(m_dir.path() + QStringLiteral("/out")));
    }

    QString tree(const QString& relative = QString()) const
    {
        return relative.isEmpty() ? m_tree : m_tree + QLatin1Char('/') + relative;
    }
    // The stored name of a path below the tree.
    QString stored(const QString& relative = QString()) const { return storedName(tree(relative)); }

    ZipWriter::Result zipTo(ZipWriter& writer, const QStringList& roots, const QString& archive)
    {
        FileZipOutput output(archive);
        return writer.zip(roots, output);
    }

    // Zips, then reads the archive back with both tools; fails the test when either finds a fault.
    ReadBack zipAndRead(ZipWriter& writer, const QStringList& roots, int expectedFiles)
    {
        // None of these checks ends the test, so one run shows the writer's error together with
        // what both tools say about the archive.
        const ZipWriter::Result result = zipTo(writer, roots, m_archive);
        EXPECT_EQ(result.outcome, ZipWriter::Outcome::Ok) << result.error.toStdString();
        // Files alone are counted, not folder entries: a tree of empty folders expects 0.
        EXPECT_EQ(result.filesAdded, expectedFiles);
        QString unzipOutput;
        EXPECT_TRUE(testWithUnzip(m_archive, &unzipOutput)) << unzipOutput.toStdString();
        ReadBack read = readWithZipfile(m_archive);
        EXPECT_TRUE(read.ok) << read.problem.toStdString();
        return read;
    }

    QTemporaryDir m_dir;
    QString m_tree;
    QString m_archive;
};

TEST_F(ZipWriterTest, PacksFoldersFilesAndFileLinksUnderTheirAbsoluteNamesOnce)
{
    writeFile(tree(QStringLiteral("a.txt")), "alpha");
    writeFile(tree(QStringLiteral("sub/b.txt")), "beta");
    ASSERT_TRUE(QDir().mkpath(tree(QStringLiteral("sub/empty"))));
    ASSERT_TRUE(QFile::link(tree(QStringLiteral("sub/b.txt")), tree(QStringLiteral("fileLink"))));
    ASSERT_TRUE(QFile::link(tree(QStringLiteral("sub")), tree(QStringLiteral("folderLink"))));
    // A link loop: only a writer that follows folder links would recurse into it.
    ASSERT_TRUE(QFile::link(tree(), tree(QStringLiteral("sub/loop"))));

    ZipWriter writer;
    // A folder inside a listed folder and a file listed twice still give one entry each.
    const ReadBack read = zipAndRead(writer, { tree(), tree(QStringLiteral("sub")), tree(QStringLiteral("a.txt")) }, 3);

    ASSERT_FALSE(stored().startsWith(QLatin1Char('/')));
    // In the sorted order of the map's keys. folderLink and sub/loop give no entry, as both lead
    // to folders that the walk reaches without them; fileLink is packed like a file.
    const QStringList expected { stored() + QLatin1Char('/'), stored(QStringLiteral("a.txt")),
        stored(QStringLiteral("fileLink")), stored(QStringLiteral("sub/")), stored(QStringLiteral("sub/b.txt")),
        stored(QStringLiteral("sub/empty/")) };
    EXPECT_EQ(read.entries.keys(), expected);
    EXPECT_EQ(read.entries.value(stored(QStringLiteral("a.txt"))).content, "alpha");
    EXPECT_EQ(read.entries.value(stored(QStringLiteral("fileLink"))).content, "beta");
}

// What a restore gives: every readable file whole, a folder reached through a link once, and nothing of a file
// whose reading failed, also when it failed after its entry had begun. Read back by zipfile and by bsdtar.
TEST_F(ZipWriterTest, RestoresEveryReadableFileWholeAndNothingOfAFileWhoseReadFailed)
{
    // 34 bytes a line make 1,020,000 in all, more than the 614,400 bytes after which failsLate.bin
    // stops giving data.
    const QByteArray text = QByteArray("a line of text that deflates well\n").repeated(30000); // about 1 MiB
    writeFile(tree(QStringLiteral("a.txt")), "alpha");
    writeFile(tree(QStringLiteral("big.txt")), text);
    writeFile(tree(QStringLiteral("photo.jpg")), randomBytes(700 * 1024));
    writeFile(tree(QStringLiteral("small.jpg")), randomBytes(3000));
    // Fails after its first two blocks, when its entry is out already; the small one within its first block.
    writeFile(tree(QStringLiteral("failsLate.bin")), text);
    writeFile(tree(QStringLiteral("failsEarly.bin")), text.left(100000));
    writeFile(tree(QStringLiteral("sub/b.txt")), "beta");
    writeFile(m_dir.path() + QStringLiteral("/outside/deeper/c.txt"), "gamma");
    ASSERT_TRUE(QFile::link(m_dir.path() + QStringLiteral("/outside"), tree(QStringLiteral("outsideLink"))));
    ASSERT_TRUE(QFile::link(tree(), tree(QStringLiteral("sub/loop"))));
    ASSERT_TRUE(QFile::link(tree(QStringLiteral("sub")), tree(QStringLiteral("aLinkToSub"))));
    ASSERT_TRUE(QFile::link(tree(QStringLiteral("gone")), tree(QStringLiteral("dangling"))));
    // The outside folder links back into the tree: reached already, so a loop too.
    ASSERT_TRUE(QFile::link(tree(QStringLiteral("sub")), m_dir.path() + QStringLiteral("/outside/back")));

    // The reader gets a descriptor and no path, so the opener notes here which ones are to fail.
    // Declared before the writer, whose two hooks hold references to it.
    std::map<int, std::pair<qint64, qint64>> failing; // descriptor -> bytes read, bytes after which reading fails
    ZipWriter writer;
    writer.setFileOpener([&](const QByteArray& path) {
        const int fd = ZipWriter::openForReading(path);
        if (path.endsWith("failsLate.bin"))
            failing[fd] = { 0, 600 * 1024 };
        else if (path.endsWith("failsEarly.bin"))
            failing[fd] = { 0, 50000 };
        return fd;
    });
    // Keeps to the contract of read(): a byte count, 0 at the end of the file, or -1 with errno
    // set.
    writer.setFileReader([&](int fd, char* data, qint64 size) -> qint64 {
        const auto found = failing.find(fd);
        if (found == failing.end())
            return ::read(fd, data, size_t(size));
        // References into the map, so the count lasts until the next call. The local read hides
        // the function, hence ::read below.
        auto& [read, limit] = found->second;
        if (read >= limit) {
            // Descriptor numbers are given out again after a close: with the note left in place,
            // the next file to get this number would fail too. errno is set after the erase so
            // that the erase cannot change it. read and limit refer to nothing from here on.
            failing.erase(found);
            errno = EIO;
            return -1;
        }
        // Cut to what is left before the limit: for failsEarly.bin, a first request for 65,536
        // bytes would get 50,000 and the next call would fail.
        const ssize_t got = ::read(fd, data, size_t(std::min(size, limit - read)));
        read += got;
        return got;
    });
    RecordedEvents events(tree());
    writer.setEvents(&events);
    // Six files: a.txt, big.txt, photo.jpg, small.jpg, sub/b.txt and outsideLink/deeper/c.txt. The
    // two failing files and the dangling link are not counted.
    const ReadBack read = zipAndRead(writer, { tree() }, 6);

    const QString ioError = QString::fromLocal8Bit(std::strerror(EIO));
    QStringList reported = events.lines.filter(QRegularExpression(QStringLiteral("^(message|loop|skipping)")));
    reported.sort();
    EXPECT_EQ(reported,
        QStringList({
            QStringLiteral("loop ~/aLinkToSub -> ~/sub"),
            QStringLiteral("loop ~/outsideLink/back -> ~/sub"),
            QStringLiteral("loop ~/sub/loop -> ~"),
            QStringLiteral("message 208 %1 ~/failsEarly.bin").arg(ioError),
            QStringLiteral("message 208 %1 ~/failsLate.bin").arg(ioError),
            QStringLiteral("message 208 %1 ~/dangling").arg(QString::fromLocal8Bit(std::strerror(ENOENT))),
        }));

    // Whatever cannot be read is left out; everything else is there, byte for byte, whichever tool unpacks it.
    for (const char* unreadable : { "dangling", "failsEarly.bin", "failsLate.bin" })
        QFile::remove(tree(QString::fromLatin1(unreadable)));
    // readTree follows folder links, so these must go before it runs: sub/loop would lead it round
    // without end, and the other two would add copies of sub that the archive does not have.
    QFile::remove(tree(QStringLiteral("sub/loop")));
    QFile::remove(tree(QStringLiteral("aLinkToSub")));
    QFile::remove(m_dir.path() + QStringLiteral("/outside/back"));
    Tree expected = readTree(tree(), stored());
    expected.insert(stored() + QLatin1Char('/'), QByteArray());
    // Makes sure the expected side went through outsideLink; otherwise both sides could lack its
    // files and still agree.
    ASSERT_EQ(expected.value(stored(QStringLiteral("outsideLink/deeper/c.txt"))), "gamma");
    for (const Extractor tool : { Extractor::Zipfile, Extractor::Bsdtar }) {
        SCOPED_TRACE(tool == Extractor::Zipfile ? "zipfile" : "bsdtar");
        QString problem;
        Tree restored = extractWith(tool, m_archive, m_dir.path() + QStringLiteral("/restored"), &problem);
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
        // Unpacking home/ann/tree/a.txt also makes home/ and home/ann/, which the expected tree
        // does not have. The slash at the end keeps the tree's own entry and would not let a
        // neighbour such as tree2 pass.
        restored.removeIf([&](const auto& entry) { return !entry.key().startsWith(stored() + QLatin1Char('/')); });
        // Names first, for a readable list when an entry is missing. The contents are compared as
        // one truth value, so a failure does not print megabytes.
        EXPECT_EQ(restored.keys(), expected.keys());
        EXPECT_TRUE(restored == expected);
    }
    // Packed data is stored, the rest deflated.
    EXPECT_EQ(read.entries.value(stored(QStringLiteral("photo.jpg"))).method, 0);
    EXPECT_EQ(read.entries.value(stored(QStringLiteral("small.jpg"))).method, 0);
    EXPECT_EQ(read.entries.value(stored(QStringLiteral("big.txt"))).method, 8);
}

TEST_F(ZipWriterTest, RootOfEmptyFoldersGivesFolderEntriesOnly)
{
    ASSERT_TRUE(QDir().mkpath(tree(QStringLiteral("one/two"))));
    ASSERT_TRUE(QDir().mkpath(tree(QStringLiteral("three"))));

    ZipWriter writer;
    const ReadBack read = zipAndRead(writer, { tree() }, 0);

    EXPECT_EQ(read.entries.keys(),
        QStringList({ stored() + QLatin1Char('/'), stored(QStringLiteral("one/")), stored(QStringLiteral("one/two/")),
            stored(QStringLiteral("three/")) }));
}

TEST_F(ZipWriterTest, NamesAreUtf8WithTheFlagAndOtherBytesAreReadAsWindows1252)
{
    writeFile(tree(QStringLiteral("Ünï/åäö€.txt")), "nordic");
    // In Windows-1252, E9 is é and 80 is €; in Latin-1, 80 is a control character, so the second
    // byte tells the two apart. Neither is valid UTF-8 here, so the file is made with the system's
    // own calls on raw bytes.
    const QByteArray legacyName = QFile::encodeName(tree()) + "/caf\xe9 \x80.txt";
    const int fd = ::open(legacyName.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    ASSERT_EQ(::write(fd, "legacy", 6), 6);
    ::close(fd);
    // QTemporaryDir cannot remove a name that is not UTF-8.
    const auto removeLegacy = qScopeGuard([&] { ::unlink(legacyName.constData()); });

    ZipWriter writer;
    const ReadBack read = zipAndRead(writer, { tree() }, 2);

    const QString nordic = stored(QStringLiteral("Ünï/åäö€.txt"));
    const QString legacy = stored(QStringLiteral("café €.txt"));
    // value() gives a default entry for a missing name, so the names are asserted first, and a
    // failure lists what the archive has.
    ASSERT_TRUE(read.entries.contains(nordic)) << read.entries.keys().join(QLatin1Char(' ')).toStdString();
    ASSERT_TRUE(read.entries.contains(legacy)) << read.entries.keys().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(read.entries.value(nordic).utf8Flag);
    EXPECT_TRUE(read.entries.value(stored(QStringLiteral("Ünï/"))).utf8Flag);
    EXPECT_TRUE(read.entries.value(legacy).utf8Flag);
    EXPECT_EQ(read.entries.value(legacy).content, "legacy");
}

TEST_F(ZipWriterTest, HiddenNamesAreJudgedBelowTheListedRoots)
{
    // A listed dot-folder and a listed dot-file are what the user asked for; only what lies below is judged.
    writeFile(tree(QStringLiteral(".settings/visible.txt")), "v");
    writeFile(tree(QStringLiteral(".settings/.hidden.txt")), "h");
    writeFile(tree(QStringLiteral(".settings/.cache/inner.txt")), "i");
    writeFile(tree(QStringLiteral(".profile")), "p");
    const QStringList roots { tree(QStringLiteral(".settings")), tree(QStringLiteral(".profile")) };
    const QStringList always { stored(QStringLiteral(".profile")), stored(QStringLiteral(".settings/")),
        stored(QStringLiteral(".settings/visible.txt")) };
    // A hidden folder takes its content along: inner.txt has no dot of its own, yet it stays out
    // together with .cache.
    const QStringList hiddenOnes { stored(QStringLiteral(".settings/.cache/")),
        stored(QStringLiteral(".settings/.cache/inner.txt")), stored(QStringLiteral(".settings/.hidden.txt")) };

    for (const bool includeHidden : { false, true }) {
        SCOPED_TRACE(includeHidden ? "hidden files included" : "hidden files left out");
        ZipWriter writer;
        writer.setIncludeHiddenFiles(includeHidden);
        const ReadBack read = zipAndRead(writer, roots, includeHidden ? 4 : 2);
        QStringList expected = always;
        if (includeHidden)
            expected += hiddenOnes;
        // Needed after the append: .settings/.cache/ comes before .settings/visible.txt in the
        // sorted keys.
        expected.sort();
        EXPECT_EQ(read.entries.keys(), expected);
    }
}

TEST_F(ZipWriterTest, LeavesOutFifosAndTheArchiveItselfWithoutBlocking)
{
    writeFile(tree(QStringLiteral("a.txt")), "alpha");
    // Nobody writes to this pipe, so a plain open for reading would wait for ever and hang the
    // test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(tree(QStringLiteral("pipe"))).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(tree(QStringLiteral("pipe")), tree(QStringLiteral("pipeLink"))));
    m_archive = tree(QStringLiteral("backup.zip"));
    RecordedEvents events(tree());

    ZipWriter writer;
    writer.setEvents(&events);
    const ReadBack read = zipAndRead(writer, { tree() }, 1);

    EXPECT_EQ(read.entries.keys(), QStringList({ stored() + QLatin1Char('/'), stored(QStringLiteral("a.txt")) }));
    // The 5 bytes of a.txt alone make 100 percent, so pipes add nothing to the total. pipeLink is
    // judged by what it leads to, and the archive is left out without any event.
    EXPECT_EQ(events.lines,
        QStringList({ QStringLiteral("start ~/a.txt 5"), QStringLiteral("percent 100"),
            QStringLiteral("skipping ~/pipe: Not a regular file"),
            QStringLiteral("skipping ~/pipeLink: Not a regular file") }));
}

TEST_F(ZipWriterTest, EventsComeInOrder)
{
    writeFile(tree(QStringLiteral("a.txt")), QByteArray(100, 'a'));
    writeFile(tree(QStringLiteral("locked.txt")), QByteArray(100, 'l'));
    writeFile(tree(QStringLiteral("older.txt")), QByteArray(200, 'o'));
    writeFile(tree(QStringLiteral("sub/b.txt")), QByteArray(400, 'b'));
    ASSERT_EQ(::mkfifo(QFile::encodeName(tree(QStringLiteral("sub/pipe"))).constData(), 0600), 0);
    RecordedEvents events(tree());
    events.onStart
        = [](const ZipFileInfo& file, bool& skip) { skip = file.path.endsWith(QStringLiteral("older.txt")); };

    ZipWriter writer;
    writer.setEvents(&events);
    writer.setFileOpener([](const QByteArray& path) {
        if (path.endsWith("locked.txt")) {
            // Refused here and not through file permissions, which would not stop a test run as
            // root. The expected message has the text of this errno.
            errno = EACCES;
            return -1;
        }
        return ZipWriter::openForReading(path);
    });
    const ReadBack read = zipAndRead(writer, { tree() }, 2);

    // The sizes add up to 800 bytes: 100 are 12.5 percent, cut to 12, then 200 give 25, 400 give
    // 50 and 800 give 100. A file that cannot be opened or is skipped counts with its full size,
    // or the progress would end below 100. The refusal is reported before the percentage that
    // includes the file.
    EXPECT_EQ(events.lines,
        QStringList({
            QStringLiteral("start ~/a.txt 100"),
            QStringLiteral("percent 12"),
            QStringLiteral("start ~/locked.txt 100"),
            QStringLiteral("message 208 %1 ~/locked.txt").arg(QString::fromLocal8Bit(std::strerror(EACCES))),
            QStringLiteral("percent 25"),
            QStringLiteral("start ~/older.txt 200"),
            QStringLiteral("percent 50"),
            QStringLiteral("start ~/sub/b.txt 400"),
            QStringLiteral("percent 100"),
            QStringLiteral("skipping ~/sub/pipe: Not a regular file"),
        }));
    EXPECT_FALSE(read.entries.contains(stored(QStringLiteral("locked.txt"))));
    EXPECT_FALSE(read.entries.contains(stored(QStringLiteral("older.txt"))));
    EXPECT_EQ(read.entries.value(stored(QStringLiteral("sub/b.txt"))).content, QByteArray(400, 'b'));
}

TEST_F(ZipWriterTest, RootsThatCannotBePackedAreReportedAndTheRestIsPacked)
{
    writeFile(tree(QStringLiteral("a.txt")), "alpha");
    RecordedEvents events(tree());
    ZipWriter writer;
    writer.setEvents(&events);

    // An empty root must not mean the current folder.
    const ReadBack read
        = zipAndRead(writer, { QString(), QStringLiteral("relative/a.txt"), tree(QStringLiteral("gone")), tree() }, 1);

    EXPECT_EQ(read.entries.keys(), QStringList({ stored() + QLatin1Char('/'), stored(QStringLiteral("a.txt")) }));
    // The reports follow the order of the list. A missing root adds nothing to the total, so a.txt
    // alone makes 100 percent.
    EXPECT_EQ(events.lines,
        QStringList({
            QStringLiteral("skipping : Not an absolute path"),
            QStringLiteral("skipping relative/a.txt: Not an absolute path"),
            QStringLiteral("message 208 %1 ~/gone").arg(QString::fromLocal8Bit(std::strerror(ENOENT))),
            QStringLiteral("start ~/a.txt 5"),
            QStringLiteral("percent 100"),
        }));
}

// The times an incremental backup chooses by: the modification time, and the status-change time that a file moved
// in with an old date has new, both to the nanosecond.
TEST_F(ZipWriterTest, StartFileTellsTheModificationAndStatusChangeTimes)
{
    writeFile(tree(QStringLiteral("a.txt")), "alpha");
    const QByteArray path = QFile::encodeName(tree(QStringLiteral("a.txt")));
    const struct timespec times[2] = { { 1231160602, 123456789 }, { 1231160602, 123456789 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
    struct stat status = {};
    // Read after utimensat, because that call itself sets the status-change time to now. Packing
    // only reads the file, which leaves this time as it is.
    ASSERT_EQ(::stat(path.constData(), &status), 0);
    RecordedEvents events(tree());
    ZipFileInfo told;
    events.onStart = [&](const ZipFileInfo& info, bool&) { told = info; };

    ZipWriter writer;
    writer.setEvents(&events);
    zipAndRead(writer, { tree() }, 1);

    // This date has whole seconds; the 123456789 nanoseconds show up in modifiedNs alone.
    EXPECT_EQ(told.modified, QDateTime::fromSecsSinceEpoch(1231160602));
    // The cast comes before the multiplication, which would overflow in 32 bits; the 64-bit result
    // is 1231160602123456789.
    EXPECT_EQ(told.modifiedNs, qint64(1231160602) * 1000000000 + 123456789);
    EXPECT_EQ(told.statusChangedNs, qint64(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec);
    EXPECT_GT(told.statusChangedNs, told.modifiedNs);
}

TEST_F(ZipWriterTest, CancelStopsWithinOneReadBuffer)
{
    // Random bytes do not shrink, so what reaches the output shows how much was read.
    writeFile(tree(QStringLiteral("big.bin")), randomBytes(16 * 1024 * 1024));
    writeFile(tree(QStringLiteral("next.txt")), "next");
    ZipWriter writer;
    RecordedEvents events(tree());
    events.onPercent = [&](int) { writer.cancel(); };
    writer.setEvents(&events);
    LimitedOutput output;

    const ZipWriter::Result result = writer.zip({ tree() }, output);

    EXPECT_EQ(result.outcome, ZipWriter::Outcome::Cancelled);
    // One percent of 16 MiB is about 168 KB, reached early in the file. After the cancel neither
    // another percentage nor a start line for next.txt may follow.
    EXPECT_EQ(events.lines, QStringList({ QStringLiteral("start ~/big.bin 16777216"), QStringLiteral("percent 1") }));
    EXPECT_LT(output.bytes.size(), 1024 * 1024);
    EXPECT_TRUE(output.closed);

    // The same writer zips again after a cancel.
    events.onPercent = nullptr;
    // A new output, because the first one refuses writes once it is closed.
    LimitedOutput again;
    EXPECT_EQ(writer.zip({ tree(QStringLiteral("next.txt")) }, again).outcome, ZipWriter::Outcome::Ok);
}

TEST_F(ZipWriterTest, OutputFailureFailsTheZipWithItsCause)
{
    writeFile(tree(QStringLiteral("big.bin")), randomBytes(1024 * 1024));
    writeFile(tree(QStringLiteral("small.txt")), "small");
    const QString noSpace = QString::fromLocal8Bit(std::strerror(ENOSPC));
    // A full run first, to learn the archive's length. The central directory case gives one byte
    // less, which needs the same tree to pack to the same length each time.
    LimitedOutput whole;
    ASSERT_EQ(ZipWriter().zip({ tree() }, whole).outcome, ZipWriter::Outcome::Ok);
    struct Case
    {
        const char* name;
        LimitedOutput::FailAt failAt;
        qint64 room;
    };
    // 300 KiB end inside big.bin, which comes before small.txt and does not shrink from its 1 MiB.
    const Case cases[] = {
        { "no room at all", LimitedOutput::FailAt::Write, 0 },
        { "full in the middle of a file", LimitedOutput::FailAt::Write, 300 * 1024 },
        // The central directory is the last thing written: a full disk there still loses the archive.
        { "full at the central directory", LimitedOutput::FailAt::Write, whole.bytes.size() - 1 },
        { "cannot be created", LimitedOutput::FailAt::Open, 0 },
        { "fails when closed", LimitedOutput::FailAt::Close, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LimitedOutput output(c.failAt, c.room);
        ZipWriter writer;
        const ZipWriter::Result result = writer.zip({ tree() }, output);
        EXPECT_EQ(result.outcome, ZipWriter::Outcome::Failed);
        EXPECT_EQ(result.error, noSpace);
        // An output that did not open is not closed; after each other failure it must be.
        EXPECT_EQ(output.closed, c.failAt != LimitedOutput::FailAt::Open);
    }

    ZipWriter writer;
    const ZipWriter::Result result = zipTo(writer, { tree() }, m_dir.path() + QStringLiteral("/missing/backup.zip"));
    EXPECT_EQ(result.outcome, ZipWriter::Outcome::Failed);
    EXPECT_EQ(result.error, QString::fromLocal8Bit(std::strerror(ENOENT)));
}

} // namespace
