#include "session/LocalFiles.h"

#include "foundation/Format.h"
#include "foundation/LxDebugUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace session {

namespace {

// The signal that the kernel sends when another program opens the file for writing during the instant we
// hold the lease. SIGIO, the default, would end the client; SIGURG is ignored unless a handler is set.
constexpr int kLeaseBreakSignal = SIGURG;

QString joinPath(const QString& Name, const QString& Folder)
{
    if (Folder.isEmpty())
        return Name;
    if (Folder.endsWith(QLatin1Char('/')))
        return Folder + Name;
    return Folder + QLatin1Char('/') + Name;
}

} // namespace

bool IsFileNotInUse(const QString& LocalPath)
{
    const QByteArray path = QFile::encodeName(LocalPath);
    if (path.isEmpty())
        return false;
    // Non-blocking, so that a FIFO does not hang us and a write lease held by another program (which would
    // make the open wait until it is broken) counts as the file being in use.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    bool notInUse = true;
    if (::fcntl(fd, F_SETSIG, kLeaseBreakSignal) == 0) {
        if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0)
            ::fcntl(fd, F_SETLEASE, F_UNLCK);
        else
            notInUse = errno != EAGAIN;
    }
    ::close(fd);
    return notInUse;
}

qint64 LocalFileSize(const QString& LocalPath)
{
    const QFileInfo info(LocalPath);
    return info.isFile() ? info.size() : 0;
}

bool ForceLocalDirectory(const QString& LocalPath)
{
    if (LocalPath.isEmpty()) {
        DebugTrace(QStringLiteral("CreateDirectory: LocalPath is empty!"));
        return false;
    }
    if (QDir().mkpath(LocalPath))
        return true;
    DebugTrace(Format(QStringLiteral("Couldn't create local directory \"%s\"!"), { LocalPath }));
    return false;
}

bool DeleteLocalFile(const QString& LocalPath)
{
    return !LocalPath.isEmpty() && QFile::remove(LocalPath);
}

bool IsUnsafeListedName(const QString& Name)
{
    return Name.isEmpty() || Name == u"." || Name == u".." || Name.contains(QLatin1Char('/'))
        || Name.contains(QChar(u'\0'));
}

QString JoinLocalPath(const QString& Name, const QString& Folder)
{
    return joinPath(Name, Folder);
}

QString JoinRemotePath(const QString& Name, const QString& Folder)
{
    return joinPath(Name, Folder);
}

QStringList ExtractFileNames(const QStringList& List)
{
    QStringList names;
    names.reserve(List.size());
    for (const QString& line : List)
        names.append(line.mid(line.lastIndexOf(QLatin1Char('/')) + 1));
    return names;
}

QStringList ListLocalFolder(const QString& Folder, bool FullPaths)
{
    if (Folder.isEmpty())
        return {};
    const QStringList names
        = QDir(Folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    if (!FullPaths)
        return names;
    QStringList paths;
    paths.reserve(names.size());
    for (const QString& name : names)
        paths.append(joinPath(name, Folder));
    return paths;
}

} // namespace session
