#pragma once

#include "blog/LxBlogCommentList.h"
#include "blog/LxBlogEntryMetaData.h"
#include "blog/LxBlogPictureList.h"
#include "foundation/DateTime.h"

#include <QByteArray>
#include <QString>

class TLxBlogEntryList;

namespace blog {
class BlogSession;
}

// One blog entry: a folder below "._myblog_" named by the UTF-8 bytes of the title at its last save, holding
// "bodyText.txt", ".metaData", ".timestamp", "comments.txt" and the pictures with their thumbnails. Main thread.
// Every operation that talks to the server is one busy span of the blog (see blog::BlogSession) and leaves the
// main client's folder inside "._myblog_".
class TLxBlogEntry
{
public:
    // CheckTitle's results.
    enum : int { TitleValid = 0, TitleDuplicate = 1, TitleInvalid = 2 };

    // A new entry: created and modified now (server time), published, titled "Untitled Blog Entry", numbered
    // " (2)", " (3)", ... while Owner holds an entry of that title.
    TLxBlogEntry(blog::BlogSession& Blog, TLxBlogEntryList* Owner);
    ~TLxBlogEntry();
    TLxBlogEntry(const TLxBlogEntry&) = delete;
    TLxBlogEntry& operator=(const TLxBlogEntry&) = delete;

    blog::BlogSession& Blog() const { return *FBlog; }

    // The entry this one is a working copy of (see Assign); never read through, only compared.
    const TLxBlogEntry* CopiedFrom = nullptr;
    // The list it belongs to or is checked against; may be null.
    TLxBlogEntryList* Owner;
    QString Body;
    TLxBlogPictureList Pictures;
    TDateTime Created; // server time
    TDateTime Modified; // server time
    bool Published = true;
    // The folder's name on the server, byte for byte; empty for an entry that was never saved.
    QByteArray FolderName;
    QString Title;
    qint64 Size = 0;
    int CommentCount = 0;
    TLxBlogCommentList Comments;
    TLxBlogEntryMetaData MetaData;

    // Copies the source's title, body, times, published flag, folder name, size, pictures and comments, its blog
    // and owner list, and makes it CopiedFrom, unless the source is this entry's own working copy (the editor's
    // result copied back). CommentCount and MetaData stay.
    void Assign(const TLxBlogEntry& Source);
    // Reads the entry folder: the body (merging body parts into "bodyText.txt"), the pictures, the size of
    // "comments.txt" and ".metaData".
    bool Load();
    // Creates (MKD) or renames the folder after the title, writes ".timestamp" (new entries), ".metaData" and
    // "bodyText.txt"; notifies "saveEntry". A title that could not name a folder is refused unsent.
    bool Save();
    // Removes the entry folder with its files; notifies "deleteEntry". True at once for a never saved entry.
    bool Delete();
    // CWD "~", then CWD "._myblog_/" + folder name.
    bool ChangeToFolder();
    // TitleValid, TitleDuplicate or TitleInvalid (see the header comment of the .cpp for the order of the tests).
    int CheckTitle() const;
    // The ".blogIndex" line of the entry.
    QByteArray IndexLine() const;
    TDateTime LocalModified() const;
    // The blog's address followed by the creation time in Unix seconds.
    QString ViewUrl() const;
    // Opens ViewUrl in the desktop's web browser.
    void OpenInBrowser() const;

private:
    bool LoadFolder();
    bool MergeBodyParts(const QStringList& Parts, bool Interrupted);

    blog::BlogSession* FBlog;
};
