#include "platform/ftp/PartialFile.h"

#include "platform/net/SocketStream.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace platform::ftp {

PartialFile::PartialFile(const QString& target)
    : m_target(target)
{
}

PartialFile::~PartialFile()
{
    if (!m_committed && m_file.isOpen()) {
        m_file.close();
        m_file.remove();
    }
}

bool PartialFile::open(QString* error)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        m_file.setFileName(
            QStringLiteral("%1.%2.part").arg(m_target, QString::number(QRandomGenerator::global()->generate(), 16)));
        // Unbuffered: every chunk goes straight to the file, without one more copy.
        if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            return true;
        if (m_file.error() != QFileDevice::OpenError || !QFile::exists(m_file.fileName()))
            break;
    }
    *error = QStringLiteral("Cannot write the local file \"%1\": %2").arg(m_target, m_file.errorString());
    return false;
}

bool PartialFile::write(QByteArrayView bytes, QString* error)
{
    // Straight to the descriptor, without one more copy, and with the system's own reason when it fails.
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(m_file.handle(), data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0) {
            *error = writeError(errno);
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

QString PartialFile::writeError(int error) const
{
    return QStringLiteral("Cannot write the local file \"%1\": %2").arg(m_target, net::SocketStream::errorText(error));
}

bool PartialFile::commit(QString* error)
{
    // The bytes must be on the disk before the target's name points at them: a write error that the file system
    // reports only now (a full disk, a network share) is a failed download, and the old file must stay.
    if (::fsync(m_file.handle()) != 0) {
        *error = writeError(errno);
        return false;
    }
    m_file.close();
    // rename(2) replaces an existing target in one step; QFile::rename refuses to.
    if (std::rename(QFile::encodeName(m_file.fileName()).constData(), QFile::encodeName(m_target).constData()) != 0) {
        *error = writeError(errno);
        m_file.remove();
        return false;
    }
    m_committed = true;
    return true;
}

} // namespace platform::ftp
