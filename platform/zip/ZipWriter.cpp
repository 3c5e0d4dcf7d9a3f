#include "platform/zip/ZipWriter.h"

#include "platform/zip/ZipOutput.h"
#include "text/Windows1252.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QLoggingCategory>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcZip, "orvan.platform.zip")

namespace platform::zip {

ZipEvents::~ZipEvents() = default;
void ZipEvents::startFile(const ZipFileInfo&, bool&) { }
void ZipEvents::totalPercentDone(int) { }
void ZipEvents::message(int, const QString&, const QString&) { }
void ZipEvents::skippingFile(const QString&, const QString&) { }
void ZipEvents::folderLoop(const QString&, const QString&) { }

namespace {

// Large enough that the system calls cost little against deflating, small enough that a cancel is quick.
constexpr qsizetype kReadBufferSize = 256 * 1024;
// Gathers the small writes of headers into fewer writes to the output.
constexpr qsizetype kOutputBufferSize = 256 * 1024;
// Zip's own default, the level its users expect for speed and size.
constexpr int kDeflateLevel = 6;
// A first block that deflate shrinks by less than a twentieth is packed data (photos, videos, archives): deflating
// the rest would cost the whole time of the run and save next to nothing.
constexpr qint64 kStoreShare = 20;
// Files larger than this get ZIP64 sizes in their local header already: deflate may grow data a little, and the
// header must say before the data whether the sizes after it are 8 bytes long.
constexpr qint64 kLargeEntrySize = 0xF0000000LL;
constexpr quint32 kMax32 = 0xFFFFFFFFU;
constexpr quint16 kMax16 = 0xFFFFU;

constexpr quint16 kFlagDataDescriptor = 0x0008;
constexpr quint16 kFlagUtf8 = 0x0800;
constexpr quint16 kMethodStore = 0;
constexpr quint16 kMethodDeflate = 8;
constexpr quint16 kVersionDefault = 20;
constexpr quint16 kVersionZip64 = 45;
constexpr quint16 kMadeByUnix = 3 << 8;

void put16(QByteArray& out, quint16 value)
{
    out.append(char(value & 0xFF));
    out.append(char(value >> 8));
}

void put32(QByteArray& out, quint32 value)
{
    put16(out, quint16(value & 0xFFFF));
    put16(out, quint16(value >> 16));
}

void put64(QByteArray& out, quint64 value)
{
    put32(out, quint32(value & kMax32));
    put32(out, quint32(value >> 32));
}

quint32 clamp32(quint64 value)
{
    return value >= kMax32 ? kMax32 : quint32(value);
}

// MS-DOS date and time (local time, two-second steps) as the header's two 16-bit fields: time low, date high. Zip
// holds 1980 to 2107; times outside are pinned to the ends.
quint32 dosDateTime(qint64 seconds)
{
    const time_t time = time_t(seconds);
    struct tm local = {};
    if (!::localtime_r(&time, &local) || local.tm_year < 80)
        return (1 << 16) | (1 << 21); // 1 January 1980, 00:00
    if (local.tm_year > 207)
        return quint32((127 << 25) | (12 << 21) | (31 << 16) | (23 << 11) | (59 << 5) | 29);
    const quint32 date = quint32(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    const quint32 clock = quint32((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    return (date << 16) | clock;
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

ZipOutput::FileId fileId(const struct stat& status)
{
    return ZipOutput::FileId { quint64(status.st_dev), quint64(status.st_ino) };
}

QPair<quint64, quint64> idKey(const struct stat& status)
{
    return { quint64(status.st_dev), quint64(status.st_ino) };
}

// A part of a local name as stored in the archive: UTF-8 as it is; other bytes (names written under a legacy
// locale) read as Windows-1252, the code page such names most likely came from.
QByteArray storedPart(const QByteArray& part)
{
    if (text::decodeUtf8(part))
        return part;
    const QByteArray stored = text::decodeWindows1252(part).toUtf8();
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
        FolderLoop, // a second way to a folder packed already under target
    };
    Kind kind;
    QByteArray path; // local
    QByteArray name; // in the archive, UTF-8, without the trailing "/" of folders
    qint64 size = 0;
    qint64 modified = 0; // seconds since the epoch
    int error = 0;
    qint64 modifiedNs = 0; // files only
    qint64 statusChangedNs = 0;
    QByteArray target = {};
};

qint64 nanoseconds(const struct timespec& time)
{
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// What the central directory says of one entry.
struct StoredEntry
{
    QByteArray name; // with the "/" of a folder
    quint64 offset = 0; // of the local header
    quint64 size = 0;
    quint64 packedSize = 0;
    quint32 crc = 0;
    quint32 dosTime = 0;
    quint32 mode = 0; // st_mode, type bits included
    qint64 modified = 0;
    quint32 uid = 0;
    quint32 gid = 0;
    quint16 method = kMethodStore;
    quint16 flags = kFlagUtf8;
    bool zip64Local = false; // the local header has ZIP64 sizes
};

// The extra fields both headers carry: the modification time in seconds (extended timestamp) and the owner (Info-ZIP
// Unix type 3), which restoring tools use where the MS-DOS time and the missing owner fall short.
void putCommonExtras(QByteArray& out, const StoredEntry& entry)
{
    if (entry.modified >= 0 && entry.modified <= 0x7FFFFFFF) {
        put16(out, 0x5455);
        put16(out, 5);
        out.append(char(1)); // the modification time follows
        put32(out, quint32(entry.modified));
    }
    put16(out, 0x7875);
    put16(out, 11);
    out.append(char(1)); // version
    out.append(char(4));
    put32(out, entry.uid);
    out.append(char(4));
    put32(out, entry.gid);
}

} // namespace

struct ZipWriter::Private
{
    Private() { ok = deflateInit2(&stream, kDeflateLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK; }
    ~Private() { deflateEnd(&stream); }
    Private(const Private&) = delete;
    Private& operator=(const Private&) = delete;

    bool includeHidden = false;
    ZipEvents* listener = nullptr;
    ZipEvents silentEvents;
    ZipEvents* events = &silentEvents; // the listener or, without one, events that do nothing
    FileOpener opener = &ZipWriter::openForReading;
    FileReader reader = [](int fd, char* data, qint64 size) { return qint64(::read(fd, data, size_t(size))); };
    std::atomic<bool> cancelled { false };
    // One compressor for all entries: setting one up for each file would cost more than deflating a small file.
    z_stream stream = {};
    bool ok = false;

    // One zip's state.
    std::vector<Entry> entries;
    QHash<QByteArray, ZipOutput::FileId> storedIds;
    QHash<QPair<quint64, quint64>, QByteArray> folderNames; // every folder listed, by device and inode
    std::vector<Entry> folderLinks; // links to folders, followed after the roots' own trees
    std::optional<ZipOutput::FileId> archiveId;
    ZipOutput* output = nullptr;
    bool outputFailed = false;
    QByteArray pending; // written to the archive, not yet to the output
    qint64 flushed = 0; // bytes handed to the output
    std::vector<StoredEntry> stored;
    std::vector<char> buffer;
    std::vector<char> packed;
    qint64 totalBytes = 0;
    qint64 doneBytes = 0;
    int lastPercent = -1;

    void collectRoot(const QByteArray& path);
    void collectFolder(const QByteArray& path, const QByteArray& name, const struct stat& status);
    void collectChild(const QByteArray& path, const QByteArray& name);
    void followFolderLinks();
    bool claimName(const QByteArray& name, const struct stat& status, bool* samePath);

    Result pack();
    bool packFolder(const Entry& entry);
    bool packFile(const Entry& entry, int* filesAdded);
    enum class ReadResult { Read, Failed };
    ReadResult readBlock(int fd, qint64 wanted, qint64* got);
    bool deflateBlock(const char* data, qint64 size, int flush, QByteArray* held);
    // Fills in what the status tells of an entry that starts at the current position.
    void describe(StoredEntry& entry, const struct stat& status) const;
    bool writeLocalHeader(const StoredEntry& entry);
    bool writeCentralDirectory();

    qint64 position() const { return flushed + pending.size(); }
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    bool flush();
    bool cutBack(qint64 offset);
    void reportProgress(qint64 done);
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

void ZipWriter::setFileReader(FileReader reader)
{
    d->reader = std::move(reader);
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
    const auto claimed = storedIds.constFind(name);
    if (claimed != storedIds.cend() && *claimed == fileId(status))
        return; // a root inside another root: listed already
    const auto seen = folderNames.constFind(idKey(status));
    if (seen != folderNames.cend()) {
        entries.push_back({ Entry::Kind::FolderLoop, path, name, 0, 0, 0, 0, 0, *seen });
        return;
    }
    folderNames.insert(idKey(status), name);
    bool samePath = false;
    if (claimName(name, status, &samePath) && !name.isEmpty())
        entries.push_back({ Entry::Kind::Folder, path, name, 0, qint64(status.st_mtim.tv_sec), 0 });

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
        // A link to a file counts as that file. A link whose target is gone is reported as unreadable.
        if (::stat(path.constData(), &status) != 0) {
            entries.push_back({ Entry::Kind::Unreadable, path, name, 0, 0, errno });
            return;
        }
        if (S_ISDIR(status.st_mode)) {
            folderLinks.push_back({ Entry::Kind::Folder, path, name });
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

void ZipWriter::Private::followFolderLinks()
{
    // Only now, with every folder of the roots' own trees known, can a link tell a folder packed already (a loop)
    // from one it alone leads to. Folders reached through links may hold links again.
    for (size_t i = 0; i < folderLinks.size() && !cancelled; ++i) {
        const Entry link = folderLinks[i];
        struct stat status = {};
        if (::stat(link.path.constData(), &status) != 0)
            entries.push_back({ Entry::Kind::Unreadable, link.path, link.name, 0, 0, errno });
        else if (S_ISDIR(status.st_mode))
            collectFolder(link.path, link.name, status);
        else
            collectChild(link.path, link.name); // changed into a file since it was listed
    }
    folderLinks.clear();
}

ZipWriter::Result ZipWriter::zip(const QStringList& roots, ZipOutput& output)
{
    d->cancelled = false;
    d->entries.clear();
    d->storedIds.clear();
    d->folderNames.clear();
    d->folderLinks.clear();
    d->stored.clear();
    d->output = &output;
    d->outputFailed = false;
    d->pending.clear();
    d->flushed = 0;
    d->totalBytes = 0;
    d->doneBytes = 0;
    d->lastPercent = -1;
    d->events = d->listener ? d->listener : &d->silentEvents;

    Result result;
    if (!d->ok) {
        result.error = QStringLiteral("The compressor could not be set up");
        return result;
    }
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
    d->followFolderLinks();

    result = d->pack();
    d->entries.clear();
    d->storedIds.clear();
    d->folderNames.clear();
    d->stored.clear();
    d->pending.clear();
    if (!output.close() && result.outcome == Outcome::Ok) {
        result.outcome = Outcome::Failed;
        result.error = output.errorString();
    }
    return result;
}

bool ZipWriter::Private::flush()
{
    if (outputFailed)
        return false;
    if (pending.isEmpty())
        return true;
    if (!output->write(pending.constData(), pending.size())) {
        outputFailed = true;
        return false;
    }
    flushed += pending.size();
    pending.clear();
    return true;
}

bool ZipWriter::Private::write(const char* data, qint64 size)
{
    if (pending.size() + size <= kOutputBufferSize) {
        pending.append(data, size);
        return !outputFailed;
    }
    if (!flush())
        return false;
    if (size >= kOutputBufferSize) {
        if (!output->write(data, size)) {
            outputFailed = true;
            return false;
        }
        flushed += size;
        return true;
    }
    pending.append(data, size);
    return true;
}

bool ZipWriter::Private::cutBack(qint64 offset)
{
    if (outputFailed)
        return false;
    if (offset >= flushed) {
        pending.truncate(offset - flushed);
        return true;
    }
    pending.clear();
    if (!output->cutBack(offset)) {
        outputFailed = true;
        return false;
    }
    flushed = offset;
    return true;
}

ZipWriter::Result ZipWriter::Private::pack()
{
    buffer.resize(kReadBufferSize);
    Result result;
    bool fine = true;
    for (const Entry& entry : entries) {
        if (!fine || cancelled)
            break;
        switch (entry.kind) {
        case Entry::Kind::Folder:
            fine = packFolder(entry);
            break;
        case Entry::Kind::File:
            fine = packFile(entry, &result.filesAdded);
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
        case Entry::Kind::FolderLoop:
            events->folderLoop(displayPath(entry.name), displayPath(entry.target));
            break;
        }
    }

    if (cancelled) {
        // The archive stays unfinished: no central directory goes out after a cancel.
        result.outcome = Outcome::Cancelled;
        result.error = QStringLiteral("Cancelled");
    } else if (fine && writeCentralDirectory() && flush()) {
        reportProgress(totalBytes);
        result.outcome = Outcome::Ok;
    } else {
        result.outcome = Outcome::Failed;
        result.error = outputFailed ? output->errorString() : QStringLiteral("The compressor failed");
    }
    buffer = {};
    packed = {};
    return result;
}

void ZipWriter::Private::describe(StoredEntry& entry, const struct stat& status) const
{
    entry.offset = quint64(position());
    entry.dosTime = dosDateTime(status.st_mtim.tv_sec);
    entry.mode = quint32(status.st_mode);
    entry.modified = status.st_mtim.tv_sec;
    entry.uid = status.st_uid;
    entry.gid = status.st_gid;
}

bool ZipWriter::Private::writeLocalHeader(const StoredEntry& entry)
{
    QByteArray header;
    header.reserve(30 + entry.name.size() + 40);
    put32(header, 0x04034b50);
    put16(header, entry.zip64Local ? kVersionZip64 : kVersionDefault);
    put16(header, entry.flags);
    put16(header, entry.method);
    put32(header, entry.dosTime);
    put32(header, entry.crc);
    put32(header, entry.zip64Local ? kMax32 : quint32(entry.packedSize));
    put32(header, entry.zip64Local ? kMax32 : quint32(entry.size));
    put16(header, quint16(entry.name.size()));
    QByteArray extras;
    if (entry.zip64Local) {
        // The sizes follow the data; here they are zero.
        put16(extras, 0x0001);
        put16(extras, 16);
        put64(extras, 0);
        put64(extras, 0);
    }
    putCommonExtras(extras, entry);
    put16(header, quint16(extras.size()));
    header.append(entry.name);
    header.append(extras);
    return write(header);
}

bool ZipWriter::Private::writeCentralDirectory()
{
    const quint64 start = quint64(position());
    for (const StoredEntry& entry : stored) {
        const bool bigSize = entry.size >= kMax32;
        const bool bigPacked = entry.packedSize >= kMax32;
        const bool bigOffset = entry.offset >= kMax32;
        const bool zip64 = bigSize || bigPacked || bigOffset;
        QByteArray extras;
        if (zip64) {
            // Only the fields whose place in the record is too small, in this order.
            put16(extras, 0x0001);
            put16(extras, quint16(8 * (int(bigSize) + int(bigPacked) + int(bigOffset))));
            if (bigSize)
                put64(extras, entry.size);
            if (bigPacked)
                put64(extras, entry.packedSize);
            if (bigOffset)
                put64(extras, entry.offset);
        }
        putCommonExtras(extras, entry);
        const quint16 version = zip64 || entry.zip64Local ? kVersionZip64 : kVersionDefault;
        QByteArray record;
        record.reserve(46 + entry.name.size() + extras.size());
        put32(record, 0x02014b50);
        put16(record, kMadeByUnix | version);
        put16(record, version);
        put16(record, entry.flags);
        put16(record, entry.method);
        put32(record, entry.dosTime);
        put32(record, entry.crc);
        put32(record, clamp32(entry.packedSize));
        put32(record, clamp32(entry.size));
        put16(record, quint16(entry.name.size()));
        put16(record, quint16(extras.size()));
        put16(record, 0); // comment
        put16(record, 0); // disk
        put16(record, 0); // internal attributes
        put32(record, (entry.mode << 16) | (S_ISDIR(entry.mode) ? 0x10 : 0)); // 0x10: the MS-DOS folder bit
        put32(record, clamp32(entry.offset));
        record.append(entry.name);
        record.append(extras);
        if (!write(record))
            return false;
    }
    const quint64 end = quint64(position());
    const quint64 count = stored.size();
    const quint64 size = end - start;
    QByteArray tail;
    if (count >= kMax16 || size >= kMax32 || start >= kMax32) {
        put32(tail, 0x06064b50);
        put64(tail, 44);
        put16(tail, kMadeByUnix | kVersionZip64);
        put16(tail, kVersionZip64);
        put32(tail, 0);
        put32(tail, 0);
        put64(tail, count);
        put64(tail, count);
        put64(tail, size);
        put64(tail, start);
        put32(tail, 0x07064b50);
        put32(tail, 0);
        put64(tail, end);
        put32(tail, 1);
    }
    put32(tail, 0x06054b50);
    put16(tail, 0);
    put16(tail, 0);
    put16(tail, quint16(std::min<quint64>(count, kMax16)));
    put16(tail, quint16(std::min<quint64>(count, kMax16)));
    put32(tail, clamp32(size));
    put32(tail, clamp32(start));
    put16(tail, 0);
    return write(tail);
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
    StoredEntry folder;
    folder.name = entry.name + '/';
    if (folder.name.size() > kMax16) {
        events->skippingFile(QStringLiteral("Name too long for a zip archive"), displayPath(entry.name));
        return true;
    }
    describe(folder, status);
    if (!writeLocalHeader(folder))
        return false;
    stored.push_back(std::move(folder));
    return true;
}

ZipWriter::Private::ReadResult ZipWriter::Private::readBlock(int fd, qint64 wanted, qint64* got)
{
    // A short read is not the end of a regular file; only 0 is.
    *got = 0;
    while (*got < wanted && !cancelled) {
        const qint64 read = reader(fd, buffer.data() + *got, wanted - *got);
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return ReadResult::Failed;
        if (read == 0)
            break;
        *got += read;
    }
    return ReadResult::Read;
}

bool ZipWriter::Private::deflateBlock(const char* data, qint64 size, int flush, QByteArray* held)
{
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    stream.avail_in = uInt(size);
    packed.resize(size_t(kReadBufferSize) + 1024);
    do {
        stream.next_out = reinterpret_cast<Bytef*>(packed.data());
        stream.avail_out = uInt(packed.size());
        const int deflated = ::deflate(&stream, flush);
        if (deflated == Z_STREAM_ERROR)
            return false;
        const qint64 produced = qint64(packed.size()) - stream.avail_out;
        if (held)
            held->append(packed.data(), produced);
        else if (!write(packed.data(), produced))
            return false;
    } while (stream.avail_out == 0 || stream.avail_in > 0);
    return true;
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
    if (entry.name.size() > kMax16) {
        events->skippingFile(QStringLiteral("Name too long for a zip archive"), shownPath);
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

    StoredEntry file;
    file.name = entry.name;
    describe(file, status);

    // The first block decides between deflating and storing before the header goes out.
    const qint64 fileSize = status.st_size;
    qint64 got = 0;
    bool readFailed = readBlock(fd, std::min<qint64>(fileSize, qint64(buffer.size())), &got) == ReadResult::Failed;
    int readError = errno;
    bool fine = true;
    if (!readFailed && !cancelled) {
        quint32 crc = quint32(::crc32(0, reinterpret_cast<const Bytef*>(buffer.data()), uInt(got)));
        const bool whole = got < qint64(buffer.size()) || got == fileSize;
        QByteArray firstPacked;
        ::deflateReset(&stream);
        fine = deflateBlock(buffer.data(), got, whole ? Z_FINISH : Z_SYNC_FLUSH, &firstPacked);
        const bool store
            = whole ? firstPacked.size() >= got : firstPacked.size() * kStoreShare > got * (kStoreShare - 1);
        file.method = store ? kMethodStore : kMethodDeflate;
        if (whole) {
            file.crc = crc;
            file.size = quint64(got);
            file.packedSize = store ? quint64(got) : quint64(firstPacked.size());
        } else {
            file.flags |= kFlagDataDescriptor;
            file.zip64Local = fileSize > kLargeEntrySize;
        }
        fine = fine && writeLocalHeader(file) && (store ? write(buffer.data(), got) : write(firstPacked));
        qint64 read = got;
        qint64 packedSize = store ? got : firstPacked.size();
        const qint64 flushedBefore = position();
        reportProgress(doneBefore + std::min(read, entry.size));
        while (fine && !whole && !cancelled && read < fileSize) {
            readFailed
                = readBlock(fd, std::min<qint64>(fileSize - read, qint64(buffer.size())), &got) == ReadResult::Failed;
            if (readFailed) {
                readError = errno;
                break;
            }
            if (got == 0) {
                qCInfo(lcZip) << "File shrank while being packed:" << shownPath;
                break;
            }
            crc = quint32(::crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), uInt(got)));
            fine = store ? write(buffer.data(), got) : deflateBlock(buffer.data(), got, Z_NO_FLUSH, nullptr);
            read += got;
            if (store)
                packedSize += got;
            reportProgress(doneBefore + std::min(read, entry.size));
        }
        if (fine && !whole && !readFailed && !cancelled) {
            if (!store) {
                fine = deflateBlock(nullptr, 0, Z_FINISH, nullptr);
                packedSize += position() - flushedBefore;
            }
            file.crc = crc;
            file.size = quint64(read);
            file.packedSize = quint64(packedSize);
            QByteArray descriptor;
            put32(descriptor, 0x08074b50);
            put32(descriptor, file.crc);
            if (file.zip64Local) {
                put64(descriptor, file.packedSize);
                put64(descriptor, file.size);
            } else {
                put32(descriptor, quint32(file.packedSize));
                put32(descriptor, quint32(file.size));
            }
            fine = fine && write(descriptor);
        }
    }
    ::close(fd);
    if (!fine || cancelled)
        return fine;
    if (readFailed) {
        // Whatever of this file went out is taken back: the archive holds files whole or not at all.
        events->message(kUnreadableFile, errorText(readError), shownPath);
        reportProgress(doneBytes);
        return cutBack(qint64(file.offset));
    }
    stored.push_back(std::move(file));
    ++*filesAdded;
    reportProgress(doneBytes);
    return true;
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
