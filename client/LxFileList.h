#pragma once

#include <QString>

#include <vector>

// A file name with one flag of the caller's meaning.
struct TLxFile
{
    QString Name;
    bool Flag = false;
};

// A list of files that a command of the main window collects before it acts on them (the delete command keeps
// its paths here). A plain value; not thread-bound.
class TLxFileList
{
public:
    // Appends a new file and returns it; the reference holds until the next Add.
    TLxFile& Add(const QString& Name, bool Flag);
    // The file at Index, 0 <= Index < Count().
    const TLxFile& Items(int Index) const;
    int Count() const { return int(m_files.size()); }

private:
    std::vector<TLxFile> m_files;
};
