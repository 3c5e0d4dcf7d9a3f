#pragma once

#include "foundation/VersInfo.h"

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QSize>

// Pictures of one size, by index, as a list view's large images use them.
class TImageList
{
public:
    explicit TImageList(QSize Size)
        : m_size(Size)
    {
    }

    QSize Size() const { return m_size; }
    int Count() const { return int(m_images.size()); }
    // Appends Picture, fitted into the list's size and centred on a transparent ground; returns its index.
    int Add(const QPixmap& Picture);
    QPixmap Image(int Index) const { return m_images.value(Index); }
    void Clear() { m_images.clear(); }

private:
    QSize m_size;
    QList<QPixmap> m_images;
};

// The client's first data module, living for the whole program: the running program's version record and the
// file list's thumbnails. Main thread only.
class TdmMain : public QObject
{
public:
    explicit TdmMain(QObject* Parent = nullptr);

    // "major.minor.release" of the running program; with AddBlank a blank follows.
    QString GetVersionString(bool AddBlank) const;

    TSMVersionInfo SMVersionInfo;
    TImageList ilThumbnails { QSize(96, 96) };
};
