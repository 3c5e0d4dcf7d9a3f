#pragma once

#include "blog/LxBlogCommentCountList.h"

#include <QByteArray>
#include <QList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class TLxBlogEntry;

namespace blog {
class BlogSession;
}

// The entries of the blog: one per folder below "._myblog_", with the dates and published flags of ".blogIndex"
// and the comment counts of "SITE BLOGCOMCNT". Owns its entries. Main thread.
class TLxBlogEntryList
{
public:
    // Sort columns.
    enum : int { ByTitle = 1, ByCommentCount = 2, ByPublished = 3, ByModified = 4, BySize = 5 };

    explicit TLxBlogEntryList(blog::BlogSession& Blog);
    ~TLxBlogEntryList();
    TLxBlogEntryList(const TLxBlogEntryList&) = delete;
    TLxBlogEntryList& operator=(const TLxBlogEntryList&) = delete;

    int Count() const { return int(FItems.size()); }
    TLxBlogEntry& Items(int Index) const { return *FItems.at(size_t(Index)); }
    int IndexOf(const TLxBlogEntry& Entry) const;

    // Fired after every add, remove and sort (the blog view sets it).
    std::function<void()> OnChange;
    // The lines of ".blogIndex" at the last load.
    QList<QByteArray> IndexLines;
    TLxBlogCommentCountList CommentCounts;

    // Appends the entry and fires OnChange.
    void Add(std::unique_ptr<TLxBlogEntry> Entry);
    // Takes the entry out of the list and hands it back, then fires OnChange; null when it is not in the list.
    std::unique_ptr<TLxBlogEntry> Remove(const TLxBlogEntry& Entry);
    // Frees the entries and empties the index lines and the comment counts.
    void Clear();

    // Replaces the entries by those of the blog folder. False when the blog folder cannot be listed or
    // ".blogIndex" cannot be fetched (a missing one is no failure): an index not read must not be saved over, or
    // private entries would turn public. Folders ".", ".." and names holding "/" make no entry. One busy span.
    bool Load();
    // Writes ".blogIndex" from the entries in list order; notifies "saveBlogIndex". One busy span.
    bool SaveBlogIndex();

    // A column 1..5 becomes the sort column and its direction turns (the first choice sorts ascending); 0 sorts
    // again by the sort column in the current direction. Fires OnChange.
    void SortBy(int Column);
    int SortColumn() const { return FSortColumn; }

    // The direction of the last chosen column, shared by all entry lists; 1 at start.
    static int CurrentSortDirection;

private:
    blog::BlogSession& FBlog;
    std::vector<std::unique_ptr<TLxBlogEntry>> FItems;
    int FSortColumn = ByModified;
    std::array<int, 6> FSortDirections { -1, -1, -1, -1, -1, -1 };
};
