/*
 * Runs the transfer engine from the queue to the finished files and checks four things: the
 * contents on both sides, the commands the server logged, the questions asked and the calls made
 * to the progress window. start() has to come first, because it creates the service, logs in both
 * connections and builds the engine. Dialog answers are queued before a run begins. upload() and
 * download() only begin a run, which advances while events are processed, so a test waits with
 * runEnds() before it looks at results. Later fixtures add a slow server, or a second engine that
 * does single modal transfers on the main connection.
 */
#include "session/LxTransfer.h"
#include "session/LxFtpClient.h"
#include "session/LxFtpUtils.h"
#include "session/ServerNames.h"
#include "session/TransferView.h"
#include "tests/support/FakeSessionWindow.h"
#include "tests/support/RelayedService.h"
#include "tests/support/SessionTestHelpers.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPrinters.h"
#include "tests/support/TraceCapture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <vector>

// The transfer engine against the service emulator behind the proxy relay, with scripted dialogs and a recording
// stand-in for the progress window.

using foundation::MsgDlgBtn;
using foundation::MsgDlgType;
using testsupport::FakeSessionWindow;
using testsupport::processEventsUntil;
using testsupport::readFile;
using testsupport::ScriptedDialogService;
using testsupport::writeFile;

namespace {

const QString kHome = QStringLiteral("/users/alice");
// The server's command log is read by login name. Under this name stand the commands of the
// transfer connection, apart from those that the main connection sends as "alice".
const QString kTransferUser = QStringLiteral("alice_FTRANS");

// Bytes that differ from position to position, so that a shifted or truncated copy shows.
QByteArray pattern(int size, char seed = 0)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // Multiplying by 31 alone would repeat every 256 bytes; the slowly growing i / 251 breaks
    // that. With seed 0, byte 0 is 0, while byte 256 is (7936 + 1) & 0xff = 1. The seed shifts the
    // whole sequence, so two files of the same size still differ.
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + i / 251 + seed) & 0xff);
    return bytes;
}

// Hidden entries are included, so a leftover partial file shows even if its name starts with a
// dot. The result is sorted by name, and a folder that does not exist gives an empty list.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// Runs a hook before the next dialog is shown, then lets the script answer it.
class HookedDialogs : public foundation::DialogService
{
public:
    // Keeps only a reference, so the script must outlive this object.
    explicit HookedDialogs(ScriptedDialogService& Script)
        : m_script(Script)
    {
    }

    // Used for one dialog and then dropped. A test sets it to change the server or the disk at the
    // moment a question appears, before the answer takes effect.
    std::function<void()> beforeNext;

    int messageDialog(QObject* Parent, const QString& Msg, MsgDlgType DlgType, foundation::MsgDlgButtons Buttons,
        const QString& Arg1, const QString& Arg2) override
    {
        // Each override follows the same pattern: the hook first, then the unchanged arguments to
        // the script, so that the recorded call looks as if there were no hook.
        runHook();
        return m_script.messageDialog(Parent, Msg, DlgType, Buttons, Arg1, Arg2);
    }
    bool inputQuery(const QString& Caption, const QString& Prompt, QString& Value, QChar PasswordChar) override
    {
        runHook();
        return m_script.inputQuery(Caption, Prompt, Value, PasswordChar);
    }
    int autoDialog(QObject* Form, const QString& Text, MsgDlgType DlgType, foundation::MsgDlgButtons Buttons,
        int DefaultButton, int Seconds) override
    {
        runHook();
        return m_script.autoDialog(Form, Text, DlgType, Buttons, DefaultButton, Seconds);
    }
    bool chooseFolder(QObject* Parent, const QString& StartFolder, QString& Folder) override
    {
        runHook();
        return m_script.chooseFolder(Parent, StartFolder, Folder);
    }
    bool chooseFiles(QObject* Parent, const QString& Caption, const QString& Filter, QStringList& Files) override
    {
        runHook();
        return m_script.chooseFiles(Parent, Caption, Filter, Files);
    }
    bool chooseSaveFile(QObject* Parent, const QString& Caption, const QString& Filter, const QString& DefaultSuffix,
        QString& FileName) override
    {
        runHook();
        return m_script.chooseSaveFile(Parent, Caption, Filter, DefaultSuffix, FileName);
    }
    bool chooseItem(QObject* Parent, const QString& Caption, const QString& Prompt,
        const QList<foundation::ChoiceItem>& Items, int& Index) override
    {
        runHook();
        return m_script.chooseItem(Parent, Caption, Prompt, Items, Index);
    }

private:
    void runHook()
    {
        // The hook is moved out and the member emptied before the call. So a hook may store itself
        // in beforeNext again while it runs, as the test with the vanished file does, without
        // being overwritten afterwards or destroyed under its own feet.
        if (auto hook = std::exchange(beforeNext, nullptr))
            hook();
    }

    ScriptedDialogService& m_script;
};

// Routes the engine's dialogs through the hook. The script in dialogs belongs to the base class,
// so it is constructed before hooked refers to it and destroyed after it.
class Window : public FakeSessionWindow
{
public:
    foundation::DialogService& Dialogs() override { return hooked; }
    HookedDialogs hooked { dialogs };
};

// The progress window as the engine sees it.
class RecordingView : public session::TransferView
{
public:
    void ShowTransferWindow(bool Modal) override
    {
        events.append(Modal ? QStringLiteral("show modal") : QStringLiteral("show"));
    }
    // The engine has ended its run before it closes the window, so that the close cancels nothing.
    void CloseTransferWindow() override
    {
        // The state is read at the moment of the call, since afterwards nobody could tell whether
        // the run had already ended. A window closed too early gives a different string and fails
        // the comparison of the events.
        events.append(
            engine && engine->IsTransferring() ? QStringLiteral("close while transferring") : QStringLiteral("close"));
    }
    void UpdateDisplay() override { ++updates; }
    QObject* DialogOwner() override { return nullptr; }

    // Not owned, and null until a fixture sets it; until then a close is recorded as a plain
    // "close".
    const TLxTransfer* engine = nullptr;
    QStringList events;
    int updates = 0;
};

class LxTransferTest : public ::testing::Test
{
protected:
    // The emulator, both connections logged in, and the bulk engine on the transfer connection.
    void start(const QJsonObject& config = {})
    {
        service = std::make_unique<testsupport::RelayedService>(config);
        // ASSERT only leaves this function, not the test. That is why callers wrap start() in
        // ASSERT_NO_FATAL_FAILURE; otherwise they would go on with an engine that was never
        // created.
        ASSERT_TRUE(service->start()) << service->errorString().toStdString();
        testsupport::LoadStartState(core, kHome);
        // The main client has to be pointed at the service before it connects. The transfer
        // connection comes after it, because it is set up from the main client.
        service->configure(core.ftp());
        core.session.SessionState = 2;
        ASSERT_TRUE(core.ftp().Connect());
        ASSERT_TRUE(ConnectFtpTransfer(&transferFtp, core.ftp()));
        engine = std::make_unique<TLxTransfer>(core, transferFtp);
        engine->SetTransferWindow(&view);
        view.engine = engine.get();
        // Keeps the countdown of the retry question at one second; tests find this value again in
        // the recorded question.
        engine->SetRetrySeconds(1);
    }

    QString local(const QString& name) const { return localDir.path() + QLatin1Char('/') + name; }
    // The served file behind a path below the home folder.
    QString served(const QString& name) const { return service->server().homePath() + QLatin1Char('/') + name; }
    QStringList transferLines() const { return service->server().commandLines(kTransferUser); }
    // More than one: the transfer connection was dropped and logged in again.
    qsizetype transferLogins() const
    {
        // Anchored to the start of the line, so that only the login command itself counts and not
        // a path or name containing the same word.
        return transferLines().filter(QRegularExpression(QStringLiteral("^USER "))).size();
    }

    void upload(const QStringList& names, const QString& folder = QString())
    {
        // Without a folder the files come from the top of the temporary folder. The listing stays
        // empty because an upload takes size and kind from the local disk.
        engine->StartTransfer(names, folder.isEmpty() ? localDir.path() : folder, kHome, {}, tdUpload, 1);
    }
    void download(const QStringList& names, const session::TFileFoundList& listing, const QString& into)
    {
        // The listing has to name what is fetched: a name it lacks is reported as not found. The
        // folder in into need not exist beforehand.
        engine->StartTransfer(names, kHome, into, listing, tdDownload, 1);
    }
    static bool runEnds(TLxTransfer& transfer)
    {
        // Processes events until the engine is idle. False after 20 seconds means that the run got
        // stuck, for example at a question nobody answers, so tests assert the result instead of
        // reading half-finished files.
        return processEventsUntil([&] { return !transfer.IsTransferring(); }, std::chrono::seconds(20));
    }
    bool runEnds() { return runEnds(*engine); }
    // Waits until the running transfer has moved some bytes.
    bool transferMoving()
    {
        // Tests that skip or cancel wait for this first. Without it they could act before the file
        // was opened, and there would be nothing partial to clean up.
        return processEventsUntil([this] { return engine->Snapshot().BytesDone > 0; }, std::chrono::seconds(10));
    }
    int hostEvents(const QString& event) const { return int(window.events.count(event)); }

    // Members are destroyed from the bottom up: the engine goes first, while the view, the
    // transfer connection, the service and the session it works with still exist, and the
    // temporary folder goes last. Keep this order when adding members.
    QTemporaryDir localDir;
    Window window;
    session::Session core { window };
    std::unique_ptr<testsupport::RelayedService> service;
    TLxFtpClient transferFtp;
    RecordingView view;
    std::unique_ptr<TLxTransfer> engine;
};

TFileFoundData entry(const QString& name, qint64 size, bool folder = false)
{
    return TFileFoundData(name, folder, size, 0);
}

// --- whole runs

TEST_F(LxTransferTest, UploadsAndDownloadsThreeFiles)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const QStringList names { QStringLiteral("empty.txt"), QStringLiteral("small.dat"), QStringLiteral("big.bin") };
    // Three sizes on purpose: nothing at all, a small file and one of 300,000 bytes. The different
    // seeds make files that were swapped show as well.
    const std::vector<QByteArray> contents { QByteArray(), pattern(1500, 1), pattern(300000, 2) };
    for (int i = 0; i < 3; ++i)
        ASSERT_NO_FATAL_FAILURE(writeFile(local(names[i]), contents[size_t(i)]));

    upload(names);
    ASSERT_TRUE(runEnds());

    EXPECT_EQ(engine->UploadedCount(), 3);
    // One refresh for the whole run, not one for each of the three files.
    EXPECT_EQ(hostEvents(QStringLiteral("RefreshList")), 1);
    const QStringList lines = transferLines();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(readFile(served(names[i])), contents[size_t(i)]) << names[i].toStdString();
        const qsizetype stor = lines.indexOf(QStringLiteral("STOR ") + kHome + QLatin1Char('/') + names[i]);
        ASSERT_GE(stor, 0) << names[i].toStdString();
        // Looks only at what was sent before this file's STOR and takes the last size announcement
        // there. It has to carry this file's own name and size; an announcement sent too late, or
        // one left from the file before, fails.
        const QStringList before = lines.mid(0, stor).filter(QStringLiteral("SITE SETSTORESIZE"));
        ASSERT_FALSE(before.isEmpty());
        EXPECT_EQ(before.last(),
            QStringLiteral("SITE SETSTORESIZE size=%1 fname=%2").arg(contents[size_t(i)].size()).arg(names[i]));
    }

    const session::TFileFoundList listing { entry(names[0], 0), entry(names[1], 1500), entry(names[2], 300000) };
    download(names, listing, local(QStringLiteral("down")));
    ASSERT_TRUE(runEnds());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(readFile(local(QStringLiteral("down/") + names[i])), contents[size_t(i)]) << names[i].toStdString();
    // entriesOf sorts by name, so the upload order empty, small, big has to become big, empty,
    // small for the comparison.
    QStringList sorted = names;
    sorted.sort();
    EXPECT_EQ(entriesOf(local(QStringLiteral("down"))), sorted);
    // Still one: the download adds no refresh, because it changes nothing in the remote folder on
    // show.
    EXPECT_EQ(hostEvents(QStringLiteral("RefreshList")), 1);
    EXPECT_EQ(view.events,
        QStringList(
            { QStringLiteral("show"), QStringLiteral("close"), QStringLiteral("show"), QStringLiteral("close") }));
    EXPECT_EQ(engine->Queue().Count(), 0);
}

// Shared by the upload and the download tests. Each letter in replaced is the first letter of a
// file that must hold the new content, so "ac" means a.txt and c.txt, and the empty string means
// that nothing was replaced.
struct OverwriteCase : NamedCase
{
    // Given in the order of the questions, one for each question expected. With No and then Yes to
    // All, a.txt stays, b.txt takes the second answer and c.txt is replaced without a question:
    // two answers, two dialogs, "bc".
    std::vector<int> answers;
    // The files that got the new content.
    const char* replaced;
};

class Overwrite : public LxTransferTest, public ::testing::WithParamInterface<OverwriteCase>
{
};

TEST_P(Overwrite, AnswersHoldAsGiven)
{
    const OverwriteCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(start());
    const QStringList names { QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt") };
    for (const QString& name : names) {
        // "old a.txt" and "new a.txt" are both nine bytes long, so only the content can tell which
        // version is there.
        ASSERT_NO_FATAL_FAILURE(writeFile(served(name), "old " + name.toUtf8()));
        ASSERT_NO_FATAL_FAILURE(writeFile(local(name), "new " + name.toUtf8()));
    }
    for (const int answer : c.answers)
        window.dialogs.answer(answer);

    upload(names);
    ASSERT_TRUE(runEnds());

    // As many dialogs as answers: one more would mean that an answer for all files did not hold,
    // one fewer that a file was passed over without asking. It is fatal because front() below
    // needs at least one call.
    ASSERT_EQ(window.dialogs.calls().size(), c.answers.size());
    const auto& first = window.dialogs.calls().front();
    EXPECT_EQ(first.text, QStringLiteral("The file \"%s\" already exists. Do you want to overwrite it?"));
    EXPECT_EQ(first.arg1, QStringLiteral("a.txt"));
    EXPECT_EQ(first.dlgType, MsgDlgType::Warning);
    EXPECT_EQ(first.buttons,
        foundation::MsgDlgButtons(
            { MsgDlgBtn::Yes, MsgDlgBtn::No, MsgDlgBtn::Cancel, MsgDlgBtn::NoToAll, MsgDlgBtn::YesToAll }));
    const QString replaced = QString::fromLatin1(c.replaced);
    for (const QString& name : names) {
        const bool isReplaced = replaced.contains(name.at(0));
        EXPECT_EQ(readFile(served(name)), (isReplaced ? "new " : "old ") + name.toUtf8()) << name.toStdString();
    }
    // replaced has one letter per file, so its length is the number of uploads; files that were
    // declined are not counted.
    EXPECT_EQ(engine->UploadedCount(), replaced.size());
    EXPECT_EQ(engine->Queue().Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, Overwrite,
    ::testing::Values(OverwriteCase { "YesNoYes", { foundation::mrYes, foundation::mrNo, foundation::mrYes }, "ac" },
        // The run stops at once; nothing after the question is sent.
        OverwriteCase { "Cancel", { foundation::mrCancel }, "" },
        OverwriteCase { "NoToAll", { foundation::mrNoToAll }, "" },
        OverwriteCase { "NoThenYesToAll", { foundation::mrNo, foundation::mrYesToAll }, "bc" }),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(LxTransferTest, ARunAppendedDuringARunKeepsTheStandingAnswer)
{
    ASSERT_NO_FATAL_FAILURE(start());
    for (const char* name : { "a.txt", "b.txt" }) {
        ASSERT_NO_FATAL_FAILURE(writeFile(served(QString::fromLatin1(name)), "old"));
        ASSERT_NO_FATAL_FAILURE(writeFile(local(QString::fromLatin1(name)), "new"));
    }
    window.dialogs.answer(foundation::mrYesToAll);

    upload({ QStringLiteral("a.txt") });
    // Makes sure that the second call below really meets a run in progress; otherwise the test
    // would cover two separate runs.
    ASSERT_TRUE(engine->IsTransferring());
    upload({ QStringLiteral("b.txt") });
    ASSERT_TRUE(runEnds());

    // b.txt existed too, yet nobody was asked about it: it joined the run in progress, where Yes
    // to All had already been given.
    EXPECT_EQ(window.dialogs.calls().size(), 1u);
    EXPECT_EQ(readFile(served(QStringLiteral("a.txt"))), "new");
    EXPECT_EQ(readFile(served(QStringLiteral("b.txt"))), "new");
    // The standing answer ends with the run, so the next run asks again.
    EXPECT_EQ(engine->OverwriteMode(), omAsk);
}

TEST_F(LxTransferTest, ASaveBackAfterARunEndedWithNoToAllStillUploads)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(writeFile(served(QStringLiteral("a.txt")), "old"));
    ASSERT_NO_FATAL_FAILURE(writeFile(local(QStringLiteral("a.txt")), "new"));
    // Leaves a No to All behind in the engine, which must not reach the single upload that
    // follows.
    window.dialogs.answer(foundation::mrNoToAll);
    upload({ QStringLiteral("a.txt") });
    ASSERT_TRUE(runEnds());
    ASSERT_EQ(readFile(served(QStringLiteral("a.txt"))), "old");

    // Starts as true, so that the false checked below can only come from the call.
    bool cancelled = true;
    EXPECT_TRUE(engine->UploadFile(QStringLiteral("a.txt"), localDir.path(), kHome, cancelled));
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(readFile(served(QStringLiteral("a.txt"))), "new");
    // The one call is the question of the first run; the save-back replaced the file without
    // asking.
    EXPECT_EQ(window.dialogs.calls().size(), 1u);
}

TEST_F(LxTransferTest, AFailedSaveBackWhoseRetryIsDeclinedIsNoCancel)
{
    // Each STOR is refused with 451 for the whole test, so a retry could not succeed either.
    ASSERT_NO_FATAL_FAILURE(start(testsupport::replyRules(
        { testsupport::replyRule(QStringLiteral("STOR"), QStringLiteral("451 Local error in processing")) })));
    ASSERT_NO_FATAL_FAILURE(writeFile(local(QStringLiteral("a.txt")), "new"));
    window.dialogs.answer(foundation::mrNo);

    bool cancelled = true;
    // The two results are separate: the return value says that the upload failed, while cancelled
    // stays false because declining a retry is not the same as calling the upload off.
    EXPECT_FALSE(engine->UploadFile(QStringLiteral("a.txt"), localDir.path(), kHome, cancelled));
    EXPECT_FALSE(cancelled);
    ASSERT_EQ(window.dialogs.calls().size(), 1u);
    EXPECT_TRUE(window.dialogs.calls()[0].text.contains(QStringLiteral("Want to retry?")));
}

struct FreeSpaceCase : NamedCase
{
    QJsonObject config;
    // True when the run has to stop with the message about free space, which also means that an
    // answer must be queued for it.
    bool refused;
};

class FreeSpace : public LxTransferTest, public ::testing::WithParamInterface<FreeSpaceCase>
{
};

TEST_P(FreeSpace, TooLittleCancelsTheRunAndUnknownPasses)
{
    const FreeSpaceCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(start(c.config));
    // Exactly 10 KiB, to sit on the boundary: 9 free KB are too few and 10 are just enough.
    ASSERT_NO_FATAL_FAILURE(writeFile(local(QStringLiteral("big.bin")), pattern(10 * 1024)));
    ASSERT_NO_FATAL_FAILURE(writeFile(local(QStringLiteral("small.txt")), "x"));
    if (c.refused)
        window.dialogs.answer(foundation::mrOk);

    upload({ QStringLiteral("big.bin"), QStringLiteral("small.txt") });
    ASSERT_TRUE(runEnds());

    EXPECT_EQ(QFile::exists(served(QStringLiteral("big.bin"))), !c.refused);
    // A one-byte file would have fit into the 9 KB. It is missing all the same, because the
    // refusal cancels the rest of the run and not just the file that was too big.
    EXPECT_EQ(QFile::exists(served(QStringLiteral("small.txt"))), !c.refused);
    if (c.refused) {
        ASSERT_EQ(window.dialogs.calls().size(), 1u);
        EXPECT_EQ(window.dialogs.calls()[0].text,
            QStringLiteral("You don't have enough free space on your account to upload the file \"%s\". "));
        EXPECT_EQ(window.dialogs.calls()[0].arg1, QStringLiteral("big.bin"));
        EXPECT_EQ(window.dialogs.calls()[0].dlgType, MsgDlgType::Error);
        EXPECT_TRUE(transferLines().filter(QStringLiteral("STOR")).isEmpty());
    }
}

// A negative figure and a failed command both count as unknown free space, and unknown does not
// stop an upload.
INSTANTIATE_TEST_SUITE_P(Replies, FreeSpace,
    ::testing::Values(FreeSpaceCase { "TooLittle", QJsonObject { { QStringLiteral("free_kb"), 9 } }, true },
        FreeSpaceCase { "JustEnough", QJsonObject { { QStringLiteral("free_kb"), 10 } }, false },
        FreeSpaceCase { "Unknown", QJsonObject { { QStringLiteral("free_kb"), -1000 } }, false },
        FreeSpaceCase { "CommandFails", QJsonObject { { QStringLiteral("getsp_fails"), true } }, false }),
    [](const auto& instance) { return std::string(instance.param.name); });

// --- folders

TEST_F(LxTransferTest, NestedFolderUploadMakesOnlyTheMissingFolders)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // Only the top folder exists on the server already, so it must not appear among the MKD
    // commands below.
    ASSERT_TRUE(QDir().mkpath(served(QStringLiteral("top"))));
    ASSERT_NO_FATAL_FAILURE(writeFile(local(QStringLiteral("top/f1.txt")), pattern(700, 1)));
    ASSERT_NO_FATAL_FAILURE(writeFile(local(QStringLiteral("top/sub/f2.txt")), pattern(900, 2)));
    ASSERT_NO_FATAL_FAILURE(writeFile(local(QStringLiteral("top/sub/deeper/f3.txt")), pattern(1100, 3)));
    ASSERT_TRUE(QDir().mkpath(local(QStringLiteral("top/empty"))));

    upload({ QStringLiteral("top") });
    ASSERT_TRUE(runEnds());

    for (const char* file : { "top/f1.txt", "top/sub/f2.txt", "top/sub/deeper/f3.txt" })
        EXPECT_EQ(readFile(served(QString::fromLatin1(file))), readFile(local(QString::fromLatin1(file)))) << file;
    EXPECT_TRUE(QFileInfo(served(QStringLiteral("top/empty"))).isDir());
    // Sorted, because the order in which sibling folders are made does not matter here; what
    // counts is that each missing folder is made once and "top" never.
    QStringList made = transferLines().filter(QRegularExpression(QStringLiteral("^MKD ")));
    made.sort();
    EXPECT_EQ(made,
        QStringList({ QStringLiteral("MKD /users/alice/top/empty"), QStringLiteral("MKD /users/alice/top/sub"),
            QStringLiteral("MKD /users/alice/top/sub/deeper") }));
    // Counts files only: the folders made on the way, including the empty one, are left out.
    EXPECT_EQ(engine->UploadedCount(), 3);
}

TEST_F(LxTransferTest, NestedFolderDownloadSkipsHostileListedNames)
{
    // Adds three lines to the server's listing of dl/sub. "../x" would be written outside the
    // folder, "." would make the walk enter the same folder again, and "a/b" reaches into a folder
    // of its own. A name taken from a listing must be a single plain name.
    const QJsonObject config { { QStringLiteral("listing_extra"),
        QJsonObject { { QStringLiteral("dl/sub"),
            QJsonArray { QStringLiteral("-rw-r--r-- 1 u g 5 Jan 01 2020 ../x"),
                QStringLiteral("drwxr-xr-x 2 u g 4096 Jan 01 2020 ."),
                QStringLiteral("-rw-r--r-- 1 u g 5 Jan 01 2020 a/b") } } } } };
    ASSERT_NO_FATAL_FAILURE(start(config));
    ASSERT_NO_FATAL_FAILURE(writeFile(served(QStringLiteral("x")), "outside"));
    ASSERT_NO_FATAL_FAILURE(writeFile(served(QStringLiteral("dl/f1.txt")), pattern(800, 4)));
    ASSERT_NO_FATAL_FAILURE(writeFile(served(QStringLiteral("dl/sub/f2.txt")), pattern(600, 5)));
    ASSERT_TRUE(QDir().mkpath(served(QStringLiteral("dl/sub/empty"))));

    download({ QStringLiteral("dl") }, { entry(QStringLiteral("dl"), 4096, true) }, local(QStringLiteral("down")));
    ASSERT_TRUE(runEnds());

    EXPECT_EQ(readFile(local(QStringLiteral("down/dl/f1.txt"))), pattern(800, 4));
    EXPECT_EQ(readFile(local(QStringLiteral("down/dl/sub/f2.txt"))), pattern(600, 5));
    EXPECT_TRUE(QFileInfo(local(QStringLiteral("down/dl/sub/empty"))).isDir());
    // Each level is compared in full, since "../x" fetched into dl/sub would turn up one level
    // higher, in dl.
    EXPECT_EQ(entriesOf(local(QStringLiteral("down"))), QStringList { QStringLiteral("dl") });
    EXPECT_EQ(
        entriesOf(local(QStringLiteral("down/dl"))), QStringList({ QStringLiteral("f1.txt"), QStringLiteral("sub") }));
    EXPECT_EQ(entriesOf(local(QStringLiteral("down/dl/sub"))),
        QStringList({ QStringLiteral("empty"), QStringLiteral("f2.txt") }));
    const QStringList lists = transferLines().filter(QRegularExpression(QStringLiteral("^LIST")));
    // Three folders are listed: dl, dl/sub and dl/sub/empty. A fourth LIST would mean that the "."
    // entry had been followed.
    EXPECT_EQ(lists, QStringList(3, QStringLiteral("LIST")));
    EXPECT_TRUE(transferLines().filter(QStringLiteral("RETR /users/alice/dl/sub/..")).isEmpty());
}

// Names the listing must hand back exactly: leading, inner and only blanks, and Windows-1252 letters. The
// download takes each name from the listing of the folder it fetches.
TEST_F(LxTransferTest, NamesWithBlanksAndAccentsSurviveARoundTrip)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // " lead.txt" and "lead.txt" are both here on purpose: if the leading blank got lost, the two
    // would collide in one folder.
    const QStringList names { QStringLiteral(" lead.txt"), QStringLiteral("  two.txt"), QStringLiteral("   "),
        QStringLiteral("café.txt"), QStringLiteral("Grüße 2024.txt"), QStringLiteral("lead.txt") };
    // Every file has its own length and seed, so content that ended up under the wrong name is
    // noticed even when the list of names is right.
    for (int i = 0; i < names.size(); ++i)
        ASSERT_NO_FATAL_FAILURE(writeFile(local(QStringLiteral("names/") + names[i]), pattern(1000 + i, char(i))));

    upload({ QStringLiteral("names") });
    ASSERT_TRUE(runEnds());
    download(
        { QStringLiteral("names") }, { entry(QStringLiteral("names"), 4096, true) }, local(QStringLiteral("down")));
    ASSERT_TRUE(runEnds());

    // A collision of two names would bring up the overwrite question and a name that was not found
    // an error, so silence matters here as much as the contents.
    EXPECT_TRUE(window.dialogs.calls().empty());
    QStringList sorted = names;
    sorted.sort();
    EXPECT_EQ(entriesOf(served(QStringLiteral("names"))), sorted);
    EXPECT_EQ(entriesOf(local(QStringLiteral("down/names"))), sorted);
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_EQ(readFile(served(QStringLiteral("names/") + names[i])), pattern(1000 + i, char(i))) << i;
        EXPECT_EQ(readFile(local(QStringLiteral("down/names/") + names[i])), pattern(1000 + i, char(i))) << i;
    }
}

TEST_F(LxTransferTest, ARunOfOneEmptyFolderEndsCleanly)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // With no file in the queue there is no transfer whose end could finish the run; making the
    // folder has to be enough.
    ASSERT_TRUE(QDir().mkpath(local(QStringLiteral("empty"))));
    ASSERT_TRUE(QDir().mkpath(served(QStringLiteral("remote-empty"))));

    upload({ QStringLiteral("empty") });
    ASSERT_TRUE(runEnds());
    EXPECT_TRUE(QFileInfo(served(QStringLiteral("empty"))).isDir());
    // The new folder shows in the folder on show.
    EXPECT_EQ(hostEvents(QStringLiteral("RefreshList")), 1);

    download({ QStringLiteral("remote-empty") }, { entry(QStringLiteral("remote-empty"), 4096, true) },
        local(QStringLiteral("down")));
    ASSERT_TRUE(runEnds());
    EXPECT_TRUE(QFileInfo(local(QStringLiteral("down/remote-empty"))).isDir());
    // Each run shows and closes the window once, even though neither moves a single file.
    EXPECT_EQ(view.events,
        QStringList(
            { QStringLiteral("show"), QStringLiteral("close"), QStringLiteral("show"), QStringLiteral("close") }));
    EXPECT_EQ(engine->Queue().Count(), 0);
}

// --- failures

TEST_F(LxTransferTest, AFailureIsRetriedWhenTheQuestionAnswersItself)
{
    ASSERT_NO_FATAL_FAILURE(start(testsupport::replyRules(
        { testsupport::replyRule(QStringLiteral("STOR"), QStringLiteral("451 Local error in processing.")) })));
    ASSERT_NO_FATAL_FAILURE(writeFile(local(QStringLiteral("doc.txt")), pattern(2000)));
    // The script lets the countdown run out instead of pressing a button.
    window.dialogs.answerByTimeout();
    // The refusal is lifted when the question appears, so the first attempt fails for certain and
    // the second one succeeds.
    window.hooked.beforeNext = [this] { ASSERT_TRUE(service->server().setConfig({})); };

    upload({ QStringLiteral("doc.txt") });
    ASSERT_TRUE(runEnds());

    ASSERT_EQ(window.dialogs.calls().size(), 1u);
    const auto& question = window.dialogs.calls()[0];
    EXPECT_EQ(question.kind, ScriptedDialogService::Kind::Auto);
    // The server's reply, on a line of its own between the message's own words.
    EXPECT_EQ(question.text,
        QStringLiteral("Failed uploading \"%1\"!\n451 Local error in processing.\nWant to retry?")
            .arg(local(QStringLiteral("doc.txt"))));
    EXPECT_EQ(question.defaultButton, 0);
    // The countdown set in start(); a value of 0 would mean that the question waits for the user.
    EXPECT_EQ(question.seconds, 1);
    EXPECT_EQ(question.buttons, foundation::MsgDlgButtons({ MsgDlgBtn::Yes, MsgDlgBtn::No }));
    EXPECT_EQ(readFile(served(QStringLiteral("doc.txt"))), pattern(2000));
    // The refused attempt and the repeated one. Only the one that succeeded is counted as an
    // upload below.
    EXPECT_EQ(transferLines().filter(QStringLiteral("STOR ")).size(), 2);
    EXPECT_EQ(engine->UploadedCount(), 1);
}

// A file that vanished from the server after its folder was listed fails every time: three questions count down and
// retry by themselves, the fourth waits for the user, and the queue behind it is still there when the user answers.
TEST_F(LxTransferTest, AFileThatVanishedIsRetriedThreeTimesByItselfThenWaitsForTheUser)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(writeFile(served(QStringLiteral("after.txt")), "after"));
    // One expired countdown for each retry that the engine makes by itself; the Yes queued after
    // them belongs to the question that waits.
    for (int i = 0; i < TLxTransfer::kSelfAnsweredRetries; ++i)
        window.dialogs.answerByTimeout();
    window.dialogs.answer(foundation::mrYes);
    // The user comes back at the fourth question, once the file is there again.
    int asked = 0;
    // The hook serves one dialog only, so it installs itself again for each of the first three. At
    // the fourth it puts the file back instead, and the retry after the user's Yes finds it. It
    // captures local variables by reference, which holds because the run ends before the test
    // does.
    std::function<void()> beforeQuestion = [&] {
        if (++asked <= TLxTransfer::kSelfAnsweredRetries)
            window.hooked.beforeNext = beforeQuestion;
        else
            writeFile(served(QStringLiteral("gone.txt")), "back");
    };
    window.hooked.beforeNext = beforeQuestion;

    // gone.txt is in the listing though the server does not have it. That makes it a failing
    // transfer that can be retried; a name the listing lacks is only reported as not found.
    download({ QStringLiteral("gone.txt"), QStringLiteral("after.txt") },
        { entry(QStringLiteral("gone.txt"), 4), entry(QStringLiteral("after.txt"), 5) }, local(QStringLiteral("in")));
    ASSERT_TRUE(runEnds());

    const auto& calls = window.dialogs.calls();
    ASSERT_EQ(calls.size(), size_t(TLxTransfer::kSelfAnsweredRetries + 1));
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].kind, ScriptedDialogService::Kind::Auto);
        // The first three questions count down from one second; the fourth has 0, no countdown,
        // and stays until it is answered.
        EXPECT_EQ(calls[i].seconds, i < size_t(TLxTransfer::kSelfAnsweredRetries) ? 1 : 0) << i;
    }
    // One first attempt, three retries after the countdowns and one after the user's Yes: 1 + 3 +
    // 1 = 5.
    EXPECT_EQ(transferLines().filter(QStringLiteral("RETR ") + kHome + QStringLiteral("/gone.txt")).size(), 5);
    EXPECT_EQ(readFile(local(QStringLiteral("in/gone.txt"))), "back");
    EXPECT_EQ(readFile(local(QStringLiteral("in/after.txt"))), "after");
}

TEST_F(LxTransferTest, ADroppedTransferConnectionIsReportedOnce)
{
    // The connection breaks after 4096 of the 200,000 bytes, so part of the file has already
    // reached the server.
    ASSERT_NO_FATAL_FAILURE(start(QJsonObject { { QStringLiteral("drop_connection_after_bytes"), 4096 } }));
    ASSERT_NO_FATAL_FAILURE(writeFile(local(QStringLiteral("big.bin")), pattern(200000)));
    window.dialogs.answer(foundation::mrNo);

    upload({ QStringLiteral("big.bin") });
    ASSERT_TRUE(runEnds());
    // The loss may be reported after the run has ended, so it is waited for separately. Flushing
    // the posted events then gives a second report the chance to arrive before the count is
    // checked.
    ASSERT_TRUE(processEventsUntil([this] { return hostEvents(QStringLiteral("ConnectionLost")) > 0; }));
    testsupport::flushPostedEvents();

    EXPECT_EQ(hostEvents(QStringLiteral("ConnectionLost")), 1);
    ASSERT_EQ(window.dialogs.calls().size(), 1u);
    EXPECT_EQ(window.dialogs.calls()[0].kind, ScriptedDialogService::Kind::Auto);
    EXPECT_EQ(engine->UploadedCount(), 0);
    EXPECT_EQ(engine->Queue().Count(), 0);
    // The file was new: what the cut upload left under its name is gone again.
    EXPECT_FALSE(QFile::exists(served(QStringLiteral("big.bin"))));
    // One DELE, for exactly this path: the partial file is removed once and nothing else is
    // touched.
    EXPECT_EQ(transferLines().filter(QStringLiteral("DELE ")),
        QStringList { QStringLiteral("DELE ") + kHome + QStringLiteral("/big.bin") });
}

// A download into a full file system names the cause in the failure's message, keeps the older file and leaves no
// partial file.
TEST_F(LxTransferTest, ADownloadIntoAFullDiskNamesTheCause)
{
    const QString folder = testsupport::smallDiskFolder();
    // An empty name means that this process has no small disk to write to. The test is then handed
    // over to the helper, and nothing below runs in this process.
    if (folder.isEmpty())
        return testsupport::runCurrentTestOnSmallDisk();
    ASSERT_NO_FATAL_FAILURE(start());
    const QString target = folder + QStringLiteral("/big.bin");
    ASSERT_NO_FATAL_FAILURE(writeFile(served(QStringLiteral("big.bin")), pattern(256 * 1024)));
    ASSERT_NO_FATAL_FAILURE(writeFile(target, "older"));
    // The answers in order: Yes to overwriting the older file, then No to the retry after the disk
    // is full.
    window.dialogs.answer(foundation::mrYes);
    window.dialogs.answer(foundation::mrNo);

    download({ QStringLiteral("big.bin") }, { entry(QStringLiteral("big.bin"), 256 * 1024) }, folder);
    ASSERT_TRUE(runEnds());

    ASSERT_EQ(window.dialogs.calls().size(), 2u);
    const auto& question = window.dialogs.calls()[1];
    EXPECT_EQ(question.kind, ScriptedDialogService::Kind::Auto);
    EXPECT_EQ(question.text,
        QStringLiteral("Failed downloading \"%1\"!\nCannot write the local file \"%2\": No space left on device\nWant "
                       "to retry?")
            .arg(session::GetDisplayPath(core, kHome + QStringLiteral("/big.bin")), target));
    // Although overwriting was agreed to, the older file is still whole. Its content may be given
    // up only once the new file is complete.
    EXPECT_EQ(readFile(target), "older");
    EXPECT_EQ(entriesOf(folder), QStringList { QStringLiteral("big.bin") });
}

TEST_F(LxTransferTest, AFailureWhileTheMainWindowReconnectsIsReportedAfterwards)
{
    ASSERT_NO_FATAL_FAILURE(start(testsupport::replyRules(
        { testsupport::replyRule(QStringLiteral("STOR"), QStringLiteral("451 Local error in processing.")) })));
    ASSERT_NO_FATAL_FAILURE(writeFile(local(QStringLiteral("doc.txt")), "doc"));
    // While this is set, the engine must hold its question back, so that two conversations with
    // the user do not overlap.
    core.IsReconnecting = true;

    upload({ QStringLiteral("doc.txt") });
    ASSERT_TRUE(processEventsUntil([this] { return engine->Failed(); }));
    EXPECT_TRUE(window.dialogs.calls().empty());
    // The run has failed but not ended: it waits, and the item stays until the failure is dealt
    // with or the run is cancelled.
    EXPECT_TRUE(engine->IsTransferring());

    // The user logged out meanwhile; the item was dropped with the run.
    engine->CancelAll();
    core.IsReconnecting = false;
    window.dialogs.answer(foundation::mrOk);
    engine->ReportFailureIfAny();
    // The second call has to be silent, because the first one used the failure up; only one answer
    // is queued.
    engine->ReportFailureIfAny();

    ASSERT_EQ(window.dialogs.calls().size(), 1u);
    EXPECT_EQ(window.dialogs.calls()[0].kind, ScriptedDialogService::Kind::Message);
    // With nothing left to retry this is a plain message. Its text still has the placeholders and
    // a written-out backslash and n; the path and the reply travel as separate arguments. The
    // retry question, in contrast, arrives with its text already filled in.
    EXPECT_EQ(window.dialogs.calls()[0].text, QStringLiteral("Failed uploading \"%s\"!\\n%s"));
    EXPECT_EQ(window.dialogs.calls()[0].arg1, local(QStringLiteral("doc.txt")));
    EXPECT_EQ(window.dialogs.calls()[0].arg2, QStringLiteral("451 Local error in processing."));
    EXPECT_FALSE(engine->IsTransferring());
}

TEST_F(LxTransferTest, AListedFileOfUnknownSizeDownloadsAndAMissingNameIsReported)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(writeFile(served(QStringLiteral("unknown.bin")), pattern(5000)));
    window.dialogs.answer(foundation::mrOk);

    // Only unknown.bin is listed, with size -1. gone.txt is missing from the listing and is
    // reported without stopping the run, which goes on to the second file.
    download({ QStringLiteral("gone.txt"), QStringLiteral("unknown.bin") },
        { entry(QStringLiteral("unknown.bin"), -1) }, local(QStringLiteral("down")));
    ASSERT_TRUE(runEnds());

    ASSERT_EQ(window.dialogs.calls().size(), 1u);
    EXPECT_EQ(window.dialogs.calls()[0].text, QStringLiteral("Error downloading \"%s\". The file couldn't be found."));
    // The message names the full remote path, not just the file.
    EXPECT_EQ(window.dialogs.calls()[0].arg1, kHome + QStringLiteral("/gone.txt"));
    EXPECT_EQ(readFile(local(QStringLiteral("down/unknown.bin"))), pattern(5000));
    EXPECT_EQ(entriesOf(local(QStringLiteral("down"))), QStringList { QStringLiteral("unknown.bin") });
}

// A file removed after it was chosen is reported as not found, never as open in another program.
TEST_F(LxTransferTest, AnUploadWhoseFileIsGoneIsReportedAsNotFound)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(writeFile(local(QStringLiteral("kept.txt")), "kept"));
    // One OK for the message; the run then continues with kept.txt instead of stopping.
    window.dialogs.answer(foundation::mrOk);

    upload({ QStringLiteral("gone.txt"), QStringLiteral("kept.txt") });
    ASSERT_TRUE(runEnds());

    ASSERT_EQ(window.dialogs.calls().size(), 1u);
    EXPECT_EQ(window.dialogs.calls()[0].text, QStringLiteral("Error uploading \"%s\". The file couldn't be found."));
    EXPECT_EQ(window.dialogs.calls()[0].arg1, local(QStringLiteral("gone.txt")));
    EXPECT_EQ(readFile(served(QStringLiteral("kept.txt"))), "kept");
    // Only the file that was really sent counts.
    EXPECT_EQ(engine->UploadedCount(), 1);
}

// --- skip and cancel in the middle of a transfer

class ThrottledTransferTest : public LxTransferTest
{
protected:
    // The server is slowed down so that a transfer is still under way when a test skips or cancels
    // it. If the start fails here, the test body is not run at all.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(start(QJsonObject { { QStringLiteral("throttle_bps"), 32768 } })); }
};

TEST_F(ThrottledTransferTest, ASkippedDownloadLeavesNoPartialFileAndTheRunGoesOn)
{
    ASSERT_NO_FATAL_FAILURE(writeFile(served(QStringLiteral("big.bin")), pattern(512 * 1024)));
    ASSERT_NO_FATAL_FAILURE(writeFile(served(QStringLiteral("small.txt")), "small"));

    download({ QStringLiteral("big.bin"), QStringLiteral("small.txt") },
        { entry(QStringLiteral("big.bin"), 512 * 1024), entry(QStringLiteral("small.txt"), 5) },
        local(QStringLiteral("down")));
    ASSERT_TRUE(transferMoving());
    // The next file is still waiting, so the skip has something to go on to.
    EXPECT_TRUE(engine->Snapshot().QueueCount > 1);
    engine->SkipFile();
    ASSERT_TRUE(runEnds());

    // Neither big.bin nor a temporary file beside it is left, hidden names included.
    EXPECT_EQ(entriesOf(local(QStringLiteral("down"))), QStringList { QStringLiteral("small.txt") });
    EXPECT_EQ(readFile(local(QStringLiteral("down/small.txt"))), "small");
    // The skip gave up one file but not the connection: a single login served the whole run.
    EXPECT_EQ(transferLogins(), 1);
}

TEST_F(ThrottledTransferTest, ASkippedUploadIsNotCounted)
{
    ASSERT_NO_FATAL_FAILURE(writeFile(local(QStringLiteral("big.bin")), pattern(4 * 1024 * 1024)));
    ASSERT_NO_FATAL_FAILURE(writeFile(local(QStringLiteral("small.txt")), "small"));

    upload({ QStringLiteral("big.bin"), QStringLiteral("small.txt") });
    ASSERT_TRUE(transferMoving());
    engine->SkipFile();
    ASSERT_TRUE(runEnds());

    // Two files were queued and one was skipped, so the count is 1; it still takes only one
    // refresh to show the result.
    EXPECT_EQ(engine->UploadedCount(), 1);
    EXPECT_EQ(readFile(served(QStringLiteral("small.txt"))), "small");
    EXPECT_EQ(hostEvents(QStringLiteral("RefreshList")), 1);
    // However the server answered the abort, the session stayed.
    EXPECT_EQ(transferLogins(), 1);
    EXPECT_FALSE(QFile::exists(served(QStringLiteral("big.bin"))));
}

// The cases are built so that at most one question comes up: overwriting an existing file, or the
// refusal to delete a new one.
struct CancelledUploadCase : NamedCase
{
    bool existedBefore;
    bool deleRefused;
};

class CancelledUpload : public ThrottledTransferTest, public ::testing::WithParamInterface<CancelledUploadCase>
{
};

// A file the server did not have is deleted again, and a refusal to delete it is reported; a file that the
// upload replaced stays (its old content is gone either way).
TEST_P(CancelledUpload, LeavesNoNewFileUnderTheRealName)
{
    const CancelledUploadCase& c = GetParam();
    if (c.deleRefused) {
        // setConfig replaces the whole configuration, so the throttle has to be given again beside
        // the new rule. Without it the upload could be over before it is cancelled.
        QJsonObject config = testsupport::replyRules(
            { testsupport::replyRule(QStringLiteral("DELE"), QStringLiteral("550 Permission denied.")) });
        config.insert(QStringLiteral("throttle_bps"), 32768);
        ASSERT_TRUE(service->server().setConfig(config));
    }
    if (c.existedBefore) {
        ASSERT_NO_FATAL_FAILURE(writeFile(served(QStringLiteral("big.bin")), "old"));
        // The overwrite question comes before the first byte, so it has to be answered for the
        // upload to get moving at all.
        window.dialogs.answer(foundation::mrYes);
    }
    if (c.deleRefused)
        window.dialogs.answer(foundation::mrOk);
    ASSERT_NO_FATAL_FAILURE(writeFile(local(QStringLiteral("big.bin")), pattern(4 * 1024 * 1024)));

    // Begins after the set-up, so that the lines checked below come from this upload and its
    // removal.
    testsupport::TraceCapture traces;

    upload({ QStringLiteral("big.bin") });
    ASSERT_TRUE(transferMoving());
    engine->CancelAll();

    // Checked without waiting for events: the abort and the removal on the server have finished
    // when CancelAll returns.
    EXPECT_FALSE(engine->IsTransferring());
    // The file is there afterwards if it was there before or if the server refused to delete it.
    // Only the "New" case ends with no file.
    EXPECT_EQ(QFile::exists(served(QStringLiteral("big.bin"))), c.existedBefore || c.deleRefused);
    EXPECT_EQ(traces.lines().contains(QStringLiteral("TLxTransfer: removing what the failed upload left: ") + kHome
                  + QStringLiteral("/big.bin")),
        !c.existedBefore);
    // For a file that existed no delete is even tried, since that would remove what the user had
    // on the server. A new file gets exactly one DELE, whether it is refused or not.
    EXPECT_EQ(transferLines().filter(QStringLiteral("DELE ")).size(), c.existedBefore ? 0 : 1);
    if (c.deleRefused) {
        const auto& report = window.dialogs.calls().back();
        EXPECT_EQ(report.text, QStringLiteral("Couldn't delete the file \"%s\"."));
        EXPECT_EQ(report.arg1, QStringLiteral("big.bin"));
        EXPECT_TRUE(traces.lines().contains(
            QStringLiteral("TLxTransfer: removing %1/big.bin failed: 550 Permission denied.").arg(kHome)));
    }
    // Each flag adds one dialog: 0 for a new file, 1 for an existing one, 1 for a refused delete.
    EXPECT_EQ(window.dialogs.calls().size(), size_t(c.existedBefore) + size_t(c.deleRefused));
    EXPECT_EQ(transferLogins(), 1);
}

INSTANTIATE_TEST_SUITE_P(Files, CancelledUpload,
    ::testing::Values(CancelledUploadCase { "New", false, false }, CancelledUploadCase { "Existing", true, false },
        CancelledUploadCase { "NewAndDeleteRefused", false, true }),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(ThrottledTransferTest, ACancelKeepsTheFileTheUserChoseToOverwrite)
{
    ASSERT_NO_FATAL_FAILURE(writeFile(served(QStringLiteral("big.bin")), pattern(512 * 1024)));
    ASSERT_NO_FATAL_FAILURE(writeFile(served(QStringLiteral("next.txt")), "next"));
    ASSERT_NO_FATAL_FAILURE(writeFile(local(QStringLiteral("down/big.bin")), "the user's own"));
    // Agreeing to overwrite is what makes this case matter: even after Yes, a cancelled download
    // must not cost the user the old file.
    window.dialogs.answer(foundation::mrYes);
    const session::TFileFoundList listing { entry(QStringLiteral("big.bin"), 512 * 1024),
        entry(QStringLiteral("next.txt"), 4) };
    // The main connection's own single transfer is none of this engine's business.
    core.FIsTransferring = true;

    download({ QStringLiteral("big.bin"), QStringLiteral("next.txt") }, listing, local(QStringLiteral("down")));
    ASSERT_TRUE(transferMoving());
    engine->CancelAll();

    // At once: the aborted call has returned and cleaned up before CancelAll does.
    EXPECT_FALSE(engine->IsTransferring());
    EXPECT_EQ(engine->Queue().Count(), 0);
    // The old content is intact, and the listing below shows no partial file next to it.
    EXPECT_EQ(readFile(local(QStringLiteral("down/big.bin"))), "the user's own");
    EXPECT_EQ(entriesOf(local(QStringLiteral("down"))), QStringList { QStringLiteral("big.bin") });
    EXPECT_EQ(view.events.last(), QStringLiteral("close"));
    // The flag belongs to the main connection. The engine must not clear it while tidying up after
    // its own run.
    EXPECT_TRUE(core.FIsTransferring);

    // Nothing of the cancelled run acts on the next one.
    testsupport::flushPostedEvents();
    download({ QStringLiteral("next.txt") }, listing, local(QStringLiteral("down")));
    ASSERT_TRUE(runEnds());
    EXPECT_EQ(readFile(local(QStringLiteral("down/next.txt"))), "next");
    EXPECT_EQ(readFile(local(QStringLiteral("down/big.bin"))), "the user's own");
    // The clean-up after the cancel removed files of its own making only, and not the folder
    // around them.
    EXPECT_TRUE(QFileInfo(localDir.path()).isDir());
    EXPECT_EQ(transferLogins(), 1);
}

// --- a download that breaks off in the middle

struct DownloadFaultCase : NamedCase
{
    // The emulator's fault; it is switched off before the retry question is answered.
    const char* fault;
    int answer;
};

class DownloadFault : public LxTransferTest, public ::testing::WithParamInterface<DownloadFaultCase>
{
};

// The failure is asked about once; Yes fetches the file whole and the queue goes on, No ends the run. Either way
// no partial file is left.
TEST_P(DownloadFault, IsRetriedOrEndsTheRunWithoutAPartialFile)
{
    const DownloadFaultCase& c = GetParam();
    // The fault strikes after 65,536 of 524,288 bytes, an eighth of the file, so a partial file
    // exists at that moment.
    ASSERT_NO_FATAL_FAILURE(start(QJsonObject { { QString::fromLatin1(c.fault), 65536 } }));
    // A server gone quiet is given up after two seconds.
    transferFtp.SetTimeout(2);
    ASSERT_NO_FATAL_FAILURE(writeFile(served(QStringLiteral("big.bin")), pattern(512 * 1024)));
    ASSERT_NO_FATAL_FAILURE(writeFile(served(QStringLiteral("next.txt")), "next"));
    // Switches the fault off when the question appears. The retry after Yes therefore runs
    // undisturbed; without this it would break off at the same place again.
    window.hooked.beforeNext = [this] { ASSERT_TRUE(service->server().setConfig({})); };
    window.dialogs.answer(c.answer);

    download({ QStringLiteral("big.bin"), QStringLiteral("next.txt") },
        { entry(QStringLiteral("big.bin"), 512 * 1024), entry(QStringLiteral("next.txt"), 4) },
        local(QStringLiteral("down")));
    ASSERT_TRUE(runEnds());

    // On a mismatch the server's command log is printed as one line, which shows how far the
    // transfer got.
    ASSERT_EQ(window.dialogs.calls().size(), 1u) << transferLines().join(QLatin1Char('|')).toStdString();
    const ScriptedDialogService::Call& question = window.dialogs.calls()[0];
    EXPECT_EQ(question.kind, ScriptedDialogService::Kind::Auto);
    // The cause between the first line and the final question depends on the fault, so only the
    // beginning and the end are compared.
    EXPECT_TRUE(question.text.startsWith(QStringLiteral("Failed downloading \"big.bin\"!\n")))
        << question.text.toStdString();
    EXPECT_TRUE(question.text.endsWith(QStringLiteral("Want to retry?"))) << question.text.toStdString();
    EXPECT_EQ(engine->Queue().Count(), 0);
    if (c.answer == foundation::mrYes) {
        // The complete file, compared byte by byte: a retry that joined onto the first part at the
        // wrong position would show in the pattern.
        EXPECT_EQ(readFile(local(QStringLiteral("down/big.bin"))), pattern(512 * 1024));
        EXPECT_EQ(readFile(local(QStringLiteral("down/next.txt"))), "next");
        EXPECT_EQ(entriesOf(local(QStringLiteral("down"))),
            QStringList({ QStringLiteral("big.bin"), QStringLiteral("next.txt") }));
    } else {
        // next.txt is missing as well: No ends the run and does not merely give up the one file.
        EXPECT_TRUE(entriesOf(local(QStringLiteral("down"))).isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, DownloadFault,
    ::testing::Values(DownloadFaultCase { "DroppedRetried", "drop_connection_after_bytes", foundation::mrYes },
        DownloadFaultCase { "DroppedNotRetried", "drop_connection_after_bytes", foundation::mrNo },
        // The server stops sending but keeps the connection open: the time-out ends the wait.
        DownloadFaultCase { "StalledRetried", "stall_after_bytes", foundation::mrYes },
        DownloadFaultCase { "StalledNotRetried", "stall_after_bytes", foundation::mrNo }),
    [](const auto& instance) { return std::string(instance.param.name); });

// --- download overwrite answers

class DownloadOverwrite : public LxTransferTest, public ::testing::WithParamInterface<OverwriteCase>
{
};

TEST_P(DownloadOverwrite, AnswersHoldAsGiven)
{
    const OverwriteCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(start());
    const QStringList names { QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt") };
    session::TFileFoundList listing;
    for (const QString& name : names) {
        ASSERT_NO_FATAL_FAILURE(writeFile(served(name), "new " + name.toUtf8()));
        ASSERT_NO_FATAL_FAILURE(writeFile(local(QStringLiteral("down/") + name), "old " + name.toUtf8()));
        // Nine bytes is the real size of "new a.txt" and the other two, so the listing agrees with
        // what the server sends.
        listing.push_back(entry(name, 9));
    }
    for (const int answer : c.answers)
        window.dialogs.answer(answer);

    download(names, listing, local(QStringLiteral("down")));
    ASSERT_TRUE(runEnds());

    // For "YesToAll" this is one dialog for three files; for "YesNoYes" it is one for each.
    ASSERT_EQ(window.dialogs.calls().size(), c.answers.size());
    EXPECT_EQ(window.dialogs.calls().front().text,
        QStringLiteral("The file \"%s\" already exists. Do you want to overwrite it?"));
    // A download names the full local path in the question, where an upload gives only the file
    // name.
    EXPECT_EQ(window.dialogs.calls().front().arg1, local(QStringLiteral("down/a.txt")));
    const QString replaced = QString::fromLatin1(c.replaced);
    for (const QString& name : names) {
        const bool isReplaced = replaced.contains(name.at(0));
        EXPECT_EQ(readFile(local(QStringLiteral("down/") + name)), (isReplaced ? "new " : "old ") + name.toUtf8())
            << name.toStdString();
    }
    // Just the three files again: no temporary file stays behind for those that were replaced or
    // declined. The names are already in sorted order.
    EXPECT_EQ(entriesOf(local(QStringLiteral("down"))), names);
    EXPECT_EQ(engine->Queue().Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, DownloadOverwrite,
    ::testing::Values(OverwriteCase { "YesNoYes", { foundation::mrYes, foundation::mrNo, foundation::mrYes }, "ac" },
        OverwriteCase { "Cancel", { foundation::mrCancel }, "" },
        OverwriteCase { "NoToAll", { foundation::mrNoToAll }, "" },
        OverwriteCase { "YesToAll", { foundation::mrYesToAll }, "abc" }),
    [](const auto& instance) { return std::string(instance.param.name); });

// A folder download asks about the file it would replace; what it does not meet it adds, and what the server lacks
// stays.
TEST_F(LxTransferTest, AFolderDownloadAsksAboutTheFileItMeets)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(writeFile(served(QStringLiteral("dl/met.txt")), "server met"));
    ASSERT_NO_FATAL_FAILURE(writeFile(served(QStringLiteral("dl/added.txt")), "server added"));
    ASSERT_NO_FATAL_FAILURE(writeFile(local(QStringLiteral("down/dl/met.txt")), "local met"));
    ASSERT_NO_FATAL_FAILURE(writeFile(local(QStringLiteral("down/dl/own.txt")), "local own"));
    // One answer is enough: of the two files on the server, only met.txt has a local file in its
    // way.
    window.dialogs.answer(foundation::mrNo);

    download({ QStringLiteral("dl") }, { entry(QStringLiteral("dl"), 4096, true) }, local(QStringLiteral("down")));
    ASSERT_TRUE(runEnds());

    ASSERT_EQ(window.dialogs.calls().size(), 1u);
    EXPECT_EQ(window.dialogs.calls()[0].arg1, local(QStringLiteral("down/dl/met.txt")));
    EXPECT_EQ(readFile(local(QStringLiteral("down/dl/met.txt"))), "local met");
    EXPECT_EQ(readFile(local(QStringLiteral("down/dl/added.txt"))), "server added");
    EXPECT_EQ(readFile(local(QStringLiteral("down/dl/own.txt"))), "local own");
    EXPECT_EQ(entriesOf(local(QStringLiteral("down/dl"))),
        QStringList({ QStringLiteral("added.txt"), QStringLiteral("met.txt"), QStringLiteral("own.txt") }));
}

// A target folder that is a plain file cannot take the download: the user is told, and the file stays.
TEST_F(LxTransferTest, ADownloadIntoAPlainFileIsReportedAndLosesNothing)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(writeFile(served(QStringLiteral("a.txt")), "server"));
    // The name of the target folder is taken by a file, so the folder cannot be made. This is a
    // failure with a retry question; the file is not removed to make room.
    ASSERT_NO_FATAL_FAILURE(writeFile(local(QStringLiteral("down")), "a plain file"));
    window.dialogs.answer(foundation::mrNo);

    download({ QStringLiteral("a.txt") }, { entry(QStringLiteral("a.txt"), 6) }, local(QStringLiteral("down")));
    ASSERT_TRUE(runEnds());

    ASSERT_EQ(window.dialogs.calls().size(), 1u);
    EXPECT_EQ(window.dialogs.calls()[0].text,
        QStringLiteral("Failed downloading \"a.txt\"!\nCouldn't create the local folder \"%1\".\nWant to retry?")
            .arg(local(QStringLiteral("down"))));
    EXPECT_EQ(readFile(local(QStringLiteral("down"))), "a plain file");
    EXPECT_EQ(readFile(served(QStringLiteral("a.txt"))), "server");
    // Compares the whole temporary folder, so that a partial file written beside the target would
    // be found too.
    EXPECT_EQ(entriesOf(localDir.path()), QStringList { QStringLiteral("down") });
}

// --- files above 4 GiB

constexpr qint64 kHugeSize = 5LL << 30;

// resize sets the length of 5 GiB, 5,368,709,120 bytes, without writing data, so on a file system
// with sparse files it takes hardly any room. The folders above the file are made first, because
// opening a file does not create them.
void makeSparseFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_TRUE(file.resize(kHugeSize));
}

class HugeFile : public LxTransferTest, public ::testing::WithParamInterface<TLxTransferDirection>
{
};

// Sizes and progress stay 64-bit, the account's free space is compared in full, and a skip after a few megabytes
// leaves no part of the file behind while the run goes on.
TEST_P(HugeFile, KeepsItsSizeAndIsSkippedCleanly)
{
    // The free space is twice the file, 10,485,760 KB, and is passed as a double because the
    // figure is computed in 64 bits. The throttle lets a few megabytes through quickly but keeps
    // the whole file from finishing.
    ASSERT_NO_FATAL_FAILURE(start(QJsonObject {
        { QStringLiteral("throttle_bps"), 16 << 20 }, { QStringLiteral("free_kb"), double(2 * kHugeSize / 1024) } }));
    if (GetParam() == tdUpload) {
        ASSERT_NO_FATAL_FAILURE(makeSparseFile(local(QStringLiteral("huge.bin"))));
        ASSERT_NO_FATAL_FAILURE(writeFile(local(QStringLiteral("small.txt")), "small"));
        upload({ QStringLiteral("huge.bin"), QStringLiteral("small.txt") });
    } else {
        // The folder's listing gives the size.
        ASSERT_NO_FATAL_FAILURE(makeSparseFile(served(QStringLiteral("big/huge.bin"))));
        ASSERT_NO_FATAL_FAILURE(writeFile(served(QStringLiteral("big/small.txt")), "small"));
        // The entry describes only the folder. The size of huge.bin has to come from the listing
        // that the engine fetches itself, which is the way a large number gets in as text.
        download(
            { QStringLiteral("big") }, { entry(QStringLiteral("big"), 4096, true) }, local(QStringLiteral("down")));
    }
    // The shift binds tighter than the comparison, so this waits for more than 4,194,304 bytes.
    ASSERT_TRUE(
        processEventsUntil([this] { return engine->Snapshot().BytesDone > 4 << 20; }, std::chrono::seconds(20)));
    // Checked while the transfer is running, in the copy made for display as well as in the item
    // itself. Cut to 32 bits, either would read 1,073,741,824.
    EXPECT_EQ(engine->Snapshot().FileSize, kHugeSize);
    EXPECT_EQ(engine->Item().FileSize, kHugeSize);
    engine->SkipFile();
    ASSERT_TRUE(runEnds());

    // No question about free space and none about a failure: a skip asked for by the user is not
    // reported as an error.
    EXPECT_TRUE(window.dialogs.calls().empty());
    if (GetParam() == tdUpload) {
        EXPECT_FALSE(QFileInfo::exists(served(QStringLiteral("huge.bin"))));
        EXPECT_EQ(readFile(served(QStringLiteral("small.txt"))), "small");
        // The skipped file is not counted, only small.txt.
        EXPECT_EQ(engine->UploadedCount(), 1);
    } else {
        EXPECT_EQ(entriesOf(local(QStringLiteral("down/big"))), QStringList { QStringLiteral("small.txt") });
    }
}

INSTANTIATE_TEST_SUITE_P(Directions, HugeFile, ::testing::Values(tdUpload, tdDownload),
    [](const auto& instance) { return std::string(instance.param == tdUpload ? "Upload" : "Download"); });

// 5 GiB against 2 GiB of room: a size cut to 32 bits (1 GiB) would pass.
TEST_F(LxTransferTest, AHugeUploadIsComparedWithTheFreeSpaceInFull)
{
    // The figure is in KB: 2 * 1024 * 1024 KB are 2 GiB.
    ASSERT_NO_FATAL_FAILURE(start(QJsonObject { { QStringLiteral("free_kb"), 2 * 1024 * 1024 } }));
    ASSERT_NO_FATAL_FAILURE(makeSparseFile(local(QStringLiteral("huge.bin"))));
    window.dialogs.answer(foundation::mrOk);

    upload({ QStringLiteral("huge.bin") });
    ASSERT_TRUE(runEnds());

    ASSERT_EQ(window.dialogs.calls().size(), 1u);
    EXPECT_EQ(window.dialogs.calls()[0].text,
        QStringLiteral("You don't have enough free space on your account to upload the file \"%s\". "));
    // The refusal comes before any data is sent; not even a STOR for the file has gone out.
    EXPECT_TRUE(transferLines().filter(QStringLiteral("STOR")).isEmpty());
}

// --- single modal transfers on the main connection

class MainConnectionTest : public LxTransferTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(start());
        // A second engine beside the one from start(), working on the main client. It gets a view
        // of its own, so the events of the two engines do not mix.
        main = std::make_unique<TLxTransfer>(core, core.ftp());
        main->SetTransferWindow(&mainView);
        mainView.engine = main.get();
    }
    // Ends the engine while its view and the main connection still exist.
    void TearDown() override { main.reset(); }

    RecordingView mainView;
    std::unique_ptr<TLxTransfer> main;
};

TEST_F(MainConnectionTest, OpenFileDownloadsModally)
{
    ASSERT_NO_FATAL_FAILURE(writeFile(served(QStringLiteral("doc.txt")), pattern(9000)));

    // False is the good outcome here: the test below with the refused RETR gets true. There is no
    // runEnds() afterwards, because the call returns only when the modal transfer is over.
    EXPECT_FALSE(
        main->OpenFile(QStringLiteral("doc.txt"), QStringLiteral("doc.txt"), kHome, local(QStringLiteral("tmp1"))));

    EXPECT_EQ(readFile(local(QStringLiteral("tmp1/doc.txt"))), pattern(9000));
    EXPECT_EQ(mainView.events, QStringList({ QStringLiteral("show modal"), QStringLiteral("close") }));
    EXPECT_FALSE(main->IsTransferring());
    // Read from the log of the main login, which proves that the file did not come over the
    // transfer connection. The file is fetched once.
    EXPECT_EQ(service->server().commandLines(QStringLiteral("alice")).filter(QStringLiteral("RETR")).size(), 1);
}

TEST_F(MainConnectionTest, OpenFileOfAMissingFileReturnsAtOnce)
{
    // The missing file is noticed before the window is shown, so no event is recorded and no
    // transfer is left open. No answer is queued either, since no question is expected.
    EXPECT_FALSE(
        main->OpenFile(QStringLiteral("gone.txt"), QStringLiteral("gone.txt"), kHome, local(QStringLiteral("tmp1"))));
    EXPECT_TRUE(mainView.events.isEmpty());
    EXPECT_FALSE(main->IsTransferring());
}

TEST_F(MainConnectionTest, AFailedOpenIsReportedAndEndsTheModalLoop)
{
    ASSERT_NO_FATAL_FAILURE(writeFile(served(QStringLiteral("doc.txt")), pattern(9000)));
    // Set only after the log-in in SetUp, so that just the RETR is refused.
    ASSERT_TRUE(service->server().setConfig(testsupport::replyRules(
        { testsupport::replyRule(QStringLiteral("RETR"), QStringLiteral("550 Failed to open file.")) })));
    window.dialogs.answer(foundation::mrOk);

    EXPECT_TRUE(
        main->OpenFile(QStringLiteral("doc.txt"), QStringLiteral("doc.txt"), kHome, local(QStringLiteral("tmp1"))));

    ASSERT_EQ(window.dialogs.calls().size(), 1u);
    // A failed open is a message and not a retry question; the placeholders stay in the text, and
    // the name and the reply come as arguments.
    EXPECT_EQ(window.dialogs.calls()[0].text, QStringLiteral("Failed opening \"%s\"!\\n%s"));
    EXPECT_EQ(window.dialogs.calls()[0].arg1, QStringLiteral("doc.txt"));
    // The reply, not what it did to the data connection.
    EXPECT_EQ(window.dialogs.calls()[0].arg2, QStringLiteral("550 Failed to open file."));
    // The failure also has to close the window, otherwise OpenFile would never come back.
    EXPECT_EQ(mainView.events, QStringList({ QStringLiteral("show modal"), QStringLiteral("close") }));
    EXPECT_TRUE(entriesOf(local(QStringLiteral("tmp1"))).isEmpty());
    EXPECT_FALSE(main->IsTransferring());
}

TEST_F(MainConnectionTest, UploadFileReplacesTheRemoteFileWithoutAsking)
{
    ASSERT_NO_FATAL_FAILURE(writeFile(served(QStringLiteral("doc.txt")), "old"));
    ASSERT_NO_FATAL_FAILURE(writeFile(local(QStringLiteral("doc.txt")), pattern(3000)));

    // Starts as true, so the call itself has to set it to false.
    bool cancelled = true;
    EXPECT_TRUE(main->UploadFile(QStringLiteral("doc.txt"), localDir.path(), kHome, cancelled));

    EXPECT_FALSE(cancelled);
    EXPECT_EQ(readFile(served(QStringLiteral("doc.txt"))), pattern(3000));
    // The remote file existed, yet there was no question: a single upload always replaces it.
    EXPECT_TRUE(window.dialogs.calls().empty());
    EXPECT_EQ(mainView.events, QStringList({ QStringLiteral("show modal"), QStringLiteral("close") }));
}

TEST_F(MainConnectionTest, UploadFileOfAFileInUseThatTheUserDeclinesEnds)
{
    ASSERT_NO_FATAL_FAILURE(writeFile(local(QStringLiteral("doc.txt")), "being written"));
    QFile writer(local(QStringLiteral("doc.txt")));
    // Stays open for writing until the test ends, so the engine finds the file in use for as long
    // as it looks.
    ASSERT_TRUE(writer.open(QIODevice::Append));
    window.dialogs.answer(foundation::mrNo);

    // Starts as false this time, because here the call has to report a cancel.
    bool cancelled = false;
    EXPECT_FALSE(main->UploadFile(QStringLiteral("doc.txt"), localDir.path(), kHome, cancelled));

    // Declining at this question counts as a cancel, unlike declining the retry after a failed
    // upload, which leaves the flag false.
    EXPECT_TRUE(cancelled);
    ASSERT_EQ(window.dialogs.calls().size(), 1u);
    EXPECT_EQ(window.dialogs.calls()[0].arg1, local(QStringLiteral("doc.txt")));
    EXPECT_FALSE(QFile::exists(served(QStringLiteral("doc.txt"))));
    EXPECT_FALSE(main->IsTransferring());
    // The question comes before the transfer window opens, so after No there is no modal window to
    // close.
    EXPECT_FALSE(mainView.events.contains(QStringLiteral("show modal")));
}

} // namespace
