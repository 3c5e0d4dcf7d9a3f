/*
 * Finds a path in Names by a linear search in which the first match wins, and takes the address at
 * the same index of Urls.
 */
#include "foundation/LxWebLinks.h"

namespace {

qsizetype indexOfName(const QStringList& names, const QString& path)
{
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names.at(i).compare(path, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

QString TLxWebLinks::GetUrl(const QString& Path) const
{
    const qsizetype index = indexOfName(Names, Path);
    // A name with no entry at its index in Urls gives '', while HasLink still returns true for it.
    return index >= 0 && index < Urls.size() ? Urls.at(index) : QString();
}

bool TLxWebLinks::HasLink(const QString& Path) const
{
    return indexOfName(Names, Path) >= 0;
}
