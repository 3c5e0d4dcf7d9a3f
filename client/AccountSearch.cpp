/*
 * Asks the server to search the account and turns its results file into a sorted list of rows.
 * Search drives the steps: SendSearchCommand gets the file's name, FetchResults downloads and
 * parses it, and ListHits filters, sorts and reports. The click handlers take a row number, find
 * the hit through rowAt and hand it to the window. Rows and the sort settings are shared by all of
 * this, and a change to the list is followed by ShowHits.
 */
#include "client/AccountSearch.h"

#include "foundation/Format.h"
#include "foundation/Translate.h"
#include "session/ListedFiles.h"
#include "session/LxFtpUtils.h"
#include "session/Session.h"
#include "session/SessionServices.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace client {

AccountSearch::AccountSearch(
    session::Session& Core, session::SessionServices& Services, SearchWindow& Window, SearchDisplay& Display)
    : FCore(Core)
    , FServices(Services)
    , FWindow(Window)
    , FDisplay(Display)
{
}

void AccountSearch::Search(const QString& Text)
{
    // The SITE command lets events run: a second Enter meanwhile would send on a busy connection.
    if (FRunning)
        return;
    // Two flags, because acCancelExecute clears IsSearching while the command may still run.
    // FRunning stays set until this call returns, so the guard above rests on it alone.
    FRunning = true;
    IsSearching = true;
    const auto done = qScopeGuard([this] {
        IsSearching = false;
        FRunning = false;
    });
    const QString text = Text.isEmpty() ? QStringLiteral("*") : Text;
    FDisplay.SetSearchStatus(Format(_("Searching for \"%s\"..."), { text }));
    // Emptied before the command goes out: a click on an old row while events run finds nothing in
    // rowAt.
    Rows.clear();
    FDisplay.ShowHits();
    QString resultFile;
    if (!SendSearchCommand(text, resultFile))
        FDisplay.SetSearchStatus(_("Search failed! Please try again later."));
    else if (resultFile.isEmpty())
        FDisplay.SetSearchStatus(Format(_("No files or directories matching \"%s\" found."), { text }));
    else
        ListHits(FetchResults(resultFile), text);
}

bool AccountSearch::SendSearchCommand(const QString& Text, QString& ResultFile)
{
    ResultFile.clear();
    QString reply;
    SendSiteCommand(FCore, FCore.ftp(), QStringLiteral("SEARCH"), Text, reply);
    if (reply.startsWith(QLatin1String("200"))) {
        // "200 hits.txt" gives at = 0 and the name "hits.txt". Without a blank after the code the
        // name stays empty, which Search reports as nothing found.
        const qsizetype at = reply.indexOf(QLatin1String("200 "));
        ResultFile = at < 0 ? QString() : reply.mid(at + 4);
        FDisplay.FocusHits();
        return true;
    }
    return reply.startsWith(QLatin1String("201"));
}

TLxSearchResults AccountSearch::FetchResults(const QString& ResultFile)
{
    QString local;
    const bool fetched = FServices.DownloadSettingsFile(ResultFile, local);
    TLxSearchResults hits;
    if (fetched && QFileInfo::exists(local))
        hits = LoadSearchResults(local);
    // Only after the parsing above, which reads this copy. A failed download that still set a path
    // is cleaned up too.
    if (!local.isEmpty())
        QFile::remove(local);
    return hits;
}

// Appends to Rows, so it relies on Search having emptied them.
void AccountSearch::ListHits(const TLxSearchResults& Hits, const QString& Text)
{
    int files = 0;
    int folders = 0;
    for (const TLxSearchResult& hit : Hits) {
        if (!IsListedSearchHit(hit, Text))
            continue;
        // Counted after the filter, so the two numbers in the status add up to the rows listed.
        ++(hit.IsDirectory ? folders : files);
        Rows.push_back({ hit, SearchHitDisplay(FCore, hit) });
    }
    SortSearchRows(Rows, SortColumn, SortAscending);
    FDisplay.ShowHits();
    FDisplay.SetSearchStatus(Format(_("%d files and %d directories matching \"%s\" found."), { files, folders, Text }));
}

void AccountSearch::ClearSearch()
{
    Rows.clear();
    FDisplay.ShowHits();
    FDisplay.SetSearchStatus(QString());
}

void AccountSearch::ColumnClick(int Column)
{
    // From scName ascending, a click on scName gives descending; a click on another column then
    // sorts that one descending too.
    if (Column == SortColumn)
        SortAscending = !SortAscending;
    else
        SortColumn = Column;
    SortSearchRows(Rows, SortColumn, SortAscending);
    FDisplay.ShowHits();
}

// The pointer goes into Rows and holds only until they are next changed or sorted. With three
// rows, 0 to 2 are valid; -1 and 3 give null.
const SearchRow* AccountSearch::rowAt(int Row) const
{
    return Row >= 0 && Row < int(Rows.size()) ? &Rows[size_t(Row)] : nullptr;
}

void AccountSearch::OpenHit(int Row)
{
    const SearchRow* row = rowAt(Row);
    if (!row)
        return;
    // Only a file plays: a folder named like an MP3 file opens as a folder.
    if (!row->Hit.IsDirectory && session::IsMp3(row->Hit.FileName))
        miStreamClick(Row);
    else
        miOpenClick(Row);
}

void AccountSearch::miOpenClick(int Row)
{
    const SearchRow* row = rowAt(Row);
    if (!row)
        return;
    // Copies: the window's roads let events run, and a new search may replace the rows meanwhile.
    const TLxSearchResult hit = row->Hit;
    if (hit.IsDirectory)
        FWindow.OpenFolder(hit.Path, ViewSwitching::ofShow);
    else
        FWindow.OpenFileAt(hit.FileName, hit.Path, true);
}

void AccountSearch::miGotoFolderClick(int Row)
{
    if (const SearchRow* row = rowAt(Row)) {
        // Copied for the same reason as in miOpenClick.
        const QString path = row->Hit.Path;
        FWindow.OpenFolder(path, ViewSwitching::ofShow);
    }
}

void AccountSearch::miStreamClick(int Row)
{
    const SearchRow* row = rowAt(Row);
    if (!row)
        return;
    // The hit's path is "/" for the home and starts with "/" below it: joined to the home folder without a second
    // "/", which would end up in the player's track names.
    const QString& path = row->Hit.Path;
    // With a home of "/home/u", the path "/music" gives "/home/u/music", "music" gives the same,
    // and "/" leaves the home as it is.
    QString folder = FCore.session.HomeDir;
    if (path != QLatin1String("/"))
        folder += path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
    const QString name = row->Hit.FileName;
    FWindow.PlayFiles({ name }, folder, false);
}

void AccountSearch::acCancelExecute()
{
    // Does not stop the command: a new search is refused until the running one returns.
    IsSearching = false;
    FWindow.GoToPreviousView();
}

} // namespace client
