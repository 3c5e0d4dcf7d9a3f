/*
 * Keeps text keys with integers in buckets of binary search trees. Adding and finding both go
 * through FindNode, which hashes the key to a bucket and then walks down by comparison, so the
 * traits must give equal keys equal hashes. The trees are not rebalanced, and changing the size
 * takes the entries out and adds them anew. Freeing goes through freeTree, also on destruction.
 */
#include "foundation/U_HashList.h"

#include "foundation/Format.h"

namespace {

// Frees a tree without recursion: a tree of one bucket may be as deep as the list is long.
void freeTree(std::unique_ptr<THashNode> root)
{
    std::vector<std::unique_ptr<THashNode>> pending;
    if (root)
        pending.push_back(std::move(root));
    while (!pending.empty()) {
        // The node dies at the end of each turn, by then without children, so its destructor has
        // nothing to recurse into.
        std::unique_ptr<THashNode> node = std::move(pending.back());
        pending.pop_back();
        if (node->Left)
            pending.push_back(std::move(node->Left));
        if (node->Right)
            pending.push_back(std::move(node->Right));
    }
}

} // namespace

int HashString(QStringView S)
{
    quint32 h = 0;
    for (const QChar c : S) {
        // h is below 2^28 here, so h * 16 fits in 32 bits; bits that reach 28 and above are folded
        // into bits 4 to 7 and then masked off. "AB" gives 65 * 16 + 66 = 1106, with nothing to
        // fold.
        const quint32 a = h * 16 + c.unicode();
        h = a < (1u << 28) ? a : (a ^ ((a >> 28) << 4)) & ((1u << 28) - 1);
    }
    return int(h);
}

int TCaseSensitiveTraits::Hash(const QString& Key) const
{
    return HashString(Key);
}

int TCaseSensitiveTraits::Compare(const QString& Key1, const QString& Key2) const
{
    return Key1.compare(Key2, Qt::CaseSensitive);
}

THashList::THashList(const THashListTraits* Traits, int Size)
    : m_traits(Traits)
{
    if (!m_traits)
        throw EHashList(QStringLiteral("HashList must have traits"));
    SetSize(Size);
}

THashList::~THashList()
{
    Clear();
}

void THashList::SetSize(int NewSize)
{
    if (NewSize < 0)
        throw EHashList(Format(QStringLiteral("HashList: invalid size %d"), { NewSize }));
    if (NewSize == 0 && m_count > 0)
        throw EHashList(QStringLiteral("HashList: must be empty to set size to zero"));
    // Entries are taken out by a pre-order walk of each bucket and added again in the reverse order.
    std::vector<std::pair<QString, int>> entries;
    entries.reserve(size_t(m_count));
    for (const std::unique_ptr<THashNode>& root : m_buckets) {
        std::vector<const THashNode*> pending;
        if (root)
            pending.push_back(root.get());
        while (!pending.empty()) {
            const THashNode* node = pending.back();
            pending.pop_back();
            entries.emplace_back(node->Key, node->Value);
            if (node->Right)
                pending.push_back(node->Right.get());
            if (node->Left)
                pending.push_back(node->Left.get());
        }
    }
    // Clear also sets the count to 0, which the Add calls below bring back up; without it each
    // entry would count twice.
    Clear();
    m_buckets.clear();
    m_buckets.resize(size_t(NewSize));
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
        Add(entry->first, entry->second);
}

// Returns the owning pointer that holds Key or, when it is absent, the empty one where it belongs,
// so Add can fill it in place. Null only without buckets. A hash of -1 becomes 4294967295 and
// picks bucket 255 of 256.
std::unique_ptr<THashNode>* THashList::FindNode(const QString& Key)
{
    if (m_buckets.empty())
        return nullptr;
    // Unsigned, so that a traits object's negative hash still picks a bucket.
    std::unique_ptr<THashNode>* link = &m_buckets[quint32(m_traits->Hash(Key)) % quint32(m_buckets.size())];
    while (*link) {
        const int order = m_traits->Compare(Key, (*link)->Key);
        if (order == 0)
            break;
        link = order < 0 ? &(*link)->Left : &(*link)->Right;
    }
    return link;
}

const std::unique_ptr<THashNode>* THashList::FindNode(const QString& Key) const
{
    return const_cast<THashList*>(this)->FindNode(Key);
}

void THashList::Add(const QString& Key, int Value)
{
    std::unique_ptr<THashNode>* link = FindNode(Key);
    if (!link)
        throw EHashList(QStringLiteral("HashList: no buckets"));
    if (*link)
        throw EHashList(Format(QStringLiteral("Duplicate hash list entry: %s"), { Key }));
    *link = std::make_unique<THashNode>();
    (*link)->Key = Key;
    (*link)->Value = Value;
    ++m_count;
}

bool THashList::Find(const QString& Key, int& Value) const
{
    const std::unique_ptr<THashNode>* link = FindNode(Key);
    if (!link || !*link)
        return false;
    Value = (*link)->Value;
    return true;
}

void THashList::Clear()
{
    for (std::unique_ptr<THashNode>& root : m_buckets)
        freeTree(std::move(root));
    m_count = 0;
}
