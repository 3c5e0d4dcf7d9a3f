/*
 * Holds a folder's messages, keeps their owner pointers in step with its own contents, and sorts
 * them. Each change is announced through Changed as its last step, so a handler sees the finished
 * list. Remove and Clear give up ownership under the mutex that TLxMessage::SetReaderCount takes
 * as well, which settles whether the list or the last reader frees a message.
 */
#include "mail/LxMessageList.h"

#include "mail/LxMessage.h"

#include <QDateTime>

#include <algorithm>
#include <limits>
#include <mutex>
#include <vector>

std::atomic<qint32> MessageSortDirection { 1 };

TLxMessageList::TLxMessageList() = default;

TLxMessageList::~TLxMessageList()
{
    // Clear ends in Changed, which would otherwise call the handler with a list that is being
    // destroyed.
    OnChange = nullptr;
    Clear();
}

int TLxMessageList::IndexOf(const TLxMessage* Message) const
{
    return int(m_items.indexOf(Message));
}

void TLxMessageList::Add(TLxMessage* Message)
{
    // Leaving the former list first keeps two lists from freeing the same message; that list
    // raises no OnChange. A message constructed for this list already names it as owner and is
    // only appended. It must not be in the list yet, or Clear would meet it twice.
    if (Message->m_owner && Message->m_owner != this)
        Message->m_owner->m_items.removeOne(Message);
    Message->m_owner = this;
    m_items.append(Message);
    Changed();
}

void TLxMessageList::Remove(TLxMessage* Message)
{
    // A message that is not in this list keeps its owner, and no change is raised.
    if (!m_items.removeOne(Message))
        return;
    {
        const std::lock_guard lock(TLxMessage::ownershipMutex());
        // From here on the last reader frees the message. If no window shows it, the caller has to
        // delete it or add it to a list.
        Message->m_owner = nullptr;
    }
    Changed();
}

void TLxMessageList::Clear()
{
    QList<TLxMessage*> items;
    // The list is already empty while its messages are being freed.
    items.swap(m_items);
    for (TLxMessage* message : items) {
        bool release = false;
        {
            const std::lock_guard lock(TLxMessage::ownershipMutex());
            message->m_owner = nullptr;
            release = message->m_readerCount <= 0;
        }
        // A message left to its readers may be freed by another thread once the lock is gone, so
        // it is not touched again here.
        if (release)
            delete message;
    }
    Changed();
}

void TLxMessageList::Changed()
{
    if (OnChange && !Updating)
        OnChange(this);
}

namespace {

// What one message is sorted by, read once per sort: the header's fields are decoded on every read.
struct SortEntry
{
    TLxMessage* message;
    qint64 number;
    QString text;
};

} // namespace

void TLxMessageList::Sort(quint8 Key)
{
    if (Key >= SortDirections.size())
        return;
    if (Key != 0) {
        SortKey = Key;
        // Directions start at -1, so the first sort by skSize turns to 1, ascending, and the next
        // one to -1.
        SortDirections[Key] = -SortDirections[Key];
        MessageSortDirection = SortDirections[Key];
    }
    // One copy for the whole sort: a direction that changed between two comparisons would make the
    // order inconsistent, which std::sort does not allow.
    const qint32 direction = MessageSortDirection;

    std::vector<SortEntry> entries;
    entries.reserve(m_items.size());
    for (TLxMessage* message : std::as_const(m_items)) {
        SortEntry entry { message, 0, QString() };
        switch (SortKey) {
        case skUID:
            entry.number = message->UID;
            break;
        case skSize:
            entry.number = message->Size;
            break;
        case skDate: {
            // A message without a readable date sorts as the oldest.
            const QDateTime date = message->date();
            entry.number = date.isValid() ? date.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
            break;
        }
        case skFrom:
            entry.text = message->from();
            break;
        default:
            entry.text = message->subject();
            break;
        }
        entries.push_back(std::move(entry));
    }
    const bool byText = SortKey == skFrom || SortKey == skSubject;
    std::sort(entries.begin(), entries.end(), [direction, byText](const SortEntry& a, const SortEntry& b) {
        // Text compares by character code, so "Zoe" comes before "anna" when ascending.
        const int order = byText ? a.text.compare(b.text, Qt::CaseSensitive)
                                 : (a.number < b.number ? -1 : (a.number > b.number ? 1 : 0));
        // Equal entries give 0 and so false in both directions, as std::sort requires. Their order
        // among themselves is not defined.
        return order * direction < 0;
    });
    for (std::size_t i = 0; i < entries.size(); ++i)
        m_items[qsizetype(i)] = entries[i].message;
    Changed();
}
