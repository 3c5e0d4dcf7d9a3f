/*
 * Runs the file list's delete, rename, new folder, folder size and select all commands, and
 * compares the commands the server received, the files on its disk and the dialogs shown. The
 * fixture logs a session in to an emulated server and ties the list model, its selection, the
 * listing and the operations to that session. A test typically puts files on the server's disk,
 * lists and selects them, queues the dialog answers and then runs the command. The window lists
 * the folder again when the session asks for it, and it hands out its dialogs through a wrapper
 * that also tests the command lock.
 */
#include "client/FileOperations.h"
#include "client/MainSession.h"
#include "client/SessionTimers.h"
#include "foundation/FormatSettings.h"
#include "foundation/LxConfig.h"
#include "foundation/ProgramObjects.h"
#include "tests/client/RecordingListView.h"
#include "tests/support/EventWait.h"
#include "tests/support/FakeSessionWindow.h"
#include "tests/support/LoggedInSession.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/RelayedService.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <vector>

// The file list's operations on the server, against the emulator behind the relay, with scripted questions.

namespace {

using client::FileListModel;
using client::FileListRow;

// RowsToActOn gives row numbers and EntriesToActOn the entries behind them. Both must choose the
// same rows in the same order, so one expected list checks the two.
TEST(EntriesToActOn, TakesThePopupsRowsElseTheSelectedOnesAndNeverUnsafeNames)
{
    struct Case
    {
        const char* what;
        // Row numbers as text, the form in which the session keeps the rows a popup was opened
        // over. When it is empty, the selected rows count.
        QStringList selectionList;
        std::vector<int> selected;
        std::vector<int> expected;
    };
    // The rows are 0 "..", 1 "a.txt", 2 "b", 3 ".", 4 "c.txt", 5 empty, 6 "../x" and 7 "d". In the
    // third case 9 lies beyond the last row, 7, and drops out with "x" and "-1". In the fourth 0,
    // 3, 5 and 6 fall away for their names, and 7 is left.
    const std::vector<Case> cases = {
        { "selected now, in row order", {}, { 4, 1 }, { 1, 4 } },
        { "the popup's rows win over a new selection", { "1", "2" }, { 4 }, { 1, 2 } },
        { "indexes beyond the end and junk skipped", { "2", "9", "x", "-1" }, {}, { 2 } },
        { "'..', '.', empty and a slash never taken", { "0", "3", "5", "6", "7" }, {}, { 7 } },
        { "nothing selected", {}, {}, {} },
    };
    // ".." first, as the listing puts it.
    std::vector<FileListRow> rows;
    for (const char* name : { "..", "a.txt", "b", ".", "c.txt", "", "../x", "d" }) {
        FileListRow row { TFileFoundData(QString::fromUtf8(name), false, 1, TDateTime()), {}, {}, {}, {}, false, {},
            0 };
        rows.push_back(std::move(row));
    }
    FileListModel model;
    model.SetRows(std::move(rows));
    for (const Case& c : cases) {
        // A new selection for each case, so that no row stays selected from the one before.
        QItemSelectionModel selection(&model);
        for (int row : c.selected)
            selection.select(model.index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        EXPECT_EQ(client::RowsToActOn(c.selectionList, model, selection), c.expected) << c.what;
        const session::TFileFoundList entries = client::EntriesToActOn(c.selectionList, model, selection);
        // Has to be an ASSERT: the loop below uses the same index for both lists, and a shorter
        // expected list would be read past its end.
        ASSERT_EQ(entries.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < entries.size(); ++i)
            EXPECT_EQ(entries[i].Name(), model.Row(c.expected[i]).Entry.Name()) << c.what;
    }
}

using foundation::MsgDlgType;
using testsupport::ScriptedDialogService;

// Hands every dialog to the scripted one, noting for each message box whether another thread could have taken the
// session's command lock while it showed.
class LockProbingDialogs : public foundation::DialogService
{
public:
    LockProbingDialogs(foundation::DialogService& Inner, session::Session& Core)
        : m_inner(Inner)
        , m_core(Core)
    {
    }

    int messageDialog(QObject* Parent, const QString& Msg, MsgDlgType DlgType, foundation::MsgDlgButtons Buttons,
        const QString& Arg1, const QString& Arg2) override
    {
        // The attempt is made on another thread because a thread that already owns a mutex gets no
        // useful answer from try_lock: a recursive mutex grants it, and for a plain one the
        // behaviour is undefined. The get call waits for the result, so the probe is over before
        // the inner dialog runs.
        lockFree.push_back(std::async(std::launch::async, [this] {
            if (!m_core.CommandLock.try_lock())
                return false;
            // A mutex has to be released by the thread that took it, so this can't be left to the
            // caller.
            m_core.CommandLock.unlock();
            return true;
        }).get());
        return m_inner.messageDialog(Parent, Msg, DlgType, Buttons, Arg1, Arg2);
    }
    // This dialog and those below are passed on without a probe.
    bool inputQuery(const QString& Caption, const QString& Prompt, QString& Value, QChar PasswordChar) override
    {
        return m_inner.inputQuery(Caption, Prompt, Value, PasswordChar);
    }
    int autoDialog(QObject* Form, const QString& Text, MsgDlgType DlgType, foundation::MsgDlgButtons Buttons,
        int DefaultButton, int Seconds) override
    {
        return m_inner.autoDialog(Form, Text, DlgType, Buttons, DefaultButton, Seconds);
    }
    bool chooseFolder(QObject* Parent, const QString& StartFolder, QString& Folder) override
    {
        return m_inner.chooseFolder(Parent, StartFolder, Folder);
    }
    bool chooseFiles(QObject* Parent, const QString& Caption, const QString& Filter, QStringList& Files) override
    {
        return m_inner.chooseFiles(Parent, Caption, Filter, Files);
    }
    bool chooseSaveFile(QObject* Parent, const QString& Caption, const QString& Filter, const QString& DefaultSuffix,
        QString& FileName) override
    {
        return m_inner.chooseSaveFile(Parent, Caption, Filter, DefaultSuffix, FileName);
    }
    bool chooseItem(QObject* Parent, const QString& Caption, const QString& Prompt,
        const QList<foundation::ChoiceItem>& Items, int& Index) override
    {
        return m_inner.chooseItem(Parent, Caption, Prompt, Items, Index);
    }

    // One entry for each message box, in the order shown. Input questions add none, so an index
    // here is not the index of the same box among the recorded dialog calls.
    std::vector<bool> lockFree;

private:
    // Neither is owned, and both have to outlive this object.
    foundation::DialogService& m_inner;
    session::Session& m_core;
};

// The fake window, listing the folder again when asked to.
class OperationsWindow : public testsupport::FakeSessionWindow
{
public:
    void RefreshList() override
    {
        // The base class is called first, so whatever the fake does on a refresh still happens.
        FakeSessionWindow::RefreshList();
        listing->RefreshList();
    }
    // Code that asks the window for its dialogs gets the probe, while the tests queue answers on
    // the dialogs member that the probe passes on to.
    foundation::DialogService& Dialogs() override { return *probe; }

    // Plain pointers set later, because the session needs the window when it is built, and the
    // listing and the probe need the session. They are filled in by the fixture's constructor,
    // before any command runs.
    client::FileListing* listing = nullptr;
    LockProbingDialogs* probe = nullptr;
};

class FileOperations : public ::testing::Test
{
protected:
    // All members exist when this body runs, so the window can be given the two objects that were
    // built after it.
    FileOperations()
    {
        window.listing = &listing;
        window.probe = &probe;
    }

    // The server has to be up before the login. The ASSERT checks need a function that returns
    // nothing, so they can't stand in the constructor.
    void SetUp() override
    {
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        ASSERT_TRUE(temp.isValid());
        ASSERT_NO_FATAL_FAILURE(testsupport::logInDirectly(
            core, service, temp.filePath(QStringLiteral("Orvan")), testsupport::TransferConnection::Closed));
        ASSERT_TRUE(QDir().mkpath(core.files.TempFolder));
        // The helpers below use this path to reach the server's files on the local disk, so
        // preparing and checking a test leaves nothing in the command log.
        home = service.server().homePath();
    }

    void configure(const QJsonObject& Config) { ASSERT_TRUE(service.server().setConfig(Config)); }
    // Path is relative to the home folder. Its parents need no folder call first: a test may go
    // straight to Docs/inner.txt.
    void file(const QString& Path, const QByteArray& Content = "x")
    {
        testsupport::writeFile(home + QLatin1Char('/') + Path, Content);
    }
    void folder(const QString& Path) { ASSERT_TRUE(QDir().mkpath(home + QLatin1Char('/') + Path)); }
    bool exists(const QString& Path) const { return QFileInfo::exists(home + QLatin1Char('/') + Path); }

    // Lists the home folder and selects the rows of Names.
    void listAndSelect(const QStringList& Names)
    {
        // The listing comes first because the selection is made by row, and the rows are those of
        // the new list. The old selection is then cleared, so that only Names remain. A name that
        // isn't listed is passed over without a failure.
        listing.RefreshList();
        selection.clearSelection();
        for (int row = 0; row < model.rowCount(); ++row) {
            if (Names.contains(model.Row(row).Entry.Name()))
                selection.select(model.index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    // Gives -1 for a name that isn't listed, which is how the tests see that a deleted or renamed
    // entry has left the list.
    int rowOf(const QString& Name) const
    {
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.Row(row).Entry.Name() == Name)
                return row;
        }
        return -1;
    }

    // The log of alice's commands from the start. Its size before an operation serves as the mark
    // for changesSince.
    QStringList commands() { return service.server().commandLines(QStringLiteral("alice")); }
    // The commands sent since the mark, without the listings and their folder questions.
    QStringList changesSince(qsizetype Mark)
    {
        QStringList changes;
        for (const QString& line : commands().mid(Mark)) {
            static const QStringList kinds { QStringLiteral("DELE"), QStringLiteral("RMD"), QStringLiteral("RNFR"),
                QStringLiteral("RNTO"), QStringLiteral("MKD"), QStringLiteral("SITE getdirsize") };
            for (const QString& kind : kinds) {
                // The blank keeps a longer word with the same beginning from matching.
                if (line.startsWith(kind + QLatin1Char(' ')))
                    changes.append(line);
            }
        }
        return changes;
    }
    std::vector<ScriptedDialogService::Call> dialogs() const { return window.dialogs.calls(); }

    testsupport::ProgramFolder programFolder;
    foundation::ProgramObjects objects { foundation::Program::Client };
    testsupport::RelayedService service;
    OperationsWindow window;
    // Before the session, which cleans the temp folder inside it at its end.
    QTemporaryDir temp;
    client::MainSession main { window, [] { return true; } };
    // Refers into main, so it has to be declared after it. The members below are in order of need
    // as well: the probe and the listing take the session, and the operations take the listing,
    // the model, the selection and the view.
    session::Session& core = main.Core();
    LockProbingDialogs probe { window.dialogs, core };
    QString home;
    client::FileListModel model;
    QItemSelectionModel selection { &model };
    testsupport::RecordingListView view;
    client::FileListing listing { core, model, view };
    client::FileOperations ops { core, model, selection, view, listing };
};

// A single entry is named in the question, with its name passed apart as arg1. More than one gets
// a general question without names.
TEST_F(FileOperations, DeletingOneFileAsksOnceByItsName)
{
    file(QStringLiteral("a.txt"));
    file(QStringLiteral("b.txt"));
    listAndSelect({ QStringLiteral("a.txt") });
    // Taken after the listing, so what follows the mark comes from the delete.
    const qsizetype mark = commands().size();
    window.dialogs.answer(foundation::mrYes);

    ops.miDeleteClick();

    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(dialogs()[0].text, QStringLiteral("Are you sure you want to delete the file \"%s\"?"));
    EXPECT_EQ(dialogs()[0].arg1, QStringLiteral("a.txt"));
    EXPECT_EQ(changesSince(mark), QStringList { QStringLiteral("DELE /users/alice/a.txt") });
    EXPECT_FALSE(exists(QStringLiteral("a.txt")));
    EXPECT_TRUE(exists(QStringLiteral("b.txt")));
    EXPECT_EQ(rowOf(QStringLiteral("a.txt")), -1) << "the folder is listed again";
    // Neither flag may stay set once the command is over.
    EXPECT_FALSE(core.FIsTransferring);
    EXPECT_FALSE(core.files.QuietListing);
}

TEST_F(FileOperations, SeveralEntriesAreConfirmedByOneQuestion)
{
    // "No" comes first, while everything is still in place to be found untouched. The files are
    // written anew for each round.
    for (const bool confirm : { false, true }) {
        SCOPED_TRACE(confirm ? "Yes" : "No");
        file(QStringLiteral("a.txt"));
        file(QStringLiteral("Docs/inner.txt"));
        file(QStringLiteral("c.txt"));
        listAndSelect({ QStringLiteral("a.txt"), QStringLiteral("Docs"), QStringLiteral("c.txt") });
        const qsizetype mark = commands().size();
        // The recorded dialogs pile up over the rounds, so each round counts from where it began.
        const size_t asked = dialogs().size();
        window.dialogs.answer(confirm ? foundation::mrYes : foundation::mrNo);

        ops.miDeleteClick();

        ASSERT_EQ(dialogs().size(), asked + 1);
        EXPECT_EQ(dialogs().back().text, QStringLiteral("Are you sure you want to delete the selected items?"));
        if (confirm) {
            // The folder goes before the files, and a single RMD takes Docs along with inner.txt.
            // No DELE is sent for what lies inside it.
            EXPECT_EQ(changesSince(mark),
                (QStringList { QStringLiteral("RMD /users/alice/Docs"), QStringLiteral("DELE /users/alice/a.txt"),
                    QStringLiteral("DELE /users/alice/c.txt") }));
            EXPECT_FALSE(exists(QStringLiteral("Docs")));
        } else {
            EXPECT_EQ(changesSince(mark), QStringList());
            EXPECT_TRUE(exists(QStringLiteral("Docs/inner.txt")));
        }
    }
}

// A keep-alive job on its worker holds the command lock while the server holds its "keepalive" for a while, and
// Delete is chosen meanwhile: it waits for a short keep-alive, and tells a long one as a busy connection, once,
// sending nothing.
TEST_F(FileOperations, DeleteWaitsForAKeepAliveAndTellsALongOneAsBusy)
{
    struct Case
    {
        // How long the server keeps back its answer to "keepalive": 200 ms is within the time that
        // the delete is ready to wait, 10000 ms is beyond it.
        int holdMs;
        bool deleted;
    };
    for (const Case& c : { Case { 200, true }, Case { 10000, false } }) {
        SCOPED_TRACE(c.holdMs);
        // Made in each round, since the first one deletes Docs.
        folder(QStringLiteral("Docs/Sub"));
        configure(QJsonObject { { QStringLiteral("delays"),
            QJsonArray { QJsonObject {
                { QStringLiteral("command"), QStringLiteral("keepalive") }, { QStringLiteral("ms"), c.holdMs } } } } });
        listAndSelect({ QStringLiteral("Docs") });
        ClientConfig().KeepAliveEnabled = true;
        ClientConfig().KeepAliveInterval = 5;
        client::SessionTimers timers(main);
        const qsizetype mark = commands().size();
        const size_t asked = dialogs().size();
        // Called by hand, so the test doesn't have to wait for the interval to run out.
        timers.tmAliveTimer();
        // The delete may start only once the server has logged the keepalive. Otherwise it could
        // get the lock ahead of the job, and the long case would delete the folder as if nothing
        // were in the way.
        ASSERT_TRUE(testsupport::processEventsUntil(
            [&] { return commands().mid(mark).contains(QStringLiteral("keepalive")); }));
        window.dialogs.answer(foundation::mrYes);
        // The long case shows two dialogs, first the question and then the busy box, so it needs a
        // second answer.
        if (!c.deleted)
            window.dialogs.answer(foundation::mrOk);

        ops.miDeleteClick();

        EXPECT_EQ(exists(QStringLiteral("Docs")), !c.deleted);
        const std::vector<ScriptedDialogService::Call> calls = dialogs();
        if (c.deleted) {
            EXPECT_EQ(changesSince(mark), QStringList { QStringLiteral("RMD /users/alice/Docs") });
            EXPECT_EQ(calls.size(), asked + 1) << "the question alone";
        } else {
            EXPECT_EQ(changesSince(mark), QStringList());
            ASSERT_EQ(calls.size(), asked + 2);
            EXPECT_EQ(calls.back().text, session::Session::ConnectionBusyText());
            EXPECT_EQ(calls.back().dlgType, MsgDlgType::Warning);
        }
        EXPECT_FALSE(core.FIsTransferring);
        // In the long case the job may still be waiting for its late answer. It is waited for
        // here, so that it doesn't run on into the next round or outlive this round's timers.
        main.bossAlive.WaitAll(nullptr);
    }
}

// A folder whose name holds a dollar sign or a backslash is first renamed, and RMD is sent for the
// new name: a$b is removed as a_DOLLAR_FIX_b. When the server refuses, the old name has to be put
// back, or the user would be left with a folder under a name they never gave it.
TEST_F(FileOperations, AFolderRenamedForRemovalComesBackWhenTheServerRefuses)
{
    struct Case
    {
        const char* name;
        const char* fixed;
        const char* reply;
        const char* message;
    };
    // The reply code chooses the message: 550 tells of a folder that doesn't exist, 450 of a
    // missing permission. Both messages carry the name the user knows, not the replaced one.
    const std::vector<Case> cases = {
        { "a$b", "a_DOLLAR_FIX_b", "550 No such folder.", "The folder \"%s\" does not exist!" },
        { "c\\d$", "c_BACKSLASH_FIX_d_DOLLAR_FIX_", "450 Not allowed.",
            "You don't have permission to delete the folder \"%s\"!" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        const QString fixed = QStringLiteral("/users/alice/") + QString::fromUtf8(c.fixed);
        folder(name);
        // The forced reply is tied to the replaced name, so it takes effect only if RMD is sent
        // for exactly that path.
        configure(QJsonObject { { QStringLiteral("replies"),
            QJsonArray { QJsonObject { { QStringLiteral("command"), QStringLiteral("RMD") },
                { QStringLiteral("arg"), fixed }, { QStringLiteral("reply"), QString::fromUtf8(c.reply) } } } } });
        listAndSelect({ name });
        const qsizetype mark = commands().size();
        const size_t asked = dialogs().size();
        // First the answer to the question, then the one to the box that tells of the refusal.
        window.dialogs.answer(foundation::mrYes);
        window.dialogs.answer(foundation::mrOk);

        ops.miDeleteClick();

        const QStringList sent = changesSince(mark);
        // An ASSERT, because back() on an empty list is undefined.
        ASSERT_FALSE(sent.isEmpty());
        EXPECT_EQ(sent.back(), QStringLiteral("RNTO /users/alice/") + name) << "renamed back";
        EXPECT_TRUE(sent.contains(QStringLiteral("RMD ") + fixed)) << sent.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(exists(name));
        EXPECT_FALSE(exists(QString::fromUtf8(c.fixed)));
        ASSERT_EQ(dialogs().size(), asked + 2);
        EXPECT_EQ(dialogs().back().text, QString::fromUtf8(c.message));
        EXPECT_EQ(dialogs().back().arg1, name);
        // The last entry belongs to the refusal box, since the question before it was probed too.
        EXPECT_TRUE(probe.lockFree.back()) << "no lock is held while the box shows";
    }
}

TEST_F(FileOperations, EscStopsTheDeleteBeforeTheNextEntry)
{
    file(QStringLiteral("a.txt"));
    file(QStringLiteral("b.txt"));
    // The answer to DELE takes 300 ms and Esc comes after 50 ms, so the stop falls within the
    // first delete. The timer can fire only because events are handled while the operation waits
    // for that answer.
    configure(QJsonObject { { QStringLiteral("delays"),
        QJsonArray {
            QJsonObject { { QStringLiteral("command"), QStringLiteral("DELE") }, { QStringLiteral("ms"), 300 } } } } });
    listAndSelect({ QStringLiteral("a.txt"), QStringLiteral("b.txt") });
    window.dialogs.answer(foundation::mrYes);
    // Esc while the first DELE waits for its reply.
    QTimer::singleShot(50, [this] { core.IsAborting = true; });

    ops.miDeleteClick();

    // A DELE already sent is carried through, so a.txt is gone. The stop takes hold before the
    // next entry, and b.txt stays.
    EXPECT_FALSE(exists(QStringLiteral("a.txt")));
    EXPECT_TRUE(exists(QStringLiteral("b.txt")));
    // A flag left set would also stop the next operation.
    EXPECT_FALSE(core.IsAborting) << "the stop is used up";
}

TEST_F(FileOperations, DeleteTakesThePopupsRowsOnlyWhileItsCommandRunsAndNeverAPathName)
{
    file(QStringLiteral("a.txt"));
    file(QStringLiteral("b.txt"));
    // No file on disk can have a slash in its name, so the emulator is given a ready listing line
    // for "../x".
    configure(QJsonObject { { QStringLiteral("listing_extra"),
        QJsonObject { { QStringLiteral("/users/alice"),
            QJsonArray { QStringLiteral("-rw-r--r--   1 alice users 1 Jan 01  2020 ../x") } } } } });
    listAndSelect({ QStringLiteral("b.txt") });

    // The popup opened over a.txt, then the selection moved: its command still deletes a.txt.
    core.files.SelectionList = QStringList { QString::number(rowOf(QStringLiteral("a.txt"))) };
    // Taken again before the second delete, so that each check sees its own commands only.
    qsizetype mark = commands().size();
    window.dialogs.answer(foundation::mrYes);
    ops.miDeleteClick();
    EXPECT_EQ(changesSince(mark), QStringList { QStringLiteral("DELE /users/alice/a.txt") });

    // A key after the popup closed: the rows selected now, and never the listed "../x".
    core.files.SelectionList.clear();
    // The name is put after the folder to make the path, so "../x" would become /users/alice/../x,
    // a file outside the listed folder. It is left out although it is selected, and b.txt alone is
    // deleted.
    listAndSelect({ QStringLiteral("b.txt"), QStringLiteral("../x") });
    mark = commands().size();
    window.dialogs.answer(foundation::mrYes);
    ops.miDeleteClick();
    EXPECT_EQ(changesSince(mark), QStringList { QStringLiteral("DELE /users/alice/b.txt") });
}

// The question is put again after each refused name, with a box in between that gives the reason.
// Nothing goes to the server until a name passes.
TEST_F(FileOperations, RenameAsksAgainUntilTheNameIsUsable)
{
    file(QStringLiteral("a.txt"));
    file(QStringLiteral("b.txt"));
    listAndSelect({ QStringLiteral("a.txt") });
    const qsizetype mark = commands().size();
    // Each refused name uses up two answers, the typed name and the OK of its box. Three refusals
    // and the final name make seven dialogs: questions at 0, 2, 4 and 6, boxes at 1, 3 and 5.
    for (const char* answer : { ".hidden", "x/y", "b.txt" }) {
        window.dialogs.answerInput(QString::fromUtf8(answer));
        window.dialogs.answer(foundation::mrOk);
    }
    window.dialogs.answerInput(QStringLiteral("c.txt"));

    ops.miRenameClick();

    const std::vector<ScriptedDialogService::Call> calls = dialogs();
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_EQ(calls[0].caption, QStringLiteral("Rename file"));
    // The question opens with the present name filled in.
    EXPECT_EQ(calls[0].value, QStringLiteral("a.txt"));
    EXPECT_EQ(calls[1].text, QStringLiteral("Filename can't begin with a dot (.)."));
    EXPECT_EQ(calls[3].text, QStringLiteral("Filename can't contain a slash (/)."));
    EXPECT_EQ(calls[5].text, QStringLiteral("A file with the name \"%s\" already exists, please choose another name."));
    EXPECT_EQ(calls[5].arg1, QStringLiteral("b.txt"));
    // Only boxes are probed, so the positions among the calls have to be turned into positions
    // among the boxes: 1, 3 and 5 give 0, 1 and 2.
    for (size_t box : { 1u, 3u, 5u })
        EXPECT_TRUE(probe.lockFree[(box - 1) / 2]);
    // One pair of commands in all, so none of the three refused names was tried on the server.
    EXPECT_EQ(changesSince(mark),
        (QStringList { QStringLiteral("RNFR /users/alice/a.txt"), QStringLiteral("RNTO /users/alice/c.txt") }));
    EXPECT_TRUE(exists(QStringLiteral("c.txt")));
    EXPECT_TRUE(exists(QStringLiteral("b.txt")));
    EXPECT_FALSE(core.FIsTransferring);
}

// Team is an encrypted group folder and Pub.txt has a web link. Renaming either ends before the
// first dialog, which is why no answer is queued for them.
TEST_F(FileOperations, RenameLeavesGroupFoldersPublishedEntriesAndACancelAlone)
{
    folder(QStringLiteral("Team"));
    file(QStringLiteral("Pub.txt"));
    file(QStringLiteral("a.txt"));
    configure(QJsonObject { { QStringLiteral("encrypted"), QJsonArray { QStringLiteral("Team") } },
        { QStringLiteral("weblinks"),
            QJsonObject { { QStringLiteral("Pub.txt"), QStringLiteral("http://h/alice/pub") } } } });
    // The config was changed after the login, so both lists are fetched here by hand. Without them
    // the session would take Team and Pub.txt for ordinary entries.
    core.GroupFolders = GetEncryptedFolders(core, core.ftp());
    core.session.WebLinks = GetWebLinks(core, core.ftp());
    const qsizetype mark = commands().size();
    for (const char* name : { "Team", "Pub.txt" }) {
        listAndSelect({ QString::fromUtf8(name) });
        ops.miRenameClick();
    }
    EXPECT_TRUE(dialogs().empty()) << "not even asked";
    listAndSelect({ QStringLiteral("a.txt") });
    window.dialogs.cancelInput();
    ops.miRenameClick();
    // The mark lies before all three attempts, so this covers the two that weren't asked about as
    // well as the cancelled one.
    EXPECT_EQ(changesSince(mark), QStringList());
    EXPECT_FALSE(core.FIsTransferring);
}

TEST_F(FileOperations, NewFolderRefusesASlashAndIsMadeInTheFolderOnShow)
{
    folder(QStringLiteral("Docs"));
    listing.RefreshList();
    // The list was read in the home folder and the session then moved to Docs. The new folder has
    // to follow the session's folder.
    ASSERT_TRUE(client::ProtectedCD(core, QStringLiteral("/users/alice/Docs")));
    const qsizetype mark = commands().size();
    // Taken as typed, "../up" would make a folder beside Docs. It is refused like any name with a
    // slash, and the question comes again.
    window.dialogs.answerInput(QStringLiteral("../up"));
    window.dialogs.answer(foundation::mrOk);
    window.dialogs.answerInput(QStringLiteral("New"));

    ops.miNewDirectoryClick();

    EXPECT_EQ(dialogs()[0].caption, QStringLiteral("Make new directory"));
    EXPECT_EQ(dialogs()[1].text, QStringLiteral("Filename can't contain a slash (/)."));
    EXPECT_EQ(changesSince(mark), QStringList { QStringLiteral("MKD /users/alice/Docs/New") });
    EXPECT_TRUE(exists(QStringLiteral("Docs/New")));
    // Where "../up" would have ended, seen from Docs.
    EXPECT_FALSE(exists(QStringLiteral("up")));

    // Cancelled: nothing.
    window.dialogs.cancelInput();
    ops.miNewDirectoryClick();
    // Still the one MKD from above, since the mark hasn't moved.
    EXPECT_EQ(changesSince(mark).size(), 1);
}

TEST_F(FileOperations, FolderSizeInTheUsersNumbersWithTheLockFree)
{
    // The format settings are shared by the whole program, so they are saved and put back, or
    // later tests would get the changed separator.
    const FormatSettings saved = FormatSettings::current();
    // 1024 bytes here and 512 in the subfolder make 1536, and 1536 / 1024 = 1.5, shown with two
    // decimals as 1.50 or 1,50 kB. A size that left out the subfolder would show as 1.00.
    file(QStringLiteral("Docs/a.bin"), QByteArray(1024, 'a'));
    file(QStringLiteral("Docs/sub/b.bin"), QByteArray(512, 'b'));
    for (const char* separator : { ".", "," }) {
        FormatSettings settings = saved;
        settings.DecimalSeparator = QString::fromUtf8(separator);
        FormatSettings::setCurrent(settings);
        listAndSelect({ QStringLiteral("Docs") });
        window.dialogs.answer(foundation::mrOk);

        ops.acCalcFolderSizeExecute();

        // The finished sentence is the text itself, with the name already in it. The failure below
        // keeps its %s and passes the name as arg1.
        EXPECT_EQ(dialogs().back().text,
            QStringLiteral("The size of \"Docs\" is 1") + QString::fromUtf8(separator) + QStringLiteral("50 kB."));
        EXPECT_EQ(dialogs().back().dlgType, MsgDlgType::Information);
        EXPECT_TRUE(probe.lockFree.back());
    }
    // Reached even if a check above fails, because EXPECT doesn't leave the function.
    FormatSettings::setCurrent(saved);

    configure(QJsonObject { { QStringLiteral("replies"),
        QJsonArray { QJsonObject { { QStringLiteral("command"), QStringLiteral("SITE getdirsize") },
            { QStringLiteral("reply"), QStringLiteral("550 No.") } } } } });
    window.dialogs.answer(foundation::mrOk);
    // Docs is still selected from the last round of the loop.
    ops.acCalcFolderSizeExecute();
    EXPECT_EQ(dialogs().back().text,
        QStringLiteral("Failed calculating the size of \"%s\". Please contact support if the problem persists."));
    EXPECT_EQ(dialogs().back().arg1, QStringLiteral("Docs"));
}

// In the thumbnail view the list a change leaves behind shows its pictures again.
TEST_F(FileOperations, ThumbnailsStayAfterEveryChange)
{
    struct Case
    {
        const char* what;
        std::function<void()> run;
        // The name that must have left the list after the change, or null where the change only
        // adds an entry.
        const char* gone;
    };
    for (const char* name : { "a.jpg", "b.jpg", "c.jpg" })
        file(QLatin1String(name));
    // The session and the model each hold the view mode, so both are set.
    core.session.LargeIcons = true;
    model.SetThumbnailMode(true);
    // The cases build on one another and keep their order: the second turns c.jpg into d.jpg,
    // which the last check still expects after the new folder was made.
    const std::vector<Case> cases = {
        { "delete",
            [this] {
                listAndSelect({ QStringLiteral("b.jpg") });
                window.dialogs.answer(foundation::mrYes);
                ops.miDeleteClick();
            },
            "b.jpg" },
        { "rename",
            [this] {
                listAndSelect({ QStringLiteral("c.jpg") });
                window.dialogs.answerInput(QStringLiteral("d.jpg"));
                ops.miRenameClick();
            },
            "c.jpg" },
        { "new folder",
            [this] {
                window.dialogs.answerInput(QStringLiteral("New"));
                ops.miNewDirectoryClick();
            },
            nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.run();
        if (c.gone)
            EXPECT_EQ(rowOf(QLatin1String(c.gone)), -1);
        // None of the changes touches a.jpg, so its picture shows that the list as a whole was
        // filled again. The row is looked up each time, because a change may move it.
        const int row = rowOf(QStringLiteral("a.jpg"));
        ASSERT_NE(row, -1);
        EXPECT_FALSE(model.Thumbnail(model.Row(row).ImageIndex).isNull());
    }
    EXPECT_NE(rowOf(QStringLiteral("d.jpg")), -1);
}

TEST_F(FileOperations, SelectAllLeavesTheUpRow)
{
    folder(QStringLiteral("Docs/Sub"));
    file(QStringLiteral("Docs/a.txt"));
    ASSERT_TRUE(client::ProtectedCD(core, QStringLiteral("/users/alice/Docs")));
    listing.RefreshList();
    // An ASSERT, since the check of row 0 below means something only if ".." is really there.
    ASSERT_EQ(model.Row(0).Entry.Name(), QStringLiteral(".."));

    ops.miSelectAllClick();

    EXPECT_FALSE(selection.isRowSelected(0));
    // Docs lists "..", Sub and a.txt, so two of the three rows are selected.
    EXPECT_EQ(selection.selectedRows().size(), model.rowCount() - 1);
}

} // namespace
