#pragma once

#include <QByteArrayView>
#include <QFile>
#include <QString>

namespace platform::ftp {

// The local side of a download into a file: the bytes go to a temporary file beside the target,
// which replaces the target only when the download succeeded. A failed or aborted download thus
// leaves neither a partial file nor a damaged older file of that name.
class PartialFile
{
public:
    explicit PartialFile(const QString& target);
    ~PartialFile();
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    bool open(QString* error);
    // Appends the bytes; false, with the system's reason ("No space left on device"), when they could not be
    // written.
    bool write(QByteArrayView bytes, QString* error);
    // Renames the temporary file over the target.
    bool commit(QString* error);

private:
    QString writeError(int error) const;

    QString m_target;
    QFile m_file;
    bool m_committed = false;
};

} // namespace platform::ftp
