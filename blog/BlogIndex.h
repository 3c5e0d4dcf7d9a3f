#pragma once

#include "foundation/DateTime.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The lines of ".blogIndex": creation time "|" modification time "|" "1" or "0" (published) "|" the UTF-8 bytes of
// the entry's title, which name its folder once it has been saved. Times are Unix seconds of server time. The
// line is bytes: no text step, compared byte for byte. Pure.
namespace blog {

struct IndexRecord
{
    // Field 4; only a line with all four fields names a folder.
    QByteArray FolderName;
    bool HasFolderName = false;
    TDateTime Created = 0;
    TDateTime Modified = 0;
    bool Published = false;
};

// Splits at the first three "|", the folder name being the rest of the line. A creation time that is no number
// reads as 0 seconds; a modification time that is missing, no number or 0 gives ListedDate.
IndexRecord readIndexLine(QByteArrayView Line, TDateTime ListedDate);
QByteArray indexLine(TDateTime Created, TDateTime Modified, bool Published, const QString& Title);

} // namespace blog
