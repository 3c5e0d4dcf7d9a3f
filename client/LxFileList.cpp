/*
 * Appends entries and reads them by position; a bad index throws.
 */
#include "client/LxFileList.h"

TLxFile& TLxFileList::Add(const QString& Name, bool Flag)
{
    return m_files.emplace_back(TLxFile { Name, Flag });
}

const TLxFile& TLxFileList::Items(int Index) const
{
    return m_files.at(size_t(Index));
}
