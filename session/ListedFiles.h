#pragma once

#include "session/FileFoundData.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace session {

// The entries of a listed folder, in listing order. Entries are plain values: a copy of the list is a
// snapshot that later listings do not touch.
using TFileFoundList = std::vector<TFileFoundData>;

// Name ends in ".mp3", in any case.
bool IsMp3(const QString& Name);
// The first entry named Name (case-sensitive); null when there is none. Valid while List is unchanged.
const TFileFoundData* FindListedFile(const TFileFoundList& List, const QString& Name);
// The size of the entry named Name; -1 when there is none.
qint64 GetListedFileSize(const QString& Name, const TFileFoundList& List);
// The entries' names in list order, without "..".
QStringList GetListedFileNames(const TFileFoundList& List);
// Copies of the entries named in Names, in the order of Names; names without an entry are left out.
TFileFoundList GetFFDList(const QStringList& Names, const TFileFoundList& List);
// Empties the list.
void ClearList(TFileFoundList& List);
// Empties the list and gives its storage back.
void FreeList(TFileFoundList& List);

} // namespace session
