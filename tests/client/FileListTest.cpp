/*
 * Logs a client session in to the emulator, lets the listing code work on files written beneath
 * the emulator's home folder, and checks three things: the model's rows, the session's state and
 * the commands the server logged. The fixture FileList owns all of these parts, and Thumbnails
 * adds pictures and thumbnail mode to it. A test puts files and reply rules in place first, then
 * lists or changes folder, because the row helpers read the model as the last listing left it. The
 * row comparison and the local thumbnail names are checked from tables, without a server.
 */
#include "client/FileListing.h"
#include "client/MainSession.h"
#include "foundation/LxStrUtils.h"
#include "foundation/ProgramObjects.h"
#include "session/LxFtpUtils.h"
#include "tests/client/RecordingListView.h"
#include "tests/support/FakeSessionWindow.h"
#include "tests/support/LoggedInSession.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/RelayedService.h"
#include "tests/support/SessionTestHelpers.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPrinters.h"
#include "tests/support/TraceCapture.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The remote file list: rows of an emulator tree, their order, changing folder and the thumbnail pass, against the
// emulator behind the relay with a fake window.

namespace {

using client::FileIcon;
using client::FileListModel;
using client::FileListRow;

// The home folder as the server names it in paths and commands; the fixture's home member is the
// same folder on disk.
const QString kHome = QStringLiteral("/users/alice");

// Members are built in the order they are declared and destroyed in reverse. The listing is made
// from core, model and view, so it stands after them, and the session in main stands after the
// window and the service.
class FileList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        ASSERT_TRUE(temp.isValid());
        // A fatal assertion inside the helper returns only from the helper. The macro makes SetUp
        // stop as well, and googletest then skips the test body.
        ASSERT_NO_FATAL_FAILURE(testsupport::logInDirectly(
            core, service, temp.filePath(QStringLiteral("Orvan")), testsupport::TransferConnection::Closed));
        // The thumbnail tests look for fetched files here. mkpath also succeeds when the folder
        // already exists.
        ASSERT_TRUE(QDir().mkpath(core.files.TempFolder));
        home = service.server().homePath();
    }

    // A failed ASSERT leaves only this helper; the test that called it runs on, with the failure
    // recorded.
    void configure(const QJsonObject& Config) { ASSERT_TRUE(service.server().setConfig(Config)); }
    void file(const QString& Path, const QByteArray& Content = "x")
    {
        testsupport::writeFile(home + QLatin1Char('/') + Path, Content);
    }
    // Missing parents are made too, so "Sub/Inner" also gives Sub.
    void folder(const QString& Path) { ASSERT_TRUE(QDir().mkpath(home + QLatin1Char('/') + Path)); }

    // Everything the server has logged for the user, the login included. Tests therefore note the
    // size first and look only at what follows through commandsSince().
    QStringList commands() { return service.server().commandLines(QStringLiteral("alice")); }
    // The commands sent from here on.
    QStringList commandsSince(qsizetype Count) { return commands().mid(Count); }

    // Finds a row by its server name, not its caption, and gives null when there is none. The
    // pointer leads into the model's rows, so it must not be kept across a new listing.
    const FileListRow* row(const QString& Name) const
    {
        for (const FileListRow& r : model.Rows()) {
            if (r.Entry.Name() == Name)
                return &r;
        }
        return nullptr;
    }
    // Names in the model's current order, so comparing the whole list checks the sorting as well
    // as the contents.
    QStringList names() const
    {
        QStringList list;
        for (const FileListRow& r : model.Rows())
            list.append(r.Entry.Name());
        return list;
    }

    testsupport::ProgramFolder programFolder;
    foundation::ProgramObjects objects { foundation::Program::Client };
    testsupport::RelayedService service;
    testsupport::FakeSessionWindow window;
    // Before the session, which cleans the temp folder inside it at its end.
    QTemporaryDir temp;
    client::MainSession main { window, [] { return true; } };
    // A reference to the session that main hands out; it is not a second session.
    session::Session& core = main.Core();
    QString home;
    FileListModel model;
    testsupport::RecordingListView view;
    client::FileListing listing { core, model, view };
};

TEST_F(FileList, RowsOfTheHomeFolderAndOfASubFolder)
{
    // The last path also makes Docs, which Docs/b.txt needs below.
    for (const char* name : { "_mymusic_", "._myblog_", "Team", "Crypt", "Pub", "Docs/_mymusic_" })
        folder(QLatin1String(name));
    for (const char* name : { "a.txt", "song.MP3", "Docs/b.txt" })
        file(QLatin1String(name));
    // The extra listing lines have no file behind them. 3221225472 is 3 GiB, beyond a signed
    // 32-bit number; twenty nines exceed even 64 bits, so that row stays but its size is unknown;
    // the third line cannot be parsed and gives no row.
    configure(QJsonObject {
        { QStringLiteral("shared"), QJsonArray { QStringLiteral("Team") } },
        { QStringLiteral("encrypted"), QJsonArray { QStringLiteral("Crypt") } },
        { QStringLiteral("weblinks"), QJsonObject { { QStringLiteral("Pub"), QStringLiteral("http://h/alice/pub") } } },
        { QStringLiteral("listing_extra"),
            QJsonObject { { kHome,
                QJsonArray { QStringLiteral("-rw-r--r--   1 alice users 3221225472 Jan 01  2020 big.iso"),
                    QStringLiteral("-rw-r--r--   1 alice users 99999999999999999999 Jan 01  2020 huge.bin"),
                    QStringLiteral("this line is no listing line") } } } },
    });

    // The results are checked straight after the call, so it must return only when the listing is
    // complete. Folders come before files, and "_mymusic_" takes the place between Docs and Pub
    // that its caption "My Music" gives it.
    listing.RefreshList();

    // The web link made "._mywebfiles_", which is hidden like the blog's folder; the home has no "..".
    EXPECT_EQ(names(),
        (QStringList { QStringLiteral("Crypt"), QStringLiteral("Docs"), QStringLiteral("_mymusic_"),
            QStringLiteral("Pub"), QStringLiteral("Team"), QStringLiteral("a.txt"), QStringLiteral("big.iso"),
            QStringLiteral("huge.bin"), QStringLiteral("song.MP3") }));
    // Five folders and four files. The two hidden folders are in neither this list nor the count
    // below.
    EXPECT_EQ(core.ListedFiles.size(), 9u);
    // The rejected line is not counted.
    EXPECT_EQ(core.files.ListCount, 9);
    EXPECT_EQ(row(QStringLiteral("_mymusic_"))->Caption, QStringLiteral("My Music"));
    EXPECT_EQ(row(QStringLiteral("_mymusic_"))->Icon, (FileIcon { FileIcon::Own, QStringLiteral("_mymusic_") }));
    // Shared and encrypted folders have the same icon, so one expected value serves both.
    const FileIcon shared { FileIcon::Own, QStringLiteral("_XyAQ23__9ui") };
    EXPECT_EQ(row(QStringLiteral("Team"))->Icon, shared);
    EXPECT_EQ(row(QStringLiteral("Crypt"))->Icon, shared);
    EXPECT_EQ(row(QStringLiteral("Crypt"))->ModifiedText, QStringLiteral("Group Folder"));
    EXPECT_EQ(row(QStringLiteral("Pub"))->Mode, QStringLiteral("Web"));
    EXPECT_TRUE(row(QStringLiteral("Pub"))->WebBackground);
    EXPECT_TRUE(row(QStringLiteral("Team"))->Mode.isEmpty());
    EXPECT_EQ(row(QStringLiteral("big.iso"))->Entry.Size(), 3221225472LL);
    EXPECT_EQ(row(QStringLiteral("big.iso"))->SizeText, FormatByteSize(3221225472LL));
    // A size the listing could not give shows nothing.
    EXPECT_TRUE(row(QStringLiteral("huge.bin"))->SizeText.isEmpty());
    // The search view shows shared folders with the plain folder icon.
    EXPECT_EQ(client::MakeListRow(core, row(QStringLiteral("Team"))->Entry, client::RowContext { false, true }).Icon,
        (FileIcon { FileIcon::Folder, QString() }));
    // The extension is matched in lower case, so "MP3" finds ".mp3". The text file has no icon of
    // its own and goes by its MIME type instead.
    EXPECT_EQ(row(QStringLiteral("song.MP3"))->Icon, (FileIcon { FileIcon::Own, QStringLiteral(".mp3") }));
    EXPECT_EQ(row(QStringLiteral("a.txt"))->Icon, (FileIcon { FileIcon::FileType, QStringLiteral("text/plain") }));
    EXPECT_TRUE(row(QStringLiteral("Docs"))->SizeText.isEmpty());
    EXPECT_TRUE(core.files.InHomeFolder);
    EXPECT_TRUE(core.files.ListDone);
    EXPECT_FALSE(core.files.Refreshing);
    EXPECT_FALSE(core.files.ActionsLocked);

    // A copy, because opening the folder replaces the rows that a pointer from row() would lead
    // into.
    const TFileFoundData docs = row(QStringLiteral("Docs"))->Entry;
    listing.OpenItem(&docs);

    EXPECT_EQ(core.session.RemoteDir, kHome + QStringLiteral("/Docs"));
    EXPECT_EQ(names(), (QStringList { QStringLiteral(".."), QStringLiteral("_mymusic_"), QStringLiteral("b.txt") }));
    EXPECT_EQ(row(QStringLiteral(".."))->Caption, QStringLiteral("Up one directory"));
    EXPECT_EQ(row(QStringLiteral(".."))->Icon, (FileIcon { FileIcon::Own, QStringLiteral("..") }));
    EXPECT_TRUE(row(QStringLiteral(".."))->ModifiedText.isEmpty());
    // Captioned everywhere, iconed only in the home folder.
    EXPECT_EQ(row(QStringLiteral("_mymusic_"))->Caption, QStringLiteral("My Music"));
    EXPECT_EQ(row(QStringLiteral("_mymusic_"))->Icon, (FileIcon { FileIcon::Folder, QString() }));
    EXPECT_TRUE(window.events.contains(QStringLiteral("Folder Docs")));
    // The list is already sorted by name, so this click only turns the direction round. The file
    // then precedes the folder, while ".." stays on top.
    listing.lvFilesColumnClick(FileListModel::colName);
    EXPECT_FALSE(core.files.SortAscending);
    EXPECT_EQ(names(), (QStringList { QStringLiteral(".."), QStringLiteral("b.txt"), QStringLiteral("_mymusic_") }));

    // Up again: the home folder, without "..".
    listing.AcParentDirExecute();
    EXPECT_EQ(core.session.RemoteDir, kHome);
    EXPECT_FALSE(names().contains(QStringLiteral("..")));
    EXPECT_TRUE(window.events.contains(QStringLiteral("Folder Home directory")));
}

TEST_F(FileList, OpeningAFilePlaysOrOpensItAndListsNothing)
{
    for (const char* name : { "a.txt", "tune.mp3" })
        file(QLatin1String(name));
    listing.RefreshList();
    // Taken after the refresh, whose own LIST would otherwise be found by the check at the end.
    const qsizetype sent = commands().size();

    for (const char* name : { "a.txt", "tune.mp3" }) {
        const TFileFoundData entry = row(QLatin1String(name))->Entry;
        listing.OpenItem(&entry);
    }

    // The entry's type decides which call reaches the view: a text file is opened and an MP3 is
    // played.
    EXPECT_TRUE(view.events.contains(QStringLiteral("Open a.txt")));
    EXPECT_TRUE(view.events.contains(QStringLiteral("Play tune.mp3")));
    EXPECT_TRUE(commandsSince(sent).filter(QStringLiteral("LIST")).isEmpty());
}

// Rows as the listing makes them, in the order of the comparator's rules.
FileListRow made(const char* Name, bool Folder, qint64 Size, TDateTime Time, const char* Mode = "")
{
    // The name fills both the entry and the row's text after it, so a case sorts by one string.
    // The fields left empty play no part in these comparisons.
    return FileListRow { TFileFoundData(QLatin1String(Name), Folder, Size, Time), QLatin1String(Name),
        QLatin1String(Mode), {}, {}, false, {}, 0 };
}

// A result of -1 puts a before b, 1 puts it after, and 0 is a tie. The columns in use are 0 for
// name, 1 for mode, 2 for size and 3 for time.
TEST(FileListOrder, Comparator)
{
    struct Case
    {
        const char* why;
        FileListRow a;
        FileListRow b;
        int column;
        bool ascending;
        int expected;
    };
    // Descending order turns the result round, folders against files included: folder "z" against
    // file "a" gives -1 ascending and 1 descending. The ".." row is exempt and comes first either
    // way, even when it is not marked as a folder. Time runs the other way from size: ascending
    // puts 200 before 100, so the row with 100 gives 1. Equal times fall back to the name.
    const Case cases[] = {
        { "up first", made("..", true, 0, 0), made("a", true, 0, 0), 0, true, -1 },
        { "up first also descending", made("..", true, 0, 0), made("a", true, 0, 0), 0, false, -1 },
        { "up first before a file", made("z", false, 0, 0), made("..", false, 0, 0), 2, false, 1 },
        { "folders before files", made("z", true, 0, 0), made("a", false, 0, 0), 0, true, -1 },
        { "descending: files before folders", made("z", true, 0, 0), made("a", false, 0, 0), 0, false, 1 },
        { "names without regard to case", made("B", false, 0, 0), made("a", false, 0, 0), 0, true, 1 },
        { "equal names", made("a", false, 0, 0), made("A", false, 0, 0), 0, true, 0 },
        { "mode", made("a", false, 0, 0, "Web"), made("b", false, 0, 0), 1, true, 1 },
        { "smaller first", made("a", false, 5, 0), made("b", false, 7, 0), 2, true, -1 },
        { "64-bit sizes", made("a", false, 5000000000LL, 0), made("b", false, 7, 0), 2, true, 1 },
        { "larger first descending", made("a", false, 5, 0), made("b", false, 7, 0), 2, false, 1 },
        { "newer first", made("a", false, 0, 100), made("b", false, 0, 200), 3, true, 1 },
        { "equal times by name", made("b", false, 0, 100), made("a", false, 0, 100), 3, true, 1 },
    };
    // EXPECT rather than ASSERT, so one wrong case does not hide the rest; the text in why tells
    // which one failed.
    for (const Case& c : cases)
        EXPECT_EQ(client::CompareRows(c.a, c.b, c.column, c.ascending), c.expected) << c.why;
}

TEST_F(FileList, SizeClickedTwiceSortsLargestFirstWithFilesBeforeFolders)
{
    folder(QStringLiteral("Sub/Inner"));
    file(QStringLiteral("Sub/small"), "1");
    file(QStringLiteral("Sub/large"), QByteArray(300, 'x'));
    // Changing folder this way fills no rows, so the refresh has to follow.
    ASSERT_TRUE(client::ProtectedCD(core, QStringLiteral("Sub")));
    listing.RefreshList();

    // A click on a column other than the current one starts ascending: the folder first, then 1
    // byte, then 300.
    listing.lvFilesColumnClick(FileListModel::colSize);
    EXPECT_EQ(names(),
        (QStringList {
            QStringLiteral(".."), QStringLiteral("Inner"), QStringLiteral("small"), QStringLiteral("large") }));
    // The second click on the same column reverses all of that except the ".." row.
    listing.lvFilesColumnClick(FileListModel::colSize);
    EXPECT_EQ(names(),
        (QStringList {
            QStringLiteral(".."), QStringLiteral("large"), QStringLiteral("small"), QStringLiteral("Inner") }));
    EXPECT_EQ(core.files.SortColumn, FileListModel::colSize);
}

TEST_F(FileList, ProtectedCDResolvesPathsAndEntersOnlyWhatSizeAllows)
{
    for (const char* name : { "Docs", "Empty", "users/alicedocs" })
        folder(QLatin1String(name));
    // The SIZE reply decides whether a folder may be entered. A size of 0 or -1 refuses it, while
    // an error such as 550 does not, so Hidden is entered and Empty is not, although both exist.
    configure(testsupport::replyRules({ testsupport::replyRule(
                                            QStringLiteral("SIZE"), QStringLiteral("213 0"), QStringLiteral("Empty")),
        testsupport::replyRule(QStringLiteral("SIZE"), QStringLiteral("213 -1"), QStringLiteral("Gone")),
        testsupport::replyRule(QStringLiteral("SIZE"), QStringLiteral("550 Not sized"), QStringLiteral("Hidden")) }));
    folder(QStringLiteral("Hidden"));

    struct Case
    {
        const char* path;
        bool entered;
        const char* cwd;
    };
    // A path beginning with the home folder is sent as it is, and any other path with a leading
    // slash is put beneath home: "/Docs" becomes "/users/alice/Docs". A relative path goes out
    // unchanged. The folder the session is already in and an empty path are refused. A null cwd
    // means that no CWD may be sent.
    const Case cases[] = {
        { "/Docs", true, "CWD /users/alice/Docs" },
        { "/users/alice/Docs", true, "CWD /users/alice/Docs" },
        { "/users/alice", false, nullptr },
        { "Docs", true, "CWD Docs" },
        // The home folder matches only as a whole segment.
        { "/users/alicedocs", true, "CWD /users/alice/users/alicedocs" },
        { "Empty", false, nullptr },
        { "Gone", false, nullptr },
        { "Hidden", true, "CWD Hidden" },
        { "", false, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // From the home folder each time.
        if (core.ftp().HostDirName() != kHome)
            client::ProtectedCD(core, kHome);
        // Counted after the return to the home folder, so that its CWD is not taken for the case's
        // own.
        const qsizetype sent = commands().size();
        EXPECT_EQ(client::ProtectedCD(core, QLatin1String(c.path)), c.entered);
        const QStringList cwd = commandsSince(sent).filter(QStringLiteral("CWD"));
        if (c.cwd) {
            EXPECT_EQ(cwd, QStringList { QLatin1String(c.cwd) });
            // A successful change ends by asking for the new folder's permissions, so nothing may
            // be sent after that.
            EXPECT_EQ(commandsSince(sent).last(), QStringLiteral("SITE GETPERMS"));
        } else {
            // A refusal has to come before the CWD; otherwise the server would be in a folder the
            // client believes it never entered.
            EXPECT_TRUE(cwd.isEmpty()) << cwd.join(QLatin1Char(',')).toStdString();
        }
    }
}

TEST_F(FileList, APwdShorterThanTheHomeFolderGoesHome)
{
    folder(QStringLiteral("Docs"));
    // Starting below the home folder makes the return to it visible as a real change.
    ASSERT_TRUE(client::ProtectedCD(core, QStringLiteral("Docs")));
    // "/users" has 6 characters against the 12 of "/users/alice", so it cannot lie within the home
    // folder. The rule stays in force, so a later PWD gets the same answer.
    configure(testsupport::replyRules(
        { testsupport::replyRule(QStringLiteral("PWD"), QStringLiteral("257 \"/users\" is the current directory")) }));
    const qsizetype sent = commands().size();

    EXPECT_TRUE(client::UpdateRemoteDir(core));

    EXPECT_EQ(commandsSince(sent).filter(QStringLiteral("CWD")), QStringList { QStringLiteral("CWD /users/alice") });
    // The reported path must not be taken over as the current folder, although the server gave it.
    EXPECT_NE(core.session.RemoteDir, QStringLiteral("/users"));
    EXPECT_EQ(core.ftp().HostDirName(), kHome);
}

TEST_F(FileList, AListingCutOffEndsCleanlyAndTheNextOneWorks)
{
    file(QStringLiteral("a.txt"));
    // The emulator drops the connection as soon as a LIST arrives, so the refresh fails halfway
    // instead of being refused at the start.
    configure(QJsonObject { { QStringLiteral("drop_on"),
        QJsonArray { QJsonObject { { QStringLiteral("command"), QStringLiteral("LIST") } } } } });
    // Clears the events of the login, so that the cursor check below sees only those of the failed
    // listing.
    window.events.clear();

    listing.RefreshList();

    // The failed listing must still undo what it began: no refresh is left running, the list
    // counts as done and the cursor is back to normal. The actions stay locked because there is no
    // connection to carry them out.
    EXPECT_FALSE(core.files.Refreshing);
    EXPECT_TRUE(core.files.ListDone);
    EXPECT_TRUE(core.files.ActionsLocked);
    EXPECT_TRUE(window.aliveTimer);
    EXPECT_EQ(window.events.filter(QStringLiteral("Cursor")).last(), QStringLiteral("DefaultCursor"));
    EXPECT_EQ(model.rowCount(), 0);

    // Without this the rule would drop the next LIST too.
    configure(QJsonObject {});
    // Changing folder logs the dropped connection in again first.
    listing.OpenItem(nullptr, QStringLiteral("."));

    // Opening "." without an entry lists the same folder again, and the new connection and listing
    // release the lock.
    EXPECT_TRUE(core.IsFtpConnected());
    EXPECT_EQ(names(), QStringList { QStringLiteral("a.txt") });
    EXPECT_FALSE(core.files.ActionsLocked);
}

TEST_F(FileList, NotConnectedListsNothingAndKeepsTheActionsLocked)
{
    // Ends the connection before the refresh, so unlike the test above no LIST is ever under way.
    core.ftp().Quit();
    listing.RefreshList();
    EXPECT_FALSE(core.files.Refreshing);
    EXPECT_TRUE(core.files.ActionsLocked);
    EXPECT_TRUE(core.files.ListDone);
}

TEST_F(FileList, ALongListingsStatusTextChangesAtMostEveryTwoHundredMilliseconds)
{
    struct Case
    {
        bool quiet;
        const char* text;
    };
    // The same timing is checked for both texts; QuietListing chooses between them.
    for (const Case& c : { Case { false, "Status Listing, %1 names retrieved" },
             Case { true, "Status Building list, %1 items found" } }) {
        SCOPED_TRACE(c.quiet ? "quiet" : "listing");
        const auto clock = std::make_shared<testsupport::TestClock>();
        // A listing of its own for each case, with a clock the test moves by hand, so no time of a
        // last status carries over and nothing depends on real waiting.
        client::FileListing paced { core, model, view, clock };
        core.files.QuietListing = c.quiet;
        // The count lives in the session, which outlasts the listing made here, so it has to be
        // reset for each case.
        core.files.ListCount = 0;
        window.events.clear();
        // Hands a listing line straight to the handler, without a LIST to the server.
        const auto line = [&](int Number) {
            paced.ftpDisplayFile(QStringLiteral("-rw-r--r--   1 alice users 1 Jan 01  2020 f%1.txt").arg(Number));
        };
        const auto status = [&](int Count) { return QString::fromLatin1(c.text).arg(Count); };

        line(1);
        clock->advance(199);
        line(2);
        clock->advance(1);
        line(3);
        line(4);

        EXPECT_EQ(window.events.filter(QStringLiteral("Status")), (QStringList { status(1), status(3) }));
        // A skipped status still counts its line, which is why the second text jumps from 1 to 3.
        EXPECT_EQ(core.files.ListCount, 4);
    }
}

TEST(ThumbnailFiles, StayInsideTheTemporaryFolder)
{
    const QString temp = QStringLiteral("/tmp/o");
    // Only the part after the last slash is used, with "Thumbnail" put before it, so "../x" cannot
    // lead out of the folder. When that part is empty, "." or "..", the result is empty, meaning
    // that there is no local file.
    const std::pair<const char*, const char*> cases[] = {
        { ".pic.jpg", "/tmp/o/Thumbnail.pic.jpg" },
        { "../x", "/tmp/o/Thumbnailx" },
        { "/users/alice/a/.b.jpg", "/tmp/o/Thumbnail.b.jpg" },
        { "a/..", "" },
        { "..", "" },
        { ".", "" },
        { "a/", "" },
        { "", "" },
    };
    for (const auto& [name, local] : cases)
        EXPECT_EQ(client::ThumbnailFile(temp, QLatin1String(name)), QLatin1String(local)) << name;
}

class Thumbnails : public FileList
{
protected:
    void SetUp() override
    {
        // Has to run first: it logs in and sets home, on which the helpers below build.
        FileList::SetUp();
        folder(QStringLiteral("Pics/Sub"));
        // Each file holds the single byte "x", which is no picture. A row can therefore only get
        // an image from a thumbnail the server made.
        for (const char* name : { "Pics/x_mymusic_.jpg", "Pics/b.jpg", "Pics/c.jpg", "x.jpg" })
            file(QLatin1String(name));
        core.session.LargeIcons = true;
        model.SetThumbnailMode(true);
    }

    QStringList thumbCommands(qsizetype Since) { return commandsSince(Since).filter(QStringLiteral("CREATETHUMB")); }
};

TEST_F(Thumbnails, AskedByServerNameShownFramedAndFetchedIntoTheTemporaryFolder)
{
    // For c.jpg the server answers 201, which counts as a failure. The file after it in the order
    // shows whether the pass goes on.
    configure(testsupport::replyRules({ testsupport::replyRule(
        QStringLiteral("SITE CREATETHUMB"), QStringLiteral("201 No thumbnail"), QStringLiteral("c.jpg")) }));
    // Has to exist before the folder is opened, or the trace of the failure would be missed.
    testsupport::TraceCapture traces;
    const qsizetype sent = commands().size();

    // Opening a folder in thumbnail mode runs the pass.
    listing.OpenItem(nullptr, QStringLiteral("Pics"));

    // The requests follow the order of the list and leave out the folder Sub. The "_mymusic_"
    // inside a file name must go out unchanged, since the server knows the file only by that name.
    EXPECT_EQ(thumbCommands(sent),
        (QStringList { QStringLiteral("SITE CREATETHUMB b.jpg"), QStringLiteral("SITE CREATETHUMB c.jpg"),
            QStringLiteral("SITE CREATETHUMB x_mymusic_.jpg") }));
    EXPECT_FALSE(traces.linesStartingWith(QStringLiteral("Server failed to create thumbnail")).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(core.files.TempFolder + QStringLiteral("/Thumbnail.b.jpg")));
    const FileListRow* b = row(QStringLiteral("b.jpg"));
    ASSERT_NE(b, nullptr);
    // ImageIndex ties the row to its picture in the model; an index without a picture gives a null
    // image, as for c.jpg below.
    const QImage picture = model.Thumbnail(b->ImageIndex);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(96, 96));
    // The picture is 96 pixels wide, so column 95 is its right edge; both this corner and that
    // edge must show the frame.
    EXPECT_EQ(picture.pixel(0, 0), client::kThumbnailFrameColour);
    EXPECT_EQ(picture.pixel(95, 50), client::kThumbnailFrameColour);
    EXPECT_TRUE(model.Thumbnail(row(QStringLiteral("c.jpg"))->ImageIndex).isNull());
    EXPECT_FALSE(core.FIsTransferring);
}

TEST_F(Thumbnails, AReplyNamingAnotherFolderStaysInsideTheTemporaryFolder)
{
    ASSERT_TRUE(client::ProtectedCD(core, QStringLiteral("Pics")));
    // The reply names the file to fetch. Seen from Pics, "../x.jpg" is the x.jpg in the home
    // folder, which exists and can be fetched. "Sub/.." ends in "..", for which there is no local
    // name.
    configure(testsupport::replyRules({ testsupport::replyRule(QStringLiteral("SITE CREATETHUMB"),
                                            QStringLiteral("200 ../x.jpg"), QStringLiteral("b.jpg")),
        testsupport::replyRule(
            QStringLiteral("SITE CREATETHUMB"), QStringLiteral("200 Sub/.."), QStringLiteral("c.jpg")) }));
    listing.RefreshList();
    const QString parent = QFileInfo(core.files.TempFolder).absolutePath();
    // Taken just before the pass, so a file written beside the temporary folder would show up as a
    // difference.
    const QStringList before = QDir(parent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    const QStringList names = listing.LoadThumbnails(core.ListedFiles);

    // The returned names are those from the replies, still with their path; only the local file
    // name is cut down.
    EXPECT_TRUE(names.contains(QStringLiteral("../x.jpg")));
    EXPECT_TRUE(QFileInfo::exists(core.files.TempFolder + QStringLiteral("/Thumbnailx.jpg")));
    // What came is no picture: the row keeps its icon.
    EXPECT_TRUE(model.Thumbnail(row(QStringLiteral("b.jpg"))->ImageIndex).isNull());
    EXPECT_EQ(QDir(parent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    EXPECT_EQ(QDir(core.files.TempFolder).entryList(QDir::Files).filter(QStringLiteral("..")).size(), 0);
}

// Esc during the pass: the fake window's alive-timer switch after a SITE command stands for the user's key.
class EscapingWindow : public testsupport::FakeSessionWindow
{
public:
    // Acts only while a transfer is marked as running, so switching the timer at other times
    // aborts nothing. The base class still records the switch.
    void SetAliveTimerEnabled(bool Enabled) override
    {
        FakeSessionWindow::SetAliveTimerEnabled(Enabled);
        if (Enabled && core && core->FIsTransferring)
            core->IsAborting = true;
    }
    // Not owned. It stays null until the test sets it, and until then the window behaves like its
    // base class.
    session::Session* core = nullptr;
};

// Builds the parts itself, because the fixture's window has a fixed type and this test needs the
// escaping one.
TEST(ThumbnailPass, EscBetweenFilesStopsIt)
{
    testsupport::ProgramFolder programFolder;
    foundation::ProgramObjects objects { foundation::Program::Client };
    testsupport::RelayedService service;
    ASSERT_TRUE(service.start()) << service.errorString().toStdString();
    EscapingWindow window;
    QTemporaryDir temp;
    client::MainSession main { window, [] { return true; } };
    session::Session& core = main.Core();
    ASSERT_NO_FATAL_FAILURE(testsupport::logInDirectly(
        core, service, temp.filePath(QStringLiteral("Orvan")), testsupport::TransferConnection::Closed));
    for (const char* name : { "a.jpg", "b.jpg", "c.jpg" })
        testsupport::writeFile(service.server().homePath() + QLatin1Char('/') + QLatin1String(name), "x");
    FileListModel model;
    testsupport::RecordingListView view;
    client::FileListing listing { core, model, view };
    listing.RefreshList();
    // Set only after the login and the listing, so that the abort can strike nothing but the
    // thumbnail pass.
    window.core = &core;

    listing.LoadThumbnails(core.ListedFiles);

    // Three files are listed but only one is asked for: the abort is set after the first command
    // and seen before the second.
    EXPECT_EQ(service.server().commandLines(QStringLiteral("alice")).filter(QStringLiteral("CREATETHUMB")).size(), 1);
    // The pass clears the abort itself; if the flag stayed set, it would carry over into the next
    // operation.
    EXPECT_FALSE(core.IsAborting);
    EXPECT_FALSE(core.FIsTransferring);
}

} // namespace
