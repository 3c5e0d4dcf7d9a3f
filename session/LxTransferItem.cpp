/*
 * Paths are worked out from the item's current folder, name and direction at each call, so they
 * follow a change to these fields at once.
 */
#include "session/LxTransferItem.h"

#include "foundation/LxDebugUtils.h"

namespace {

QString joinWith(const QString& Folder, const QString& Separator, const QString& Name)
{
    if (Folder.isEmpty())
        return Name;
    // The root folder, or a destination folder given with a trailing separator, gets no second one.
    if (!Separator.isEmpty() && Folder.endsWith(Separator))
        return Folder + Name;
    return Folder + Separator + Name;
}

} // namespace

void TLxTransferItem::Clear()
{
    DebugTrace(QStringLiteral("TLxTransferItem.Clear"));
    *this = TLxTransferItem();
    Direction = tdNone;
    // A default-constructed item starts with activity taUploading and sizes of 0, so these must be
    // set after the reset: 0 would read as an empty file, -1 as unknown.
    Activity = taNone;
    FileSize = -1;
    BytesDone = -1;
    ProgressDelta = -1;
}

QString TLxTransferItem::SourceSeparator() const
{
    return Direction == tdNone ? QString() : QStringLiteral("/");
}

QString TLxTransferItem::DestSeparator() const
{
    return QStringLiteral("/");
}

QString TLxTransferItem::SourcePath() const
{
    return joinWith(SourceFolder, SourceSeparator(), SourceName);
}

QString TLxTransferItem::DestPath() const
{
    return joinWith(DestFolder, DestSeparator(), DestName);
}

void AssignBaseItem(TLxBaseTransferItem& Base, const TLxTransferItem& Item)
{
    // Assigning through the base type leaves out the progress and the flags.
    Base = static_cast<const TLxBaseTransferItem&>(Item);
}
