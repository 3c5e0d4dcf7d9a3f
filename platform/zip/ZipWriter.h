#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace platform::zip {

class ZipOutput;

// A file about to be packed.
struct ZipFileInfo
{
    QString path; // the full local path, for messages (name parts that are not UTF-8 read as Windows-1252)
    QDateTime modified; // local time
    qint64 size = 0;
    // Nanoseconds since the epoch, at the file system's full resolution: the last change of the content, and
    // the last change of the file's status (a file moved or copied in keeping an old modification time has a new
    // one).
    qint64 modifiedNs = 0;
    qint64 statusChangedNs = 0;
};

// What the writer reports while it packs, on the thread that called ZipWriter::zip. A handler may call
// ZipWriter::cancel. Every method does nothing unless overridden.
class ZipEvents
{
public:
    virtual ~ZipEvents();

    // Before a file is packed; setting skip leaves it out (an incremental backup leaves out older files).
    virtual void startFile(const ZipFileInfo& file, bool& skip);
    // Share of the files' bytes handled so far, 0 to 100, whenever it changes.
    virtual void totalPercentDone(int percent);
    // A problem with one file or folder, with a numeric code (ZipWriter::kUnreadableFile: it could not be opened,
    // looked at or listed, and is left out) and a text naming the cause ("Permission denied").
    virtual void message(int code, const QString& text, const QString& fileName);
    // An item left out because it cannot go into the archive: a FIFO, socket or device, a root that is no absolute
    // path, or a second file whose name in the archive is taken.
    virtual void skippingFile(const QString& reason, const QString& fileName);
    // A link (or bind mount) that leads to a folder packed already under folderName: not followed again.
    virtual void folderLoop(const QString& linkName, const QString& folderName);
};

// Packs folders and files into one zip archive, written front to back through a ZipOutput, so memory does not grow
// with the size of the files.
//
// Each root is an absolute local path; a folder is packed with everything below it, a folder entry for each folder
// included. Entries are named by their absolute path without the leading "/" ("home/ann/Documents/a.txt"), in UTF-8
// with the UTF-8 flag; a name part that is not valid UTF-8 on the disk is read as Windows-1252. Below the roots,
// names starting with "." are left out unless hidden files are included (a listed root is always packed), links to
// files count as the file they point to, and FIFOs, sockets and devices are reported as skipped without being opened
// for reading. Links to folders are followed once the roots' own trees are listed, so a folder is packed under its
// own path where it has one; a folder reached a second time (a link to an ancestor, a second link to the same folder,
// a bind mount) is packed once and the later way to it is reported as a loop. A file that cannot be read is reported
// with kUnreadableFile and left out, also when its reading fails part-way: the archive is cut back to where its entry
// began, so no entry holds bytes that differ from its file. The archive itself is never packed into itself, and a
// name that came up before (a root inside another root) is packed once.
//
// Files are deflated at zip's default level, except those whose first block deflate hardly shrinks (photos, videos,
// packed files), which are stored. ZIP64 records are written when sizes, offsets or the number of entries need them.
//
// One zip at a time per writer, on one thread; cancel() may come from any thread and stops within one read buffer.
class ZipWriter
{
public:
    static constexpr int kUnreadableFile = 208;

    enum class Outcome {
        Ok, // the archive is complete
        Cancelled, // stopped by cancel(); the output is incomplete and the caller removes it
        Failed, // the output failed, or the archive could not be built; see error
    };
    struct Result
    {
        Outcome outcome = Outcome::Failed;
        int filesAdded = 0; // files packed (folder entries not counted)
        QString error; // the cause of a failure
    };

    // Opens a local file for reading and returns its descriptor, or -1 with errno set. The writer's own opens it
    // without blocking on a FIFO; tests replace it to fail the open of a chosen file.
    using FileOpener = std::function<int(const QByteArray& path)>;
    // Reads up to size bytes of an open file into data, as read() does; tests replace it to fail part-way.
    using FileReader = std::function<qint64(int fd, char* data, qint64 size)>;

    ZipWriter();
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    void setIncludeHiddenFiles(bool include);
    // Not owned; none reports nothing.
    void setEvents(ZipEvents* events);
    void setFileOpener(FileOpener opener);
    void setFileReader(FileReader reader);

    Result zip(const QStringList& roots, ZipOutput& output);
    void cancel();

    static int openForReading(const QByteArray& path);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace platform::zip
