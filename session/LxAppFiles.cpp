/*
 * Makes, checks and empties the private folder that temporary files live in. A new numbered
 * sub-folder is made only after CreateTempFolder has accepted the root, for which it relies on
 * inspectFolder; cleaning runs the same inspection before it deletes. Cleaning turns the open
 * files and pending saves into a set of protected entries directly below the root and then walks
 * the rest. Paths are compared as text, so the walk and the protected set both start from the same
 * cleaned TempFolder. TempFolder must be set beforehand; an empty one is refused.
 */
#include "session/LxAppFiles.h"

#include "foundation/Format.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/Translate.h"
#include "session/LocalFiles.h"
#include "session/LxFtpClient.h"
#include "session/Processes.h"
#include "session/Session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Missing is kept apart from Refused because CreateTempFolder may create a missing folder but must
// leave a refused one alone.
enum class FolderState { Missing, Private, Refused };

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Whether Folder can serve as a private folder: an own real folder (a symbolic link, anything else or another
// user's folder is refused, with the reason in Error). An own folder that others may enter is narrowed to 0700
// through a descriptor that cannot have been swapped for a link meanwhile.
FolderState inspectFolder(const QString& Folder, QString& Error)
{
    const QByteArray path = QFile::encodeName(Folder);
    struct stat status
    {
    };
    // lstat describes a link itself; stat would report its target and hide the link from the test
    // below.
    if (::lstat(path.constData(), &status) != 0) {
        if (errno == ENOENT)
            return FolderState::Missing;
        Error = Format(_("The temporary folder \"%s\" cannot be used: %s"), { Folder, systemError(errno) });
        return FolderState::Refused;
    }
    if (S_ISLNK(status.st_mode)) {
        Error = Format(_("The temporary folder \"%s\" is a symbolic link. It is not used, so that your files "
                         "stay private; please remove the link."),
            { Folder });
        return FolderState::Refused;
    }
    if (!S_ISDIR(status.st_mode)) {
        Error = Format(_("The temporary folder \"%s\" is not a folder; please remove it."), { Folder });
        return FolderState::Refused;
    }
    if (status.st_uid != ::geteuid()) {
        Error = Format(_("The temporary folder \"%s\" belongs to another user. It is not used, so that your files "
                         "stay private; please remove it."),
            { Folder });
        return FolderState::Refused;
    }
    // Only the nine permission bits count: 0700 passes at once, while 0750 or 0500 goes on to be
    // set to 0700.
    if ((status.st_mode & 0777) == 0700)
        return FolderState::Private;
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat opened
    {
    };
    // Inode and device must match what lstat saw. fchmod stands last, so the mode changes only
    // when every check before it held.
    const bool narrowed = fd >= 0 && ::fstat(fd, &opened) == 0 && opened.st_ino == status.st_ino
        && opened.st_dev == status.st_dev && opened.st_uid == ::geteuid() && ::fchmod(fd, 0700) == 0;
    // Taken before close, which may change errno.
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    if (narrowed)
        return FolderState::Private;
    Error = Format(_("The temporary folder \"%s\" cannot be made private: %s"), { Folder, systemError(error) });
    return FolderState::Refused;
}

// The entry of Root that a protected local path lives in: its numbered sub-folder, or the file itself when it
// lies in Root directly; empty when it lies outside Root.
QString protectedEntry(const QString& Root, const QString& LocalPath)
{
    // With Root "/r", "/r/12_3/a.txt" gives "/r/12_3". The slash that ends the prefix keeps
    // "/r2/a.txt" from counting as inside.
    const QString path = QDir::cleanPath(LocalPath);
    const QString prefix = Root + QLatin1Char('/');
    if (!path.startsWith(prefix))
        return QString();
    return prefix + path.mid(prefix.size()).section(QLatin1Char('/'), 0, 0);
}

// An absolute folder other than the file system's root: a walk that deletes files starts nowhere else.
bool isUsableRoot(const QString& Folder, const QString& Cleaned)
{
    // The root test needs the cleaned path: "/tmp/.." cleans to "/" and is refused.
    return !Folder.isEmpty() && QDir::isAbsolutePath(Cleaned) && Cleaned != QLatin1String("/");
}

// The folders below Folder that are empty, deepest first, and Folder itself when that leaves it empty; links are
// never followed (rmdir of a link fails).
void removeEmptyFolders(const QString& Folder)
{
    const QFileInfoList entries = QDir(Folder).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    // No test for emptiness is needed: rmdir fails on a folder that still holds something, so a
    // kept file also keeps the folders above it.
    for (const QFileInfo& entry : entries) {
        if (!entry.isSymLink())
            removeEmptyFolders(entry.filePath());
    }
    ::rmdir(QFile::encodeName(Folder).constData());
}

// Protected holds full paths directly below the starting folder, so a match skips that entry with
// everything in it.
void cleanFolder(const QString& Folder, const QSet<QString>& Protected)
{
    const QFileInfoList entries
        = QDir(Folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString path = entry.filePath();
        if (Protected.contains(path))
            continue;
        // isDir follows links; without the isSymLink test a link to a folder would be walked and
        // files outside the root deleted.
        if (entry.isDir() && !entry.isSymLink())
            cleanFolder(path, Protected);
        else
            session::DeleteLocalFile(path);
    }
}

} // namespace

// Without a callable the check falls back to session::IsFirstInstance, so FFirstInstance can be
// called without a test for empty.
TLxAppFiles::TLxAppFiles(session::Session& AOwner, std::function<bool()> FirstInstance)
    : Owner(AOwner)
    , FFirstInstance(FirstInstance ? std::move(FirstInstance) : std::function<bool()>(session::IsFirstInstance))
{
}

QString TLxAppFiles::NewTempFolder()
{
    TLxFtpClient& ftp = Owner.ftp();
    // The Tag goes up before the root is checked, so a refused attempt uses up a number too.
    // Process 4711 with Tag 7 gets "4711_8".
    ftp.SetTag(ftp.Tag() + 1);
    const QString folder = session::JoinLocalPath(
        Format(QStringLiteral("%d_%d"), { qint64(::getpid()), ftp.Tag() }), QDir::cleanPath(TempFolder));
    if (!CreateTempFolder())
        return QString();
    const QByteArray path = QFile::encodeName(folder);
    // mkdir honours the umask; the folder is ours and inside a private one, so setting the mode is safe.
    if (::mkdir(path.constData(), 0700) == 0)
        ::chmod(path.constData(), 0700);
    else if (errno != EEXIST)
        DebugTrace(Format(QStringLiteral("Couldn't create local directory \"%s\"!"), { folder }));
    return folder;
}

// Each call makes a new folder, so keep the result: asking twice for one FileName gives two
// different paths.
QString TLxAppFiles::TempFileName(const QString& FileName)
{
    const QString folder = NewTempFolder();
    return folder.isEmpty() ? QString() : JoinLocal(folder, FileName);
}

// The folder comes first, the reverse of session::JoinLocalPath, and the slash is added even when
// A is empty or already ends in one.
QString TLxAppFiles::JoinLocal(const QString& A, const QString& B)
{
    return A + QLatin1Char('/') + B;
}

QString TLxAppFiles::JoinRemote(const QString& A, const QString& B)
{
    return A + QLatin1Char('/') + B;
}

bool TLxAppFiles::CleanTempFolder()
{
    const QString root = QDir::cleanPath(TempFolder);
    QString error;
    // The tests run left to right, and nothing is listed or deleted unless all hold. The reason in
    // error is dropped, so TempFolderError keeps what CreateTempFolder last set.
    if (!isUsableRoot(TempFolder, root) || !FFirstInstance() || inspectFolder(root, error) != FolderState::Private)
        return false;
    QSet<QString> protectedEntries;
    // A file outside the root adds an empty string, which matches no entry of the walk.
    for (const QString& file : std::as_const(OpenFiles))
        protectedEntries.insert(protectedEntry(root, file));
    for (const session::Session::PendingSave& pending : Owner.PendingSaves) {
        // The local path is what stands before the first "=". With root "/r", "/r/12_3/a=b.txt=x"
        // is cut to "/r/12_3/a", which still protects "/r/12_3".
        const qsizetype equals = pending.Entry.indexOf(QLatin1Char('='));
        protectedEntries.insert(protectedEntry(root, equals < 0 ? pending.Entry : pending.Entry.left(equals)));
    }
    cleanFolder(root, protectedEntries);
    return true;
}

void TLxAppFiles::RemoveTempFolder()
{
    if (CleanTempFolder())
        removeEmptyFolders(QDir::cleanPath(TempFolder));
}

bool TLxAppFiles::CreateTempFolder()
{
    TempFolderError.clear();
    const QString root = QDir::cleanPath(TempFolder);
    if (!isUsableRoot(TempFolder, root)) {
        TempFolderError
            = Format(_("The temporary folder \"%s\" is no absolute path below the root folder."), { TempFolder });
    } else {
        FolderState state = inspectFolder(root, TempFolderError);
        if (state == FolderState::Missing) {
            const QByteArray path = QFile::encodeName(root);
            const QString parent = QFileInfo(root).absolutePath();
            // mkpath makes only the parents; mkdir makes the folder itself, so it never exists
            // with rights for others. EEXIST means that something appeared since the first
            // inspection, and the second one decides whether it will do.
            if (!QDir().mkpath(parent))
                TempFolderError = Format(_("The temporary folder \"%s\" cannot be created: the folder \"%s\" "
                                           "cannot be created."),
                    { root, parent });
            else if (::mkdir(path.constData(), 0700) == 0 || errno == EEXIST)
                state = inspectFolder(root, TempFolderError);
            else
                TempFolderError
                    = Format(_("The temporary folder \"%s\" cannot be created: %s"), { root, systemError(errno) });
        }
        if (state == FolderState::Private)
            return true;
    }
    DebugTrace(QStringLiteral("TLxAppFiles.CreateTempFolder: ") + TempFolderError);
    return false;
}

QString DefaultTempFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A relative value is ignored, not resolved against the working directory.
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        return QDir::cleanPath(runtime) + QStringLiteral("/Orvan");
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    // The empty result is refused later by CreateTempFolder.
    return cache.isEmpty() ? QString() : QDir::cleanPath(cache) + QStringLiteral("/Orvan/tmp");
}

// Order and duplicates are kept.
QStringList SelectedFileNames(const QStringList& SelectedNames)
{
    QStringList names;
    for (const QString& name : SelectedNames) {
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names.append(name);
    }
    return names;
}
