/*
 * Turns names into transfer items, filling in size and folder flag up front, and hands them out
 * from the front while new ones join at the back. The entries of an expanded folder therefore come
 * after everything already queued. Items are held by pointer, so one keeps its address while the
 * queue grows, until it is removed or the list is cleared.
 */
#include "session/LxTransferList.h"

#include "foundation/Format.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/LxStrUtils.h"
#include "platform/net/EventPump.h"
#include "session/LocalFiles.h"

#include <QFileInfo>

void TLxTransferList::Add(TLxTransferDirection Direction, const QStringList& Names, const QString& SourceFolder,
    const QString& DestFolder, const session::TFileFoundList& ListedFiles, TLxTransferOptions Options)
{
    // "/pub/" is stored as "/pub" and "/" stays "/"; an empty folder stays empty, which makes the
    // source path the bare name.
    QString sourceFolder = StripTrailingSlashes(SourceFolder);
    // Stripping the root folder to nothing would make every source path relative.
    if (sourceFolder.isEmpty() && !SourceFolder.isEmpty())
        sourceFolder = QStringLiteral("/");
    for (const QString& name : Names) {
        auto item = std::make_unique<TLxTransferItem>();
        DebugTrace(QStringLiteral("Adding transfer list item ") + name);
        item->Direction = Direction;
        item->SourceName = name;
        item->DestName = name;
        item->SourceFolder = sourceFolder;
        item->DestFolder = DestFolder;
        item->ToStream = (Options & session::transferToStream) != 0;
        item->OverwriteSilently = (Options & session::transferOverwriteSilently) != 0;
        if (Direction == tdUpload) {
            const QString path = session::JoinLocalPath(name, sourceFolder);
            const QFileInfo info(path);
            item->FileSize = session::LocalFileSize(path);
            // isDir follows a symbolic link to its target, hence the second test.
            item->IsFolder = info.isDir() && !info.isSymLink();
            item->Activity = taUploading;
        } else {
            item->FileSize = session::GetListedFileSize(name, ListedFiles);
            item->IsFolder = GetIsDirectory(name, ListedFiles);
            // Size -1 alone could also mean an unknown size, so the missing entry gets a flag of
            // its own.
            item->Unlisted = !session::FindListedFile(ListedFiles, name);
            item->Activity = taDownloading;
        }
        // The item joins the queue only after the events have run: with names a and b, handlers
        // running during b's turn find a queued but not yet b.
        platform::net::processQueuedEvents(QEventLoop::ExcludeUserInputEvents);
        FItems.push_back(std::move(item));
    }
}

TLxTransferItem* TLxTransferList::GetItem(int Index) const
{
    if (Index < 0 || Index >= Count())
        return nullptr;
    return FItems[size_t(Index)].get();
}

bool TLxTransferList::GetFirst(TLxTransferItem*& Item) const
{
    Item = FItems.empty() ? nullptr : FItems.front().get();
    return Item != nullptr;
}

// Frees the item, so pointers to it from GetItem or GetFirst end here.
void TLxTransferList::RemoveCurrentItem()
{
    DebugTrace(Format(QStringLiteral("TLxTransferList.RemoveCurrentItem count=%d"), { Count() }));
    if (!FItems.empty())
        FItems.pop_front();
}

void TLxTransferList::Clear()
{
    FItems.clear();
}

bool TLxTransferList::GetIsDirectory(const QString& Name, const session::TFileFoundList& Listing)
{
    if (const TFileFoundData* entry = session::FindListedFile(Listing, Name))
        return entry->IsDirectory();
    DebugTrace(QStringLiteral("GetIsDirectory: file not found in ffd"));
    return false;
}
