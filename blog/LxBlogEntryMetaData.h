#pragma once

#include "foundation/DateTime.h"

#include <QByteArray>
#include <QStringList>

// The ".metaData" file of an entry: the time of its last save (server time), an integer and two lists of lines
// that the client keeps as they are from load to save. A plain value.
//
// File: UTF-8 lines; 1 the time in Unix seconds, 2 the integer, then list A, a line "----", list B.
class TLxBlogEntryMetaData
{
public:
    // Time: the server time of the entry's last save.
    explicit TLxBlogEntryMetaData(TDateTime Time_ = 0);

    TDateTime Time;
    qint64 Value = 0;
    QStringList ListA;
    QStringList ListB;

    // Lines 1 and 2 when present (a time that is no number gives 0 seconds; an integer that is no number or lies
    // outside 32 bits gives -1); the lines before the first "----" go to list A and those after it to list B,
    // every remaining line to list B when there is no "----".
    void Read(const QByteArray& File);
    QByteArray FileBytes() const;
};
