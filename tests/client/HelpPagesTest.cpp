/*
 * Checks which help address a web pane is sent to, how keys pressed in the page toggle the help
 * panel, and which panel values are read from a settings file. The addresses come from the
 * configuration with the language filled in, and a fake pane records each navigation with its
 * request headers. The session's login state picks between the online and the offline page.
 * Unusable panel values fall back to fixed defaults, one value at a time.
 */
#include "client/HelpPages.h"
#include "foundation/LxConfig.h"
#include "foundation/ProgramObjects.h"
#include "tests/support/FakeWebPane.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedDialogService.h"

#include <gtest/gtest.h>

namespace {

using client::HelpPages;
using client::HelpPanelValues;
using foundation::Program;
using foundation::ProgramObjects;
using testsupport::FakeWebPane;
using testsupport::ProgramFolder;

using Navigation = FakeWebPane::Navigation;

struct HelpPagesTest : ::testing::Test
{
    ProgramFolder folder;
    ProgramObjects objects { Program::Client };
    int toggles = 0;
    FakeWebPane pane;
    // Declared after toggles and pane, which it uses, so both exist before it and outlive it.
    HelpPages pages { pane, [this] { ++toggles; } };

    // pages is already built when this body runs, so it has to read the addresses when it
    // navigates, not when it is made.
    HelpPagesTest()
    {
        TLxConfig& config = ClientConfig();
        config.Language = QStringLiteral("sv");
        config.UrlHelpOnline = QStringLiteral("http://help.test/%LANG/online.html");
        config.UrlHelpOffline = QStringLiteral("http://help.test/%LANG/offline.html");
    }

    // The navigation expected for a help page: the address and an Accept-Language header with the
    // configured language.
    static Navigation inSwedish(const char* Url)
    {
        return { QUrl(QString::fromUtf8(Url)), { { QByteArrayLiteral("Accept-Language"), QByteArrayLiteral("sv") } } };
    }
};

TEST_F(HelpPagesTest, TheSessionChoosesTheHelpPageAndTheLanguageGoesWithIt)
{
    struct Case
    {
        const char* name;
        bool loggedIn;
        bool kompis;
        const char* url;
    };
    const Case cases[] = {
        { "nobody logged in", false, false, "http://help.test/sv/offline.html" },
        { "a logged-in user", true, false, "http://help.test/sv/online.html" },
        { "the secondary password", true, true, "http://help.test/sv/offline.html" },
    };
    for (const Case& c : cases) {
        pages.NavigateHelp(c.loggedIn, c.kompis);
        // An ASSERT, because back() on an empty list is undefined.
        ASSERT_FALSE(pane.navigations().empty()) << c.name;
        EXPECT_EQ(pane.navigations().back(), inSwedish(c.url)) << c.name;
        EXPECT_EQ(pages.Url(), QString::fromUtf8(c.url)) << c.name;
    }
}

TEST_F(HelpPagesTest, TheLogoutPageOnlyWhenOneIsConfigured)
{
    // No logout address is set yet, so the pane must stay where it is.
    pages.NavigateLogoutPage();
    EXPECT_TRUE(pane.navigations().empty());

    ClientConfig().UrlHelpLogout = QStringLiteral("http://help.test/%LANG/bye.html");
    pages.NavigateLogoutPage();
    // Unlike the help pages, this one is requested without an Accept-Language header; the language
    // is only in the address.
    EXPECT_EQ(
        pane.navigations(), (std::vector<Navigation> { { QUrl(QStringLiteral("http://help.test/sv/bye.html")), {} } }));
    // The help page stays the one last asked for.
    EXPECT_TRUE(pages.Url().isEmpty());
}

TEST_F(HelpPagesTest, F1AndCtrl4InThePageToggle)
{
    // The result tells whether the key was taken. The modifiers must match exactly: 4 without Ctrl
    // and F1 with Ctrl are left to the page and do not count.
    EXPECT_TRUE(pane.pressKey(QKeyCombination(Qt::Key_F1)));
    EXPECT_TRUE(pane.pressKey(QKeyCombination(Qt::ControlModifier, Qt::Key_4)));
    EXPECT_FALSE(pane.pressKey(QKeyCombination(Qt::Key_4)));
    EXPECT_FALSE(pane.pressKey(QKeyCombination(Qt::ControlModifier, Qt::Key_F1)));
    EXPECT_EQ(toggles, 2);
}

TEST(HelpPanelValues, MissingOrUnusableValuesGiveTheDefaults)
{
    struct Case
    {
        const char* name;
        const char* file;
        HelpPanelValues values;
    };
    // Width, top and slide speed, with the defaults 433, 80 and 500. A top of -20 is kept, since
    // it is only a position, while width and speed must be at least 1. "5x" is not read as 5.
    const Case cases[] = {
        { "as written", "controlpanel.width=300\ncontrolpanel.top=-20\ncontrolpanel.slidespeed=1\n", { 300, -20, 1 } },
        { "missing", "", { 433, 80, 500 } },
        { "no integers", "controlpanel.width=wide\ncontrolpanel.top=\ncontrolpanel.slidespeed=5x\n", { 433, 80, 500 } },
        // A panel without width, and a slide that never moves, are of no use.
        { "zero and below", "controlpanel.width=0\ncontrolpanel.slidespeed=-3\n", { 433, 80, 500 } },
    };
    for (const Case& c : cases) {
        // New in each round, so that no value of one case is still there for the next.
        ProgramFolder folder;
        folder.write("data/gui.Orvan", c.file);
        ProgramObjects objects(Program::Client);
        testsupport::ScriptedDialogService dialogs;
        EXPECT_EQ(client::ReadHelpPanelValues(), c.values) << c.name;
    }
}

} // namespace
