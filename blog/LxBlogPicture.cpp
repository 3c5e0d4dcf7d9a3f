/*
 * Stores and deletes one picture in its entry's folder and keeps its thumbnail as a square image
 * in memory. Each server operation opens a busy span, has the owning entry change to its folder
 * and then names the file, so Owner must point to a living entry throughout.
 */
#include "blog/LxBlogPicture.h"

#include "blog/BlogSession.h"
#include "blog/BlogText.h"
#include "blog/LxBlogEntry.h"
#include "blog/LxBlogServerNotifier.h"
#include "session/LxFtpClient.h"

#include <QIODevice>
#include <QPainter>

TLxBlogPicture::TLxBlogPicture(TLxBlogEntry& Owner_, qint64 Size_, QByteArray FileName_)
    : Owner(&Owner_)
    , FileName(std::move(FileName_))
    , Size(Size_)
{
    ClearThumbnail();
}

QString TLxBlogPicture::DisplayName() const
{
    return DecodeUtf8OrAnsi(FileName);
}

bool TLxBlogPicture::Upload(QIODevice& Stream)
{
    blog::BlogSession& blog = Owner->Blog();
    const blog::BlogSession::Span span(blog);
    if (!Owner->ChangeToFolder())
        return false;
    Stream.seek(0);
    TLxFtpClient& ftp = blog.ftp();
    ftp.SetLocalStream(&Stream);
    ftp.SetHostFileName(blog::wireName(FileName));
    const bool stored = blog.Put();
    // The stream belongs to the caller, so the client must drop it whether or not the transfer
    // succeeded.
    ftp.SetLocalStream(nullptr);
    if (stored)
        blog::notifyServer(QStringLiteral("uploadPicture"));
    return stored;
}

bool TLxBlogPicture::Delete()
{
    blog::BlogSession& blog = Owner->Blog();
    const blog::BlogSession::Span span(blog);
    if (!Owner->ChangeToFolder())
        return false;
    TLxFtpClient& ftp = blog.ftp();
    ftp.SetHostFileName(blog::wireName(FileName));
    if (!blog.Dele())
        return false;
    // Reached only once the picture itself is gone, so a refused DELE of the picture leaves its
    // thumbnail in place.
    ftp.SetHostFileName(blog::wireName('.' + FileName));
    blog.Dele();
    blog::notifyServer(QStringLiteral("deletePicture"));
    return true;
}

bool TLxBlogPicture::DeleteThumbnail()
{
    blog::BlogSession& blog = Owner->Blog();
    const blog::BlogSession::Span span(blog);
    if (!Owner->ChangeToFolder())
        return false;
    blog.ftp().SetHostFileName(blog::wireName('.' + FileName));
    return blog.Dele();
}

bool TLxBlogPicture::SetThumbnailData(const QByteArray& Data)
{
    QImage picture;
    if (!picture.loadFromData(Data) || picture.isNull())
        return false;
    ClearThumbnail();
    QPainter painter(&Thumbnail);
    // Drawn without scaling: a 60 x 40 picture starts at (18, 28), while one 120 wide starts at
    // -12 and loses 12 pixels on each side.
    painter.drawImage((ThumbnailSize - picture.width()) / 2, (ThumbnailSize - picture.height()) / 2, picture);
    return true;
}

void TLxBlogPicture::ClearThumbnail()
{
    // A new QImage has undefined pixels until it is filled.
    Thumbnail = QImage(ThumbnailSize, ThumbnailSize, QImage::Format_RGB32);
    Thumbnail.fill(Qt::white);
}
