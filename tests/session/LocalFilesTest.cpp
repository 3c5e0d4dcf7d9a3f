/*
 * Checks the session layer's local file helpers against a real file system: joining paths, reading
 * sizes, listing folders, forcing folders into existence and deleting files. Each test that
 * touches the disk works in its own QTemporaryDir, which removes the tree when it goes out of
 * scope, so the tests share no state. Outcomes are read from return values and, for folder
 * creation, also from the trace lines that TraceCapture collects.
 */
#include "session/LocalFiles.h"

#include "foundation/LxDebugUtils.h"
#include "session/LxAppFiles.h"
#include "tests/support/TraceCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using testsupport::TraceCapture;

// Creates or truncates the file and sets its length without writing data. A failed ASSERT returns
// from this helper only, so the calling test still runs on.
void writeFile(const QString& Path, qint64 Size)
{
    QFile file(Path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(Size));
}

TEST(LocalFiles, PathsAreJoinedWithOneSlash)
{
    struct Case
    {
        const char* name;
        const char* folder;
        const char* joined;
    };
    // The four folders are one without a trailing slash, one with it, the root and none at all. An
    // empty folder must give the bare "a.txt", since "/a.txt" would point into the root.
    for (const Case& c : { Case { "a.txt", "/home/u", "/home/u/a.txt" }, Case { "a.txt", "/home/u/", "/home/u/a.txt" },
             Case { "a.txt", "/", "/a.txt" }, Case { "a.txt", "", "a.txt" } }) {
        EXPECT_EQ(session::JoinLocalPath(QLatin1String(c.name), QLatin1String(c.folder)), QLatin1String(c.joined))
            << c.folder;
        EXPECT_EQ(session::JoinRemotePath(QLatin1String(c.name), QLatin1String(c.folder)), QLatin1String(c.joined))
            << c.folder;
    }
    // JoinLocal puts its slash in without looking at the folder's end, so "/tmp/" and "a" give two
    // slashes, unlike JoinLocalPath above.
    EXPECT_EQ(TLxAppFiles::JoinLocal(QStringLiteral("/tmp/"), QStringLiteral("a")), QStringLiteral("/tmp//a"));
    // "/d/" has nothing after its last slash and gives an empty name, but it keeps its place, so
    // three paths give three names.
    EXPECT_EQ(session::ExtractFileNames({ QStringLiteral("/a/b.txt"), QStringLiteral("c.txt"), QStringLiteral("/d/") }),
        QStringList({ QStringLiteral("b.txt"), QStringLiteral("c.txt"), QString() }));
    // Only the exact names "." and ".." are dropped. A test on leading dots would also lose "..b",
    // which is an ordinary name.
    EXPECT_EQ(
        SelectedFileNames({ QStringLiteral(".."), QStringLiteral("a"), QStringLiteral("."), QStringLiteral("..b") }),
        QStringList({ QStringLiteral("a"), QStringLiteral("..b") }));
}

TEST(LocalFiles, SizeIsReadFromExactlyThatPath)
{
    QTemporaryDir folder;
    const QString big = folder.filePath(QStringLiteral("big.img"));
    // Sparse: above 4 GiB without using the disk, so a 32-bit size would wrap.
    writeFile(big, 5'000'000'000);
    writeFile(folder.filePath(QStringLiteral("big.img.bak")), 3);
    ASSERT_TRUE(QFile::link(big, folder.filePath(QStringLiteral("link.img"))));
    EXPECT_EQ(session::LocalFileSize(big), 5'000'000'000);
    // A link reports the size of its target, not the few bytes the link itself takes.
    EXPECT_EQ(session::LocalFileSize(folder.filePath(QStringLiteral("link.img"))), 5'000'000'000);
    // No wildcard search: "big.im?" and a missing name are nothing.
    EXPECT_EQ(session::LocalFileSize(folder.filePath(QStringLiteral("big.im?"))), 0);
    EXPECT_EQ(session::LocalFileSize(folder.filePath(QStringLiteral("missing"))), 0);
    // An existing folder counts as 0 as well, so a result of 0 does not tell an empty file from no
    // file.
    EXPECT_EQ(session::LocalFileSize(folder.path()), 0);
}

TEST(LocalFiles, FolderListingShowsEveryEntryAndFollowsNoLink)
{
    QTemporaryDir folder;
    const QString root = folder.filePath(QStringLiteral("list"));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/empty")));
    EXPECT_TRUE(session::ListLocalFolder(root + QStringLiteral("/empty"), true).isEmpty());
    EXPECT_TRUE(session::ListLocalFolder(root + QStringLiteral("/missing"), false).isEmpty());
    EXPECT_TRUE(session::ListLocalFolder(QString(), false).isEmpty());

    writeFile(root + QStringLiteral("/.hidden"), 1);
    writeFile(root + QStringLiteral("/plain.txt"), 1);
    // "up" leads back to the folder above the list, so a listing that followed links would leave
    // the list. "dangling" has no target, which a filter on existing files would drop.
    ASSERT_TRUE(QFile::link(folder.path(), root + QStringLiteral("/up")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/gone"), root + QStringLiteral("/dangling")));
    QStringList names = session::ListLocalFolder(root, false);
    // The order of the listing is not part of what is promised, so both sides are compared sorted.
    names.sort();
    const QStringList expected { QStringLiteral(".hidden"), QStringLiteral("dangling"), QStringLiteral("empty"),
        QStringLiteral("plain.txt"), QStringLiteral("up") };
    EXPECT_EQ(names, expected);
    // The folder is given with a trailing slash here, and the full paths must still carry a single
    // one before the name.
    QStringList paths = session::ListLocalFolder(root + QStringLiteral("/"), true);
    paths.sort();
    QStringList expectedPaths;
    for (const QString& name : expected)
        expectedPaths << root + QStringLiteral("/") + name;
    EXPECT_EQ(paths, expectedPaths);
}

TEST(LocalFiles, FoldersAreForcedAndFailuresTraced)
{
    QTemporaryDir folder;
    TraceCapture trace;
    EXPECT_TRUE(session::ForceLocalDirectory(folder.filePath(QStringLiteral("a/b/c"))));
    EXPECT_TRUE(QFileInfo(folder.filePath(QStringLiteral("a/b/c"))).isDir());
    // Forcing a folder that already exists succeeds too, and the empty trace below shows that it
    // does so silently.
    EXPECT_TRUE(session::ForceLocalDirectory(folder.filePath(QStringLiteral("a/b/c"))));
    EXPECT_TRUE(trace.lines().isEmpty());

    EXPECT_FALSE(session::ForceLocalDirectory(QString()));
    writeFile(folder.filePath(QStringLiteral("file")), 1);
    // "file" is a plain file, so nothing can be created beneath it. This fails for root as well,
    // which a test built on permissions would not.
    const QString blocked = folder.filePath(QStringLiteral("file/sub"));
    EXPECT_FALSE(session::ForceLocalDirectory(blocked));
    EXPECT_EQ(trace.lines(),
        QStringList({ QStringLiteral("CreateDirectory: LocalPath is empty!"),
            QStringLiteral("Couldn't create local directory \"") + blocked + QStringLiteral("\"!") }));

    EXPECT_TRUE(session::DeleteLocalFile(folder.filePath(QStringLiteral("file"))));
    EXPECT_FALSE(session::DeleteLocalFile(folder.filePath(QStringLiteral("file"))));
    // "a" is an existing folder that still holds b/c; deleting files must refuse it.
    EXPECT_FALSE(session::DeleteLocalFile(folder.filePath(QStringLiteral("a"))));
}

} // namespace
