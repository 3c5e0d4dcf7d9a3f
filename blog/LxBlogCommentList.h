#pragma once

#include <QByteArray>
#include <QStringList>

#include <memory>
#include <vector>

class TLxBlogComment;
class TLxBlogEntry;

// The comments of an entry, the lines of "comments.txt" in its folder. Owns its comments. Main thread.
//
// A load remembers how many lines the file had (LoadedLines): at the next save the lines that web visitors
// added beyond them are merged in. A file that exists but could not be read whole makes the list unreadable:
// its Save then writes nothing, so that no visitor's comment is lost.
class TLxBlogCommentList
{
public:
    explicit TLxBlogCommentList(TLxBlogEntry& Owner);
    ~TLxBlogCommentList();

    TLxBlogEntry& Owner() const { return FOwner; }
    int Count() const { return int(FItems.size()); }
    TLxBlogComment& Items(int Index) const { return *FItems.at(size_t(Index)); }
    void Add(std::unique_ptr<TLxBlogComment> Comment);
    void Delete(int Index);
    void Clear();

    // The number of lines "comments.txt" had at the last load or save.
    int LoadedLines = 0;
    // The size of "comments.txt" in the entry folder's last listing.
    qint64 FileSize = 0;
    // The last load could not read the file whole (a missing file reads whole, as empty).
    bool Unreadable() const { return FUnreadable; }

    // Reads "comments.txt"; the result is that of its transfer (False also for a missing file, which leaves the
    // list empty), and whatever arrived is read in any case. One busy span.
    bool Load();
    // Writes the comments, followed by the lines visitors added since the last load, and publishes the file;
    // notifies "saveComments" when the publish is answered 200. False, nothing written, when the list is
    // unreadable, the server's file cannot be fetched (a missing one is no failure) or the upload fails. One
    // busy span.
    bool Save();
    // Copies of the source's comments in place of this list's.
    void Assign(const TLxBlogCommentList& Source);

    // The comments of the file's bytes in place of this list's; LoadedLines := the file's number of lines.
    void ReadFile(const QByteArray& File);

private:
    TLxBlogEntry& FOwner;
    std::vector<std::unique_ptr<TLxBlogComment>> FItems;
    bool FUnreadable = false;
};
