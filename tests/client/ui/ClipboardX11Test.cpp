/*
 * Runs one paste from end to end: xclip, as a separate process, offers two local files on the X
 * clipboard, and ServerClipboard uploads them into the server folder that the listing has open.
 * The test service keeps its home folder on the local disk, so the result is checked by reading
 * the files there. Login, the transfer object and the open folder must be in place before the
 * paste.
 */
#include "client/FileListModel.h"
#include "client/FileListing.h"
#include "client/MainSession.h"
#include "client/ServerClipboard.h"
#include "platform/clipboard/ClipboardOwner.h"
#include "platform/clipboard/ui/SystemClipboard.h"
#include "session/LxTransfer.h"
#include "tests/client/RecordingListView.h"
#include "tests/support/EventWait.h"
#include "tests/support/FakeSessionWindow.h"
#include "tests/support/LoggedInSession.h"
#include "tests/support/RelayedService.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPrinters.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

// The paste of a client window on a real X server, with what another program put on the clipboard.

namespace {

using namespace std::chrono_literals;

TEST(ClipboardOnX11, AUriListOfAnotherProgramPastesAsAnUpload)
{
    testsupport::RelayedService service;
    ASSERT_TRUE(service.start()) << service.errorString().toStdString();
    const QString served = service.server().homePath();
    ASSERT_TRUE(QDir().mkpath(served + QStringLiteral("/b")));
    QTemporaryDir local;
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(local.filePath(QStringLiteral("p.txt")), "p"));
    // The space makes this file's address percent-encoded (q%20r.txt), so the paste must decode it
    // to find the file.
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(local.filePath(QStringLiteral("q r.txt")), "q"));
    QTemporaryDir temp;

    platform::clipboard::SystemClipboard clipboard;
    platform::clipboard::ClipboardOwner owner(clipboard, temp.path());
    testsupport::FakeSessionWindow window;
    client::MainSession main { window, [] { return true; } };
    client::FileListModel model;
    testsupport::RecordingListView view;
    client::FileListing listing { main.Core(), model, view };
    client::ServerClipboard serverClipboard(main, listing, model, clipboard, owner);
    ASSERT_NO_FATAL_FAILURE(testsupport::logInDirectly(main.Core(), service, temp.path()));
    main.BulkTransfer = std::make_unique<TLxTransfer>(main.Core(), main.Core().TransferFtp());
    listing.OpenItem(nullptr, QStringLiteral("/users/alice/b"));

    QProcess xclip;
    // With -quiet xclip stays in the foreground instead of forking, so the state of this process
    // tells whether it still holds the clipboard.
    xclip.start(QStringLiteral("xclip"),
        { QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
            QStringLiteral("text/uri-list") });
    ASSERT_TRUE(xclip.waitForStarted(10000)) << xclip.errorString().toStdString();
    xclip.write(QUrl::fromLocalFile(local.filePath(QStringLiteral("p.txt"))).toEncoded() + "\r\n"
        + QUrl::fromLocalFile(local.filePath(QStringLiteral("q r.txt"))).toEncoded() + "\r\n");
    // xclip reads its input to the end before it offers anything; with the channel left open the
    // wait below would time out.
    xclip.closeWriteChannel();
    ASSERT_TRUE(testsupport::processEventsUntil(
        [&] { return clipboard.formats().contains(QStringLiteral("text/uri-list")); }, 30s));

    serverClipboard.miPasteClick();
    // This wait ends at once when no transfer runs, so it counts on miPasteClick having started
    // the upload before it returns.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !main.BulkTransfer->IsTransferring(); }, 30s));
    EXPECT_EQ(testsupport::readFile(served + QStringLiteral("/b/p.txt")), "p");
    EXPECT_EQ(testsupport::readFile(served + QStringLiteral("/b/q r.txt")), "q");
    // The paste took the clipboard from the program that offered the files, which then ends.
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return xclip.state() == QProcess::NotRunning; }, 30s));
    EXPECT_TRUE(clipboard.formats().isEmpty());
}

} // namespace
