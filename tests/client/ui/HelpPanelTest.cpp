/*
 * Slides a help panel out of and back into the main window's side and checks three things in step:
 * the window's HelpShown flag, the slider's state and the addresses the panel's pane was sent to.
 * Time stands still unless a test moves it, so a slide stays half done for as long as a test wants
 * to look at it, and finishSlide ends it in one step. The pane is a fake that records navigations
 * and takes key presses, which lets the tests act as the page without a web engine.
 */
#include "client/ui/HelpForm.h"
#include "client/ui/LxMain.h"
#include "foundation/ProgramObjects.h"
#include "tests/client/ui/ClientProgramFiles.h"
#include "tests/support/FakePaneFactory.h"
#include "tests/support/FakeProbes.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/RecordingLauncher.h"
#include "tests/support/RelayedService.h"
#include "tests/support/ScriptedDialogService.h"
#include "tests/support/TestClock.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

// The help panel beside the main window offscreen, with a pane that loads nothing and a clock of the test's own.

namespace {

using testsupport::FakeWebPane;

class HelpPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(clienttest::linkProgramFiles(folder));
        folder.write("data/Orvan.ini",
            "[configuration]\nserver=storage.example\nvendor=orvan\nlanguage=en\n"
            "[vendor.orvan]\ncampaign=orvan\n"
            "url.help.online=http://help.test/%LANG/online.html\n"
            "url.help.offline=http://help.test/%LANG/offline.html\n"
            "url.help.logout=http://help.test/%LANG/logout.html\n");
        // The tests count on two of these values: 300 is the panel's expected width, and 80 is the
        // drop below the main window's top that besideTheMainWindow adds.
        folder.write("data/gui.Orvan", "controlpanel.width=300\ncontrolpanel.top=80\ncontrolpanel.slidespeed=500\n");
        window = std::make_unique<TfrmMain>();
        // The help() helper dereferences this pointer without a check, so it is set before a test
        // body runs. The panel shares the test's clock, which is what lets finishSlide drive it.
        window->frmHelp = new TfrmHelp(*window, clock);
        window->setGeometry(100, 50, 800, 600);
        window->show();
    }

    TfrmHelp& help() { return *window->frmHelp; }

    // The pane in the panel, beside the welcome view's; null while the panel has none.
    FakeWebPane* helpPane()
    {
        // A pane belongs to the panel when its grandparent is the panel, so another widget layer
        // between them would make this return null. Null entries and panes without a parent are
        // passed over.
        for (FakeWebPane* pane : panes.panes()) {
            if (pane && pane->parent() && pane->parent()->parent() == &help())
                return pane;
        }
        return nullptr;
    }
    int state() { return help().slider->State(); }

    // Runs the slide to its end, as its timer would.
    void finishSlide()
    {
        // The clock has to move before the Tick, since the slider works out its position from the
        // time passed. 2000 is enough for one Tick to end a slide in either direction.
        clock->advance(2000);
        help().slider->Tick();
    }

    QPoint besideTheMainWindow()
    {
        // Uses the frame's geometry, so a title bar or border would count. A main window at (250,
        // 120) and 1000 wide puts the panel at x = 250 + 1000 = 1250 and y = 120 + 80 = 200.
        const QRect main = window->frameGeometry();
        return { main.x() + main.width(), main.y() + 80 };
    }

    testsupport::ProgramFolder folder;
    foundation::ProgramObjects objects { foundation::Program::Client };
    testsupport::ScriptedDialogService dialogs;
    testsupport::RecordingLauncher launcher;
    testsupport::FakePaneFactory panes;
    testsupport::FakeProbes probes;
    std::shared_ptr<testsupport::TestClock> clock = std::make_shared<testsupport::TestClock>();
    // Declared last and so destroyed first, while the dialogs, launcher, panes and probes it may
    // use still exist.
    std::unique_ptr<TfrmMain> window;
};

TEST_F(HelpPanel, HelpComesOutBesideTheMainWindowFollowsItAndGoesBackIn)
{
    EXPECT_FALSE(help().isVisible());
    EXPECT_TRUE(help().windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(help().width(), 300);
    EXPECT_EQ(help().height(), window->minimumHeight());
    EXPECT_EQ(helpPane(), nullptr); // the web engine starts only when the panel first shows

    window->acHelpExecute();
    EXPECT_TRUE(window->HelpShown);
    EXPECT_EQ(state(), TLxFormSlider::SlidingOut);
    EXPECT_TRUE(help().isVisible());
    FakeWebPane* pane = helpPane();
    ASSERT_NE(pane, nullptr);
    // Nobody is logged in, so the offline address is the one expected, with %LANG replaced by the
    // "en" of the settings file. The language also goes along as a request header.
    const FakeWebPane::Navigation offline { QUrl(QStringLiteral("http://help.test/en/offline.html")),
        { { QByteArrayLiteral("Accept-Language"), QByteArrayLiteral("en") } } };
    EXPECT_EQ(pane->navigations(), (std::vector<FakeWebPane::Navigation> { offline }));

    // A second press during the slide changes nothing, HelpShown included.
    window->acHelpExecute();
    window->imgHelpCloseClick();
    EXPECT_TRUE(window->HelpShown);
    EXPECT_EQ(state(), TLxFormSlider::SlidingOut);

    finishSlide();
    EXPECT_EQ(state(), TLxFormSlider::Shown);
    EXPECT_EQ(help().pos(), besideTheMainWindow());

    window->move(250, 120);
    EXPECT_EQ(help().pos(), besideTheMainWindow());
    window->resize(1000, 700);
    EXPECT_EQ(help().pos(), besideTheMainWindow());
    // Fixed numbers beside the computed ones: an error in besideTheMainWindow itself would
    // otherwise go unnoticed.
    EXPECT_EQ(help().pos(), QPoint(1250, 200));

    // F1 and Ctrl+4 in the page are the help key of the main window.
    ASSERT_TRUE(pane->pressKey(QKeyCombination(Qt::Key_F1)));
    EXPECT_FALSE(window->HelpShown);
    EXPECT_EQ(state(), TLxFormSlider::SlidingIn);
    finishSlide();
    EXPECT_EQ(state(), TLxFormSlider::Hidden);
    EXPECT_FALSE(help().isVisible());
    // The panel follows moves while it is out; a move while it is hidden must not bring it back.
    window->move(300, 300);
    EXPECT_FALSE(help().isVisible());

    window->acHelpExecute();
    finishSlide();
    // This is the pane found at the first opening, so the test also relies on the panel keeping
    // its pane while hidden.
    ASSERT_TRUE(pane->pressKey(QKeyCombination(Qt::ControlModifier, Qt::Key_4)));
    EXPECT_FALSE(window->HelpShown);
    finishSlide();
    EXPECT_FALSE(help().isVisible());
}

TEST_F(HelpPanel, AClosedPanelGoesInAndTheNextPressBringsItOut)
{
    window->acHelpExecute();
    finishSlide();
    QCloseEvent close;
    // Sent by hand instead of calling close(), so that the event's accepted flag can be read
    // afterwards. The panel refuses the close and slides in instead, and HelpShown has to fall
    // with it for the next press to mean "open".
    QCoreApplication::sendEvent(&help(), &close);
    EXPECT_FALSE(close.isAccepted());
    EXPECT_FALSE(window->HelpShown);
    EXPECT_EQ(state(), TLxFormSlider::SlidingIn);
    finishSlide();

    window->acHelpExecute();
    EXPECT_TRUE(window->HelpShown);
    EXPECT_EQ(state(), TLxFormSlider::SlidingOut);
}

TEST_F(HelpPanel, TheClosePictureOnThePanelSlidesItIn)
{
    window->acHelpExecute();
    finishSlide();
    ASSERT_EQ(state(), TLxFormSlider::Shown);
    // Looked up by object name, so the button's name is part of what this test depends on.
    QPushButton* close = help().findChild<QPushButton*>(QStringLiteral("imgHelpClose"));
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(close->isVisible());
    // At the panel's top right, above the page.
    EXPECT_LT(close->geometry().top(), 10);
    // With a panel 300 wide the button's right edge has to lie beyond 290.
    EXPECT_GT(close->geometry().right(), help().width() - 10);

    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(window->HelpShown);
    EXPECT_EQ(state(), TLxFormSlider::SlidingIn);
    finishSlide();
    EXPECT_FALSE(help().isVisible());
}

TEST_F(HelpPanel, ALoginShowsTheOnlineHelpInTheOpenPanelAndALogoutItsPage)
{
    testsupport::RelayedService service;
    ASSERT_TRUE(service.start()) << service.errorString().toStdString();
    window->acHelpExecute();
    finishSlide();
    FakeWebPane* pane = helpPane();
    ASSERT_NE(pane, nullptr);
    // Points the main window's connection at the emulator, so it has to come before the login.
    service.configure(window->Core().ftp());

    quint8 reason = 99;
    ASSERT_TRUE(window->App().Login(QStringLiteral("alice"), QStringLiteral("secret"), reason));
    // No help press happens between the login and this check: the login itself sends the open
    // panel to the new page.
    EXPECT_EQ(pane->lastUrl(), QUrl(QStringLiteral("http://help.test/en/online.html")));
    EXPECT_EQ(help().Url(), QStringLiteral("http://help.test/en/online.html"));

    // Queued before the logout, which asks its question while it runs.
    dialogs.answer(foundation::mrYes);
    window->App().acLogoutExecute();
    // Compares the whole navigation: the logout page is requested without headers, unlike the
    // offline page, which carries the language.
    EXPECT_EQ(pane->navigations().back(),
        (FakeWebPane::Navigation { QUrl(QStringLiteral("http://help.test/en/logout.html")), {} }));
    EXPECT_TRUE(window->HelpShown);
}

} // namespace
