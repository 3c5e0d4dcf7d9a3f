/*
 * Joins three server sources into the blog's entries: the folder listing decides which entries
 * exist, the index lines give their dates and published flags, and the comment counts are looked
 * up by folder name. Loading gathers all three before it makes the first entry; saving writes the
 * index back from the entries in their current order. The server steps share the FTP client's host
 * directory and file name, so these are set before the calls that use them. Sorting remembers a
 * direction for each column, while the current direction is shared by all lists.
 */
#include "blog/LxBlogEntryList.h"

#include "blog/BlogIndex.h"
#include "blog/BlogSession.h"
#include "blog/BlogText.h"
#include "blog/LxBlogEntry.h"
#include "blog/LxBlogServerNotifier.h"
#include "foundation/LxDebugUtils.h"
#include "platform/clock/Clock.h"
#include "session/LxFtpClient.h"
#include "session/ftp_parse.h"

#include <QBuffer>
#include <QDate>
#include <QHash>

#include <algorithm>

int TLxBlogEntryList::CurrentSortDirection = 1;

namespace {

const QString kBlogFolder = QStringLiteral("._myblog_");
const QString kIndexFile = QStringLiteral(".blogIndex");

// Needs only operator<, so it serves strings, times, numbers and flags alike. As false < true, an
// ascending sort by published puts the unpublished entries first.
template <typename T> int compareValues(const T& A, const T& B)
{
    return A < B ? -1 : (B < A ? 1 : 0);
}

// An unknown column makes all entries equal, which leaves the order as it is under SortBy's stable
// sort.
int compareEntries(const TLxBlogEntry& A, const TLxBlogEntry& B, int Column)
{
    switch (Column) {
    case TLxBlogEntryList::ByTitle:
        return compareValues(A.Title, B.Title);
    case TLxBlogEntryList::ByCommentCount:
        return compareValues(A.CommentCount, B.CommentCount);
    case TLxBlogEntryList::ByPublished:
        return compareValues(A.Published, B.Published);
    case TLxBlogEntryList::ByModified:
        return compareValues(A.LocalModified(), B.LocalModified());
    case TLxBlogEntryList::BySize:
        return compareValues(A.Size, B.Size);
    default:
        return 0;
    }
}

} // namespace

TLxBlogEntryList::TLxBlogEntryList(blog::BlogSession& Blog)
    : CommentCounts(Blog)
    , FBlog(Blog)
{
}

TLxBlogEntryList::~TLxBlogEntryList() = default;

// Compares addresses, not content: a working copy made by TLxBlogEntry::Assign is not found here.
int TLxBlogEntryList::IndexOf(const TLxBlogEntry& Entry) const
{
    for (size_t i = 0; i < FItems.size(); ++i) {
        if (FItems[i].get() == &Entry)
            return int(i);
    }
    return -1;
}

void TLxBlogEntryList::Add(std::unique_ptr<TLxBlogEntry> Entry)
{
    FItems.push_back(std::move(Entry));
    if (OnChange)
        OnChange();
}

std::unique_ptr<TLxBlogEntry> TLxBlogEntryList::Remove(const TLxBlogEntry& Entry)
{
    const int index = IndexOf(Entry);
    if (index < 0)
        return nullptr;
    // Moved out before the erase, which would otherwise destroy the entry that the caller is to
    // receive.
    std::unique_ptr<TLxBlogEntry> taken = std::move(FItems[size_t(index)]);
    FItems.erase(FItems.begin() + index);
    if (OnChange)
        OnChange();
    return taken;
}

// Does not fire OnChange; during a load, listeners hear of the new content through Add.
void TLxBlogEntryList::Clear()
{
    FItems.clear();
    IndexLines.clear();
    CommentCounts.Clear();
}

bool TLxBlogEntryList::Load()
{
    const blog::BlogSession::Span span(FBlog);
    Clear();
    TLxFtpClient& ftp = FBlog.ftp();
    // Going to "~" first gives the relative folder name below a fixed starting point, wherever
    // earlier operations left the client.
    ftp.SetHostDirName(QStringLiteral("~"));
    if (!FBlog.Cwd())
        return false;
    ftp.SetHostDirName(kBlogFolder);
    ftp.SetHostFileName(kBlogFolder);
    QBuffer listing;
    listing.open(QIODevice::WriteOnly);
    ftp.SetLocalStream(&listing);
    // The order matters: the folder must report a size above 0 before the client enters it, and
    // Dir lists the folder entered last.
    const bool listed = FBlog.Size() && ftp.SizeResult() > 0 && FBlog.Cwd() && FBlog.Dir();
    // The buffer is local, so the client has to let go of it on failure too, before the return
    // below.
    ftp.SetLocalStream(nullptr);
    if (!listed)
        return false;

    QByteArray index;
    if (FBlog.GetBytes(kIndexFile, index)) {
        IndexLines = blog::byteLines(index);
    } else if (!FBlog.LastFailureWasMissing()) {
        DebugTrace(QStringLiteral("TLxBlogEntryList.Load: .blogIndex could not be read"));
        return false;
    }
    CommentCounts.Load();

    // The first line naming a folder counts.
    QHash<QByteArray, qsizetype> firstLines;
    for (qsizetype i = 0; i < IndexLines.size(); ++i) {
        // Time 0 will do because only the folder name is used here. For lines naming a, b, a the
        // table holds a at 0 and b at 1, so the third line is ignored.
        const blog::IndexRecord record = blog::readIndexLine(IndexLines[i], 0);
        if (record.HasFolderName && !firstLines.contains(record.FolderName))
            firstLines.insert(record.FolderName, i);
    }
    // Taken once, so that all lines of the listing are parsed against the same day.
    const QDate today = FBlog.clock().now().date();
    for (const QByteArray& line : blog::byteLines(listing.data())) {
        TFtpParse parsed;
        // Only folders become entries, so plain files in the blog folder are passed over.
        if (ParseFtpListLine(parsed, blog::wireName(line), today) != 1 || !parsed.IsDir)
            continue;
        // The folder name later becomes part of a CWD path below the blog folder, where these
        // names would not lead to an entry's own folder.
        if (parsed.Name == QLatin1String(".") || parsed.Name == QLatin1String("..")
            || parsed.Name.contains(QLatin1Char('/')))
            continue;
        // Made without the list, so that no default title is numbered against every entry read so far.
        auto entry = std::make_unique<TLxBlogEntry>(FBlog, nullptr);
        entry->Owner = this;
        // The raw bytes are the key for the index and the comment counts; the title is only their
        // readable form.
        entry->FolderName = blog::nameBytes(parsed.Name);
        entry->Title = DecodeUtf8OrAnsi(entry->FolderName);
        entry->Size = parsed.Size;
        entry->Modified = parsed.Time;
        const auto found = firstLines.constFind(entry->FolderName);
        if (found != firstLines.cend()) {
            const blog::IndexRecord record = blog::readIndexLine(IndexLines[*found], parsed.Time);
            entry->Created = record.Created;
            entry->Modified = record.Modified;
            entry->Published = record.Published;
        } else {
            // Without an index line both dates are the folder's listed time, and Published keeps
            // its initial true.
            entry->Created = parsed.Time;
        }
        entry->CommentCount = CommentCounts.GetCount(entry->FolderName);
        // Add fires OnChange for each entry, so the entry is filled in completely before it goes
        // in.
        Add(std::move(entry));
    }
    return true;
}

bool TLxBlogEntryList::SaveBlogIndex()
{
    const blog::BlogSession::Span span(FBlog);
    IndexLines.clear();
    QByteArray bytes;
    for (const auto& entry : FItems) {
        IndexLines.append(entry->IndexLine());
        // The last line gets its line end too; an empty list writes an empty file.
        bytes += IndexLines.last() + "\r\n";
    }
    TLxFtpClient& ftp = FBlog.ftp();
    ftp.SetHostDirName(QStringLiteral("~"));
    if (!FBlog.Cwd())
        return false;
    ftp.SetHostDirName(kBlogFolder);
    if (!FBlog.Cwd() || !FBlog.PutBytes(kIndexFile, bytes))
        return false;
    blog::notifyServer(QStringLiteral("saveBlogIndex"));
    return true;
}

void TLxBlogEntryList::SortBy(int Column)
{
    if (Column >= ByTitle && Column <= BySize) {
        FSortColumn = Column;
        // Directions start at -1, so the first choice of a column gives 1 (ascending), the second
        // -1, the third 1 again.
        FSortDirections[size_t(Column)] = -FSortDirections[size_t(Column)];
        CurrentSortDirection = FSortDirections[size_t(Column)];
    }
    const int column = FSortColumn;
    // The shared direction counts, not this list's own: SortBy(0) follows a choice made meanwhile
    // in another list.
    const int direction = CurrentSortDirection;
    // Multiplying by the direction swaps the order but leaves ties at 0, so equal entries keep
    // their places both ways. For titles a and b the comparison is -1; with direction -1 it
    // becomes 1, and b goes first.
    std::stable_sort(FItems.begin(), FItems.end(),
        [column, direction](const auto& A, const auto& B) { return compareEntries(*A, *B, column) * direction < 0; });
    if (OnChange)
        OnChange();
}
