#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

namespace blog {
class BlogSession;
}

// The number of comments of each entry, from one "SITE BLOGCOMCNT": a multi-line 200 reply of lines "200-" +
// entry folder name (as on the wire) + TAB + count, and a last line "200 OK". Owned by the entry list. Main thread.
class TLxBlogCommentCountList
{
public:
    explicit TLxBlogCommentCountList(blog::BlogSession& Blog);

    // One busy span. False when the reply is not 200 (lines as they were) or its last line is not "200 OK"
    // (lines as received, so that every folder counts 0).
    bool Load();
    // The count of the last line for that folder (0 when the count is no number), 0 when none names it.
    int GetCount(const QByteArray& FolderName) const;
    void Clear();
    const QStringList& Lines() const { return FLines; }

    // The reading of Load without the server: StatusCode and MultiResponse (every line of the reply, each ended
    // by CR LF) into Lines.
    static bool ReadReply(int StatusCode, const QString& MultiResponse, QStringList& Lines);
    // Folder name (as on the wire) to count, the later line winning.
    static QHash<QString, int> CountsOf(const QStringList& Lines);

private:
    blog::BlogSession& FBlog;
    QStringList FLines;
    QHash<QString, int> FCounts;
};
