#include "platform/zip/ZipWriter.h"

#include "platform/zip/ZipOutput.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QStringDecoder>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcZip, "orvan.platform.zip")

namespace platform::zip {

ZipEvents::~ZipEvents() = default;
void ZipEvents::startFile(const ZipFileInfo&, bool&) { }
void ZipEvents::totalPercentDone(int) { }
void ZipEvents::message(int, const QString&, const QString&) { }
void ZipEvents::skippingFile(const QString&, const QString&) { }

namespace {

// Large enough that the system calls cost little against deflating, small enough that a cancel is quick.
constexpr qsizetype kReadBufferSize = 256 * 1024;
constexpr int kHeapPad = 4 * 1024 * 1024;
// Zip's own default, the level its users expect for speed and size.
constexpr const char* kFormatOptions = "zip:compression=deflate,zip:compression-level=6,zip:hdrcharset=UTF-8";

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

ZipOutput::FileId fileId(const struct stat& status)
{
    return ZipOutput::FileId { quint64(status.st_dev), quint64(status.st_ino) };
}

// A part of a local name as stored in the archive: UTF-8 as it is; other bytes (names written under a legacy
// locale) read as Windows-1252, the code page such names most likely came from.
QByteArray storedPart(const QByteArray& part)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(part);
    if (!utf8.hasError())
        return part;
    QStringDecoder legacy("windows-1252");
    const QByteArray stored = QString(legacy.decode(part)).toUtf8();
    qCInfo(lcZip) << "Name part" << part.toHex()
                  << "is not UTF-8; stored as Windows-1252:" << QString::fromUtf8(stored);
    return stored;
}

QByteArray storedName(const QByteArray& absolutePath)
{
    QByteArrayList parts;
    for (const QByteArray& part : absolutePath.split('/')) {
        if (!part.isEmpty())
            parts.append(storedPart(part));
    }
    return parts.join('/');
}

QString displayPath(const QByteArray& name)
{
    return QLatin1Char('/') + QString::fromUtf8(name);
}

// One item to pack, found before packing starts so the percentages can be computed.
struct Entry
{
    enum class Kind {
        Folder,
        File,
        Special, // FIFO, socket or device: never opened
        Unreadable, // could not be looked at or listed; error holds the cause
        NameTaken, // another file already holds the stored name
        RelativeRoot, // name holds the root as given
    };
    Kind kind;
    QByteArray path; // local
    QByteArray name; // in the archive, UTF-8, without the trailing "/" of folders
    qint64 size = 0;
    qint64 modified = 0; // seconds since the epoch
    int error = 0;
    qint64 modifiedNs = 0; // files only
    qint64 statusChangedNs = 0;
};

qint64 nanoseconds(const struct timespec& time)
{
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

} // namespace

struct ZipWriter::Private
{
    bool includeHidden = false;
    ZipEvents* listener = nullptr;
    ZipEvents silentEvents;
    ZipEvents* events = &silentEvents; // the listener or, without one, events that do nothing
    FileOpener opener = &ZipWriter::openForReading;
    std::atomic<bool> cancelled { false };

    // One zip's state.
    std::vector<Entry> entries;
    QHash<QByteArray, ZipOutput::FileId> storedIds;
    std::optional<ZipOutput::FileId> archiveId;
    ZipOutput* output = nullptr;
    bool outputFailed = false;
    bool discardOutput = false;
    struct archive* archive = nullptr;
    struct archive_entry* header = nullptr;
    std::vector<char> buffer;
    qint64 totalBytes = 0;
    qint64 doneBytes = 0;
    int lastPercent = -1;

    void collectRoot(const QByteArray& path);
    void collectFolder(const QByteArray& path, const QByteArray& name, const struct stat& status);
    void collectChild(const QByteArray& path, const QByteArray& name);
    bool claimName(const QByteArray& name, const struct stat& status, bool* samePath);

    Result pack();
    bool packFolder(const Entry& entry);
    bool packFile(const Entry& entry, int* filesAdded);
    enum class HeaderResult { Written, Refused, Failed };
    HeaderResult writeHeader(const QByteArray& name, const struct stat& status, const QString& shownPath);
    void reportProgress(qint64 done);
    Result failure(const QString& fallback);
    static la_ssize_t writeToOutput(struct archive*, void* self, const void* data, size_t size);
};

ZipWriter::ZipWriter()
    : d(std::make_unique<Private>())
{
}

ZipWriter::~ZipWriter() = default;

void ZipWriter::setIncludeHiddenFiles(bool include)
{
    d->includeHidden = include;
}

void ZipWriter::setEvents(ZipEvents* events)
{
    d->listener = events;
}

void ZipWriter::setFileOpener(FileOpener opener)
{
    d->opener = std::move(opener);
}

void ZipWriter::cancel()
{
    d->cancelled = true;
}

int ZipWriter::openForReading(const QByteArray& path)
{
    // Without O_NONBLOCK an open of a FIFO that took the place of a file would wait for a writer.
    return ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

bool ZipWriter::Private::claimName(const QByteArray& name, const struct stat& status, bool* samePath)
{
    const auto found = storedIds.constFind(name);
    if (found == storedIds.cend()) {
        storedIds.insert(name, fileId(status));
        return true;
    }
    *samePath = *found == fileId(status);
    return false;
}

void ZipWriter::Private::collectRoot(const QByteArray& path)
{
    const QByteArray name = storedName(path);
    struct stat status = {};
    // A root is what the user listed, so a link to a folder is followed here.
    if (::stat(path.constData(), &status) != 0) {
        entries.push_back({ Entry::Kind::Unreadable, path, name, 0, 0, errno });
        return;
    }
    if (S_ISDIR(status.st_mode))
        collectFolder(path, name, status);
    else
        collectChild(path, name);
}

void ZipWriter::Private::collectFolder(const QByteArray& path, const QByteArray& name, const struct stat& status)
{
    bool samePath = false;
    if (claimName(name, status, &samePath)) {
        if (!name.isEmpty())
            entries.push_back({ Entry::Kind::Folder, path, name, 0, qint64(status.st_mtim.tv_sec), 0 });
    } else if (samePath) {
        return; // a root inside another root: packed already
    }

    DIR* folder = ::opendir(path.constData());
    if (!folder) {
        entries.push_back({ Entry::Kind::Unreadable, path, name, 0, 0, errno });
        return;
    }
    QByteArrayList children;
    errno = 0;
    while (const dirent* child = ::readdir(folder)) {
        const QByteArray childName(child->d_name);
        if (childName == "." || childName == "..")
            continue;
        if (childName.startsWith('.') && !includeHidden)
            continue;
        children.append(childName);
    }
    const int listError = errno;
    ::closedir(folder);
    if (listError != 0)
        entries.push_back({ Entry::Kind::Unreadable, path, name, 0, 0, listError });

    std::sort(children.begin(), children.end());
    const QByteArray prefix = path.endsWith('/') ? path : path + '/';
    const QByteArray namePrefix = name.isEmpty() ? name : name + '/';
    for (const QByteArray& child : children)
        collectChild(prefix + child, namePrefix + storedPart(child));
}

void ZipWriter::Private::collectChild(const QByteArray& path, const QByteArray& name)
{
    // A cancel while a large tree is being looked at need not wait for the whole tree.
    if (cancelled)
        return;
    struct stat status = {};
    if (::lstat(path.constData(), &status) != 0) {
        entries.push_back({ Entry::Kind::Unreadable, path, name, 0, 0, errno });
        return;
    }
    if (S_ISDIR(status.st_mode)) {
        collectFolder(path, name, status);
        return;
    }
    if (S_ISLNK(status.st_mode)) {
        // A link to a file counts as that file; a link to a folder is left, so a loop cannot recurse.
        if (::stat(path.constData(), &status) != 0) {
            entries.push_back({ Entry::Kind::Unreadable, path, name, 0, 0, errno });
            return;
        }
        if (S_ISDIR(status.st_mode)) {
            qCDebug(lcZip) << "Not following the folder link" << QFile::decodeName(path);
            return;
        }
    }
    if (archiveId && *archiveId == fileId(status))
        return;
    bool samePath = false;
    if (!claimName(name, status, &samePath)) {
        if (!samePath)
            entries.push_back({ Entry::Kind::NameTaken, path, name, 0, 0, 0 });
        return;
    }
    if (!S_ISREG(status.st_mode)) {
        entries.push_back({ Entry::Kind::Special, path, name, 0, 0, 0 });
        return;
    }
    entries.push_back({ Entry::Kind::File, path, name, qint64(status.st_size), qint64(status.st_mtim.tv_sec), 0,
        nanoseconds(status.st_mtim), nanoseconds(status.st_ctim) });
    totalBytes += status.st_size;
}

ZipWriter::Result ZipWriter::zip(const QStringList& roots, ZipOutput& output)
{
    d->cancelled = false;
    d->entries.clear();
    d->storedIds.clear();
    d->output = &output;
    d->outputFailed = false;
    d->discardOutput = false;
    d->totalBytes = 0;
    d->doneBytes = 0;
    d->lastPercent = -1;
    d->events = d->listener ? d->listener : &d->silentEvents;

    // libarchive sets up and frees a compressor of some 300 KiB for every file. Without a pad, glibc hands that memory
    // back to the system after each file and faults it in again for the next, which costs more than a tenth of the
    // time of a tree of small files. The pad only lets the process keep that much of its freed heap.
    ::mallopt(M_TOP_PAD, kHeapPad);

    Result result;
    if (!output.open()) {
        result.error = output.errorString();
        return result;
    }
    d->archiveId = output.fileId();
    for (const QString& root : roots) {
        // A relative root would depend on the current folder, and an empty one would pack all of it.
        if (QDir::isRelativePath(root))
            d->entries.push_back({ Entry::Kind::RelativeRoot, QFile::encodeName(root), root.toUtf8(), 0, 0, 0 });
        else
            d->collectRoot(QFile::encodeName(QDir::cleanPath(root)));
    }

    result = d->pack();
    d->entries.clear();
    d->storedIds.clear();
    if (!output.close() && result.outcome == Outcome::Ok) {
        result.outcome = Outcome::Failed;
        result.error = output.errorString();
    }
    return result;
}

la_ssize_t ZipWriter::Private::writeToOutput(struct archive* archive, void* self, const void* data, size_t size)
{
    auto* d = static_cast<Private*>(self);
    if (d->discardOutput)
        return la_ssize_t(size);
    if (d->outputFailed || !d->output->write(static_cast<const char*>(data), qint64(size))) {
        d->outputFailed = true;
        archive_set_error(archive, EIO, "%s", d->output->errorString().toLocal8Bit().constData());
        return -1;
    }
    return la_ssize_t(size);
}

ZipWriter::Result ZipWriter::Private::failure(const QString& fallback)
{
    Result result;
    result.error = outputFailed ? output->errorString() : fallback;
    return result;
}

ZipWriter::Result ZipWriter::Private::pack()
{
    buffer.resize(kReadBufferSize);
    archive = archive_write_new();
    header = archive_entry_new2(archive);
    Result result;
    bool ok = archive_write_set_format_zip(archive) == ARCHIVE_OK
        && archive_write_set_options(archive, kFormatOptions) == ARCHIVE_OK
        // Blocks gather the small writes of headers; the last one is not padded, which would corrupt a zip.
        && archive_write_set_bytes_per_block(archive, 64 * 1024) == ARCHIVE_OK
        && archive_write_set_bytes_in_last_block(archive, 1) == ARCHIVE_OK
        && archive_write_open(archive, this, nullptr, &Private::writeToOutput, nullptr) == ARCHIVE_OK;
    if (!ok)
        result = failure(QString::fromLocal8Bit(archive_error_string(archive)));

    for (const Entry& entry : entries) {
        if (!ok)
            break;
        if (cancelled)
            break;
        switch (entry.kind) {
        case Entry::Kind::Folder:
            ok = packFolder(entry);
            break;
        case Entry::Kind::File:
            ok = packFile(entry, &result.filesAdded);
            break;
        case Entry::Kind::Special:
            events->skippingFile(QStringLiteral("Not a regular file"), displayPath(entry.name));
            break;
        case Entry::Kind::NameTaken:
            events->skippingFile(
                QStringLiteral("Another file of the same name is in the archive"), displayPath(entry.name));
            break;
        case Entry::Kind::RelativeRoot:
            events->skippingFile(QStringLiteral("Not an absolute path"), QString::fromUtf8(entry.name));
            break;
        case Entry::Kind::Unreadable:
            events->message(kUnreadableFile, errorText(entry.error), displayPath(entry.name));
            break;
        }
        if (!ok)
            result = failure(QString::fromLocal8Bit(archive_error_string(archive)));
    }

    if (cancelled) {
        // The archive stays unfinished: no central directory goes out after a cancel.
        discardOutput = true;
        result.outcome = Outcome::Cancelled;
        result.error = QStringLiteral("Cancelled");
    } else if (ok) {
        if (archive_write_close(archive) == ARCHIVE_OK) {
            reportProgress(totalBytes);
            result.outcome = Outcome::Ok;
        } else {
            const int filesAdded = result.filesAdded;
            result = failure(QString::fromLocal8Bit(archive_error_string(archive)));
            result.filesAdded = filesAdded;
        }
    } else {
        discardOutput = true;
    }
    archive_entry_free(header);
    archive_write_free(archive);
    header = nullptr;
    archive = nullptr;
    buffer = {};
    return result;
}

ZipWriter::Private::HeaderResult ZipWriter::Private::writeHeader(
    const QByteArray& name, const struct stat& status, const QString& shownPath)
{
    archive_entry_clear(header);
    archive_entry_update_pathname_utf8(header, name.constData());
    archive_entry_set_filetype(header, S_ISDIR(status.st_mode) ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(header, status.st_mode & 07777);
    archive_entry_set_size(header, S_ISDIR(status.st_mode) ? 0 : status.st_size);
    archive_entry_set_mtime(header, status.st_mtim.tv_sec, status.st_mtim.tv_nsec);
    archive_entry_set_uid(header, status.st_uid);
    archive_entry_set_gid(header, status.st_gid);
    const int written = archive_write_header(archive, header);
    if (written == ARCHIVE_FAILED && !outputFailed) {
        // This entry cannot be stored, the archive goes on.
        events->skippingFile(QString::fromLocal8Bit(archive_error_string(archive)), shownPath);
        return HeaderResult::Refused;
    }
    return written >= ARCHIVE_WARN ? HeaderResult::Written : HeaderResult::Failed;
}

bool ZipWriter::Private::packFolder(const Entry& entry)
{
    struct stat status = {};
    if (::stat(entry.path.constData(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        // Gone since it was listed: the entry still records that the folder was there.
        status = {};
        status.st_mode = S_IFDIR | 0755;
        status.st_mtim.tv_sec = entry.modified;
    }
    return writeHeader(entry.name + '/', status, displayPath(entry.name)) != HeaderResult::Failed;
}

bool ZipWriter::Private::packFile(const Entry& entry, int* filesAdded)
{
    const QString shownPath = displayPath(entry.name);
    const qint64 doneBefore = doneBytes;
    doneBytes += entry.size;

    bool skip = false;
    events->startFile({ shownPath, QDateTime::fromSecsSinceEpoch(entry.modified), entry.size, entry.modifiedNs,
                          entry.statusChangedNs },
        skip);
    if (skip || cancelled) {
        reportProgress(doneBytes);
        return true;
    }

    const int fd = opener(entry.path);
    if (fd < 0) {
        events->message(kUnreadableFile, errorText(errno), shownPath);
        reportProgress(doneBytes);
        return true;
    }
    struct stat status = {};
    const bool statusRead = ::fstat(fd, &status) == 0;
    if (!statusRead || !S_ISREG(status.st_mode)) {
        const int error = errno;
        ::close(fd);
        if (!statusRead)
            events->message(kUnreadableFile, errorText(error), shownPath);
        else // replaced by a FIFO or the like since it was listed
            events->skippingFile(QStringLiteral("Not a regular file"), shownPath);
        reportProgress(doneBytes);
        return true;
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    const HeaderResult headerResult = writeHeader(entry.name, status, shownPath);
    if (headerResult != HeaderResult::Written) {
        ::close(fd);
        reportProgress(doneBytes);
        return headerResult == HeaderResult::Refused;
    }
    bool ok = true;
    qint64 remaining = status.st_size;
    qint64 read = 0;
    bool readFailed = false;
    while (ok && remaining > 0 && !cancelled) {
        const ssize_t got = ::read(fd, buffer.data(), size_t(std::min<qint64>(remaining, qint64(buffer.size()))));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // The header is out already: the entry keeps what was read, and the file is reported like one that
            // could not be opened.
            events->message(kUnreadableFile, errorText(errno), shownPath);
            readFailed = true;
            break;
        }
        if (got == 0) {
            qCInfo(lcZip) << "File shrank while being packed:" << shownPath;
            break;
        }
        ok = archive_write_data(archive, buffer.data(), size_t(got)) == got;
        remaining -= got;
        read += got;
        reportProgress(doneBefore + std::min(read, entry.size));
    }
    ::close(fd);
    if (ok && !cancelled) {
        ok = archive_write_finish_entry(archive) >= ARCHIVE_WARN;
        if (!readFailed)
            ++*filesAdded;
        reportProgress(doneBytes);
    }
    return ok;
}

void ZipWriter::Private::reportProgress(qint64 done)
{
    const int percent = totalBytes > 0 ? int(std::min<qint64>(done, totalBytes) * 100 / totalBytes) : 100;
    if (percent == lastPercent)
        return;
    lastPercent = percent;
    events->totalPercentDone(percent);
}

} // namespace platform::zip
