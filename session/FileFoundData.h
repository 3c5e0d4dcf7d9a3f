#pragma once

#include "foundation/DateTime.h"

#include <QString>

#include <memory>

// One remote entry as the client keeps it: a row of the file list, an entry of a listed folder, an item of
// the transfer engine's folder listings. A plain value, built from a parsed listing line; not thread-bound.
class TFileFoundData
{
public:
    // Size -1 means the listing gave a size that could not be read.
    TFileFoundData(QString Name, bool IsDirectory, qint64 Size, TDateTime Date);

    std::unique_ptr<TFileFoundData> Clone() const;

    // False for folders and for "..", which the listing may not mark as a folder.
    bool IsPlainFile() const;

    const QString& Name() const { return FName; }
    bool IsDirectory() const { return FIsDirectory; }
    qint64 Size() const { return FSize; }
    TDateTime Date() const { return FDate; }

private:
    QString FName;
    bool FIsDirectory;
    qint64 FSize;
    TDateTime FDate;
};
