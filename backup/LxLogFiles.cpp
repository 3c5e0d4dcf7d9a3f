/*
 * Appends lines to a log file that is opened and closed again for each line, so another process
 * may rename the file between two lines. Creating a log object first moves an oversized file aside
 * under a free number; the next line then starts a fresh file. The text and the result of the
 * latest write are kept under a mutex for the callers that ask later.
 */
#include "backup/LxLogFiles.h"

#include "foundation/Format.h"
#include "foundation/LxDateUtils.h"
#include "platform/shell/Launcher.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TDateTime now()
{
    return QDateTimeToDateTime(QDateTime::currentDateTime());
}

// One write() of the whole line: with O_APPEND the kernel puts it at the end in one piece, even when another
// process appends at the same moment.
bool appendLine(const QString& fileName, const QByteArray& line)
{
    const QByteArray path = QFile::encodeName(fileName);
    int fd;
    do {
        // O_CREAT makes the file anew after a rotation, readable and writable by its owner only.
        fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    ssize_t written;
    do {
        written = ::write(fd, line.constData(), size_t(line.size()));
    } while (written < 0 && errno == EINTR);
    const bool closed = ::close(fd) == 0;
    // A short write counts as failed and is not continued: the rest would need a second write(),
    // and a line of another process could come between.
    return written == line.size() && closed;
}

} // namespace

QString backup::loggedName(const QString& Name)
{
    QString escaped;
    escaped.reserve(Name.size());
    for (const QChar c : Name) {
        // The codes are UTF-16 units; surrogates match none of the cases, so characters outside
        // the basic plane pass through whole.
        const char16_t code = c.unicode();
        if (code == u'\n')
            escaped += QStringLiteral("\\n");
        else if (code == u'\r')
            escaped += QStringLiteral("\\r");
        else if (code == u'\t')
            escaped += QStringLiteral("\\t");
        else if (code < 0x20 || (code >= 0x7F && code < 0xA0))
            escaped += QStringLiteral("\\x%1").arg(int(code), 2, 16, QLatin1Char('0'));
        else if (code == 0x2028 || code == 0x2029)
            escaped += QStringLiteral("\\u%1").arg(int(code), 4, 16, QLatin1Char('0'));
        else
            escaped += c;
    }
    return escaped;
}

TLxLogFile::TLxLogFile(const QString& FileName, bool TimeStamps)
    : m_fileName(FileName)
    , m_timeStamps(TimeStamps)
{
    rotate();
}

void TLxLogFile::rotate()
{
    const QByteArray path = QFile::encodeName(m_fileName);
    struct stat measured;
    // A log that does not exist yet ends here too, and one of exactly RotationSize bytes stays in
    // place.
    if (::stat(path.constData(), &measured) != 0 || measured.st_size <= RotationSize)
        return;
    // Takes the first free number: "job.log" becomes "job.log-old-0001.log", or 0002 when that
    // exists. With all 9999 taken the log stays where it is.
    for (int n = 1; n <= 9999; ++n) {
        const QString oldName = Format(QStringLiteral("%s-old-%.4d.log"), { m_fileName, n });
        const QByteArray oldPath = QFile::encodeName(oldName);
        // No replacing: another program may be rotating the same log at this moment.
        if (::renameat2(AT_FDCWD, path.constData(), AT_FDCWD, oldPath.constData(), RENAME_NOREPLACE) != 0) {
            if (errno == EEXIST)
                continue;
            return; // the log is gone: another program has rotated it first
        }
        struct stat moved;
        // Inode and device identify a file whatever its name, so they tell whether the renamed
        // file is the one that was measured.
        if (::stat(oldPath.constData(), &moved) == 0
            && (moved.st_ino != measured.st_ino || moved.st_dev != measured.st_dev)) {
            // Another program rotated between our measuring and our rename, and what we moved is its fresh log:
            // put it back.
            ::renameat2(AT_FDCWD, oldPath.constData(), AT_FDCWD, path.constData(), RENAME_NOREPLACE);
            return;
        }
        // The old name is free now, so this write creates the new log.
        WriteLine(Format(QStringLiteral("Logfile rotated, old logs saved as %s."), { oldName }));
        return;
    }
}

bool TLxLogFile::Add(const QString& Text)
{
    return WriteLine(Text);
}

bool TLxLogFile::WriteLine(const QString& Text)
{
    // Held until the file is written, so that m_lastLine and m_lastWriteOK belong to the same
    // line.
    std::lock_guard<std::mutex> guard(m_lock);
    m_lastLine = Text;
    QString line = Text;
    if (m_timeStamps)
        line = FormatDateTime(QStringLiteral("c"), now()) + QStringLiteral(" | ") + Text;
    line += QStringLiteral("\r\n");
    m_lastWriteOK = appendLine(m_fileName, line.toUtf8());
    return m_lastWriteOK;
}

bool TLxLogFile::LastWriteOK() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lastWriteOK;
}

QString TLxLogFile::LastLine() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lastLine;
}

bool TLxLogFile::OpenLogInViewer() const
{
    return platform::shell::Launcher::instance().openUrl(QUrl::fromLocalFile(QFileInfo(m_fileName).absoluteFilePath()));
}
