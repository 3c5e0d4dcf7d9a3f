/*
 * Tests what happens to things dragged over, dropped on and dragged out of the file list. The
 * drag-over decision and the target folder are plain functions, tested without a server; the rest
 * runs on the FileListDropTest fixture. There a test calls start, opens a folder with showFolder
 * and acts. Drop itself only takes the payload and starts a timer, so handleDrop has to run before
 * results can be checked, and waitForUploads after it when files go up. Results are read from the
 * served files, the command log and the dialog calls.
 */
#include "client/FileListDrop.h"

#include "client/ClipboardText.h"
#include "client/FileListModel.h"
#include "client/FileListing.h"
#include "client/MainSession.h"
#include "client/ServerClipboard.h"
#include "foundation/ProgramObjects.h"
#include "platform/clipboard/ClipboardData.h"
#include "platform/clipboard/ClipboardOwner.h"
#include "platform/clipboard/DragPayload.h"
#include "session/LxTransfer.h"
#include "session/Session.h"
#include "tests/client/RecordingListView.h"
#include "tests/support/EventWait.h"
#include "tests/support/FakeClipboard.h"
#include "tests/support/FakeSessionWindow.h"
#include "tests/support/LoggedInSession.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/RelayedService.h"
#include "tests/support/SessionTestHelpers.h"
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

// Drops on the file list and moves within it, against the emulator behind the relay: a client window (a session
// object with its fake window, file list, clipboard part and drop handling) in alice's home folder, with the tree
// a/x.txt, a/y.txt, a/d/in.txt, b/.

namespace {

using client::DropEffect;
using testsupport::ScriptedDialogService;

const QString kHome = QStringLiteral("/users/alice");
const QString kNotPasted = QStringLiteral("The following items could not be pasted:\\n%s");
const QString kOverwrite = QStringLiteral("The file \"%s\" already exists. Do you want to overwrite it?");

TFileFoundData folderRow(const QString& Name)
{
    return TFileFoundData(Name, true, 0, 0);
}

TFileFoundData fileRow(const QString& Name)
{
    return TFileFoundData(Name, false, 0, 0);
}

// --- the drag-over decision

struct DragOverCase : NamedCase
{
    bool canWrite;
    bool dragging;
    std::optional<TFileFoundData> row;
    bool movable;
    DropEffect effect;
    bool uploadAllowed = true;
};

class DragOver : public ::testing::TestWithParam<DragOverCase>
{
};

TEST_P(DragOver, DecidesTheEffect)
{
    const DragOverCase& c = GetParam();
    client::DragOverInput input;
    input.CanWrite = c.canWrite;
    input.Dragging = c.dragging;
    input.Row = c.row;
    // The folder d is among the dragged names so that the row "d" can stand for a folder dropped
    // onto itself.
    input.Dragged = { QStringLiteral("x.txt"), QStringLiteral("d") };
    input.DraggedMovable = c.movable;
    input.UploadAllowed = c.uploadAllowed;
    EXPECT_EQ(client::DragOverEffect(input), c.effect);
}

// A folder that cannot be written refuses both kinds of drag. The list's own drag moves, and needs
// a folder row or "..", which counts as a folder even when it is listed as a file. A drag from
// outside copies, whatever row it is over, unless the view takes no uploads; that switch does not
// affect moves. The names become part of the test names, so they may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(FileListDrop, DragOver,
    ::testing::Values(DragOverCase { { "OntoAFolderMoves" }, true, true, folderRow("b"), true, DropEffect::Move },
        DragOverCase { { "OntoUpMoves" }, true, true, folderRow(".."), true, DropEffect::Move },
        DragOverCase { { "UpListedAsAFileStillMoves" }, true, true, fileRow(".."), true, DropEffect::Move },
        DragOverCase { { "OntoAFileRefused" }, true, true, fileRow("y.txt"), true, DropEffect::None },
        DragOverCase { { "BesideTheRowsRefused" }, true, true, std::nullopt, true, DropEffect::None },
        DragOverCase { { "AFolderOntoItselfRefused" }, true, true, folderRow("d"), true, DropEffect::None },
        DragOverCase { { "AnEntryNotMovableRefused" }, true, true, folderRow("b"), false, DropEffect::None },
        DragOverCase { { "ReadOnlyFolderRefused" }, false, true, folderRow("b"), true, DropEffect::None },
        DragOverCase { { "OutsideDragCopies" }, true, false, fileRow("y.txt"), true, DropEffect::Copy },
        DragOverCase { { "OutsideDragBesideTheRowsCopies" }, true, false, std::nullopt, true, DropEffect::Copy },
        DragOverCase { { "OutsideDragIntoReadOnlyRefused" }, false, false, folderRow("b"), true, DropEffect::None },
        DragOverCase { { "OutsideDragIntoAViewWithoutUploadsRefused" }, true, false, folderRow("b"), true,
            DropEffect::None, false },
        DragOverCase {
            { "MoveInAViewWithoutUploadsMoves" }, true, true, folderRow("b"), true, DropEffect::Move, false }),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST(FileListDropTarget, IsTheRowsFolderTheParentForUpOrTheFolderOnShow)
{
    const QString shown = QStringLiteral("/users/alice/a");
    EXPECT_EQ(client::DropTargetFolder(shown, folderRow("d")), QStringLiteral("/users/alice/a/d"));
    EXPECT_EQ(client::DropTargetFolder(shown, folderRow("..")), kHome);
    // A trailing slash must not count as a level: up from "/users/alice/a/" is still
    // "/users/alice".
    EXPECT_EQ(client::DropTargetFolder(shown + QLatin1Char('/'), fileRow("..")), kHome);
    EXPECT_EQ(client::DropTargetFolder(shown, fileRow("y.txt")), shown);
    EXPECT_EQ(client::DropTargetFolder(shown, std::nullopt), shown);
}

// --- against the emulator

class FileListDropTest : public ::testing::Test
{
protected:
    // Builds in order of need: the server, its file tree, the temporary folder, the clipboard
    // parts that use that folder, the login, and last the bulk transfer, which takes its
    // connection from the logged-in session. A test's Config may add rules or limits, but its
    // "accounts" entry is replaced.
    void start(QJsonObject Config = {})
    {
        Config.insert(QStringLiteral("accounts"),
            QJsonArray { QJsonObject { { QStringLiteral("user"), QStringLiteral("alice") },
                { QStringLiteral("password"), QStringLiteral("secret") }, { QStringLiteral("home"), kHome } } });
        service = std::make_unique<testsupport::RelayedService>(Config);
        ASSERT_TRUE(service->start()) << service->errorString().toStdString();
        ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served(QStringLiteral("a/x.txt")), "ex"));
        ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served(QStringLiteral("a/y.txt")), "why"));
        ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served(QStringLiteral("a/d/in.txt")), "in"));
        ASSERT_TRUE(QDir().mkpath(served(QStringLiteral("b"))));
        ASSERT_TRUE(QDir().mkpath(tempFolder()));
        owner = std::make_unique<platform::clipboard::ClipboardOwner>(clipboard, tempFolder());
        serverClipboard = std::make_unique<client::ServerClipboard>(main, listing, model, clipboard, *owner);
        drop = std::make_unique<client::FileListDrop>(main, listing, *serverClipboard, state);
        ASSERT_NO_FATAL_FAILURE(testsupport::logInDirectly(core(), *service, tempFolder()));
        main.BulkTransfer = std::make_unique<TLxTransfer>(core(), core().TransferFtp());
    }

    session::Session& core() { return main.Core(); }
    // Takes a path below alice's home folder; an empty one opens the home folder itself.
    void showFolder(const QString& Folder)
    {
        listing.OpenItem(nullptr, Folder.isEmpty() ? kHome : kHome + QLatin1Char('/') + Folder);
    }
    QString tempFolder() const { return temp.filePath(QStringLiteral("Orvan")); }
    QString served(const QString& Name) const { return service->server().homePath() + QLatin1Char('/') + Name; }
    // Picks the copy, rename, upload and download commands out of alice's lines since the start of
    // the test; there is no mark, so later checks skip earlier entries with mid. Deletes are not
    // picked out. Uploads by the bulk transfer are logged under alice_FTRANS, so look there or at
    // the served files for those.
    QStringList changes() const
    {
        return service->server()
            .commandLines(QStringLiteral("alice"))
            .filter(QRegularExpression(QStringLiteral("^(SITE CPFR|SITE CPTO|RNFR|RNTO|STOR|RETR) ")));
    }
    // Joins each box's text and its first argument with " | ", so a message without an argument
    // ends in that separator.
    QStringList messages() const
    {
        QStringList texts;
        for (const ScriptedDialogService::Call& call : window.dialogs.calls())
            texts.append(call.text + QStringLiteral(" | ") + call.arg1);
        return texts;
    }
    // Runs the drop that Drop took, as its timer does.
    void handleDrop()
    {
        ASSERT_TRUE(drop->tmDropUpload.isActive());
        ASSERT_TRUE(testsupport::processEventsUntil([this] { return !state.DropPending; }, std::chrono::seconds(10)));
    }
    // Call it after handleDrop: before the drop is handled no transfer is running and the wait
    // would end at once.
    void waitForUploads()
    {
        ASSERT_TRUE(testsupport::processEventsUntil(
            [this] { return !main.BulkTransfer->IsTransferring(); }, std::chrono::seconds(20)));
    }
    // A file-manager drop of local files (below the test's local folder) and further URLs.
    std::unique_ptr<QMimeData> filesPayload(const QStringList& LocalNames, const QList<QUrl>& Others = {})
    {
        QList<QUrl> urls;
        for (const QString& name : LocalNames) {
            // ASSERT_NO_FATAL_FAILURE returns without a value, which this function cannot do,
            // hence the lambda. A failed write is recorded but does not stop the loop.
            [&] { ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(local.filePath(name), name.toUtf8())); }();
            urls.append(QUrl::fromLocalFile(local.filePath(name)));
        }
        auto payload = std::make_unique<QMimeData>();
        payload->setUrls(urls + Others);
        return payload;
    }

    // Later members are built on earlier ones: main on window, listing on main, model and view.
    // The three unique_ptrs are filled by start and destroyed first, drop before serverClipboard
    // and that before owner, so none outlives what it was given.
    QTemporaryDir temp;
    QTemporaryDir local;
    testsupport::FakeClipboard clipboard;
    std::unique_ptr<testsupport::RelayedService> service;
    testsupport::FakeSessionWindow window;
    client::MainSession main { window, [] { return true; } };
    client::FileListModel model;
    testsupport::RecordingListView view;
    client::FileListing listing { main.Core(), model, view };
    FileListDragState state;
    std::unique_ptr<platform::clipboard::ClipboardOwner> owner;
    std::unique_ptr<client::ServerClipboard> serverClipboard;
    std::unique_ptr<client::FileListDrop> drop;
};

// --- moves within the list

TEST_F(FileListDropTest, MovedEntriesGoIntoTheFolderRowOrUpAndTheListIsRefreshed)
{
    ASSERT_NO_FATAL_FAILURE(start());
    showFolder(QStringLiteral("a"));
    EXPECT_TRUE(drop->MoveEntries({ fileRow("x.txt"), folderRow("d") }, folderRow("..")));
    EXPECT_EQ(testsupport::readFile(served(QStringLiteral("x.txt"))), "ex");
    EXPECT_EQ(testsupport::readFile(served(QStringLiteral("d/in.txt"))), "in");
    // The list shows what is left.
    ASSERT_EQ(model.Rows().size(), 2u);

    showFolder(QString());
    EXPECT_TRUE(drop->MoveEntries({ fileRow("x.txt") }, folderRow("b")));
    EXPECT_EQ(testsupport::readFile(served(QStringLiteral("b/x.txt"))), "ex");
    EXPECT_FALSE(QFileInfo::exists(served(QStringLiteral("x.txt"))));

    // Onto a file or beside the rows nothing moves.
    EXPECT_FALSE(drop->MoveEntries({ fileRow("d") }, fileRow("b")));
    EXPECT_FALSE(drop->MoveEntries({ fileRow("d") }, std::nullopt));
    EXPECT_TRUE(QFileInfo::exists(served(QStringLiteral("d/in.txt"))));
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(FileListDropTest, ASharedFolderAndTheTargetItselfStay)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(QDir().mkpath(served(QStringLiteral("shared"))));
    showFolder(QString());
    core().SharedFolders = QStringList { QStringLiteral("shared") };
    // Only a moves. The shared folder is skipped, and so is b, which would go into itself; neither
    // brings up a message, and the entry after them is still handled.
    EXPECT_TRUE(drop->MoveEntries({ folderRow("shared"), folderRow("b"), folderRow("a") }, folderRow("b")));
    EXPECT_TRUE(QFileInfo(served(QStringLiteral("shared"))).isDir());
    EXPECT_TRUE(QFileInfo(served(QStringLiteral("b"))).isDir());
    EXPECT_EQ(testsupport::readFile(served(QStringLiteral("b/a/x.txt"))), "ex");
    EXPECT_EQ(
        changes(), (QStringList { QStringLiteral("RNFR /users/alice/a"), QStringLiteral("RNTO /users/alice/b/a") }));
}

struct OverwriteCase : NamedCase
{
    // answer is the button the scripted box returns; inTarget is what a/d/x.txt holds afterwards,
    // and sourceLeft whether a/x.txt is still there.
    int answer;
    QByteArray inTarget;
    bool sourceLeft;
};

class MoveOntoAnExistingName : public FileListDropTest, public ::testing::WithParamInterface<OverwriteCase>
{
};

TEST_P(MoveOntoAnExistingName, IsAskedAbout)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served(QStringLiteral("a/d/x.txt")), "older"));
    showFolder(QStringLiteral("a"));
    // The answer is queued first because the question comes up inside MoveEntries.
    window.dialogs.answer(GetParam().answer);
    EXPECT_TRUE(drop->MoveEntries({ fileRow("x.txt") }, folderRow("d")));

    // The question gives the path below the home folder, not the full server path.
    EXPECT_EQ(messages(), QStringList { kOverwrite + QStringLiteral(" | a/d/x.txt") });
    EXPECT_EQ(testsupport::readFile(served(QStringLiteral("a/d/x.txt"))), GetParam().inTarget);
    // No keeps the source as it was; Yes leaves none.
    const std::optional<QByteArray> source = testsupport::readFile(served(QStringLiteral("a/x.txt")));
    EXPECT_EQ(source, GetParam().sourceLeft ? std::optional<QByteArray>("ex") : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(FileListDrop, MoveOntoAnExistingName,
    ::testing::Values(OverwriteCase { { "NoKeepsBoth" }, foundation::mrNo, "older", true },
        OverwriteCase { { "YesReplaces" }, foundation::mrYes, "ex", false }),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(FileListDropTest, ARefusedMoveIsNamedAndTheEntryStays)
{
    // The rule matches the one target path /users/alice/b/x.txt, so x.txt can move up first and is
    // refused only on its way into b.
    ASSERT_NO_FATAL_FAILURE(start(testsupport::replyRules({ testsupport::replyRule(
        QStringLiteral("RNTO"), QStringLiteral("553 Not allowed"), QStringLiteral("/users/alice/b/x.txt")) })));
    showFolder(QStringLiteral("a"));
    window.dialogs.answer(foundation::mrOk);
    EXPECT_TRUE(drop->MoveEntries({ fileRow("x.txt"), fileRow("y.txt") }, folderRow("..")));
    // Up from a is the home folder: no refusal there.
    EXPECT_TRUE(messages().isEmpty());

    showFolder(QString());
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served(QStringLiteral("z.txt")), "zed"));
    // x.txt is refused first and z.txt still moves: a failure does not end the run, and the names
    // that failed are reported together afterwards.
    EXPECT_TRUE(drop->MoveEntries({ fileRow("x.txt"), fileRow("z.txt") }, folderRow("b")));
    EXPECT_EQ(messages(), QStringList { kNotPasted + QStringLiteral(" | x.txt") });
    EXPECT_EQ(testsupport::readFile(served(QStringLiteral("x.txt"))), "ex");
    EXPECT_EQ(testsupport::readFile(served(QStringLiteral("b/z.txt"))), "zed");
}

TEST_F(FileListDropTest, AMoveDropOfTheListsOwnDragMovesAfterTheEventAndACopyDropDoesNothing)
{
    ASSERT_NO_FATAL_FAILURE(start());
    showFolder(QString());
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served(QStringLiteral("z.txt")), "zed"));
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served(QStringLiteral("b/z.txt")), "older"));
    QMimeData payload;
    // Marks the drag as the list's own. With the third argument false the drop is a copy, which is
    // ignored: the timer does not even start.
    state.Dragging = true;
    drop->Drop(payload, folderRow("b"), false, { fileRow("z.txt") });
    EXPECT_FALSE(drop->tmDropUpload.isActive());

    window.dialogs.answer(foundation::mrYes);
    // b/z.txt already exists, so this move has to ask. That makes it visible when the work
    // happens: no box and no command until the timer runs.
    drop->Drop(payload, folderRow("b"), true, { fileRow("z.txt") });
    // The drag is over before the timer fires, so Drop has to have kept the dragged rows and the
    // target itself.
    state.Dragging = false;
    // Nothing is asked or sent while the drop event runs.
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_TRUE(changes().isEmpty());
    ASSERT_NO_FATAL_FAILURE(handleDrop());
    EXPECT_EQ(messages(), QStringList { kOverwrite + QStringLiteral(" | b/z.txt") });
    EXPECT_EQ(testsupport::readFile(served(QStringLiteral("b/z.txt"))), "zed");
}

// --- drops of files and of another window's entries

struct FilesDropCase : NamedCase
{
    std::optional<TFileFoundData> row;
    // Below the home folder.
    QString landsIn;
};

class FilesDrop : public FileListDropTest, public ::testing::WithParamInterface<FilesDropCase>
{
};

TEST_P(FilesDrop, UploadsOneTransferPerLocalFolderIntoTheDropsFolder)
{
    ASSERT_NO_FATAL_FAILURE(start());
    showFolder(QStringLiteral("a"));
    // The local folders come interleaved (one, two, one), so the files have to be grouped by
    // folder and not just taken in runs. The web address is no local file and has to be left out.
    std::unique_ptr<QMimeData> payload
        = filesPayload({ QStringLiteral("one/p.txt"), QStringLiteral("two/r.txt"), QStringLiteral("one/q.txt") },
            { QUrl(QStringLiteral("http://example.com/h.txt")) });
    drop->Drop(*payload, GetParam().row);
    // A real drop's data is gone once the event ends. Destroying it here shows that the delayed
    // part works from what Drop took out of it.
    payload.reset();
    EXPECT_TRUE(changes().isEmpty());
    ASSERT_NO_FATAL_FAILURE(handleDrop());
    ASSERT_NO_FATAL_FAILURE(waitForUploads());

    // For the home folder landsIn is empty and the path gets a double slash, which the file system
    // reads as one.
    const QString folder = GetParam().landsIn + QLatin1Char('/');
    // Each file holds its local path.
    for (const QString& path :
        { QStringLiteral("one/p.txt"), QStringLiteral("one/q.txt"), QStringLiteral("two/r.txt") })
        EXPECT_EQ(testsupport::readFile(served(folder + QFileInfo(path).fileName())), path.toUtf8())
            << path.toStdString();
    EXPECT_FALSE(QFileInfo::exists(served(folder + QStringLiteral("h.txt"))));
    // Three uploads on the transfer connection, one for each local file; the web address adds
    // none.
    EXPECT_EQ(service->server().commandLines(QStringLiteral("alice_FTRANS")).filter(QStringLiteral("STOR ")).size(), 3);
}

INSTANTIATE_TEST_SUITE_P(FileListDrop, FilesDrop,
    ::testing::Values(FilesDropCase { { "OntoAFolderRow" }, folderRow("d"), QStringLiteral("a/d") },
        FilesDropCase { { "OntoUp" }, folderRow(".."), QString() },
        FilesDropCase { { "OntoAFileRow" }, fileRow("x.txt"), QStringLiteral("a") },
        FilesDropCase { { "BesideTheRows" }, std::nullopt, QStringLiteral("a") }),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(FileListDropTest, OverTheQuotaNothingGoesUp)
{
    // The quota's message names the product.
    testsupport::ProgramFolder programFolder;
    foundation::ProgramObjects objects { foundation::Program::Client };
    // The negative free space puts the account over its quota from the start. That brings up two
    // boxes, one when the folder is listed and one for the drop, so two answers are queued.
    ASSERT_NO_FATAL_FAILURE(start(QJsonObject { { QStringLiteral("free_kb"), -50 } }));
    // The listing says the account is full.
    window.dialogs.answer(foundation::mrOk);
    showFolder(QStringLiteral("b"));
    window.dialogs.answer(foundation::mrOk);
    std::unique_ptr<QMimeData> payload = filesPayload({ QStringLiteral("p.txt") });
    drop->Drop(*payload, std::nullopt);
    ASSERT_NO_FATAL_FAILURE(handleDrop());
    // Delivers what the drop may still have posted, so that a late start of an upload would show
    // in the checks below.
    testsupport::flushPostedEvents();
    EXPECT_FALSE(main.BulkTransfer->IsTransferring());
    EXPECT_TRUE(changes().isEmpty());
    // The check on changes() looks at alice's own lines, so this one covers an upload by the
    // transfer connection.
    EXPECT_FALSE(QFileInfo::exists(served(QStringLiteral("b/p.txt"))));
}

TEST_F(FileListDropTest, AnotherWindowsEntriesArePastedIntoTheFolderRowWithoutAskingForTheirFiles)
{
    ASSERT_NO_FATAL_FAILURE(start());
    showFolder(QString());
    const QString text = QStringLiteral("/users/alice/a/x.txt=F\r\nbasedir=/users/alice/a\r\n");
    // The other window's drag: its files would be downloaded when asked for.
    auto payload = std::make_unique<platform::clipboard::DragPayload>(
        [] { return QStringList { QStringLiteral("/tmp/never.txt") }; }, text, QStringLiteral("0123456789abcdef"));
    drop->Drop(*payload, folderRow("b"));
    EXPECT_TRUE(changes().isEmpty());
    EXPECT_EQ(payload->fetchCount(), 0);
    payload.reset();
    ASSERT_NO_FATAL_FAILURE(handleDrop());

    EXPECT_EQ(changes(),
        (QStringList { QStringLiteral("SITE CPFR /users/alice/a/x.txt"), QStringLiteral("SITE CPTO /users/alice/b") }));
    EXPECT_EQ(testsupport::readFile(served(QStringLiteral("b/x.txt"))), "ex");
    // The copy goes into b while the home folder stays on show; the session's current folder must
    // not follow the target.
    EXPECT_EQ(core().session.RemoteDir, kHome);
    EXPECT_TRUE(messages().isEmpty());

    // Beside the rows they go into the folder on show, and the list shows them.
    platform::clipboard::DragPayload beside(
        [] { return QStringList { QStringLiteral("/tmp/never.txt") }; }, text, QStringLiteral("0123456789abcdef"));
    drop->Drop(beside, std::nullopt);
    ASSERT_NO_FATAL_FAILURE(handleDrop());
    EXPECT_EQ(beside.fetchCount(), 0);
    // The first two entries belong to the paste into b above.
    EXPECT_EQ(changes().mid(2),
        (QStringList { QStringLiteral("SITE CPFR /users/alice/a/x.txt"), QStringLiteral("SITE CPTO /users/alice") }));
    EXPECT_EQ(testsupport::readFile(served(QStringLiteral("x.txt"))), "ex");
    // The target is the folder on show this time, so the list has to have been read again.
    EXPECT_TRUE(std::any_of(model.Rows().begin(), model.Rows().end(),
        [](const client::FileListRow& Row) { return Row.Entry.Name() == QLatin1String("x.txt"); }));
}

TEST_F(FileListDropTest, OwnEntriesAreNeverPastedAndAStaleCopyFileLeavesAFileDropAnUpload)
{
    ASSERT_NO_FATAL_FAILURE(start());
    showFolder(QStringLiteral("b"));
    // Leaves an old copy text in the temporary folder, naming an entry that could be pasted into
    // b. The file drop below must not pick it up.
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(
        tempFolder() + QStringLiteral("/copy.dat"), "/users/alice/a/x.txt=F\r\nbasedir=/users/alice/a\r\n"));
    // Carries this window's own id. Drop still takes it and starts the timer, but the handler then
    // sends nothing.
    std::unique_ptr<QMimeData> own = platform::clipboard::makeFormatData(platform::clipboard::copyFormat(),
        QStringLiteral("/users/alice/a/y.txt=F\r\nbasedir=/users/alice/a\r\n"), owner->id());
    drop->Drop(*own, std::nullopt);
    ASSERT_NO_FATAL_FAILURE(handleDrop());
    EXPECT_TRUE(changes().isEmpty());

    std::unique_ptr<QMimeData> files = filesPayload({ QStringLiteral("p.txt") });
    drop->Drop(*files, std::nullopt);
    ASSERT_NO_FATAL_FAILURE(handleDrop());
    ASSERT_NO_FATAL_FAILURE(waitForUploads());
    // No server-side copy was sent, so the files were uploaded and the old copy.dat was not used.
    EXPECT_EQ(changes().filter(QStringLiteral("SITE ")), QStringList());
    EXPECT_EQ(testsupport::readFile(served(QStringLiteral("b/p.txt"))), "p.txt");
}

// --- the files of a drag out of the list

TEST_F(FileListDropTest, ADragsFilesAreDownloadedOnceIntoANewTempFolderWhenATargetAsks)
{
    ASSERT_NO_FATAL_FAILURE(start());
    showFolder(QStringLiteral("a"));
    const session::TFileFoundList dragged { fileRow("x.txt"), folderRow("d") };
    // The callback refers to dragged and main, so both have to outlive the payload. Building the
    // payload downloads nothing; the callback runs when a target asks for the files.
    platform::clipboard::DragPayload payload(
        [&] { return client::DownloadFiles(main, dragged); }, QStringLiteral("a copy text"), owner->id());
    EXPECT_EQ(platform::clipboard::ownerId(payload), owner->id());
    EXPECT_TRUE(changes().isEmpty());

    const QStringList files = platform::clipboard::droppedFiles(payload);
    ASSERT_EQ(files.size(), 2);
    const QString folder = QFileInfo(files[0]).absolutePath();
    EXPECT_TRUE(folder.startsWith(tempFolder() + QLatin1Char('/'))) << folder.toStdString();
    // The dragged folder is delivered as one path with its content below it: two paths, and two
    // RETR commands, for x.txt and d/in.txt.
    EXPECT_EQ(files, (QStringList { folder + QStringLiteral("/x.txt"), folder + QStringLiteral("/d") }));
    EXPECT_EQ(testsupport::readFile(files[0]), "ex");
    EXPECT_EQ(testsupport::readFile(files[1] + QStringLiteral("/in.txt")), "in");
    EXPECT_EQ(changes().filter(QStringLiteral("RETR ")).size(), 2);
    // The download has to bring the session back to the folder on show, even though it fetched
    // from a/d as well.
    EXPECT_EQ(core().session.RemoteDir, kHome + QStringLiteral("/a"));

    // A second drag takes a folder of its own; asking this one again fetches nothing.
    EXPECT_EQ(platform::clipboard::droppedFiles(payload), files);
    EXPECT_EQ(changes().filter(QStringLiteral("RETR ")).size(), 2);
}

TEST_F(FileListDropTest, NothingLeavesAFolderThatForbidsCopyingAndSaysSoOnce)
{
    ASSERT_NO_FATAL_FAILURE(start());
    showFolder(QStringLiteral("a"));
    core().session.CopyDenied = true;
    window.dialogs.answer(foundation::mrOk);
    platform::clipboard::DragPayload payload(
        [&] { return client::DownloadFiles(main, { fileRow("x.txt") }); }, QString(), owner->id());
    EXPECT_TRUE(payload.urls().isEmpty());
    // The message waits until the request returned.
    EXPECT_TRUE(messages().isEmpty());
    // Asks a second time before the first message could show. Both requests come back empty, and
    // just one box appears once the posted events run.
    EXPECT_TRUE(payload.urls().isEmpty());
    testsupport::flushPostedEvents();
    EXPECT_EQ(
        messages(), QStringList { QStringLiteral("You don't have permission to copy files from this folder. | ") });
    EXPECT_TRUE(changes().isEmpty());
}

TEST_F(FileListDropTest, ListedNamesThatLeaveTheFolderNeverBecomeLocalPaths)
{
    ASSERT_NO_FATAL_FAILURE(start());
    showFolder(QStringLiteral("a"));
    const QString dest = local.filePath(QStringLiteral("drag"));
    // Each of these names has a slash or is "..", so none is a plain entry of the folder. With the
    // destination local/drag, "../x.txt" would land at local/x.txt, which is checked below.
    EXPECT_EQ(client::DownloadFiles(main, { fileRow("../x.txt"), fileRow(".."), fileRow("a/b") }, dest), QStringList());
    EXPECT_TRUE(changes().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(local.filePath(QStringLiteral("x.txt"))));
}

// Esc during the download: the target gets nothing, and what the download made goes again; into a folder of the
// caller's, what was there stays.
TEST_F(FileListDropTest, EscDuringTheDownloadDeliversNothingAndLeavesNoFile)
{
    // The throttle and the large file keep the download going long enough for the timer to catch
    // it halfway.
    ASSERT_NO_FATAL_FAILURE(start(QJsonObject { { QStringLiteral("throttle_bps"), 100000 } }));
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served(QStringLiteral("a/big.bin")), QByteArray(1000 * 1000, 'b')));
    showFolder(QStringLiteral("a"));
    // Esc, pressed once while big.bin comes.
    QTimer esc;
    // Counts the downloads of big.bin already interrupted. The log keeps the first run's RETR
    // line, so the second run is aborted only when a second one appears (2 > 1), not at once by
    // the old line.
    qsizetype fetched = 0;
    QObject::connect(&esc, &QTimer::timeout, [&] {
        if (changes().filter(QStringLiteral("RETR /users/alice/a/big.bin")).size() > fetched) {
            ++fetched;
            core().IsAborting = true;
            esc.stop();
        }
    });
    // One file on each side of the interrupted one: x.txt is already complete when the abort comes
    // and has to go again, and y.txt must not be requested.
    const session::TFileFoundList dragged { fileRow("x.txt"), fileRow("big.bin"), fileRow("y.txt") };

    esc.start(20);
    EXPECT_EQ(client::DownloadFiles(main, dragged), QStringList());
    // The abort flag is reset by the download itself; left set, it would carry over into the next
    // operation.
    EXPECT_FALSE(core().IsAborting);
    EXPECT_TRUE(changes().filter(QStringLiteral("RETR /users/alice/a/y.txt")).isEmpty());
    // The drag's temp folder went with its files.
    EXPECT_EQ(QDir(tempFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());

    const QString dest = local.filePath(QStringLiteral("drag"));
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(dest + QStringLiteral("/keep.txt"), "keep"));
    esc.start(20);
    EXPECT_EQ(client::DownloadFiles(main, dragged, dest), QStringList());
    // x.txt and the partial big.bin are gone, while the folder, which existed before, stays with
    // the file it held.
    EXPECT_EQ(QDir(dest).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("keep.txt") });
    EXPECT_EQ(testsupport::readFile(dest + QStringLiteral("/keep.txt")), "keep");
}

} // namespace
