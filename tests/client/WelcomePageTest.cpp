/*
 * Runs WelcomePage against a fake web pane and fake probes and checks which pages are shown, in
 * which order, after which probes. A run shows the local empty page first, pings the server, then
 * sends a HEAD for the configured page, and ends on that page or on a local page naming what did
 * not answer. SetUp writes the local pages and fills the client configuration that LoadWelcomePage
 * reads, so a test changes the configuration or the probes' answers before it starts a run.
 */
#include "client/WelcomePage.h"

#include "foundation/LxConfig.h"
#include "foundation/LxSessionInfo.h"
#include "foundation/ProgramObjects.h"
#include "tests/support/FakeProbes.h"
#include "tests/support/FakeWebPane.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedDialogService.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using client::WelcomePage;
using testsupport::FakeProbes;
using testsupport::FakeWebPane;

// The order matters, since tests pick the pages by index: 0 is shown at the start of a run, 1 when
// the server is silent, 2 when the welcome page fails. It is also the order in which missing files
// are reported.
const char* const pageFiles[] = {
    "data/welcome/orvan/empty.html",
    "data/welcome/orvan/server_unreachable.sv.html",
    "data/welcome/orvan/welcome_unreachable.sv.html",
};

class WelcomePageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* file : pageFiles)
            folder.write(file, "<html></html>");
        // The language goes into the local file names and replaces %LANG in the address, giving
        // welcome.sv.html.
        ClientConfig().Language = QStringLiteral("sv");
        ClientConfig().WelcomeFolder = QStringLiteral("data/welcome/orvan/");
        ClientConfig().UrlWelcome = QStringLiteral("https://www.orvan.example/client/welcome.%LANG.html");
        session.ServerAddress = QStringLiteral("storage.orvan.example:2121");
    }

    QUrl local(const char* file) const { return QUrl::fromLocalFile(folder.filePath(file)); }

    // Covers the fixture's own pane only, and checks on the way that no navigation carries extra
    // headers.
    std::vector<QUrl> shown() const
    {
        std::vector<QUrl> urls;
        for (const FakeWebPane::Navigation& navigation : pane.navigations()) {
            EXPECT_TRUE(navigation.headers.isEmpty());
            urls.push_back(navigation.url);
        }
        return urls;
    }

    testsupport::ProgramFolder folder;
    foundation::ProgramObjects objects { foundation::Program::Client };
    testsupport::ScriptedDialogService dialogs;
    FakeWebPane pane;
    FakeProbes probes;
    TLxSessionInfo session;
    // Declared last because it is built from the pane, the probes and the session above it.
    WelcomePage page { pane, probes, session };
};

TEST_F(WelcomePageTest, PageFollowsWhatAnswers)
{
    const QUrl welcome(QStringLiteral("https://www.orvan.example/client/welcome.sv.html"));
    const FakeProbes::Call ping { .server = QStringLiteral("storage.orvan.example:2121"), .timeout = 5s };
    const FakeProbes::Call head { .page = welcome, .timeout = 5s, .readTimeout = 5s };
    struct Case
    {
        const char* name;
        bool serverAnswers;
        const char* urlWelcome;
        bool pageAnswers;
        std::vector<FakeProbes::Call> probes;
        std::vector<QUrl> shown;
        bool loaded;
    };
    const QUrl empty = local(pageFiles[0]);
    // Each row lists the probes and pages in the order they must occur. With an empty address the
    // run ends after the ping and leaves the empty page showing, which does not count as loaded.
    const Case cases[] = {
        { "server silent: no HEAD", false, "https://www.orvan.example/client/welcome.%LANG.html", true, { ping },
            { empty, local(pageFiles[1]) }, false },
        { "page error", true, "https://www.orvan.example/client/welcome.%LANG.html", false, { ping, head },
            { empty, local(pageFiles[2]) }, false },
        { "no welcome page configured", true, "", true, { ping }, { empty }, false },
        { "all answer", true, "https://www.orvan.example/client/welcome.%LANG.html", true, { ping, head },
            { empty, welcome }, true },
    };
    for (const Case& c : cases) {
        // Fresh objects for each row, because the fakes collect their calls and WelcomePageLoaded
        // stays set once a run has succeeded.
        FakeWebPane casePane;
        FakeProbes caseProbes;
        WelcomePage casePage(casePane, caseProbes, session);
        caseProbes.serverAnswer = c.serverAnswers;
        caseProbes.pageAnswer = c.pageAnswers;
        ClientConfig().UrlWelcome = QString::fromLatin1(c.urlWelcome);

        casePage.LoadWelcomePage();
        EXPECT_EQ(caseProbes.calls(), c.probes) << c.name;
        std::vector<QUrl> urls;
        for (const FakeWebPane::Navigation& navigation : casePane.navigations())
            urls.push_back(navigation.url);
        EXPECT_EQ(urls, c.shown) << c.name;
        EXPECT_EQ(casePage.WelcomePageLoaded(), c.loaded) << c.name;
    }
    EXPECT_TRUE(dialogs.calls().empty());
}

TEST_F(WelcomePageTest, LoadedStaysSetWhenALaterRunFails)
{
    page.LoadWelcomePage();
    ASSERT_TRUE(page.WelcomePageLoaded());
    // The second run ends on the "server unreachable" page, yet the flag set by the first one
    // remains.
    probes.serverAnswer = false;
    page.LoadWelcomePage();
    EXPECT_TRUE(page.WelcomePageLoaded());
    EXPECT_EQ(pane.lastUrl(), local(pageFiles[1]));
}

TEST_F(WelcomePageTest, EveryMissingPageIsReportedOnEveryRun)
{
    // While this second folder exists the page's files are looked for in it, and it holds none of
    // them.
    testsupport::ProgramFolder bare;
    for (int run = 0; run < 2; ++run) {
        // All three files are reported in each run, even those the run would not show, so 2 runs
        // need 6 answers.
        for (int i = 0; i < 3; ++i)
            dialogs.answer(foundation::mrOk);
        page.LoadWelcomePage();
    }
    ASSERT_EQ(dialogs.calls().size(), 6u);
    for (int i = 0; i < 6; ++i) {
        // Index 4, for example, is the second report of the second run: 4 % 3 = 1, the "server
        // unreachable" page.
        EXPECT_EQ(dialogs.calls()[i].arg1, bare.filePath(pageFiles[i % 3]));
        EXPECT_EQ(dialogs.calls()[i].dlgType, foundation::MsgDlgType::Error);
    }
    // The road goes on: the service's page is shown.
    EXPECT_TRUE(page.WelcomePageLoaded());
    EXPECT_FALSE(foundation::terminateRequested());
}

TEST_F(WelcomePageTest, ARunStartedWhileOneProbesIsIgnored)
{
    int nested = 0;
    // Starts another run from inside each probe, as an event handled during the wait could.
    probes.duringProbe = [&] {
        ++nested;
        page.LoadWelcomePage();
    };
    page.LoadWelcomePage();
    EXPECT_EQ(probes.calls().size(), 2u);
    // The hook ran once in the ping and once in the HEAD. Neither inner run probed or navigated,
    // so the counts are those of a single run; otherwise the hook would call itself without end.
    EXPECT_EQ(nested, 2);
    EXPECT_EQ(shown().size(), 2u);
}

TEST_F(WelcomePageTest, F1InThePageAsksForTheHelp)
{
    QSignalSpy help(&page, &WelcomePage::HelpRequested);
    // The result tells whether the page took the key: F1 is taken and emits the signal, while
    // Ctrl+4 is left alone and emits nothing.
    EXPECT_TRUE(pane.pressKey(QKeyCombination(Qt::Key_F1)));
    EXPECT_FALSE(pane.pressKey(QKeyCombination(Qt::ControlModifier, Qt::Key_4)));
    EXPECT_EQ(help.size(), 1);
}

} // namespace
