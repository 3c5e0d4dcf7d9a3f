/*
 * Holds one listed entry by value and counts it as a plain file only when neither its folder flag
 * nor its name rules that out.
 */
#include "session/FileFoundData.h"

#include <utility>

TFileFoundData::TFileFoundData(QString Name, bool IsDirectory, qint64 Size, TDateTime Date)
    : FName(std::move(Name))
    , FIsDirectory(IsDirectory)
    , FSize(Size)
    , FDate(Date)
{
}

std::unique_ptr<TFileFoundData> TFileFoundData::Clone() const
{
    return std::make_unique<TFileFoundData>(*this);
}

bool TFileFoundData::IsPlainFile() const
{
    return !FIsDirectory && FName != u"..";
}
