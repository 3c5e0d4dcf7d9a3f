/*
 * Reads and writes the comments of an entry as one file, which web visitors may extend in the
 * meantime. Load changes to the entry's folder, fetches the file and hands its bytes to ReadFile,
 * which also notes the number of lines. Save fetches the file again, appends what lies beyond that
 * number to its own lines, uploads the result and then asks the server to publish it. FUnreadable
 * carries a failed reading from Load to Save.
 */
#include "blog/LxBlogCommentList.h"

#include "blog/BlogSession.h"
#include "blog/BlogText.h"
#include "blog/LxBlogComment.h"
#include "blog/LxBlogEntry.h"
#include "blog/LxBlogServerNotifier.h"
#include "foundation/LxDebugUtils.h"
#include "session/LxFtpClient.h"

namespace {

const QString kCommentsFile = QStringLiteral("comments.txt");

} // namespace

TLxBlogCommentList::TLxBlogCommentList(TLxBlogEntry& Owner)
    : FOwner(Owner)
{
}

TLxBlogCommentList::~TLxBlogCommentList() = default;

void TLxBlogCommentList::Add(std::unique_ptr<TLxBlogComment> Comment)
{
    FItems.push_back(std::move(Comment));
}

void TLxBlogCommentList::Delete(int Index)
{
    if (Index >= 0 && Index < Count())
        FItems.erase(FItems.begin() + Index);
}

void TLxBlogCommentList::Clear()
{
    FItems.clear();
}

bool TLxBlogCommentList::Load()
{
    blog::BlogSession& blog = FOwner.Blog();
    const blog::BlogSession::Span span(blog);
    Clear();
    // Until the file is read, a save could not tell the visitors' lines from those it holds.
    FUnreadable = true;
    if (!FOwner.ChangeToFolder())
        return false;
    QByteArray file;
    const bool fetched = blog.GetBytes(kCommentsFile, file);
    // A missing file means an entry without comments and may be written anew; after any other
    // failure Save refuses until a later Load clears the flag.
    FUnreadable = !fetched && !blog.LastFailureWasMissing();
    ReadFile(file);
    return fetched;
}

bool TLxBlogCommentList::Save()
{
    blog::BlogSession& blog = FOwner.Blog();
    const blog::BlogSession::Span span(blog);
    if (FUnreadable) {
        DebugTrace(QStringLiteral("TLxBlogCommentList.Save: comments.txt was not read whole; not saved"));
        return false;
    }
    if (!FOwner.ChangeToFolder())
        return false;
    QStringList lines;
    for (const auto& comment : FItems)
        lines.append(comment->Line());
    QByteArray server;
    if (blog.GetBytes(kCommentsFile, server)) {
        // With LoadedLines 3 and five lines on the server now, the last two are new and go behind
        // the comments of this list. The first three are skipped, so comments deleted or edited
        // here do not come back.
        lines += blog::fileLines(server).mid(LoadedLines);
    } else if (!blog.LastFailureWasMissing()) {
        DebugTrace(QStringLiteral("TLxBlogCommentList.Save: comments.txt could not be fetched; not saved"));
        return false;
    }
    if (!blog.PutBytes(kCommentsFile, blog::utf8Lines(lines)))
        return false;
    LoadedLines = int(lines.size());
    FOwner.CommentCount = Count();
    TLxFtpClient& ftp = blog.ftp();
    ftp.SetLocalFileName(QStringLiteral("SITE WEBPUBLISH ") + kCommentsFile);
    // The file is already stored at this point, so a refused publish is only traced and the save
    // still counts as done.
    if (blog.Quote() && ftp.StatusCode() == 200)
        blog::notifyServer(QStringLiteral("saveComments"));
    else
        DebugTrace(QStringLiteral("Could not SITE WEBPUBLISH comments"));
    return true;
}

void TLxBlogCommentList::Assign(const TLxBlogCommentList& Source)
{
    if (&Source == this)
        return;
    FItems.clear();
    for (const auto& comment : Source.FItems)
        FItems.push_back(std::make_unique<TLxBlogComment>(*comment));
}

void TLxBlogCommentList::ReadFile(const QByteArray& File)
{
    const QStringList lines = blog::fileLines(File);
    FItems.clear();
    LoadedLines = int(lines.size());
    for (const QString& line : lines)
        FItems.push_back(std::make_unique<TLxBlogComment>(TLxBlogComment::FromLine(line)));
}
