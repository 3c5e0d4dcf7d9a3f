#pragma once

#include <QString>

#include <optional>

namespace platform::zip {

// Where the bytes of an archive go. The writer calls open() once and, when it succeeded, write() and cutBack() any
// number of times and close() once (also after a failure or a cancel, so the output can let go of what it holds). A
// false result ends the archive as failed, and errorString() then names the cause ("No space left on device").
class ZipOutput
{
public:
    struct FileId
    {
        quint64 device = 0;
        quint64 inode = 0;
        friend bool operator==(const FileId&, const FileId&) = default;
    };

    virtual ~ZipOutput();

    virtual bool open() = 0;
    // Takes all of data or fails.
    virtual bool write(const char* data, qint64 size) = 0;
    // Drops everything after the first size bytes written (a file whose reading failed part-way is taken out again);
    // the next write() goes on from there.
    virtual bool cutBack(qint64 size) = 0;
    virtual bool close() = 0;
    virtual QString errorString() const = 0;
    // The file the archive is written to once open() succeeded, so that the writer never packs the archive into
    // itself; none for an output that is no file.
    virtual std::optional<FileId> fileId() const { return std::nullopt; }
};

// An archive file on the local disk, created or emptied by open() with mode 0600 (it holds copies of the user's
// files). An incomplete file is left where it is; the caller removes it.
class FileZipOutput : public ZipOutput
{
public:
    explicit FileZipOutput(const QString& path);
    ~FileZipOutput() override;
    FileZipOutput(const FileZipOutput&) = delete;
    FileZipOutput& operator=(const FileZipOutput&) = delete;

    bool open() override;
    bool write(const char* data, qint64 size) override;
    bool cutBack(qint64 size) override;
    bool close() override;
    QString errorString() const override { return m_error; }
    std::optional<FileId> fileId() const override { return m_id; }

private:
    bool fail(int error);

    QString m_path;
    int m_fd = -1;
    std::optional<FileId> m_id;
    QString m_error;
};

} // namespace platform::zip
