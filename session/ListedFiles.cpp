/*
 * Finds and copies entries of a folder listing by exact name. The lookups share one linear scan,
 * so among duplicate names the first entry supplies both size and copy.
 */
#include "session/ListedFiles.h"

#include "foundation/LxStrUtils.h"

namespace session {

bool IsMp3(const QString& Name)
{
    return LowerFileExt(Name) == QLatin1String(".mp3");
}

const TFileFoundData* FindListedFile(const TFileFoundList& List, const QString& Name)
{
    for (const TFileFoundData& entry : List) {
        if (entry.Name() == Name)
            return &entry;
    }
    return nullptr;
}

qint64 GetListedFileSize(const QString& Name, const TFileFoundList& List)
{
    // A result of -1 can also come from an entry whose own size is -1.
    const TFileFoundData* entry = FindListedFile(List, Name);
    return entry ? entry->Size() : -1;
}

QStringList GetListedFileNames(const TFileFoundList& List)
{
    QStringList names;
    for (const TFileFoundData& entry : List) {
        if (entry.Name() != QLatin1String(".."))
            names.append(entry.Name());
    }
    return names;
}

// A name repeated in Names is copied once per mention.
TFileFoundList GetFFDList(const QStringList& Names, const TFileFoundList& List)
{
    TFileFoundList found;
    for (const QString& name : Names) {
        if (const TFileFoundData* entry = FindListedFile(List, name))
            found.push_back(*entry);
    }
    return found;
}

void ClearList(TFileFoundList& List)
{
    List.clear();
}

void FreeList(TFileFoundList& List)
{
    // The temporary takes over the storage and frees it at the end of the statement; clear() alone
    // keeps the capacity.
    TFileFoundList().swap(List);
}

} // namespace session
