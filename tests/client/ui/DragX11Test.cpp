#include "client/ui/DataModuleMain.h"
#include "client/ui/HelpForm.h"
#include "client/ui/LxMain.h"
#include "tests/client/ui/ClientProgramFiles.h"
#include "tests/support/EventWait.h"
#include "tests/support/MainWindowSurroundings.h"
#include "tests/support/TestFiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QListView>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Entries dragged out of the main window's file list onto another program, on a real X server: the mouse is moved
// with xdotool, the drop lands on a small program that copies the files it is given (orvan_drop_receiver).

namespace {

using namespace std::chrono_literals;

class DragOnX11 : public ::testing::Test, protected testsupport::MainWindowSurroundings
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(clienttest::linkProgramFiles(folder));
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        folder.write("data/Orvan.ini", "[configuration]\nserver=storage.example\nlanguage=en\nvendor=orvan\n");
        folder.write("data/gui.Orvan", "movefile.color=16744576\n");
        window = std::make_unique<TfrmMain>();
        window->frmHelp = new TfrmHelp(*window);
        window->dmMain = &dataModule;
    }

    // Logs the window in and shows it at the screen's top left, its list holding the home folder.
    void showLoggedIn()
    {
        window->show();
        window->setGeometry(0, 0, 600, 600);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        service.configure(window->Core().ftp());
        quint8 reason = 99;
        ASSERT_TRUE(window->App().Login(QStringLiteral("alice"), QStringLiteral("secret"), reason));
        ASSERT_TRUE(window->lvFiles->isVisible());
    }

    QModelIndex rowOf(const QString& Name) const
    {
        for (int row = 0; row < window->App().FilesModel().rowCount(); ++row) {
            if (window->App().FilesModel().Row(row).Entry.Name() == Name)
                return window->App().FilesModel().index(row, 0);
        }
        return {};
    }

    // Starts the receiver, copying into Folder (Mode: "--xds" for a direct-save target), and waits for its window; its
    // middle comes back.
    void startReceiver(const QString& Folder, QPoint& Middle, const QStringList& Mode = {})
    {
        receiver.start(QStringLiteral(ORVAN_DROP_RECEIVER), QStringList { Folder } + Mode);
        ASSERT_TRUE(receiver.waitForStarted(10000)) << receiver.errorString().toStdString();
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return said("ready "); }, 30s));
        const QList<QByteArray> words = lineStarting("ready ").split(' ');
        ASSERT_EQ(words.size(), 3);
        Middle = QPoint(words[1].toInt(), words[2].toInt());
    }

    // The receiver said a line starting with Start.
    bool said(const QByteArray& Start)
    {
        output += receiver.readAllStandardOutput();
        return !lineStarting(Start).isNull();
    }
    QByteArray lineStarting(const QByteArray& Start) const
    {
        for (const QByteArray& line : output.split('\n')) {
            if (line.startsWith(Start))
                return line;
        }
        return {};
    }

    // Presses the left button at From, moves the mouse onto To and releases it there once Over holds. xdotool's events
    // do not wait for what they cause, so each step waits for what the one before had to bring about (the drag
    // started, the target saw it coming), making a small mouse move again meanwhile in case one came too early. A timer
    // drives the steps: the drag runs its own event loop inside the list's mouse move.
    void dragAndDrop(const QPoint& From, const QPoint& To, const std::function<bool()>& Over)
    {
        const auto move = [](const QPoint& Point) {
            return QStringList { QStringLiteral("mousemove"), QString::number(Point.x()), QString::number(Point.y()) };
        };
        struct Step
        {
            std::function<bool()> ready;
            QStringList arguments;
            // Made again while the next step is not ready.
            QStringList nudge;
        };
        const auto always = [] { return true; };
        const std::vector<Step> steps {
            { always, move(From) + QStringList { QStringLiteral("mousedown"), QStringLiteral("1") }, {} },
            { always, move(From + QPoint(20, 4)), move(From + QPoint(24, 6)) },
            { [&] { return window->App().DragState().Dragging; }, move(To - QPoint(10, 10)), move(To) },
            { Over, QStringList { QStringLiteral("mouseup"), QStringLiteral("1") }, {} },
        };
        QProcess xdotool;
        size_t done = 0;
        bool nudged = false;
        // The test's wait cannot end while the drag's own loop runs: a drag that goes nowhere is ended by a release.
        const QDeadlineTimer deadline(60s);
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (xdotool.state() != QProcess::NotRunning || done == steps.size())
                return;
            if (deadline.hasExpired()) {
                ADD_FAILURE() << "steps done: " << done;
                xdotool.start(QStringLiteral("xdotool"), { QStringLiteral("mouseup"), QStringLiteral("1") });
                done = steps.size();
                return;
            }
            if (steps[done].ready()) {
                xdotool.start(QStringLiteral("xdotool"), steps[done].arguments);
                ++done;
                nudged = false;
            } else if (done > 0 && !steps[done - 1].nudge.isEmpty()) {
                QStringList nudge = nudged ? steps[done - 1].arguments : steps[done - 1].nudge;
                xdotool.start(QStringLiteral("xdotool"), nudge);
                nudged = !nudged;
            }
        });
        tick.start(50);
        EXPECT_TRUE(testsupport::processEventsUntil(
            [&] { return done == steps.size() && xdotool.state() == QProcess::NotRunning; }, 120s))
            << "steps done: " << done;
        EXPECT_FALSE(window->App().DragState().Dragging);
    }

    // Selects the rows Names in the list's selection, which both views share.
    void select(const QStringList& Names)
    {
        QItemSelectionModel& selection = *window->lvFiles->selectionModel();
        selection.clear();
        for (const QString& name : Names)
            selection.select(rowOf(name), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Data transfers from now on run at about Rate bytes a second.
    void throttle(int Rate)
    {
        ASSERT_TRUE(service.server().setConfig({ { QStringLiteral("throttle_bps"), Rate } }))
            << service.server().errorString().toStdString();
    }

    TdmMain dataModule;
    std::unique_ptr<TfrmMain> window;
    QProcess receiver;
    QByteArray output;
};

// A file and a folder dragged out of the list onto another program arrive there as copies of what the server holds.
TEST_F(DragOnX11, EntriesDraggedOntoAnotherProgramArriveThereByteIdentical)
{
    const QString served = service.server().homePath();
    QByteArray content;
    for (int i = 0; i < 300000; ++i)
        content.append(char(i * 7 % 251));
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served + QStringLiteral("/data.bin"), content));
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served + QStringLiteral("/Docs/inner/n.txt"), "nested"));
    ASSERT_NO_FATAL_FAILURE(showLoggedIn());
    QTemporaryDir received;
    QPoint target;
    ASSERT_NO_FATAL_FAILURE(startReceiver(received.path(), target));

    const QModelIndex file = rowOf(QStringLiteral("data.bin"));
    const QModelIndex docs = rowOf(QStringLiteral("Docs"));
    ASSERT_TRUE(file.isValid() && docs.isValid());
    QItemSelectionModel& selection = *window->lvFiles->selectionModel();
    selection.select(file, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selection.select(docs, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QPoint from = window->lvFiles->viewport()->mapToGlobal(window->lvFiles->visualRect(file).center());
    ASSERT_NO_FATAL_FAILURE(dragAndDrop(from, target, [&] { return said("enter"); }));

    ASSERT_TRUE(testsupport::processEventsUntil([&] { return receiver.state() == QProcess::NotRunning; }, 60s));
    said("dropped");
    EXPECT_EQ(lineStarting("dropped "), QByteArray("dropped 2")) << output.toStdString();
    EXPECT_EQ(receiver.exitCode(), 0);
    EXPECT_EQ(testsupport::readFile(received.filePath(QStringLiteral("data.bin"))), content);
    EXPECT_EQ(testsupport::readFile(received.filePath(QStringLiteral("Docs/inner/n.txt"))), "nested");
    // Nothing changed on the server, whatever action the receiver reported.
    EXPECT_EQ(testsupport::readFile(served + QStringLiteral("/data.bin")), content);
    EXPECT_TRUE(QFileInfo::exists(served + QStringLiteral("/Docs/inner/n.txt")));
    EXPECT_EQ(service.server().commandLines(QStringLiteral("alice")).filter(QStringLiteral("RETR ")).size(), 3)
        << "the two dragged files and the mail settings file";
}

// Dragged onto a folder row of its own list, an entry moves into that folder, and the row is marked while the mouse
// is over it.
TEST_F(DragOnX11, AnEntryDraggedOntoAFolderRowOfItsListMovesIntoIt)
{
    const QString served = service.server().homePath();
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served + QStringLiteral("/m.txt"), "move me"));
    ASSERT_TRUE(QDir().mkpath(served + QStringLiteral("/Docs")));
    ASSERT_NO_FATAL_FAILURE(showLoggedIn());
    const QModelIndex file = rowOf(QStringLiteral("m.txt"));
    const QModelIndex docs = rowOf(QStringLiteral("Docs"));
    ASSERT_TRUE(file.isValid() && docs.isValid());
    window->lvFiles->selectionModel()->select(file, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QWidget* rows = window->lvFiles->viewport();
    const int docsRow = docs.row();

    ASSERT_NO_FATAL_FAILURE(dragAndDrop(rows->mapToGlobal(window->lvFiles->visualRect(file).center()),
        rows->mapToGlobal(window->lvFiles->visualRect(docs).center()),
        [&] { return window->Dragging().DropHighlightRow() == docsRow; }));
    EXPECT_EQ(window->Dragging().DropHighlightRow(), -1);
    EXPECT_TRUE(testsupport::processEventsUntil(
        [&] { return testsupport::readFile(served + QStringLiteral("/Docs/m.txt")) == "move me"; }, 30s));
    EXPECT_FALSE(QFileInfo::exists(served + QStringLiteral("/m.txt")));
    // The mail settings file is the only one fetched.
    EXPECT_EQ(service.server().commandLines(QStringLiteral("alice")).filter(QStringLiteral("RETR ")),
        QStringList { QStringLiteral("RETR /users/alice/.mailconfig") });
}

QByteArray patterned(int Size)
{
    QByteArray content;
    for (int i = 0; i < Size; ++i)
        content.append(char(i * 7 % 251));
    return content;
}

// The thumbnail view is a drag source as the details view is.
TEST_F(DragOnX11, AFileDraggedOutOfTheThumbnailsArrivesAtAnotherProgram)
{
    const QString served = service.server().homePath();
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served + QStringLiteral("/picture.png"), "not really a picture"));
    ASSERT_NO_FATAL_FAILURE(showLoggedIn());
    window->AcThumbnails->trigger();
    ASSERT_TRUE(window->lvThumbnails->isVisible());
    QTemporaryDir received;
    QPoint target;
    ASSERT_NO_FATAL_FAILURE(startReceiver(received.path(), target));
    const QModelIndex file = rowOf(QStringLiteral("picture.png"));
    ASSERT_TRUE(file.isValid());
    select({ QStringLiteral("picture.png") });
    QWidget* icons = window->lvThumbnails->viewport();

    ASSERT_NO_FATAL_FAILURE(dragAndDrop(
        icons->mapToGlobal(window->lvThumbnails->visualRect(file).center()), target, [&] { return said("enter"); }));

    ASSERT_TRUE(testsupport::processEventsUntil([&] { return receiver.state() == QProcess::NotRunning; }, 60s));
    EXPECT_EQ(receiver.exitCode(), 0) << output.toStdString();
    EXPECT_EQ(testsupport::readFile(received.filePath(QStringLiteral("picture.png"))), "not really a picture");
}

// A file manager that saves dropped files itself names the folder; the files come down into it after the drop, on
// the transfer connection with its progress window, however long that takes.
TEST_F(DragOnX11, ADirectSaveDropGetsTheFilesWholeIntoTheFolderTheTargetNamedAfterTheDrop)
{
    const QString served = service.server().homePath();
    const QByteArray content = patterned(300000);
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served + QStringLiteral("/data.bin"), content));
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served + QStringLiteral("/notes.txt"), "notes"));
    ASSERT_NO_FATAL_FAILURE(showLoggedIn());
    // Several seconds for the large file: longer than a drop target waits for the data of a drop.
    ASSERT_NO_FATAL_FAILURE(throttle(25000));
    QTemporaryDir received;
    QPoint target;
    ASSERT_NO_FATAL_FAILURE(startReceiver(received.path(), target, { QStringLiteral("--xds") }));
    select({ QStringLiteral("data.bin"), QStringLiteral("notes.txt") });
    const QModelIndex file = rowOf(QStringLiteral("data.bin"));
    const QPoint from = window->lvFiles->viewport()->mapToGlobal(window->lvFiles->visualRect(file).center());

    ASSERT_NO_FATAL_FAILURE(dragAndDrop(from, target, [&] { return said("enter"); }));
    QElapsedTimer sinceTheDrop;
    sinceTheDrop.start();

    ASSERT_TRUE(testsupport::processEventsUntil([&] { return receiver.state() == QProcess::NotRunning; }, 60s));
    said("saved");
    EXPECT_EQ(lineStarting("saved "), QByteArray("saved data.bin S")) << output.toStdString();
    EXPECT_EQ(receiver.exitCode(), 0);
    ASSERT_TRUE(testsupport::processEventsUntil(
        [&] { return testsupport::readFile(received.filePath(QStringLiteral("data.bin"))) == content; }, 60s));
    EXPECT_GT(sinceTheDrop.elapsed(), 5000);
    EXPECT_TRUE(testsupport::processEventsUntil(
        [&] { return testsupport::readFile(received.filePath(QStringLiteral("notes.txt"))) == "notes"; }, 30s));
    EXPECT_EQ(service.server().commandLines(QStringLiteral("alice_FTRANS")).filter(QStringLiteral("RETR ")),
        QStringList({ QStringLiteral("RETR /users/alice/data.bin"), QStringLiteral("RETR /users/alice/notes.txt") }));
    EXPECT_TRUE(dialogs.calls().empty());
}

// A program that takes only the files' addresses stops waiting for them after 5 s: the download stops before,
// nothing half-made is left, and the user is told the way that works.
TEST_F(DragOnX11, AnAddressTargetThatStopsWaitingLeavesTheUserTheWayThatWorks)
{
    const QString served = service.server().homePath();
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served + QStringLiteral("/data.bin"), patterned(300000)));
    ASSERT_NO_FATAL_FAILURE(showLoggedIn());
    ASSERT_NO_FATAL_FAILURE(throttle(25000));
    QTemporaryDir received;
    QPoint target;
    ASSERT_NO_FATAL_FAILURE(startReceiver(received.path(), target));
    select({ QStringLiteral("data.bin") });
    const QModelIndex file = rowOf(QStringLiteral("data.bin"));
    const QPoint from = window->lvFiles->viewport()->mapToGlobal(window->lvFiles->visualRect(file).center());
    dialogs.answer(foundation::mrOk);

    ASSERT_NO_FATAL_FAILURE(dragAndDrop(from, target, [&] { return said("enter"); }));

    ASSERT_TRUE(testsupport::processEventsUntil([&] { return receiver.state() == QProcess::NotRunning; }, 60s));
    said("dropped");
    EXPECT_EQ(lineStarting("dropped "), QByteArray("dropped 0")) << output.toStdString();
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !dialogs.calls().empty(); }, 30s));
    EXPECT_TRUE(dialogs.calls()[0].text.contains(QLatin1String("\"Download to...\"")))
        << dialogs.calls()[0].text.toStdString();
    EXPECT_TRUE(QDir(received.path()).isEmpty());
    // The temporary folder the download went into is gone again.
    EXPECT_TRUE(QDir(window->Core().files.TempFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

} // namespace
