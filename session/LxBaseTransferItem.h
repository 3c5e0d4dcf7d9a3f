#pragma once

#include <QString>

// The way of a transfer: upload, download, or a download into a temporary folder for opening.
enum TLxTransferDirection : quint8 { tdUpload = 0, tdDownload = 1, tdOpen = 2, tdNone = 3 };

// What a transfer moves where: the part of a queue item that a save-back watch keeps for its whole life
// (AssignBaseItem copies it out of the item). A plain value.
class TLxBaseTransferItem
{
public:
    // The file name at the source.
    QString SourceName;
    // Local for uploads, remote for downloads and opens.
    QString SourceFolder;
    // The file name at the destination.
    QString DestName;
    QString DestFolder;
    TLxTransferDirection Direction = tdUpload;
};
