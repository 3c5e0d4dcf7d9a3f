/*
 * Checks the session's temp folder through its whole life: where it lies, how numbered sub-folders
 * are made in it, when it is refused, and what cleaning and the session's end remove. The folder
 * tests build a session::Session from a fake window and a callback that says whether this is the
 * first client, then set TempFolder before they use it. Edits in progress are made known through
 * OpenFiles and PendingSaves, which cleaning must respect. The last two tests start real child
 * processes, because counting clients and finding writers depend on what the system reports about
 * other processes.
 */
#include "session/LxAppFiles.h"

#include "foundation/LxDebugUtils.h"
#include "session/LocalFiles.h"
#include "session/LxFtpClient.h"
#include "session/Processes.h"
#include "tests/support/FakeSessionWindow.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using testsupport::writeFile;

namespace {

// lstat reports on a link itself rather than on its target. The mask keeps the permission, set-id
// and sticky bits, and -1 for a path that cannot be read equals no mode, so a missing folder fails
// the comparison.
int modeOf(const QString& Path)
{
    struct stat status
    {
    };
    return ::lstat(QFile::encodeName(Path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

class AppFiles : public ::testing::Test
{
protected:
    // The body runs after the member initialisers, so the reference `files` is already bound to
    // the session's own object.
    AppFiles() { files.TempFolder = DefaultTempFolder(); }

    testsupport::FakeSessionWindow window;
    bool firstInstance = true;
    // The callback reads firstInstance through `this` each time it is called, so a later change of
    // the field would be seen.
    session::Session core { window, [this] { return firstInstance; } };
    // Refers into core, so it has to stay declared after it.
    TLxAppFiles& files = core.files;
};

TEST_F(AppFiles, TempFolderIsTheRuntimeFolderOrElseTheCache)
{
    EXPECT_EQ(DefaultTempFolder(), qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/Orvan"));
    // With the runtime variable unset for the rest of the test, the folder moves below the cache
    // and gains a "tmp" level of its own.
    const testsupport::ScopedVariable noRuntime("XDG_RUNTIME_DIR", std::nullopt);
    EXPECT_EQ(DefaultTempFolder(), qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/Orvan/tmp"));
}

TEST_F(AppFiles, EachTempFileGetsAPrivateNumberedFolder)
{
    // The client's tag supplies the folder numbers and is raised before use: from 41 the first
    // call makes <pid>_42 and the second <pid>_43. Two files named report.txt therefore never
    // overwrite each other, and the process id keeps clients apart.
    core.ftp().SetTag(41);
    const QString first = files.TempFileName(QStringLiteral("report.txt"));
    const QString second = files.TempFileName(QStringLiteral("report.txt"));
    const QString pid = QString::number(::getpid());
    EXPECT_EQ(first, files.TempFolder + QStringLiteral("/") + pid + QStringLiteral("_42/report.txt"));
    EXPECT_EQ(second, files.TempFolder + QStringLiteral("/") + pid + QStringLiteral("_43/report.txt"));
    EXPECT_EQ(core.ftp().Tag(), 43);
    // Mode 0700 is required on the temp folder and on each numbered folder, so other ordinary
    // accounts cannot reach the files whatever the files' own modes are.
    EXPECT_EQ(modeOf(files.TempFolder), 0700);
    EXPECT_EQ(modeOf(QFileInfo(first).path()), 0700);
    EXPECT_EQ(modeOf(QFileInfo(second).path()), 0700);
    EXPECT_TRUE(files.TempFolderError.isEmpty());
}

TEST_F(AppFiles, MissingParentsAreMadeAndAWideOwnFolderIsNarrowed)
{
    files.TempFolder = QFile::decodeName(qgetenv("XDG_CACHE_HOME")) + QStringLiteral("/Orvan/tmp");
    ASSERT_TRUE(files.CreateTempFolder());
    EXPECT_EQ(modeOf(files.TempFolder), 0700);
    // Widening the mode by hand shows that the second CreateTempFolder does more than find the
    // folder: it has to bring an existing one back to 0700.
    ASSERT_EQ(::chmod(QFile::encodeName(files.TempFolder).constData(), 0755), 0);
    ASSERT_TRUE(files.CreateTempFolder());
    EXPECT_EQ(modeOf(files.TempFolder), 0700);
}

// A temp folder that someone else controls would leak the user's opened documents, and cleaning it would
// delete files elsewhere: it is refused and never walked.
struct HostileCase : NamedCase
{
    // Makes the temp folder Path hostile and returns a file that must outlive every call; empty when this
    // cannot be set up here.
    QString (*prepare)(const QString& Path);
    // Text that TempFolderError must contain, so that a refusal for the wrong reason fails the
    // test.
    const char* reason;
};

// The AppFiles fixture takes no parameter, so this one stands alone and the test body builds its
// own session.
class HostileTempFolder : public ::testing::TestWithParam<HostileCase>
{
};

TEST_P(HostileTempFolder, IsRefusedAndLeftAlone)
{
    testsupport::FakeSessionWindow window;
    session::Session core(window, [] { return true; });
    TLxAppFiles& files = core.files;
    files.TempFolder = DefaultTempFolder();
    // prepare must run before any call on files, since it puts its obstacle at the very path where
    // the temp folder would be made.
    const QString guarded = GetParam().prepare(files.TempFolder);
    if (guarded.isEmpty())
        GTEST_SKIP() << "needs root to give a folder to another user";

    EXPECT_FALSE(files.CreateTempFolder());
    EXPECT_TRUE(files.TempFolderError.contains(files.TempFolder)) << files.TempFolderError.toStdString();
    EXPECT_TRUE(files.TempFolderError.contains(QLatin1String(GetParam().reason)))
        << files.TempFolderError.toStdString();
    // An empty name is how TempFileName reports the refusal, so a caller has to check it before
    // opening a file.
    EXPECT_TRUE(files.TempFileName(QStringLiteral("a.txt")).isEmpty());
    files.CleanTempFolder();
    EXPECT_FALSE(files.TempFolderError.isEmpty());
    // Nothing was deleted, and no sub-folder was made, beside the guarded file.
    const QFileInfo kept(guarded);
    EXPECT_TRUE(kept.isFile());
    // Hidden and system entries are listed too, so a stray dot file or dangling link would show.
    // In the PlainFile case this lists the parent of the temp folder, which therefore must hold
    // nothing else.
    EXPECT_EQ(QDir(kept.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList { kept.fileName() });
}

INSTANTIATE_TEST_SUITE_P(AppFiles, HostileTempFolder,
    ::testing::Values(HostileCase { "SymbolicLinkToAFolder",
                          [](const QString& Path) {
                              const QString elsewhere = QFileInfo(Path).path() + QStringLiteral("/elsewhere");
                              writeFile(elsewhere + QStringLiteral("/precious.txt"), "data");
                              // Returns the path through the real folder rather than through the
                              // link, so the final checks do not depend on whether the link is
                              // still there.
                              return QFile::link(elsewhere, Path) ? elsewhere + QStringLiteral("/precious.txt")
                                                                  : QString();
                          },
                          "symbolic link" },
        HostileCase { "AnotherUsersFolder",
            [](const QString& Path) {
                const QString file = Path + QStringLiteral("/precious.txt");
                // Only root may give a file to another user; the empty result makes the test skip
                // itself.
                if (::geteuid() != 0)
                    return QString();
                writeFile(file, "data");
                // Private to its owner, so only the owner tells it from ours.
                const QByteArray path = QFile::encodeName(Path);
                // The steps must all succeed, or the case is skipped. Root may still change the
                // mode after the folder has been given away, so chmod can come last.
                const bool given = ::chown(QFile::encodeName(file).constData(), 65534, 65534) == 0
                    && ::chown(path.constData(), 65534, 65534) == 0 && ::chmod(path.constData(), 0700) == 0;
                return given ? file : QString();
            },
            "another user" },
        HostileCase { "PlainFile",
            [](const QString& Path) {
                // The temp folder's path is itself the guarded file here.
                writeFile(Path, "data");
                return Path;
            },
            "not a folder" }),
    [](const ::testing::TestParamInfo<HostileCase>& instance) { return std::string(instance.param.name); });

TEST_F(AppFiles, CleaningDeletesFilesButKeepsFoldersAndEditsInProgress)
{
    const QString root = files.TempFolder;
    const QString outside = QFileInfo(root).path() + QStringLiteral("/outside");
    writeFile(outside + QStringLiteral("/linked.txt"), "data");
    // "1_4/copy=1.txt" has an equals sign, as a pending entry does, but no save refers to it: the
    // sign alone must not protect a file.
    const QStringList deleted { QStringLiteral("loose.txt"), QStringLiteral(".hidden"), QStringLiteral("1_1/doc.txt"),
        QStringLiteral("1_1/sub/deep.txt"), QStringLiteral("1_4/copy=1.txt") };
    // Watched by a save-back, or waiting for its retry: the user's edits live there.
    const QStringList kept { QStringLiteral("1_2/edited.txt"), QStringLiteral("1_2/other.txt"),
        QStringLiteral("1_3/retry=1.txt") };
    for (const QString& name : deleted + kept)
        writeFile(root + QStringLiteral("/") + name, "data");
    // Cleaning has to remove this link without entering it; walking through it would delete
    // linked.txt outside the temp folder.
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/1_1/folderlink")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/linked.txt"), root + QStringLiteral("/filelink")));
    // Only edited.txt is named, yet other.txt beside it must survive too: one open file protects
    // its whole numbered folder.
    files.OpenFiles = QStringList { root + QStringLiteral("/1_2/edited.txt") };
    // The entry holds the local path, an equals sign and the remote path, and both paths contain
    // an equals sign themselves. The doubled slash before 1_3 means that a plain text comparison
    // with the folder's path would not match.
    core.PendingSaves.push_back({ root + QStringLiteral("//1_3/retry=1.txt=/home/retry=1.txt"), nullptr });

    files.CleanTempFolder();

    for (const QString& name : deleted)
        EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/") + name)) << name.toStdString();
    for (const QString& name : kept)
        EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/") + name)) << name.toStdString();
    // isSymLink looks at the entry itself, so the answer does not depend on the target, which
    // still exists.
    EXPECT_FALSE(QFileInfo(root + QStringLiteral("/1_1/folderlink")).isSymLink());
    EXPECT_FALSE(QFileInfo(root + QStringLiteral("/filelink")).isSymLink());
    EXPECT_TRUE(QFileInfo(outside + QStringLiteral("/linked.txt")).isFile());
    // Cleaning empties 1_1/sub but leaves the folder; removing folders is left to
    // RemoveTempFolder.
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/1_1/sub")).isDir());
    // The test helper made this folder, not CreateTempFolder, so the private mode must come from
    // the cleaning.
    EXPECT_EQ(modeOf(root), 0700);
}

// The end of a session leaves nothing of its own, but the folders that hold the edits in progress; cleaning alone
// never makes a folder that is missing.
TEST_F(AppFiles, TheSessionsEndRemovesTheEmptiedFoldersButNotTheEditsInProgress)
{
    const QString root = files.TempFolder;
    for (const char* name : { "1_1/doc.txt", "1_1/sub/deep.txt", "Thumbnail1.jpg", "1_2/edited.txt" })
        writeFile(root + QLatin1Char('/') + QLatin1String(name), "data");
    files.OpenFiles = QStringList { root + QStringLiteral("/1_2/edited.txt") };

    files.RemoveTempFolder();
    // 1_1 goes together with its nested sub, and so does the loose thumbnail. The temp folder
    // itself stays because 1_2 is still in it.
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("1_2") });
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/1_2/edited.txt")));

    // With no open file left, the second call may take 1_2 and then the temp folder too.
    files.OpenFiles.clear();
    files.RemoveTempFolder();
    EXPECT_FALSE(QFileInfo::exists(root));
    EXPECT_FALSE(files.CleanTempFolder());
    EXPECT_FALSE(QFileInfo::exists(root)) << "cleaning made the folder again";
}

// Copies of a small program under a name of the test's choosing stand for running clients.
class RunningClients
{
public:
    // Clients are counted by program name, so the copy's file name decides what CountProcesses
    // finds. QFile::copy keeps the permissions, which leaves the copy executable.
    explicit RunningClients(const QString& Name)
        : m_program(m_folder.filePath(Name))
    {
        if (!QFile::copy(QStringLiteral(ORVAN_INSTANCE_PROBE), m_program))
            ADD_FAILURE() << "cannot copy the instance probe";
    }

    // Runs before the members are destroyed, so the processes have been told to end before the
    // folder with their program is removed.
    ~RunningClients()
    {
        while (!m_processes.empty())
            stopOne();
    }

    void startOne()
    {
        auto process = std::make_unique<QProcess>();
        process->start(m_program, QStringList());
        // A failure returns before push_back, so a process that never started is not waited for
        // later.
        ASSERT_TRUE(process->waitForStarted(5000));
        m_processes.push_back(std::move(process));
    }

    void stopOne()
    {
        // The probe runs until its input closes, so closing the write channel is the request to
        // end.
        m_processes.back()->closeWriteChannel();
        EXPECT_TRUE(m_processes.back()->waitForFinished(5000));
        m_processes.pop_back();
    }

private:
    // Must stay declared before m_program, whose initialiser builds its path from this folder.
    QTemporaryDir m_folder;
    QString m_program;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

TEST(AppFilesInstances, CleaningWaitsUntilNoOtherClientRuns)
{
    // The process id in the name keeps two test runs on one machine from counting each other's
    // probes.
    const QString name = QStringLiteral("orvanclean") + QString::number(::getpid());
    testsupport::FakeSessionWindow window;
    // The test program has another name and is not counted, so one probe plays this client and the
    // second one the other client. Two probes give 2 < 2, false, and block the cleaning; after
    // stopOne it is 1 < 2, true.
    session::Session core(window, [&name] { return session::CountProcesses(name) < 2; });
    TLxAppFiles& files = core.files;
    files.TempFolder = DefaultTempFolder();
    const QString document = files.TempFileName(QStringLiteral("open.doc"));
    writeFile(document, "data");
    RunningClients clients(name);
    clients.startOne();
    clients.startOne();

    EXPECT_FALSE(files.CleanTempFolder());
    EXPECT_TRUE(QFileInfo::exists(document));
    // The end of a session removes nothing either.
    files.RemoveTempFolder();
    EXPECT_TRUE(QFileInfo::exists(document));

    writeFile(document, "data");
    clients.stopOne();
    files.CleanTempFolder();
    EXPECT_FALSE(QFileInfo::exists(document));
}

// Another program holding the file in one way or another, through a shell that keeps descriptor 3 open
// until its input closes.
struct InUseCase : NamedCase
{
    const char* redirection; // empty: no other program
    bool createFile;
    bool expected;
};

class FileInUse : public ::testing::TestWithParam<InUseCase>
{
};

TEST_P(FileInUse, IsToldFromTheOpenDescriptors)
{
    const InUseCase& c = GetParam();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("shared.txt"));
    if (c.createFile)
        writeFile(path, "data");
    QProcess holder;
    if (*c.redirection) {
        // The operator replaces %1, giving for example exec 3>>"$1". The path travels as an
        // argument instead of being pasted into the script, so it needs no quoting; the extra "sh"
        // in the argument list fills $0.
        const QString script
            = QStringLiteral("exec 3%1\"$1\" && echo ready && read line").arg(QLatin1String(c.redirection));
        holder.start(QStringLiteral("/bin/sh"), { QStringLiteral("-c"), script, QStringLiteral("sh"), path });
        ASSERT_TRUE(holder.waitForReadyRead(5000));
        // "ready" is printed only after the redirection succeeded, so from here on the descriptor
        // is surely open. Without this wait the check could run too early.
        ASSERT_EQ(holder.readLine().trimmed(), "ready");
    }
    EXPECT_EQ(session::IsFileNotInUse(path), c.expected);
    if (*c.redirection) {
        // The end of input ends the script's read, and the shell exits and releases the file.
        holder.closeWriteChannel();
        ASSERT_TRUE(holder.waitForFinished(5000));
    }
}

// Only a writer makes a file count as in use: "<" leaves it free, while ">>" and "<>" do not. A
// missing file gives false as well, so false does not prove that another program holds it.
INSTANTIATE_TEST_SUITE_P(AppFiles, FileInUse,
    ::testing::Values(InUseCase { "Unopened", "", true, true }, InUseCase { "OpenForReading", "<", true, true },
        InUseCase { "OpenForWriting", ">>", true, false }, InUseCase { "OpenForReadingAndWriting", "<>", true, false },
        InUseCase { "Missing", "", false, false }),
    [](const ::testing::TestParamInfo<InUseCase>& instance) { return std::string(instance.param.name); });

} // namespace
