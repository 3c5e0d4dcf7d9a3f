#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

class QIODevice;
class TLxBlogEntry;

// A picture of an entry: a file in the entry's folder, stored under the UTF-8 bytes of its local name, and the
// 96 x 96 thumbnail the server makes of it ("." followed by the picture's name). Main thread.
class TLxBlogPicture
{
public:
    static constexpr int ThumbnailSize = 96;

    // A new picture with an empty thumbnail.
    TLxBlogPicture(TLxBlogEntry& Owner, qint64 Size, QByteArray FileName);

    TLxBlogEntry* Owner;
    QByteArray FileName; // compared byte for byte
    qint64 Size;
    QImage Thumbnail;

    // The file name read as text (UTF-8 when valid, else Windows-1252).
    QString DisplayName() const;
    // STOR of the stream (from its start) into the entry's folder; notifies "uploadPicture". One busy span.
    bool Upload(QIODevice& Stream);
    // DELE of the picture and of its thumbnail (whose result does not count); notifies "deletePicture". One busy
    // span.
    bool Delete();
    // DELE of the thumbnail alone, so that the server makes a new one at the next fetch. One busy span.
    bool DeleteThumbnail();

    // Decodes Data by its content and draws it centred into an emptied thumbnail; false, the thumbnail left
    // as it was, when Data is no picture Qt can read.
    bool SetThumbnailData(const QByteArray& Data);
    // An empty thumbnail.
    void ClearThumbnail();
};
