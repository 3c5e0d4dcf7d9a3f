// The engine's pane, with the real web engine: these are the few tests that start it.
#include "platform/web/ui/EngineWebPane.h"

#include "tests/support/EventWait.h"
#include "tests/support/HttpRecorder.h"
#include "tests/support/RecordingLauncher.h"
#include "tests/support/TestFiles.h"

#include <QApplication>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

#include <gtest/gtest.h>

#include <unistd.h>

using platform::web::EngineWebPane;
using testsupport::processEventsUntil;

namespace {

// The engine's first start takes seconds on a loaded machine.
constexpr std::chrono::seconds pageDeadline(30);

// Puts a real engine pane into a shown window and gives the tests a way to write a page, load it
// and read its title.
class WebPaneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test goes on without its
        // folder or pane.
        ASSERT_TRUE(folder.isValid());
        window.resize(400, 300);
        pane = new EngineWebPane(&window);
        pane->widget()->resize(400, 300);
        window.show();
        // The window has to be active for the page to take the keyboard focus.
        window.activateWindow();
    }

    QUrl page(const char* name, const QByteArray& html)
    {
        const QString path = folder.filePath(QString::fromLatin1(name));
        testsupport::writeFile(path, html);
        return QUrl::fromLocalFile(path);
    }

    bool load(const QUrl& url, const EngineWebPane::RequestHeaders& headers = {})
    {
        // The spy must be connected before navigate(), or a load that ends quickly would be
        // missed.
        QSignalSpy finished(pane, &EngineWebPane::loadFinished);
        pane->navigate(url, headers);
        // False stands for a load that failed as well as for one that did not end in time.
        if (!processEventsUntil([&] { return !finished.isEmpty(); }, pageDeadline))
            return false;
        return finished.first().first().toBool();
    }

    QString title() const { return static_cast<QWebEngineView*>(pane->widget())->page()->title(); }

    QTemporaryDir folder;
    QWidget window;
    EngineWebPane* pane = nullptr;
};

TEST_F(WebPaneTest, EngineRunsWithoutSandboxOnlyAsRoot)
{
    // Splitting at spaces compares whole flags. Chromium does not start as root with its sandbox
    // on, so the flag must be there for root and must be absent for anyone else.
    const QList<QByteArray> flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").split(' ');
    EXPECT_EQ(flags.contains("--no-sandbox"), geteuid() == 0);
    EXPECT_EQ(flags.contains("--disable-gpu"), geteuid() == 0);
}

TEST_F(WebPaneTest, NewWindowLinkOpensTheRequestedAddressInTheDesktopBrowser)
{
    // Must exist before the page is loaded, because the page's script clicks the link while it
    // loads.
    testsupport::RecordingLauncher launcher;
    const QUrl url = page("links.html",
        "<html><body><a id='out' href='https://example.invalid/more?lang=sv' target='_blank'>more</a>"
        "<script>document.getElementById('out').click()</script></body></html>");
    ASSERT_TRUE(load(url));
    ASSERT_TRUE(processEventsUntil([&] { return !launcher.calls().empty(); }, pageDeadline));
    ASSERT_EQ(launcher.calls().size(), 1u);
    EXPECT_EQ(launcher.calls().front().kind, testsupport::RecordingLauncher::Kind::OpenUrl);
    EXPECT_EQ(launcher.calls().front().url, QUrl(QStringLiteral("https://example.invalid/more?lang=sv")));
    // The link opens outside, and the view itself stays on its page.
    EXPECT_EQ(static_cast<QWebEngineView*>(pane->widget())->url(), url);
}

TEST_F(WebPaneTest, HookedKeysAreReportedAndNeverReachThePage)
{
    pane->setHookedKeys({ QKeyCombination(Qt::Key_F1), QKeyCombination(Qt::ControlModifier, Qt::Key_4) });
    // The script adds each key the page sees to the document's title, which the test can read
    // without running script of its own.
    ASSERT_TRUE(load(page("keys.html",
        "<html><body><input id='in' autofocus>"
        "<script>document.addEventListener('keydown', e => document.title += e.key + ',')</script>"
        "</body></html>")));
    pane->focusPage();
    // The web view passes its focus to an inner widget that takes the key events, so the keys are
    // sent there when such a widget exists.
    QWidget* target = pane->widget()->focusProxy() ? pane->widget()->focusProxy() : pane->widget();

    QSignalSpy hooked(pane, &EngineWebPane::keyHooked);
    QTest::keyClick(target, Qt::Key_F1);
    QTest::keyClick(target, Qt::Key_A);
    QTest::keyClick(target, Qt::Key_4, Qt::ControlModifier);
    // An ordinary key comes last on purpose: once its "b," is in the title, the hooked keys before
    // it would have shown up too if the page had received them.
    QTest::keyClick(target, Qt::Key_B);
    // The page sees the Ctrl key itself go down, but not the 4 it makes a hooked key of.
    ASSERT_TRUE(processEventsUntil([&] { return title() == QStringLiteral("a,Control,b,"); }, pageDeadline))
        << title().toStdString();
    ASSERT_EQ(hooked.size(), 2);
    EXPECT_EQ(hooked.at(0).first().value<QKeyCombination>(), QKeyCombination(Qt::Key_F1));
    EXPECT_EQ(hooked.at(1).first().value<QKeyCombination>(), QKeyCombination(Qt::ControlModifier, Qt::Key_4));
}

TEST_F(WebPaneTest, RequestHeadersGoWithThePageAndFailedLoadsSaySo)
{
    // With this option the recorder lists the request's headers as well, each indented by two
    // spaces, as the check below expects.
    testsupport::HttpRecorder server(QJsonObject { { QStringLiteral("headers"), true } });
    ASSERT_TRUE(server.start()) << server.errorString().toStdString();
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/welcome").arg(server.port()));
    EXPECT_TRUE(load(url, { { "Accept-Language", "sv" } }));
    const QStringList lines = server.requestLines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), QStringLiteral("GET /welcome HTTP/1.1"));
    EXPECT_TRUE(lines.contains(QStringLiteral("  Accept-Language: sv"))) << lines.join(u'\n').toStdString();

    EXPECT_FALSE(load(QUrl::fromLocalFile(folder.filePath(QStringLiteral("missing.html")))));
}

} // namespace
