/*
 * Owns an entry's pictures, keeps them in order and fetches their thumbnails. Adding, removing and
 * each newly drawn thumbnail go through Changed, which sorts before it calls OnChange, so a
 * listener finds the list in order; Clear and Assign make no such call. Thumbnail loading enters
 * the entry's folder once, and its later transfers rely on the client staying there.
 */
#include "blog/LxBlogPictureList.h"

#include "blog/BlogSession.h"
#include "blog/LxBlogEntry.h"
#include "blog/LxBlogPicture.h"
#include "foundation/LxDebugUtils.h"
#include "session/LxFtpClient.h"

#include <algorithm>

TLxBlogPictureList::TLxBlogPictureList(TLxBlogEntry& Owner)
    : FOwner(Owner)
{
}

TLxBlogPictureList::~TLxBlogPictureList() = default;

// Compares addresses without reading the picture, which LoadThumbnails relies on after a wait that
// may have removed it.
int TLxBlogPictureList::IndexOf(const TLxBlogPicture& Picture) const
{
    for (size_t i = 0; i < FItems.size(); ++i) {
        if (FItems[i].get() == &Picture)
            return int(i);
    }
    return -1;
}

void TLxBlogPictureList::Add(std::unique_ptr<TLxBlogPicture> Picture)
{
    // Owner decides which folder the picture's server operations use, so a picture coming from
    // another entry is pointed at this one.
    Picture->Owner = &FOwner;
    FItems.push_back(std::move(Picture));
    Changed();
}

std::unique_ptr<TLxBlogPicture> TLxBlogPictureList::Remove(const TLxBlogPicture& Picture)
{
    const int index = IndexOf(Picture);
    if (index < 0)
        return nullptr;
    std::unique_ptr<TLxBlogPicture> taken = std::move(FItems[size_t(index)]);
    FItems.erase(FItems.begin() + index);
    Changed();
    return taken;
}

void TLxBlogPictureList::Clear()
{
    FItems.clear();
}

QList<QImage> TLxBlogPictureList::Images() const
{
    QList<QImage> images;
    // Walking backwards undoes the descending sort, so the images come out in ascending order of
    // display name.
    for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
        images.append((*it)->Thumbnail);
    return images;
}

bool TLxBlogPictureList::LoadThumbnails()
{
    blog::BlogSession& blog = FOwner.Blog();
    const blog::BlogSession::Span span(blog);
    if (!FOwner.ChangeToFolder())
        return false;
    for (const auto& picture : FItems)
        picture->ClearThumbnail();
    TLxFtpClient& ftp = blog.ftp();
    // The list may change under the waits (the editor runs meanwhile): walk it by index, from the end.
    for (int i = Count() - 1; i >= 0; --i) {
        // Pictures may have gone during the last wait: with i at 3 and two pictures left, 3 and 2
        // are skipped and the walk goes on at 1.
        if (i >= Count())
            continue;
        TLxBlogPicture& picture = Items(i);
        QString name = blog::wireName('.' + picture.FileName);
        ftp.SetHostFileName(name);
        // An empty thumbnail file counts as missing, so the server is asked to make a new one.
        if (!blog.Size() || ftp.SizeResult() < 1) {
            ftp.SetLocalFileName(QStringLiteral("SITE CREATETHUMB ") + blog::wireName(picture.FileName));
            if (!blog.Quote() || ftp.StatusCode() != 200)
                return false;
            const QString reply = ftp.LastResponse();
            const qsizetype blank = reply.indexOf(QLatin1Char(' '));
            if (blank < 0)
                return false;
            // Everything after the first blank is the name, so "200 .my cat.jpg" gives ".my
            // cat.jpg" with its own blank kept.
            name = reply.mid(blank + 1);
            // The thumbnail lies beside the picture; a reply naming anything else is no thumbnail of ours.
            if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".")
                || name == QLatin1String("..")) {
                DebugTrace(QStringLiteral("LoadThumbnails: CREATETHUMB named no file of the entry: ") + name);
                return false;
            }
        }
        QByteArray data;
        if (!blog.GetBytes(name, data))
            return false;
        // The picture may have been removed while its data was fetched; the data is then dropped
        // and the reference not used again.
        if (IndexOf(picture) < 0)
            continue;
        if (!picture.SetThumbnailData(data)) {
            DebugTrace(QStringLiteral("LoadThumbnails: not a picture: ") + name);
            return false;
        }
        Changed();
    }
    return true;
}

qint64 TLxBlogPictureList::TotalSize() const
{
    qint64 total = 0;
    for (const auto& picture : FItems)
        total += picture->Size;
    return total;
}

void TLxBlogPictureList::Assign(const TLxBlogPictureList& Source)
{
    // Without this test the clearing below would destroy the very pictures that are to be copied.
    if (&Source == this)
        return;
    FItems.clear();
    for (const auto& picture : Source.FItems) {
        auto copy = std::make_unique<TLxBlogPicture>(FOwner, picture->Size, picture->FileName);
        // QImage shares its pixels until one side changes them, so this is cheap and the two
        // thumbnails still stay independent.
        copy->Thumbnail = picture->Thumbnail;
        FItems.push_back(std::move(copy));
    }
    Sort();
}

void TLxBlogPictureList::Sort()
{
    // The > makes the order descending, "b.jpg" before "a.jpg"; pictures with equal display names
    // keep their order.
    std::stable_sort(
        FItems.begin(), FItems.end(), [](const auto& a, const auto& b) { return a->DisplayName() > b->DisplayName(); });
}

void TLxBlogPictureList::Changed()
{
    Sort();
    if (OnChange)
        OnChange();
}
