/*
 * Shows the real progress window and checks what a user would see of it. The fixture loads the
 * skin, applies its style sheet to the application and builds the window; one test feeds that
 * window a prepared display, another connects it to a running engine, and a third makes its own
 * window to test ownership. In the running test the engine opens the window, the event loop
 * carries the download, and Esc goes through the window back to the engine.
 */
#include "session/ui/TransferDlg.h"

#include "foundation/FormatSettings.h"
#include "foundation/LxSkinsGlobal.h"
#include "session/LxFtpClient.h"
#include "session/LxFtpUtils.h"
#include "session/LxTransfer.h"
#include "tests/support/FakeSessionWindow.h"
#include "tests/support/RelayedService.h"
#include "tests/support/SessionTestHelpers.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

// The transfer progress window in the default skin: what it shows of a running transfer, and its keys.

namespace {

const QString kHome = QStringLiteral("/users/alice");

class TransferDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        skin.LoadSkins();
        // The window is built from this skin, so nothing below works without it; a fatal failure
        // in SetUp also keeps the test body from running.
        ASSERT_TRUE(skin.sdTransfer.Loaded);
        qApp->setStyleSheet(skin.sdDynamic.StyleSheet);
        saved = FormatSettings::current();
        FormatSettings::setCurrent(FormatSettings::invariant());
        owned = std::make_unique<TfrmTransfer>(skin.sdTransfer);
    }
    void TearDown() override
    {
        // The window goes first, while the skin and style sheet it was built with are still there.
        // The style sheet and the format settings belong to the whole program and would otherwise
        // reach later tests.
        owned.reset();
        qApp->setStyleSheet(QString());
        FormatSettings::setCurrent(saved);
    }

    // Here name is the Qt object name, and a label of that name has to exist in the window.
    QString labelText(const char* name) const { return window().findChild<QLabel*>(QString::fromLatin1(name))->text(); }

    TSkinModule skin { QStringLiteral(ORVAN_TEST_PROGRAM_FOLDER), QStringLiteral("Orvan") };
    TfrmTransfer& window() const { return *owned; }

    FormatSettings saved;
    std::unique_ptr<TfrmTransfer> owned;
};

TEST_F(TransferDlgTest, ALongPathIsShortenedAndItsCaptionKept)
{
    session::TransferDisplay display;
    display.SetCaption = true;
    display.Caption = QStringLiteral("Downloading...");
    display.From = QStringLiteral("From: My Work Files\\Projects\\2024\\Quarterly reports\\Drafts\\Final\\Summary "
                                  "of the third quarter.docx");
    display.To = QStringLiteral("To: /home/alice/Downloads/Summary of the third quarter.docx");
    // The room for the text is settled only once the window is laid out, so it is shown before the
    // display is set.
    window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));

    window().ShowDisplay(display);

    const QLabel* from = window().findChild<QLabel*>(QStringLiteral("fromlabel"));
    // The path is shortened in the middle: the prefix and the extension stay, and the result must
    // fit the label in its own font.
    EXPECT_TRUE(from->text().startsWith(QStringLiteral("From: "))) << from->text().toStdString();
    EXPECT_TRUE(from->text().contains(QStringLiteral("..."))) << from->text().toStdString();
    EXPECT_TRUE(from->text().endsWith(QStringLiteral(".docx"))) << from->text().toStdString();
    EXPECT_LE(from->fontMetrics().horizontalAdvance(from->text()), from->contentsRect().width());
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Downloading..."));
    EXPECT_FALSE(window().btnSkipFile->isVisible());
    EXPECT_FALSE(window().acQueue->isEnabled());
}

// Followed from the taskbar whether shown modeless (bulk transfers) or modal (a single open), yet freed with the
// main window that owns it.
TEST_F(TransferDlgTest, HasItsOwnTaskbarEntryAndGoesWithItsOwner)
{
    auto owner = std::make_unique<QWidget>();
    owner->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(owner.get()));
    // The parent owns this window; the QPointer only watches it and turns null when it is deleted.
    QPointer<TfrmTransfer> transfer = new TfrmTransfer(skin.sdTransfer, owner.get());
    for (const bool modal : { false, true }) {
        SCOPED_TRACE(modal ? "modal" : "modeless");
        transfer->ShowTransferWindow(modal);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(transfer.data()));
        EXPECT_TRUE(transfer->isWindow());
        ASSERT_TRUE(transfer->windowHandle());
        // Window managers commonly group a window with its transient parent, so the Qt owner must
        // not become one if the window is to keep its own taskbar entry.
        EXPECT_EQ(transfer->windowHandle()->transientParent(), nullptr);
        transfer->CloseTransferWindow();
    }

    owner.reset();
    EXPECT_TRUE(transfer.isNull());
}

// A throttled download of two files through the relay, shown by the window of the bulk engine; Esc ends it.
TEST_F(TransferDlgTest, ARunningTransferInTheDefaultSkinAndEscCancels)
{
    testsupport::FakeSessionWindow sessionWindow;
    session::Session core { sessionWindow };
    testsupport::RelayedService service(QJsonObject { { QStringLiteral("throttle_bps"), 65536 } });
    ASSERT_TRUE(service.start()) << service.errorString().toStdString();
    testsupport::LoadStartState(core, kHome);
    service.configure(core.ftp());
    core.session.SessionState = 2;
    ASSERT_TRUE(core.ftp().Connect());
    TLxFtpClient transferFtp;
    // The engine gets a connection of its own, set up from the main one, which is connected first.
    ASSERT_TRUE(ConnectFtpTransfer(&transferFtp, core.ftp()));
    const QString folder = service.server().homePath() + QStringLiteral("/Holiday photos/2024 Lisbon");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile big(folder + QStringLiteral("/Tram 28 at Graca.jpg"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(QByteArray(4 * 1024 * 1024, 'x'));
    big.close();
    QTemporaryDir local;
    // Declared after core and transferFtp, which it works with, so it is destroyed before them.
    TLxTransfer engine(core, transferFtp);
    window().SetTransfer(&engine);

    // Alfama.jpg is listed but not put on the server: it only has to wait in the queue so that
    // Skip file shows, and Esc comes before its turn. The size listed for the first file matches
    // the one on disk and reads as 4.00 MB.
    const session::TFileFoundList listing { TFileFoundData(
                                                QStringLiteral("Tram 28 at Graca.jpg"), false, 4 * 1024 * 1024, 0),
        TFileFoundData(QStringLiteral("Alfama.jpg"), false, 1000, 0) };
    engine.StartTransfer({ QStringLiteral("Tram 28 at Graca.jpg"), QStringLiteral("Alfama.jpg") },
        kHome + QStringLiteral("/Holiday photos/2024 Lisbon"), local.path() + QStringLiteral("/Pictures/Lisbon"),
        listing, tdDownload, 1);
    // The test does not show this window itself; StartTransfer did, and returned with the download
    // still to run in the event loop.
    ASSERT_TRUE(window().isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    // Two ticks of the elapsed-time timer, so that a speed and the time left show.
    ASSERT_TRUE(testsupport::processEventsUntil(
        [&] { return engine.Elapsed() >= 2000 && engine.Snapshot().BytesDone > 0; }, std::chrono::seconds(10)));
    // Redraws from the current state, so the checks do not depend on when the window last
    // refreshed.
    window().UpdateDisplay();

    EXPECT_EQ(window().windowTitle(), QStringLiteral("Downloading..."));
    EXPECT_GT(window().progressBar->value(), 0);
    EXPECT_TRUE(window().progressBar->format().contains(QStringLiteral(" of 4.00 MB downloaded (")))
        << window().progressBar->format().toStdString();
    EXPECT_TRUE(labelText("fromlabel").startsWith(QStringLiteral("From: "))) << labelText("fromlabel").toStdString();
    EXPECT_TRUE(labelText("tolabel").startsWith(QStringLiteral("To: "))) << labelText("tolabel").toStdString();
    EXPECT_TRUE(labelText("elapsedlabel").contains(QStringLiteral(" left)")))
        << labelText("elapsedlabel").toStdString();
    EXPECT_TRUE(labelText("speedlabel").contains(QStringLiteral("kB/s"))) << labelText("speedlabel").toStdString();
    EXPECT_TRUE(window().btnSkipFile->isVisible());
    const QString shots = QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER);
    QDir().mkpath(shots);
    ASSERT_TRUE(window().grab().save(shots + QStringLiteral("/transfer-running.png")));

    QTest::keyClick(&window(), Qt::Key_Escape);

    // The test waits for nothing in between: the key press alone has to stop the engine, hide the
    // window, empty the queue, the waiting file included, and leave no partial file.
    EXPECT_FALSE(engine.IsTransferring());
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(engine.Queue().Count(), 0);
    EXPECT_FALSE(QFile::exists(local.path() + QStringLiteral("/Pictures/Lisbon/Tram 28 at Graca.jpg")));
}

} // namespace
