/*
 * Repeats the help key's round trip with a real browser engine in both the welcome view and the
 * help panel, where page loads and slides take real time. Each step therefore waits in the event
 * loop, up to a bound, for a load signal or a slider state before the next key is sent. Keys go to
 * the engine's own inner widget, so they travel through the page before they reach the main
 * window. On the way the test also saves a picture of both windows side by side.
 */
#include "client/ui/HelpForm.h"
#include "client/ui/LxMain.h"
#include "client/ui/ViewWelcome.h"
#include "foundation/ProgramObjects.h"
#include "platform/web/WebPane.h"
#include "tests/client/ui/ClientProgramFiles.h"
#include "tests/support/EventWait.h"
#include "tests/support/FakeProbes.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/RecordingLauncher.h"
#include "tests/support/ScriptedDialogService.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>

#include <gtest/gtest.h>

// The welcome page and the help panel with the real web engine, offscreen.

namespace {

using testsupport::processEventsUntil;

// A slide of the panel's 433 pixels takes under a second.
constexpr std::chrono::seconds kSlideBound { 10 };
// The engine's first start, and a local page's load.
constexpr std::chrono::seconds kLoadBound { 60 };

class HelpWeb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(clienttest::linkProgramFiles(folder));
        // The server does not answer: the welcome view shows its local page.
        probes.serverAnswer = false;
        folder.write("data/gui.Orvan", "controlpanel.width=433\ncontrolpanel.top=80\ncontrolpanel.slidespeed=500\n");
        // The "en" in the name matches the language=en below, which fills the %LANG of the help
        // address.
        folder.write("data/help/offline.en.html",
            "<html><body style='font-family: sans-serif; background: #f4f7fb'>"
            "<h2 style='color: #1d4f91'>Orvan help</h2>"
            "<p>Log in with your user name and password to reach your files.</p>"
            "<ul><li>Upload: drag files into the file list.</li><li>Share: right-click a folder.</li></ul>"
            "</body></html>");
        // The address is put together at run time because the program folder's path is not fixed.
        // "data/help" is appended directly, so that path has to end in a slash.
        folder.write("data/Orvan.ini",
            "[configuration]\nserver=storage.example\nvendor=orvan\nlanguage=en\n"
            "[vendor.orvan]\ncampaign=orvan\n"
            "url.help.offline=file://"
                + folder.path().toUtf8() + "data/help/offline.%LANG.html\n");
        window = std::make_unique<TfrmMain>();
        // No clock is passed here, so the panel slides in real time and slidTo has to wait for it.
        window->frmHelp = new TfrmHelp(*window);
        window->setGeometry(0, 0, 640, 480);
        window->show();
    }

    TfrmHelp& help() { return *window->frmHelp; }

    bool slidTo(int State)
    {
        // Runs the event loop until the state is reached, and returns false once the bound has
        // passed. Callers assert on it, so a stuck slide ends the test.
        return processEventsUntil([&] { return help().slider->State() == State; }, kSlideBound);
    }

    // The widget of a page that takes the keys.
    static QWidget* page(QWidget& Holder)
    {
        // The engine takes keys on the view's focus proxy rather than on the view. The result is
        // null without a view or a proxy, which is why the tests check it before sending a key.
        auto* view = Holder.findChild<QWebEngineView*>();
        return view ? view->focusProxy() : nullptr;
    }

    testsupport::ProgramFolder folder;
    foundation::ProgramObjects objects { foundation::Program::Client };
    testsupport::ScriptedDialogService dialogs;
    testsupport::RecordingLauncher launcher;
    testsupport::FakeProbes probes;
    std::unique_ptr<TfrmMain> window;
};

TEST_F(HelpWeb, F1InTheWelcomePageOpensThePanelAndF1OrCtrl4InThePanelCloseIt)
{
    // The spy counts from here on and misses an earlier signal, so it is set up before the wait
    // runs the event loop.
    QSignalSpy welcomeLoaded(&window->WelcomeView->WebPane, &platform::web::WebPane::loadFinished);
    ASSERT_TRUE(processEventsUntil([&] { return !welcomeLoaded.isEmpty(); }, kLoadBound));
    QWidget* welcome = page(*window->WelcomeView);
    ASSERT_NE(welcome, nullptr);
    QTest::keyClick(welcome, Qt::Key_F1);
    EXPECT_TRUE(window->HelpShown);
    // The slide runs in real time, so the test asks for "no longer hidden" rather than for one
    // exact state.
    EXPECT_NE(help().slider->State(), TLxFormSlider::Hidden);

    QSignalSpy loaded(&help().Pane(), &platform::web::WebPane::loadFinished);
    ASSERT_TRUE(processEventsUntil([&] { return !loaded.isEmpty(); }, kLoadBound));
    // The signal's first argument tells whether the load succeeded; the wait above ends on a
    // failed load too.
    EXPECT_TRUE(loaded.first().first().toBool());
    ASSERT_TRUE(slidTo(TLxFormSlider::Shown));
    const QRect main = window->frameGeometry();
    EXPECT_EQ(help().pos(), QPoint(main.x() + main.width(), main.y() + 80));

    // The main window with the panel out, as the desktop shows them.
    const QRect both = window->frameGeometry().united(help().frameGeometry());
    // The image spans the rectangle around both windows, and each is drawn at its position minus
    // that rectangle's top left corner. White fills the parts that neither window covers.
    QImage shot(both.size(), QImage::Format_RGB32);
    shot.fill(Qt::white);
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&shot);
        painter.drawPixmap(window->pos() - both.topLeft(), window->grab());
        painter.drawPixmap(help().pos() - both.topLeft(), help().grab());
    }
    const QString shots = QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER);
    ASSERT_TRUE(QDir().mkpath(shots));
    EXPECT_TRUE(shot.save(shots + QStringLiteral("/main-window-help-panel.png")));

    for (const QKeyCombination key : { QKeyCombination(Qt::Key_F1), QKeyCombination(Qt::ControlModifier, Qt::Key_4) }) {
        // The first pass, F1, finds the panel still out from above. It leaves the panel hidden, so
        // the second pass, Ctrl+4, opens it again first.
        if (help().slider->State() == TLxFormSlider::Hidden) {
            window->acHelpExecute();
            ASSERT_TRUE(slidTo(TLxFormSlider::Shown));
        }
        QWidget* panel = page(help());
        ASSERT_NE(panel, nullptr);
        QTest::keyClick(panel, key.key(), key.keyboardModifiers());
        EXPECT_FALSE(window->HelpShown);
        ASSERT_TRUE(slidTo(TLxFormSlider::Hidden));
        EXPECT_FALSE(help().isVisible());
    }
}

} // namespace
