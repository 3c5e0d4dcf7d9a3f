/*
 * Writes an archive to a file through a raw descriptor, held from open() to close() or the
 * destructor. Failing calls turn errno into m_error and return false.
 */
#include "platform/zip/ZipOutput.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::zip {

ZipOutput::~ZipOutput() = default;

FileZipOutput::FileZipOutput(const QString& path)
    : m_path(path)
{
}

FileZipOutput::~FileZipOutput()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FileZipOutput::fail(int error)
{
    m_error = QString::fromLocal8Bit(std::strerror(error));
    return false;
}

bool FileZipOutput::open()
{
    m_fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (m_fd < 0)
        return fail(errno);
    struct stat status = {};
    if (::fstat(m_fd, &status) != 0)
        return fail(errno);
    // Device and inode together identify the file, whatever path leads to it.
    m_id = FileId { quint64(status.st_dev), quint64(status.st_ino) };
    return true;
}

bool FileZipOutput::write(const char* data, qint64 size)
{
    // A write may take only part: 4 of 10 bytes leave 6 for the next round.
    while (size > 0) {
        const ssize_t written = ::write(m_fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        data += written;
        size -= written;
    }
    return true;
}

bool FileZipOutput::cutBack(qint64 size)
{
    // Truncating does not move the write position; without the seek the next write would leave a
    // gap of zeros.
    if (::ftruncate(m_fd, off_t(size)) != 0 || ::lseek(m_fd, off_t(size), SEEK_SET) < 0)
        return fail(errno);
    return true;
}

bool FileZipOutput::close()
{
    if (m_fd < 0)
        return true;
    const int result = ::close(m_fd);
    // Cleared even on failure, so the destructor does not close the descriptor again.
    m_fd = -1;
    // A full disk may show only now, on file systems that write back at close.
    return result == 0 || fail(errno);
}

} // namespace platform::zip
