/*
 * Tracks audio stream requests under numbers that are used again after a while. A request is
 * added, has its state set as it opens and is removed once its open has been dealt with; StopAll
 * only marks it, so whoever finishes the open can still look the mark up. Lookups by number share
 * one search from the back of the list, done under the queue's lock because the iterator it gives
 * holds only until the next change.
 */
#include "player/LxStreamQueue.h"

#include "foundation/LxDebugUtils.h"

#include <algorithm>

namespace {

// The last request with that number, or the end; Ids repeat after MaxId, and the newest one is meant.
template <typename Items> auto findLast(Items& List, int Id)
{
    const auto found = std::find_if(List.rbegin(), List.rend(), [Id](const TLxStreamData& d) { return d.Id == Id; });
    // base() of a reverse iterator points one past its element, hence the step back: with Ids 5,
    // 7, 5 a search for 5 has base() at index 3 and gives index 2.
    return found == List.rend() ? List.end() : std::prev(found.base());
}

} // namespace

int TLxStreamQueue::Add(const QString& Url, const QString& Path)
{
    const std::lock_guard lock(FLock);
    // FNextId starts at -1, so the first number is 0; after 1000 the next would be 1001, above
    // MaxId, and becomes 0.
    FNextId = FNextId + 1 > MaxId ? 0 : FNextId + 1;
    FItems.push_back(TLxStreamData { FNextId, TLxStreamData::StateNew, false, Url, Path });
    return FNextId;
}

std::optional<TLxStreamData> TLxStreamQueue::Find(int Id) const
{
    const std::lock_guard lock(FLock);
    const auto found = findLast(FItems, Id);
    if (found == FItems.end())
        return std::nullopt;
    return *found;
}

void TLxStreamQueue::Remove(int Id)
{
    const std::lock_guard lock(FLock);
    const auto found = findLast(FItems, Id);
    if (found != FItems.end())
        FItems.erase(found);
}

void TLxStreamQueue::SetState(int Id, quint8 State)
{
    const std::lock_guard lock(FLock);
    const auto found = findLast(FItems, Id);
    if (found != FItems.end())
        found->State = State;
}

bool TLxStreamQueue::IsStopped(int Id) const
{
    const std::lock_guard lock(FLock);
    const auto found = findLast(FItems, Id);
    return found != FItems.end() && found->Stopped;
}

void TLxStreamQueue::StopAll()
{
    const std::lock_guard lock(FLock);
    for (TLxStreamData& d : FItems)
        d.Stopped = true;
}

QStringList TLxStreamQueue::TakeFinished()
{
    const std::lock_guard lock(FLock);
    QStringList paths;
    for (const TLxStreamData& d : FItems) {
        if (d.State == TLxStreamData::StateStarted)
            paths.append(d.Path);
    }
    // Collecting and erasing share one lock, or a request started in between would leave the queue
    // without its path being returned.
    std::erase_if(FItems, [](const TLxStreamData& d) { return d.State == TLxStreamData::StateStarted; });
    return paths;
}

void TLxStreamQueue::PrintTable() const
{
    QStringList lines;
    {
        const std::lock_guard lock(FLock);
        for (const TLxStreamData& d : FItems)
            lines.append(QStringLiteral("%1 %2 %3 %4 %5")
                             .arg(QString::number(d.Id), QString::number(d.State),
                                 d.Stopped ? QStringLiteral("1") : QStringLiteral("0"), d.Url, d.Path));
    }
    // Traced outside the lock: the trace's sink may take locks of its own.
    if (lines.isEmpty()) {
        DebugTrace(QStringLiteral("Empty"));
        return;
    }
    for (const QString& line : lines)
        DebugTrace(line);
    DebugTrace(QString());
}

int TLxStreamQueue::Count() const
{
    const std::lock_guard lock(FLock);
    return static_cast<int>(FItems.size());
}
