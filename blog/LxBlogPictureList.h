#pragma once

#include <QImage>
#include <QList>

#include <functional>
#include <memory>
#include <vector>

class TLxBlogEntry;
class TLxBlogPicture;

// The pictures of an entry, kept sorted by DisplayName in descending order (ordinal comparison). Owns its
// pictures; each picture owns its thumbnail. Main thread.
class TLxBlogPictureList
{
public:
    explicit TLxBlogPictureList(TLxBlogEntry& Owner);
    ~TLxBlogPictureList();

    int Count() const { return int(FItems.size()); }
    TLxBlogPicture& Items(int Index) const { return *FItems.at(size_t(Index)); }
    int IndexOf(const TLxBlogPicture& Picture) const;

    // Fired after every sort (the entry editor sets it).
    std::function<void()> OnChange;

    // Takes the picture (its owner becomes this list's entry), sorts, fires OnChange.
    void Add(std::unique_ptr<TLxBlogPicture> Picture);
    // Takes the picture out of the list and hands it back, sorts, fires OnChange; null when it is not in the list.
    std::unique_ptr<TLxBlogPicture> Remove(const TLxBlogPicture& Picture);
    void Clear();

    // The thumbnails in the reverse order of the list: image i belongs to list index Count() - 1 - i.
    QList<QImage> Images() const;
    // Fetches every picture's thumbnail, from the last picture to the first: its thumbnail file when the server
    // has a non-empty one, else the one "SITE CREATETHUMB" makes. False at the first that fails (the pictures
    // not reached keep empty thumbnails). One busy span.
    bool LoadThumbnails();
    qint64 TotalSize() const;
    // Copies of the source's pictures, thumbnails included, owned by this list's entry.
    void Assign(const TLxBlogPictureList& Source);

private:
    void Sort();
    void Changed();

    TLxBlogEntry& FOwner;
    std::vector<std::unique_ptr<TLxBlogPicture>> FItems;
};
