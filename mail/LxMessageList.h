#pragma once

#include <QList>

#include <array>
#include <atomic>
#include <functional>

class TLxMessage;

// The direction of the last message sort: 1 at program start, then the direction of the key last sorted on (1
// ascending, -1 descending). A sort with key 0 sorts in this direction. Safe from any thread; a sort reads it once.
extern std::atomic<qint32> MessageSortDirection;

// The messages of the selected folder, in the order of the last sort. The list owns the messages whose Owner it is
// (see TLxMessage).
//
// The header download fills it on a worker thread with Updating set, while the list view on the main thread leaves
// it alone until the download has finished; otherwise it is used on the main thread.
class TLxMessageList
{
public:
    // Sort keys.
    enum : quint8 { skUID = 1, skSize = 2, skDate = 3, skFrom = 4, skSubject = 5 };

    TLxMessageList();
    // Unbinds OnChange, then clears.
    ~TLxMessageList();
    TLxMessageList(const TLxMessageList&) = delete;
    TLxMessageList& operator=(const TLxMessageList&) = delete;

    // The key of the last sort: skUID .. skSubject.
    quint8 SortKey = skDate;
    // Per key (index 1 .. 5): the direction its last sort used; -1 before the first, so that the first sort on a key
    // is ascending.
    std::array<qint32, 6> SortDirections { -1, -1, -1, -1, -1, -1 };
    // While set, changes raise no OnChange (the list is being filled, maybe on another thread; its user refreshes
    // when the filling ends).
    std::atomic<bool> Updating { false };
    // Raised after the list or one of its messages changed: Sender is the list, or null for a message's flags.
    std::function<void(TLxMessageList* Sender)> OnChange;

    int Count() const { return m_items.size(); }
    TLxMessage* Items(int Index) const { return m_items.at(Index); }
    // -1 when the list does not hold it.
    int IndexOf(const TLxMessage* Message) const;

    // Appends Message, which becomes the list's own, then Changed.
    void Add(TLxMessage* Message);
    // Takes Message out without freeing it (its Owner becomes null), then Changed.
    void Remove(TLxMessage* Message);
    // Frees every message that no reading window shows and leaves the others to their readers, then Changed.
    void Clear();
    // Raises OnChange unless Updating.
    void Changed();
    // A Key other than 0 becomes SortKey and flips its direction, which becomes MessageSortDirection; 0 sorts again
    // by SortKey in MessageSortDirection. Then Changed.
    void Sort(quint8 Key);

private:
    friend class TLxMessage;

    QList<TLxMessage*> m_items;
};
