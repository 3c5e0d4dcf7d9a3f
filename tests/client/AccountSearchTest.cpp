/*
 * Drives AccountSearch from search text to opened hit and checks it from both ends: the commands
 * and files on the server, and the rows, status and window calls on the client. SetUp logs a
 * session in over the relay and lays out a fixed set of files in the home; the counts and orders
 * the tests expect follow from that set. Search returns with its result in place, so the checks
 * can stand right after it. One fake serves as window and display with a single event log, which
 * tests of opening clear after the search so that only the calls of opening remain.
 */
#include "client/AccountSearch.h"
#include "client/MainSession.h"
#include "foundation/LxStrUtils.h"
#include "foundation/ProgramObjects.h"
#include "session/SessionServices.h"
#include "tests/support/FakeSessionWindow.h"
#include "tests/support/LoggedInSession.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/RelayedService.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPrinters.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

// Searching the account against the emulator behind the relay: the SITE command, the results file, the listed rows,
// their order and what opening a hit asks of the window, with a fake window and display that log what they are told.

namespace {

using client::AccountSearch;

const QString kHome = QStringLiteral("/users/alice");

// The search's window and display: every call logged ("Status ...", "Hits 3", "Focus", "OpenFolder /a 0",
// "OpenFileAt a.txt /a 1", "Play /users/alice/a:x.mp3 0", "Back").
class FakeSearchWindow : public client::SearchWindow, public client::SearchDisplay
{
public:
    // Success is what the search is told for any folder. The mode is logged as its enum number, so
    // expected strings end in 0 for the enumerator with that value.
    bool OpenFolder(const QString& Path, client::ViewSwitching::OpenFolderMode Mode) override
    {
        events.append(QStringLiteral("OpenFolder %1 %2").arg(Path).arg(int(Mode)));
        return true;
    }
    void OpenFileAt(const QString& FileName, const QString& Folder, bool ShowFolder) override
    {
        events.append(QStringLiteral("OpenFileAt %1 %2 %3").arg(FileName, Folder).arg(int(ShowFolder)));
    }
    void PlayFiles(const QStringList& Names, const QString& Folder, bool Enqueue) override
    {
        events.append(QStringLiteral("Play %1:%2 %3").arg(Folder, Names.join(QLatin1Char(','))).arg(int(Enqueue)));
    }
    void GoToPreviousView() override { events.append(QStringLiteral("Back")); }

    // The log holds the interim "Searching for" text as well as the result; status keeps just the
    // latest one.
    void SetSearchStatus(const QString& Text) override
    {
        status = Text;
        events.append(QStringLiteral("Status ") + Text);
    }
    // Counts the rows at the moment of the call, so Rows must be filled before the display is told
    // to show them.
    void ShowHits() override { events.append(QStringLiteral("Hits ") + QString::number(search->Rows.size())); }
    void FocusHits() override { events.append(QStringLiteral("Focus")); }

    // The search takes this window by reference in its constructor, so the link back can only be
    // set afterwards. SetUp does that before the first search; ShowHits reads it without a null
    // check.
    AccountSearch* search = nullptr;
    QStringList events;
    QString status;
};

class Search : public ::testing::Test
{
protected:
    // The service must run before the login, and the login must be done before the temp folder's
    // path is used. A fatal failure inside a helper only leaves that helper, so
    // ASSERT_NO_FATAL_FAILURE is what stops SetUp here.
    void SetUp() override
    {
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        ASSERT_TRUE(temp.isValid());
        ASSERT_NO_FATAL_FAILURE(testsupport::logInDirectly(
            core, service, temp.filePath(QStringLiteral("Orvan")), testsupport::TransferConnection::Closed));
        ASSERT_TRUE(QDir().mkpath(core.files.TempFolder));
        client::LoadFolderCaptions(core);
        // The server's home as a folder on disk. Test files are written straight into it, so they
        // leave no transfer commands in the server's log.
        home = service.server().homePath();
        window.search = &search;
        // The name "notes" occurs in five of these files, but the two below "._myblog_" and
        // "._mywebfiles_" are not listed. Three files remain, and with the folder Docs/Notes made
        // below a search for "notes" gives 3 files and 1 directory. The sizes of the three differ
        // (10, 2000 and 1), so sorting by size has one right order.
        for (const auto& [path, size] : std::initializer_list<std::pair<const char*, int>> { { "Notes.txt", 10 },
                 { "_mymusic_/Song.mp3", 300 }, { "Docs/big notes.txt", 2000 }, { "Docs/a-notes.txt", 1 },
                 { "._myblog_/notes.html", 5 }, { "._mywebfiles_/notes.txt", 5 } })
            ASSERT_NO_FATAL_FAILURE(
                testsupport::writeFile(home + QLatin1Char('/') + QLatin1String(path), QByteArray(size, 'x')));
        ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Docs/Notes")));
    }

    void configure(const QJsonObject& Config) { ASSERT_TRUE(service.server().setConfig(Config)); }
    // The log covers the whole test, so a test that compares the full list also proves that no
    // second search was sent.
    QStringList searches()
    {
        return service.server()
            .commandLines(QStringLiteral("alice"))
            .filter(QRegularExpression(QStringLiteral("^SITE SEARCH")));
    }
    // Gives the captions in row order, as the user reads them. They can differ from the server's
    // names: "_mymusic_" reads "My Music".
    QStringList captions()
    {
        QStringList list;
        for (const client::SearchRow& row : search.Rows)
            list.append(row.Texts.Caption);
        return list;
    }
    // The files left in the temp folder and the results files in the home.
    QStringList localFiles()
    {
        QStringList list;
        // Looks into subfolders and at names with a leading dot too, so a leftover results file
        // can't go unnoticed.
        QDirIterator it(core.files.TempFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            list.append(it.next());
        return list;
    }
    QStringList resultFiles()
    {
        // QDir leaves out names with a leading dot unless Hidden is asked for, and the results
        // files have one.
        return QDir(home).entryList({ QStringLiteral(".searchresult*") }, QDir::Files | QDir::Hidden);
    }
    // Compares the whole caption, so "Notes" finds the folder and not "Notes.txt". A caption that
    // isn't there marks the test as failed but lets it run on with -1.
    int rowOf(const QString& Caption)
    {
        for (size_t i = 0; i < search.Rows.size(); ++i)
            if (search.Rows[i].Texts.Caption == Caption)
                return int(i);
        ADD_FAILURE() << "no row " << Caption.toStdString();
        return -1;
    }

    // Members are built from here down and destroyed in reverse. The search therefore goes before
    // the window and the session it refers to, and core, a reference into main, must stay below
    // main.
    testsupport::ProgramFolder programFolder;
    foundation::ProgramObjects objects { foundation::Program::Client };
    testsupport::RelayedService service;
    testsupport::FakeSessionWindow sessionWindow;
    // Before the session, which cleans the temp folder inside it at its end.
    QTemporaryDir temp;
    client::MainSession main { sessionWindow, [] { return true; } };
    session::Session& core = main.Core();
    QString home;
    FakeSearchWindow window;
    // The window is passed twice because the one fake implements both interfaces.
    AccountSearch search { core, core.Services(), window, window };
};

TEST_F(Search, AnEmptyTextSearchesEverythingAndListsTheHitsOfTheAccount)
{
    search.Search(QString());
    EXPECT_EQ(searches(), QStringList { QStringLiteral("SITE SEARCH *") });
    // The blog's and the web files' hits are not listed; the special folder shows by its display name.
    // Rows go by the names on the server ("_mymusic_" first).
    EXPECT_EQ(captions(),
        QStringList({ "My Music", "a-notes.txt", "big notes.txt", "Docs", "Notes", "Notes.txt", "Song.mp3" }));
    // The files are Notes.txt, Song.mp3, big notes.txt and a-notes.txt, the directories _mymusic_,
    // Docs and Docs/Notes: 4 + 3 makes the seven rows above.
    EXPECT_EQ(window.status, QStringLiteral("4 files and 3 directories matching \"*\" found."));
    EXPECT_EQ(window.events.first(), QStringLiteral("Status Searching for \"*\"..."));
    EXPECT_FALSE(search.IsSearching);
    // The server keeps its file; the local copy is gone.
    EXPECT_EQ(resultFiles().size(), 1);
    EXPECT_EQ(localFiles(), QStringList());

    const client::SearchRow& song = search.Rows[size_t(rowOf(QStringLiteral("Song.mp3")))];
    EXPECT_EQ(song.Texts.Folder, QStringLiteral("/My Music"));
    EXPECT_EQ(song.Texts.SizeText, FormatByteSize(300));
    // The time is that of the file written moments ago and changes from run to run, so only its
    // presence is checked.
    EXPECT_FALSE(song.Texts.ModifiedText.isEmpty());
    EXPECT_EQ(search.Rows[size_t(rowOf(QStringLiteral("Notes")))].Texts.Folder, QStringLiteral("/Docs"));
}

TEST_F(Search, TheInboxHitShowsForTextsThatItsNameHolds)
{
    // Makes the server report an Inbox directory that doesn't exist on disk. With it, "xyz" ends
    // in a count of zeros, while the same search without it says "No files or directories".
    configure(QJsonObject { { QStringLiteral("search_extra"),
        QJsonArray { QJsonObject { { QStringLiteral("filename"), QStringLiteral("Inbox") },
            { QStringLiteral("path"), QStringLiteral("Inbox") }, { QStringLiteral("size"), 0 },
            { QStringLiteral("isDirectory"), true } } } } });
    const struct
    {
        const char* text;
        QStringList rows;
        const char* status;
    } cases[] {
        { "box", { "Inbox" }, "0 files and 1 directories matching \"box\" found." },
        { "*box", { "Inbox" }, "0 files and 1 directories matching \"*box\" found." },
        { "xyz", {}, "0 files and 0 directories matching \"xyz\" found." },
    };
    // The cases share one search object, so the last one also shows that the Inbox row of the case
    // before it is gone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        search.Search(QString::fromUtf8(c.text));
        EXPECT_EQ(captions(), c.rows);
        EXPECT_EQ(window.status, QString::fromUtf8(c.status));
    }
}

TEST_F(Search, StatusOfNothingFoundAFailedSearchAndAnUnfetchableResultsFile)
{
    search.Search(QStringLiteral("xyz"));
    EXPECT_EQ(window.status, QStringLiteral("No files or directories matching \"xyz\" found."));

    configure(QJsonObject { { QStringLiteral("replies"),
        QJsonArray { QJsonObject { { QStringLiteral("command"), QStringLiteral("SITE SEARCH") },
            { QStringLiteral("reply"), QStringLiteral("202 Search failed") } } } } });
    search.Search(QStringLiteral("notes"));
    EXPECT_EQ(window.status, QStringLiteral("Search failed! Please try again later."));
    EXPECT_TRUE(search.Rows.empty());

    // Replaces the configuration before it, so SITE SEARCH succeeds again and only the download of
    // the results file fails. The user then sees a count of zeros, not the failure text.
    configure(QJsonObject { { QStringLiteral("replies"),
        QJsonArray { QJsonObject { { QStringLiteral("command"), QStringLiteral("RETR") },
            { QStringLiteral("reply"), QStringLiteral("550 Failed to open file.") } } } } });
    search.Search(QStringLiteral("notes"));
    EXPECT_EQ(window.status, QStringLiteral("0 files and 0 directories matching \"notes\" found."));
    EXPECT_TRUE(search.Rows.empty());
    EXPECT_EQ(localFiles(), QStringList());
}

TEST_F(Search, EnterAgainWhileTheServerThinksSendsOneSearch)
{
    configure(QJsonObject { { QStringLiteral("delays"),
        QJsonArray { QJsonObject {
            { QStringLiteral("command"), QStringLiteral("SITE SEARCH") }, { QStringLiteral("ms"), 300 } } } } });
    bool searchingMeanwhile = false;
    // Fires while the outer Search is still waiting, 50 ms into a delay of 300 ms, which works
    // because that wait handles events. The inner call has to return without sending anything.
    QTimer::singleShot(50, [&] {
        searchingMeanwhile = search.IsSearching;
        search.Search(QStringLiteral("notes"));
    });
    search.Search(QStringLiteral("notes"));
    // Proves that the timer did fire during the search; without this check a late timer could let
    // the test pass for the wrong reason.
    EXPECT_TRUE(searchingMeanwhile);
    EXPECT_EQ(searches(), QStringList { QStringLiteral("SITE SEARCH notes") });
    EXPECT_EQ(window.status, QStringLiteral("3 files and 1 directories matching \"notes\" found."));
}

TEST_F(Search, HeadersSortTheRows)
{
    search.Search(QStringLiteral("notes"));
    // by name at first, A before Z
    EXPECT_EQ(captions(), QStringList({ "a-notes.txt", "big notes.txt", "Notes", "Notes.txt" }));
    // The first click on size puts the largest on top: 2000, 10, 1, then the folder. The second
    // click turns this round.
    search.ColumnClick(client::scSize);
    EXPECT_EQ(captions(), QStringList({ "big notes.txt", "Notes.txt", "a-notes.txt", "Notes" }));
    search.ColumnClick(client::scSize);
    EXPECT_EQ(captions(), QStringList({ "Notes", "a-notes.txt", "Notes.txt", "big notes.txt" }));
    // another header keeps the direction
    search.ColumnClick(client::scName);
    // Both columns share one direction. The one that shows A before Z shows large sizes first, so
    // after small sizes first the names run from Z to A.
    EXPECT_EQ(captions(), QStringList({ "Notes.txt", "Notes", "big notes.txt", "a-notes.txt" }));
    search.ColumnClick(client::scName);
    // a new search keeps the order chosen
    search.Search(QStringLiteral("notes"));
    EXPECT_EQ(captions(), QStringList({ "a-notes.txt", "big notes.txt", "Notes", "Notes.txt" }));
}

TEST_F(Search, OpeningAHit)
{
    search.Search(QStringLiteral("*"));
    window.events.clear();
    // An mp3 hit is played, a folder hit is opened itself, and another file is opened in its
    // folder.
    search.OpenHit(rowOf(QStringLiteral("Song.mp3")));
    search.OpenHit(rowOf(QStringLiteral("Notes")));
    search.OpenHit(rowOf(QStringLiteral("big notes.txt")));
    search.OpenHit(rowOf(QStringLiteral("Notes.txt")));
    // The two menu actions differ from a plain open: the first goes to the folder that holds the
    // hit, the second opens even an mp3 as a file instead of playing it.
    search.miGotoFolderClick(rowOf(QStringLiteral("big notes.txt")));
    search.miOpenClick(rowOf(QStringLiteral("Song.mp3")));
    // One index before the first row and one past the last: neither may reach the window.
    search.OpenHit(-1);
    search.OpenHit(int(search.Rows.size()));
    search.acCancelExecute();
    // Nine calls give seven events. Playing gets the full server path, while opening gets paths
    // that start at the home, with "/" for the home itself. All use the server's name "_mymusic_",
    // not the caption.
    EXPECT_EQ(window.events,
        QStringList(
            { "Play /users/alice/_mymusic_:Song.mp3 0", "OpenFolder /Docs/Notes 0", "OpenFileAt big notes.txt /Docs 1",
                "OpenFileAt Notes.txt / 1", "OpenFolder /Docs 0", "OpenFileAt Song.mp3 /_mymusic_ 1", "Back" }));
}

TEST_F(Search, AnMp3FileInTheHomePlaysWithoutADoubleSlash)
{
    // The ending in capitals still counts as mp3. The hit's folder is the home, where appending
    // "/" to "/users/alice" would leave a slash at the end.
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(home + QStringLiteral("/Top.MP3"), "x"));
    search.Search(QStringLiteral("top"));
    window.events.clear();
    search.OpenHit(rowOf(QStringLiteral("Top.MP3")));
    EXPECT_EQ(window.events, QStringList { QStringLiteral("Play /users/alice:Top.MP3 0") });
}

TEST_F(Search, ClearSearchEmptiesListAndStatus)
{
    // Fills the list first, so that clearing has four rows and a status text to remove.
    search.Search(QStringLiteral("notes"));
    search.ClearSearch();
    EXPECT_TRUE(search.Rows.empty());
    EXPECT_EQ(window.status, QString());
}

} // namespace
