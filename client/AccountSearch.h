#pragma once

#include "client/LxSearchResults.h"
#include "client/ViewSwitching.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace session {
class Session;
class SessionServices;
} // namespace session

namespace client {

// What the search view asks of the client. client::ClientApp is the one implementation; tests use a fake.
class SearchWindow
{
public:
    virtual ~SearchWindow() = default;

    // Shows the file list in Path (see ViewSwitching::OpenFolder).
    virtual bool OpenFolder(const QString& Path, ViewSwitching::OpenFolderMode Mode) = 0;
    // Shows the file list in Folder and opens FileName there (see ViewSwitching::OpenFileAt).
    virtual void OpenFileAt(const QString& FileName, const QString& Folder, bool ShowFolder) = 0;
    // Hands the MP3 files Names of the server folder Folder to the player: played at once, or with Enqueue added.
    virtual void PlayFiles(const QStringList& Names, const QString& Folder, bool Enqueue) = 0;
    // Back to the view shown before the search view.
    virtual void GoToPreviousView() = 0;
};

// What the search shows; the search view implements it.
class SearchDisplay
{
public:
    virtual ~SearchDisplay() = default;

    virtual void SetSearchStatus(const QString& Text) = 0;
    // The rows (AccountSearch::Rows) changed: emptied, filled or sorted again.
    virtual void ShowHits() = 0;
    // The list of hits takes the focus.
    virtual void FocusHits() = 0;
};

// The search of the account on the server behind the search view: the SITE command, the results file, the rows
// with their order, and opening a hit. Works on the session object and its services, asks the window for the rest.
// Main thread; the SITE command and the download let events run, so the view's handlers can come in meanwhile.
class AccountSearch
{
public:
    AccountSearch(
        session::Session& Core, session::SessionServices& Services, SearchWindow& Window, SearchDisplay& Display);

    // A search runs (Cancel clears it early); the window's Files action and F3 wait meanwhile.
    bool IsSearching = false;
    // The list's order: its column (see SearchColumn) and direction.
    int SortColumn = scName;
    bool SortAscending = true;
    // The listed hits in the list's order.
    std::vector<SearchRow> Rows;

    // Searches the account for Text ("*" when empty) and lists the hits, with the outcome in the status. Ignored
    // while a search runs, which holds the main connection.
    void Search(const QString& Text);
    // "SITE SEARCH Text": True for a 200 (ResultFile names the results file in the home) or a 201 (nothing found,
    // ResultFile empty); False for any other reply.
    bool SendSearchCommand(const QString& Text, QString& ResultFile);
    // An empty list and status.
    void ClearSearch();

    // A click on the header of Column: the same column again turns the order round, another one keeps it.
    void ColumnClick(int Column);

    // Opening the hit of Row (nothing for a row out of range): an MP3 file plays, a folder shows in the file list, a
    // file opens there.
    void OpenHit(int Row);
    // Opens a folder or file hit (not playing it).
    void miOpenClick(int Row);
    void miGotoFolderClick(int Row);
    // The hit's MP3 file to the player, played now.
    void miStreamClick(int Row);
    // Back to the view before.
    void acCancelExecute();

private:
    const SearchRow* rowAt(int Row) const;
    // Reads the results file ResultFile of the home into hits; none when it cannot be fetched.
    TLxSearchResults FetchResults(const QString& ResultFile);
    void ListHits(const TLxSearchResults& Hits, const QString& Text);

    session::Session& FCore;
    session::SessionServices& FServices;
    SearchWindow& FWindow;
    SearchDisplay& FDisplay;
    bool FRunning = false;
};

} // namespace client
