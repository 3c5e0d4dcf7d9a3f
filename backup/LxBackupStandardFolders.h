#pragma once

#include <QString>

#include <vector>

// One well-known folder of the user that the job editor offers in its Add menu.
struct TLxStandardFolder
{
    QString DisplayName; // translated
    QString Path; // with a trailing "/"
};

// The user's well-known folders that exist, in the editor's order: "My Documents" (the desktop's documents
// folder), "Thunderbird Profiles" (~/.thunderbird/) and "Firefox Settings" (~/.mozilla/firefox/). The list is
// read when it is made. Main thread (the names are translated).
class TLxStandardFoldersList
{
public:
    TLxStandardFoldersList();

    int Count() const { return int(FItems.size()); }
    const TLxStandardFolder& Items(int Index) const { return FItems.at(size_t(Index)); }
    // The folder of that display name; null when none.
    const TLxStandardFolder* FindByDisplayName(const QString& DisplayName) const;

private:
    std::vector<TLxStandardFolder> FItems;
};
