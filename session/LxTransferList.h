#pragma once

#include "session/ListedFiles.h"
#include "session/LxTransferItem.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <memory>

// Flags given to the transfer engine's start and to TLxTransferList::Add; other bits have no effect.
using TLxTransferOptions = int;
namespace session {
// The caller has set the client's local stream as the local side.
constexpr TLxTransferOptions transferToStream = 2;
// An existing destination is replaced without asking.
constexpr TLxTransferOptions transferOverwriteSilently = 8;
} // namespace session

// The transfer engine's queue: items in queue order, the first being the current one. The list owns its
// items; one that was removed is gone. Main thread only.
class TLxTransferList
{
public:
    // Appends one item per name of Names, in order. SourceFolder is stored without trailing separators (the
    // root folder stays "/"), DestFolder as given. An upload's size and folder flag come from the local file
    // (a symbolic link to a folder is no folder: walks never descend into one), a download's from its entry in
    // ListedFiles (size -1 and no folder when there is none). Pending events (also those queued before the
    // handler that calls it) are dispatched between items so that the window keeps painting; user input waits until the
    // whole list is queued, so that nothing typed or clicked meanwhile can act on a half-built queue.
    void Add(TLxTransferDirection Direction, const QStringList& Names, const QString& SourceFolder,
        const QString& DestFolder, const session::TFileFoundList& ListedFiles, TLxTransferOptions Options);
    int Count() const { return int(FItems.size()); }
    // Null unless 0 <= Index < Count.
    TLxTransferItem* GetItem(int Index) const;
    // The current item; false when the queue is empty.
    bool GetFirst(TLxTransferItem*& Item) const;
    // Traces the count, then removes and frees the current item when there is one.
    void RemoveCurrentItem();
    void Clear();
    // Whether the entry named Name in Listing is a folder; false, with the trace "GetIsDirectory: file not
    // found in ffd", when there is none.
    static bool GetIsDirectory(const QString& Name, const session::TFileFoundList& Listing);

private:
    std::deque<std::unique_ptr<TLxTransferItem>> FItems;
};
