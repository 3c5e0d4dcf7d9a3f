#pragma once

#include "foundation/Exception.h"

#include <QString>

#include <memory>
#include <vector>

// A table from text keys to integers with pluggable hashing and comparison: a fixed number of buckets,
// each the root of an unbalanced binary search tree. No lock: fill it on one thread, then read it from
// any number.

// The ELF hash of the characters of S (each UTF-16 unit taken as a byte would be, so texts in the Latin-1
// range hash like their Windows code page bytes); always within 0 .. 2^28 - 1, 0 for ''.
int HashString(QStringView S);

class THashListTraits
{
public:
    virtual ~THashListTraits() = default;
    virtual int Hash(const QString& Key) const = 0;
    // Negative, zero or positive, like a string comparison.
    virtual int Compare(const QString& Key1, const QString& Key2) const = 0;
};

// HashString and an ordinal, case-sensitive comparison.
class TCaseSensitiveTraits : public THashListTraits
{
public:
    int Hash(const QString& Key) const override;
    int Compare(const QString& Key1, const QString& Key2) const override;
};

struct THashNode
{
    QString Key;
    int Value = 0;
    std::unique_ptr<THashNode> Left;
    std::unique_ptr<THashNode> Right;
};

class EHashList : public Exception
{
public:
    using Exception::Exception;
};

class THashList
{
public:
    // Traits are not owned and must outlive the list; a list without traits raises EHashList.
    THashList(const THashListTraits* Traits, int Size);
    ~THashList();
    THashList(const THashList&) = delete;
    THashList& operator=(const THashList&) = delete;

    int Size() const { return int(m_buckets.size()); }
    int Count() const { return m_count; }

    // Spreads the entries over NewSize buckets. Raises EHashList for a negative size, and for 0 while
    // entries are present (the list is then unchanged).
    void SetSize(int NewSize);
    // Raises EHashList when Key is present (or the list has no buckets); the list is then unchanged.
    void Add(const QString& Key, int Value);
    // True and Value when Key is present; Value untouched otherwise.
    bool Find(const QString& Key, int& Value) const;
    void Clear();

private:
    std::unique_ptr<THashNode>* FindNode(const QString& Key);
    const std::unique_ptr<THashNode>* FindNode(const QString& Key) const;

    const THashListTraits* m_traits;
    std::vector<std::unique_ptr<THashNode>> m_buckets;
    int m_count = 0;
};
