#pragma once

#include "client/FileListModel.h"
#include "foundation/DateTime.h"

#include <QString>

#include <vector>

namespace session {
class Session;
}

// One hit of a search on the server, as the server's results file lists it.
struct TLxSearchResult
{
    // The kind of hit as the server reports it; kept, not used.
    qint32 ResultType = 0;
    QString FileName;
    // For a file the server folder that holds it, for a folder its own path; "/" for the home.
    QString Path;
    qint64 Size = 0;
    // Server time; 0 when the file gave none that could be read.
    TDateTime Date = 0;
    bool IsDirectory = false;

    bool operator==(const TLxSearchResult&) const = default;
};

using TLxSearchResults = std::vector<TLxSearchResult>;

// The hits of the server's results file FileName (an ini file: "general" with "count", then one section per hit
// named 0 to count - 1), in file order. A missing section is skipped, a missing key takes its default; the sections
// that are read are those the file holds, whatever the count claims. Empty when the file cannot be read. Any thread.
TLxSearchResults LoadSearchResults(const QString& FileName);

// The search view's rules over the hits, free of any window. Main thread where they read the session.
namespace client {

// The server's "path" as the client keeps it: "." and "" are "/", "./a" is "/a", anything else stays.
QString NormalizeSearchPath(const QString& Path);

// The hit is listed for the search Text: never in the blog's or the web files' folders; a hit of the mail "Inbox"
// only when Text without its wildcards occurs in the translated "Inbox" (in any case, as the server matches).
bool IsListedSearchHit(const TLxSearchResult& Hit, const QString& Text);

// What a row of the search list shows of a hit.
struct SearchHitTexts
{
    QString Caption;
    // The folder that holds the hit, in display names.
    QString Folder;
    // Empty for a folder.
    QString SizeText;
    // In local time; empty without a date.
    QString ModifiedText;
    FileIcon Icon;
};
SearchHitTexts SearchHitDisplay(const session::Session& Core, const TLxSearchResult& Hit);

// The search list's columns.
enum SearchColumn : int { scName = 0, scFolder = 1, scSize = 2, scModified = 3 };

// One row of the search list: its hit and what it shows.
struct SearchRow
{
    TLxSearchResult Hit;
    SearchHitTexts Texts;
};
// Rows in the order of Column: names and folders in the user's locale without regard to case, sizes and dates
// largest and newest first; the other way round when not Ascending. Rows that compare equal keep their order.
void SortSearchRows(std::vector<SearchRow>& Rows, int Column, bool Ascending);

// The list's font size after the key Text: "+" one point larger up to 13, "-" one point smaller down to 7.
int SteppedListFontSize(int Size, const QString& Text);

} // namespace client
