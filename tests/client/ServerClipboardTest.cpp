/*
 * Drives the clipboard commands of one or two windows from the selected rows through to the
 * commands the emulator logs, the files on its disk and the dialogs raised. start() brings up the
 * emulator, its tree and the first window and has to run first in a test; a second window is a
 * local Pane that the test logs in itself. The usual path is showFolder, a copy or cut of
 * entries(), showFolder on the target, a scripted dialog answer where one is due, and
 * miPasteClick. The command log grows through a whole test, so checks count either from its start
 * or from a position saved beforehand.
 */
#include "client/ServerClipboard.h"

#include "client/ClipboardText.h"
#include "client/FileListModel.h"
#include "client/FileListing.h"
#include "client/MainSession.h"
#include "platform/clipboard/ClipboardData.h"
#include "platform/clipboard/ClipboardOwner.h"
#include "session/LxTransfer.h"
#include "tests/client/RecordingListView.h"
#include "tests/support/EventWait.h"
#include "tests/support/FakeClipboard.h"
#include "tests/support/FakeSessionWindow.h"
#include "tests/support/LoggedInSession.h"
#include "tests/support/RelayedService.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPrinters.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMimeData>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

// Copy, cut and paste of server entries against the emulator behind the relay: one or two client windows (each a
// session object with its fake window, its file list and its own clipboard owner) sharing one test clipboard and one
// temporary folder, as the windows of one user do.

namespace {

using client::ServerClipboard;
using foundation::MsgDlgType;
using testsupport::ScriptedDialogService;

const QString kHome = QStringLiteral("/users/alice");
// The backslash and the n are two characters of the text, and %s is still unfilled: the dialog
// calls are compared as they were made, with the argument kept apart.
const QString kNotPasted = QStringLiteral("The following items could not be pasted:\\n%s");

// One client window: its session and everything a paste reaches.
struct Pane
{
    // The parameter Clipboard is the one shared by the windows; the member clipboard is this
    // window's own handler on top of it.
    Pane(platform::clipboard::Clipboard& Clipboard, const QString& TempFolder)
        : owner(Clipboard, TempFolder)
        , clipboard(main, listing, model, Clipboard, owner)
    {
    }

    session::Session& core() { return main.Core(); }
    // Changes the main connection into Folder (below the home folder) and lists it.
    void showFolder(const QString& Folder)
    {
        // An empty Folder gives the home folder without a trailing slash. The path is absolute, so
        // the folder on show before does not matter.
        listing.OpenItem(nullptr, Folder.isEmpty() ? kHome : kHome + QLatin1Char('/') + Folder);
    }
    // An unlisted name marks the test as failed but does not end it; the caller goes on with an
    // entry made from the name alone.
    TFileFoundData listed(const QString& Name) const
    {
        for (const client::FileListRow& row : model.Rows())
            if (row.Entry.Name() == Name)
                return row.Entry;
        ADD_FAILURE() << "not listed: " << Name.toStdString();
        return TFileFoundData(Name, false, 0, 0);
    }
    // Keeps the order of Names, not that of the list, and the clipboard text is expected in this
    // order.
    session::TFileFoundList entries(const QStringList& Names) const
    {
        session::TFileFoundList found;
        for (const QString& name : Names)
            found.push_back(listed(name));
        return found;
    }
    // A name that is not listed gives false too, so a true result also proves that the row is
    // there.
    bool rowCut(const QString& Name) const
    {
        for (const client::FileListRow& row : model.Rows())
            if (row.Entry.Name() == Name)
                return row.Cut;
        return false;
    }

    // The order of the members counts: main is built from window, listing from main, model and
    // view, and clipboard from nearly everything above it. They are torn down in reverse.
    testsupport::FakeSessionWindow window;
    client::MainSession main { window, [] { return true; } };
    client::FileListModel model;
    testsupport::RecordingListView view;
    client::FileListing listing { main.Core(), model, view };
    platform::clipboard::ClipboardOwner owner;
    ServerClipboard clipboard;
};

// There is no SetUp: each test calls start() itself, because some hand the emulator delays or
// scripted replies that must be known before it starts.
class ServerClipboardTest : public ::testing::Test
{
protected:
    // The emulator with alice's tree: a/x.txt, a/y.txt, a/d/in.txt, b/, and bob's home with bob.txt.
    void start(QJsonObject Config = {})
    {
        // The accounts go into the test's own settings, so its delays or replies stay beside them;
        // an "accounts" key given by the caller would be replaced.
        Config.insert(QStringLiteral("accounts"),
            QJsonArray {
                QJsonObject { { QStringLiteral("user"), QStringLiteral("alice") },
                    { QStringLiteral("password"), QStringLiteral("secret") }, { QStringLiteral("home"), kHome } },
                QJsonObject { { QStringLiteral("user"), QStringLiteral("bob") },
                    { QStringLiteral("password"), QStringLiteral("bobpw") },
                    { QStringLiteral("home"), QStringLiteral("/users/bob") } } });
        service = std::make_unique<testsupport::RelayedService>(Config);
        ASSERT_TRUE(service->start()) << service->errorString().toStdString();
        // The contents differ from file to file, so a check on a copy also tells which source it
        // came from.
        ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served(QStringLiteral("a/x.txt")), "ex"));
        ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served(QStringLiteral("a/y.txt")), "why"));
        ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served(QStringLiteral("a/d/in.txt")), "in"));
        ASSERT_TRUE(QDir().mkpath(served(QStringLiteral("b"))));
        ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(
            service->server().homePath(QStringLiteral("bob")) + QStringLiteral("/bob.txt"), "b"));
        // The windows' channels listen in it from their start.
        ASSERT_TRUE(QDir().mkpath(tempFolder()));
        first = std::make_unique<Pane>(clipboard, tempFolder());
        ASSERT_NO_FATAL_FAILURE(logIn(*first));
    }

    QString tempFolder() const { return temp.filePath(QStringLiteral("Orvan")); }

    // Logs Pane in as alice, or as bob with Bob.
    void logIn(Pane& Pane, bool Bob = false)
    {
        // The login is alice's in either case; for bob the connection is then closed, the start
        // state set to his home and the connection made again under his name. The new name and
        // password have to be set before Connect().
        ASSERT_NO_FATAL_FAILURE(testsupport::logInDirectly(Pane.core(), *service, tempFolder()));
        if (Bob) {
            Pane.core().ftp().Quit();
            testsupport::LoadStartState(Pane.core(), QStringLiteral("/users/bob"));
            Pane.core().ftp().SetUserName(QStringLiteral("bob"));
            Pane.core().ftp().SetPassWord(QStringLiteral("bobpw"));
            ASSERT_TRUE(Pane.core().ftp().Connect());
        }
        // Made last, so that for bob it comes after the second login.
        Pane.main.BulkTransfer = std::make_unique<TLxTransfer>(Pane.core(), Pane.core().TransferFtp());
    }

    // The place on the local disk from which the emulator serves alice's entry, for preparing
    // files and checking results without a command in the log.
    QString served(const QString& Name) const { return service->server().homePath() + QLatin1Char('/') + Name; }
    // The commands alice's main connections sent that change something or copy.
    QStringList changes() const
    {
        // Counts from the emulator's start and takes in every window logged in as alice, so a size
        // check after a second paste includes the first paste's commands. Bob's commands are not
        // in it.
        return service->server()
            .commandLines(QStringLiteral("alice"))
            .filter(QRegularExpression(QStringLiteral("^(SITE CPFR|SITE CPTO|RNFR|RNTO|STOR) ")));
    }
    // Each dialog gives its unfilled text, " | " and its first argument, so a refused folder d
    // reads as kNotPasted followed by " | d". A message without an argument ends in " | ".
    QStringList messages(const Pane& Pane) const
    {
        QStringList texts;
        for (const ScriptedDialogService::Call& call : Pane.window.dialogs.calls())
            texts.append(call.text + QStringLiteral(" | ") + call.arg1);
        return texts;
    }

    // Declared first and so removed last, once the windows and the emulator are gone.
    QTemporaryDir temp;
    testsupport::FakeClipboard clipboard;
    // Before the panes, so that their sessions' teardown still reaches the emulator.
    std::unique_ptr<testsupport::RelayedService> service;
    // Null until start() has made it. Tests therefore wrap start() in ASSERT_NO_FATAL_FAILURE,
    // which ends them before they use a window that is not there.
    std::unique_ptr<Pane> first;
};

// Builds what a window offers for a copy, but with an owner id of the test's choice and without
// touching the shared clipboard.
std::unique_ptr<QMimeData> copyPayload(const QString& Text, const QString& Owner)
{
    return platform::clipboard::makeFormatData(platform::clipboard::copyFormat(), Text, Owner);
}

// --- copy

TEST_F(ServerClipboardTest, CopiedFilesPasteIntoAnotherFolderAsOneCopyPairEachAndThatFolderIsListed)
{
    ASSERT_NO_FATAL_FAILURE(start());
    Pane& pane = *first;
    pane.showFolder(QStringLiteral("a"));
    pane.clipboard.miCopyClick(pane.entries({ QStringLiteral("x.txt"), QStringLiteral("y.txt") }));

    // In a copy the basedir line follows the entries; in a cut it comes before them. Each line
    // ends in CR LF, the last one too.
    const QString text
        = QStringLiteral("/users/alice/a/x.txt=F\r\n/users/alice/a/y.txt=F\r\nbasedir=/users/alice/a\r\n");
    EXPECT_EQ(clipboard.formatText(platform::clipboard::copyFormat()), text);
    EXPECT_EQ(testsupport::readFile(tempFolder() + QStringLiteral("/copy.dat")), text.toUtf8());

    pane.showFolder(QStringLiteral("b"));
    // Taken after b was shown, since showing a folder sends a LIST of its own that would otherwise
    // pass for the one after the paste.
    const qsizetype before = service->server().commandLines(QStringLiteral("alice")).size();
    pane.clipboard.miPasteClick();

    // An entry that keeps its name is copied to the target folder, so SITE CPTO names the folder
    // and not the new file.
    EXPECT_EQ(changes(),
        QStringList({ QStringLiteral("SITE CPFR /users/alice/a/x.txt"), QStringLiteral("SITE CPTO /users/alice/b"),
            QStringLiteral("SITE CPFR /users/alice/a/y.txt"), QStringLiteral("SITE CPTO /users/alice/b") }));
    EXPECT_EQ(testsupport::readFile(served(QStringLiteral("b/x.txt"))), "ex");
    EXPECT_EQ(testsupport::readFile(served(QStringLiteral("b/y.txt"))), "why");
    // B is listed again, with the copies among its rows.
    EXPECT_TRUE(service->server().commandLines(QStringLiteral("alice")).mid(before).contains(QStringLiteral("LIST")));
    // The folder was empty, so these are the two copies and one row more than there are entries.
    EXPECT_EQ(pane.model.Rows().size(), 3u);
    EXPECT_TRUE(pane.window.dialogs.calls().empty());

    // The paste consumed the clipboard: a second one sends nothing.
    EXPECT_TRUE(clipboard.formats().isEmpty());
    pane.clipboard.miPasteClick();
    EXPECT_EQ(changes().size(), 4);
}

// The copy window as a log: what it showed, and whether it was shown while the server copied.
class RecordingCopyProgress : public client::ServerCopyProgress
{
public:
    void ShowCopyStatus(const QString& Text) override
    {
        shown = true;
        events.append(Text);
    }
    // Logs a close only if the window was showing, so a second close in a row, or one without a
    // window, leaves no event.
    void CloseCopyStatus() override
    {
        if (shown)
            events.append(QStringLiteral("closed"));
        shown = false;
    }

    bool shown = false;
    QStringList events;
};

// The check needs the paste to handle events while it waits for the server: the sampler runs in
// this same thread and can tick only then. With 300 ms for each copy and a tick every 50 ms, about
// six samples fall into the first copy.
TEST_F(ServerClipboardTest, TheCopyWindowShowsWhileTheServerCopiesAndClosesAtTheEnd)
{
    // Each copy takes the server a while.
    ASSERT_NO_FATAL_FAILURE(start(QJsonObject { { QStringLiteral("delays"),
        QJsonArray { QJsonObject {
            { QStringLiteral("command"), QStringLiteral("SITE CPTO") }, { QStringLiteral("ms"), 300 } } } } }));
    Pane& pane = *first;
    RecordingCopyProgress progress;
    pane.clipboard.CopyProgress = &progress;
    pane.showFolder(QStringLiteral("a"));
    pane.clipboard.miCopyClick(pane.entries({ QStringLiteral("x.txt"), QStringLiteral("y.txt") }));
    pane.showFolder(QStringLiteral("b"));
    std::vector<bool> shownWhileCopying;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        // Exactly one SITE CPTO in the log means that the first copy is under way or has just
        // ended; samples before it and after the second command are left out.
        if (service->server().commandLines(QStringLiteral("alice")).filter(QStringLiteral("SITE CPTO")).size() == 1)
            shownWhileCopying.push_back(progress.shown);
    });
    sampler.start(50);

    pane.clipboard.miPasteClick();
    sampler.stop();

    EXPECT_EQ(progress.events,
        (QStringList { QStringLiteral("Copying \"x.txt\" (1 of 2)..."), QStringLiteral("Copying \"y.txt\" (2 of 2)..."),
            QStringLiteral("closed") }));
    // Must come before the next check, because all_of is true for an empty list and would pass
    // without a single sample.
    ASSERT_FALSE(shownWhileCopying.empty());
    EXPECT_TRUE(std::all_of(shownWhileCopying.begin(), shownWhileCopying.end(), [](bool Shown) { return Shown; }));
    EXPECT_FALSE(progress.shown);
    EXPECT_EQ(testsupport::readFile(served(QStringLiteral("b/y.txt"))), "why");
}

TEST_F(ServerClipboardTest, CopiesIntoTheirOwnFolderAreNamedCopyOfThenCopy2Of)
{
    ASSERT_NO_FATAL_FAILURE(start());
    Pane& pane = *first;
    pane.showFolder(QStringLiteral("a"));
    // The entries are copied again in each round because a paste empties the clipboard. In the
    // second round "Copy of x.txt" is taken by the first, which leads to "Copy(2) of x.txt".
    for (int round = 0; round < 2; ++round) {
        pane.clipboard.miCopyClick(pane.entries({ QStringLiteral("x.txt"), QStringLiteral("d") }));
        pane.clipboard.miPasteClick();
    }

    // The new name has to be sent, so SITE CPTO carries the full target path here. The folder d
    // goes before x.txt, although x.txt was picked first.
    EXPECT_EQ(changes(),
        QStringList({ QStringLiteral("SITE CPFR /users/alice/a/d"),
            QStringLiteral("SITE CPTO /users/alice/a/Copy of d"), QStringLiteral("SITE CPFR /users/alice/a/x.txt"),
            QStringLiteral("SITE CPTO /users/alice/a/Copy of x.txt"), QStringLiteral("SITE CPFR /users/alice/a/d"),
            QStringLiteral("SITE CPTO /users/alice/a/Copy(2) of d"), QStringLiteral("SITE CPFR /users/alice/a/x.txt"),
            QStringLiteral("SITE CPTO /users/alice/a/Copy(2) of x.txt") }));
    EXPECT_EQ(testsupport::readFile(served(QStringLiteral("a/Copy(2) of d/in.txt"))), "in");
    EXPECT_EQ(testsupport::readFile(served(QStringLiteral("a/Copy(2) of x.txt"))), "ex");
}

TEST_F(ServerClipboardTest, AFolderPastedIntoItselfIsNamedAndNothingIsSentForIt)
{
    ASSERT_NO_FATAL_FAILURE(start());
    Pane& pane = *first;
    pane.showFolder(QStringLiteral("a"));
    pane.clipboard.miCopyClick(pane.entries({ QStringLiteral("d"), QStringLiteral("x.txt") }));
    pane.showFolder(QStringLiteral("a/d"));
    // The answer is queued before the paste, because the dialog comes up inside miPasteClick and
    // the call does not return until it is answered.
    pane.window.dialogs.answer(foundation::mrOk);
    pane.clipboard.miPasteClick();

    // The refused folder does not hold up the rest: x.txt still goes into a/d.
    EXPECT_EQ(changes(),
        QStringList(
            { QStringLiteral("SITE CPFR /users/alice/a/x.txt"), QStringLiteral("SITE CPTO /users/alice/a/d") }));
    EXPECT_EQ(messages(pane), QStringList { kNotPasted + QStringLiteral(" | d") });

    // Cut and moved below itself: the same.
    pane.showFolder(QStringLiteral("a"));
    pane.clipboard.miCutClick(pane.entries({ QStringLiteral("d") }));
    pane.showFolder(QStringLiteral("a/d"));
    pane.window.dialogs.answer(foundation::mrOk);
    pane.clipboard.miPasteClick();
    // Still the one pair of the copy above: the move sent neither RNFR nor RNTO.
    EXPECT_EQ(changes().size(), 2);
    EXPECT_TRUE(QFileInfo(served(QStringLiteral("a/d/in.txt"))).isFile());
}

TEST_F(ServerClipboardTest, AnExistingTargetIsOverwrittenOnlyAfterYes)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served(QStringLiteral("b/x.txt")), "old"));
    Pane& pane = *first;
    pane.showFolder(QStringLiteral("a"));
    // The round with No comes first, while "old" is still there to be kept; after Yes the target
    // would hold "ex" and the check for No would fail.
    for (const int answer : { foundation::mrNo, foundation::mrYes }) {
        pane.showFolder(QStringLiteral("a"));
        pane.clipboard.miCopyClick(pane.entries({ QStringLiteral("x.txt") }));
        pane.showFolder(QStringLiteral("b"));
        pane.window.dialogs.answer(answer);
        pane.clipboard.miPasteClick();
        EXPECT_EQ(testsupport::readFile(served(QStringLiteral("b/x.txt"))), answer == foundation::mrYes ? "ex" : "old");
    }
    ASSERT_EQ(pane.window.dialogs.calls().size(), 2u);
    const ScriptedDialogService::Call& asked = pane.window.dialogs.calls().front();
    EXPECT_EQ(asked.text, QStringLiteral("The file \"%s\" already exists. Do you want to overwrite it?"));
    // The question names the target by its path below the home folder, not by the full server
    // path.
    EXPECT_EQ(asked.arg1, QStringLiteral("b/x.txt"));
    EXPECT_EQ(asked.buttons, foundation::MsgDlgButtons({ foundation::MsgDlgBtn::Yes, foundation::MsgDlgBtn::No }));
    // One SITE CPFR and one SITE CPTO, both from the round with Yes; No sent nothing.
    EXPECT_EQ(changes().size(), 2);
}

// The folder is stored as "_mymusic_" but arrives in b as "My Music". As the name changes, SITE
// CPTO carries the full target path.
TEST_F(ServerClipboardTest, ASpecialFolderCopiedOutOfTheHomeFolderGetsItsDisplayName)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served(QStringLiteral("_mymusic_/song.mp3")), "la"));
    Pane& pane = *first;
    pane.showFolder(QString());
    pane.clipboard.miCopyClick(pane.entries({ QStringLiteral("_mymusic_") }));
    pane.showFolder(QStringLiteral("b"));
    pane.clipboard.miPasteClick();

    EXPECT_EQ(changes(),
        QStringList({ QStringLiteral("SITE CPFR /users/alice/_mymusic_"),
            QStringLiteral("SITE CPTO /users/alice/b/My Music") }));
    EXPECT_EQ(testsupport::readFile(served(QStringLiteral("b/My Music/song.mp3"))), "la");
}

// --- cut

TEST_F(ServerClipboardTest, CutEntriesAreGhostedAndMoveByRenameWhenPastedElsewhere)
{
    ASSERT_NO_FATAL_FAILURE(start());
    Pane& pane = *first;
    pane.showFolder(QStringLiteral("a"));
    pane.clipboard.miCutClick(pane.entries({ QStringLiteral("x.txt"), QStringLiteral("d") }));
    // The folder d is marked "=F" just like the file, so the mark does not tell the two apart.
    EXPECT_EQ(clipboard.formatText(platform::clipboard::cutFormat()),
        QStringLiteral("basedir=/users/alice/a\r\n/users/alice/a/x.txt=F\r\n/users/alice/a/d=F\r\n"));
    EXPECT_TRUE(pane.rowCut(QStringLiteral("x.txt")));
    EXPECT_TRUE(pane.rowCut(QStringLiteral("d")));
    EXPECT_FALSE(pane.rowCut(QStringLiteral("y.txt")));
    // Pasted back where they are: nothing is sent.
    pane.clipboard.miPasteClick();
    EXPECT_TRUE(changes().isEmpty());

    // The cut is made anew, so the move does not rest on what the paste in place left on the
    // clipboard.
    pane.clipboard.miCutClick(pane.entries({ QStringLiteral("x.txt"), QStringLiteral("d") }));
    pane.showFolder(QStringLiteral("b"));
    pane.clipboard.miPasteClick();

    // A move is one RNFR and RNTO pair for each entry, in the order they were cut, and RNTO takes
    // the full target path. The folder moves as a whole, with in.txt inside it.
    EXPECT_EQ(changes(),
        QStringList({ QStringLiteral("RNFR /users/alice/a/x.txt"), QStringLiteral("RNTO /users/alice/b/x.txt"),
            QStringLiteral("RNFR /users/alice/a/d"), QStringLiteral("RNTO /users/alice/b/d") }));
    EXPECT_EQ(testsupport::readFile(served(QStringLiteral("b/d/in.txt"))), "in");
    EXPECT_FALSE(QFileInfo::exists(served(QStringLiteral("a/x.txt"))));
    // The list of cut entries has to be empty after the move, as its paths no longer exist.
    EXPECT_TRUE(pane.core().files.CutList.isEmpty());
    pane.showFolder(QStringLiteral("a"));
    EXPECT_FALSE(pane.rowCut(QStringLiteral("y.txt")));
}

TEST_F(ServerClipboardTest, ARefusedMoveIsNamedAndLeavesTheSource)
{
    // The reply is tied to this one argument, so the RNTO for y.txt still succeeds and the test
    // can see that one refusal does not stop the other moves.
    QJsonObject config { { QStringLiteral("replies"),
        QJsonArray { QJsonObject { { QStringLiteral("command"), QStringLiteral("RNTO") },
            { QStringLiteral("arg"), QStringLiteral("/users/alice/b/x.txt") },
            { QStringLiteral("reply"), QStringLiteral("553 Not allowed") } } } } };
    ASSERT_NO_FATAL_FAILURE(start(config));
    Pane& pane = *first;
    pane.showFolder(QStringLiteral("a"));
    pane.clipboard.miCutClick(pane.entries({ QStringLiteral("x.txt"), QStringLiteral("y.txt") }));
    pane.showFolder(QStringLiteral("b"));
    pane.window.dialogs.answer(foundation::mrOk);
    pane.clipboard.miPasteClick();

    EXPECT_EQ(messages(pane), QStringList { kNotPasted + QStringLiteral(" | x.txt") });
    EXPECT_EQ(testsupport::readFile(served(QStringLiteral("a/x.txt"))), "ex");
    EXPECT_EQ(testsupport::readFile(served(QStringLiteral("b/y.txt"))), "why");
}

// --- two windows

TEST_F(ServerClipboardTest, AnotherWindowPastesCopiedEntriesAndTheCopyingWindowListsAgain)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // A local, so it goes before the fixture's clipboard, emulator and temporary folder, which it
    // uses.
    Pane second(clipboard, tempFolder());
    ASSERT_NO_FATAL_FAILURE(logIn(second));
    // The first window learns of the paste through this channel. Checked here, a closed channel
    // shows at once and not as a timeout of 20 seconds below.
    ASSERT_TRUE(first->owner.channelOpen());
    first->showFolder(QStringLiteral("a"));
    first->clipboard.miCopyClick(first->entries({ QStringLiteral("x.txt") }));
    const qsizetype before = service->server().commandLines(QStringLiteral("alice")).size();

    second.showFolder(QStringLiteral("b"));
    second.clipboard.miPasteClick();

    EXPECT_EQ(testsupport::readFile(served(QStringLiteral("b/x.txt"))), "ex");
    // The first window hears of it on its channel and lists its folder again.
    ASSERT_TRUE(testsupport::processEventsUntil(
        [&] {
            // Both windows log in as alice and share one log. The three are the second window
            // showing b, its listing after the paste, and the first window listing a again.
            return service->server().commandLines(QStringLiteral("alice")).mid(before).count(QStringLiteral("LIST"))
                >= 3;
        },
        std::chrono::seconds(20)));
    // The first window still shows a: x.txt, y.txt and d, and the one extra row. A copy takes
    // nothing away from it.
    EXPECT_EQ(first->model.Rows().size(), 4u);
}

TEST_F(ServerClipboardTest, CutEntriesPasteOnlyInTheWindowThatCutThem)
{
    ASSERT_NO_FATAL_FAILURE(start());
    Pane second(clipboard, tempFolder());
    ASSERT_NO_FATAL_FAILURE(logIn(second));
    first->showFolder(QStringLiteral("a"));
    first->clipboard.miCutClick(first->entries({ QStringLiteral("x.txt") }));
    second.showFolder(QStringLiteral("b"));

    // Both windows see the same clipboard, but the state depends on who asks: true for the window
    // that did not cut, false for the one that did.
    EXPECT_TRUE(second.clipboard.PasteState().CutOwnedElsewhere);
    EXPECT_FALSE(first->clipboard.PasteState().CutOwnedElsewhere);
    second.clipboard.miPasteClick();

    EXPECT_TRUE(changes().isEmpty());
    // The clipboard stays for the window that cut.
    EXPECT_TRUE(clipboard.formatText(platform::clipboard::cutFormat()).has_value());
    EXPECT_TRUE(first->rowCut(QStringLiteral("x.txt")));
}

TEST_F(ServerClipboardTest, ACopyBetweenAccountsThatTheServerRefusesSaysSoOnce)
{
    ASSERT_NO_FATAL_FAILURE(start());
    Pane second(clipboard, tempFolder());
    ASSERT_NO_FATAL_FAILURE(logIn(second, true));
    first->showFolder(QStringLiteral("a"));
    first->clipboard.miCopyClick(first->entries({ QStringLiteral("x.txt"), QStringLiteral("y.txt") }));
    // showFolder builds its paths below alice's home, so bob's window lists the folder it is
    // already in.
    second.listing.RefreshList();
    second.window.dialogs.answer(foundation::mrOk);
    second.clipboard.miPasteClick();

    EXPECT_EQ(messages(second),
        QStringList {
            QStringLiteral("File copy between accounts failed. You don't have permission to copy the file(s).")
            + QStringLiteral(" | ") });
    // Both files were tried and refused, yet the check above allows one message for the two.
    EXPECT_EQ(service->server().commandLines(QStringLiteral("bob")).filter(QStringLiteral("SITE CPTO")).size(), 2);
    EXPECT_FALSE(QFileInfo::exists(service->server().homePath(QStringLiteral("bob")) + QStringLiteral("/x.txt")));
}

// --- files of a file manager

TEST_F(ServerClipboardTest, FilesOfAFileManagerGoUpAsOneTransferPerFolder)
{
    ASSERT_NO_FATAL_FAILURE(start());
    QTemporaryDir local;
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(local.filePath(QStringLiteral("one/p.txt")), "p"));
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(local.filePath(QStringLiteral("one/q.txt")), "q"));
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(local.filePath(QStringLiteral("two/r.txt")), "r"));
    // The addresses alternate between the folders, one, two, one, so the files of one folder do
    // not stand next to each other and have to be gathered.
    const QByteArray uris = (QUrl::fromLocalFile(local.filePath(QStringLiteral("one/p.txt"))).toEncoded() + "\r\n"
        + QUrl::fromLocalFile(local.filePath(QStringLiteral("two/r.txt"))).toEncoded() + "\r\n"
        + QUrl::fromLocalFile(local.filePath(QStringLiteral("one/q.txt"))).toEncoded() + "\r\n");
    clipboard.offer({ { QStringLiteral("text/uri-list"), uris } });
    Pane& pane = *first;
    pane.showFolder(QStringLiteral("b"));
    pane.clipboard.miPasteClick();

    // The upload runs on after miPasteClick has returned, so the test keeps handling events until
    // the transfer ends and looks at the files after that.
    ASSERT_TRUE(testsupport::processEventsUntil(
        [&] { return !pane.main.BulkTransfer->IsTransferring(); }, std::chrono::seconds(20)));
    EXPECT_EQ(testsupport::readFile(served(QStringLiteral("b/p.txt"))), "p");
    EXPECT_EQ(testsupport::readFile(served(QStringLiteral("b/q.txt"))), "q");
    EXPECT_EQ(testsupport::readFile(served(QStringLiteral("b/r.txt"))), "r");
    EXPECT_TRUE(clipboard.formats().isEmpty());
}

// --- a drop of another window's entries

struct DropCase : NamedCase
{
    // The row dropped on: a folder, a file, none.
    std::optional<QString> row;
    // The payload's owner: another window's, this window's or a malformed id.
    enum Owner { Other, Own, Malformed } owner;
    // The expected return value. When it is false, no SITE CPTO may be sent and landsIn stays
    // empty.
    bool pasted;
    // Where the copy lands, below the home folder.
    QString landsIn;
};

// Adds the table's case to the fixture; GetParam() hands the test the one it runs for.
class DropFromOtherWindow : public ServerClipboardTest, public ::testing::WithParamInterface<DropCase>
{
};

TEST_P(DropFromOtherWindow, PastesIntoTheRowsFolderAndShowsTheFolderOnShowAgain)
{
    ASSERT_NO_FATAL_FAILURE(start());
    Pane& pane = *first;
    pane.showFolder(QStringLiteral("b"));
    ASSERT_TRUE(QDir().mkpath(served(QStringLiteral("b/sub"))));
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served(QStringLiteral("b/f.txt")), "f"));
    // sub and f.txt were put on the emulator's disk after b was shown, so without this listing the
    // model would not have their rows and listed() would fail.
    pane.listing.RefreshList();
    const DropCase& drop = GetParam();
    // A fresh id belongs to neither the first window nor any other here, which makes it another
    // window's; the fixed string is the malformed one.
    const QString owner = drop.owner == DropCase::Own ? pane.owner.id()
        : drop.owner == DropCase::Other               ? platform::clipboard::newOwnerId()
                                                      : QStringLiteral("0123456789ABCDEFG");
    const auto payload = copyPayload(QStringLiteral("/users/alice/a/x.txt=F\r\nbasedir=/users/alice/a\r\n"), owner);
    // Stays empty for a drop beside the rows, which then goes to the folder on show, as does a
    // drop on a file.
    std::optional<TFileFoundData> row;
    if (drop.row)
        row = pane.listed(*drop.row);

    EXPECT_EQ(pane.clipboard.TryPasteFromOtherInstance(*payload, row), drop.pasted);

    EXPECT_EQ(changes().filter(QStringLiteral("SITE CPTO")),
        drop.pasted ? QStringList { QStringLiteral("SITE CPTO ") + kHome + QLatin1Char('/') + drop.landsIn }
                    : QStringList());
    // Even after a paste into b/sub the session is back in b, so the user's folder does not change
    // under the drop.
    EXPECT_EQ(pane.core().session.RemoteDir, kHome + QStringLiteral("/b"));
    EXPECT_TRUE(pane.window.dialogs.calls().empty());
}

// The inner braces fill the NamedCase base. The names become part of the test names, so they must
// be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, DropFromOtherWindow,
    ::testing::Values(
        DropCase { { "on_a_folder_row" }, QStringLiteral("sub"), DropCase::Other, true, QStringLiteral("b/sub") },
        DropCase { { "on_a_file_row" }, QStringLiteral("f.txt"), DropCase::Other, true, QStringLiteral("b") },
        DropCase { { "beside_the_rows" }, std::nullopt, DropCase::Other, true, QStringLiteral("b") },
        // This window's own copy is no paste from another window: the caller treats it as a drop of files.
        DropCase { { "own_id" }, QStringLiteral("sub"), DropCase::Own, false, {} },
        DropCase { { "malformed_id" }, QStringLiteral("sub"), DropCase::Malformed, false, {} }),
    [](const auto& instance) { return std::string(instance.param.name); });

} // namespace
