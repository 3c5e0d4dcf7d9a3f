/*
 * Follows the blog's web address from user name and domain to the request that a local proxy
 * records. The first two tests build a TLxBlog, which sets up the process-wide BlogServerNotifier
 * and BlogTime and clears them when it ends; the others create a notifier of their own around an
 * FTP client that lends its user and proxy settings. NotifyServer returns before the answer
 * arrives and the outcome shows as trace lines, so the proxy tests start the capture before
 * sending and run the event loop before the final checks.
 */
#include "blog/LxBlogEntry.h"
#include "blog/LxBlogTime.h"
#include "blog/NotifyTransport.h"
#include "session/LxFtpClient.h"
#include "tests/blog/BlogTestSupport.h"
#include "tests/support/EventWait.h"
#include "tests/support/HttpRecorder.h"
#include "tests/support/RecordingLauncher.h"
#include "tests/support/TestPrinters.h"
#include "tests/support/TraceCapture.h"

#include <vector>

// The blog's web addresses, and the change notification through Qt's network access to a recording HTTP proxy:
// nothing leaves the machine.

namespace {

// The & right after the ? belongs to the address the notifier builds. The proxy test compares the
// recorded request line with this text character for character.
const QString kNotification = QStringLiteral("http://anna.blog.orvan.example/blog/update?&action=saveEntry");

TEST(BlogNotifierTest, AddressesKeepTheUserNameAndTheNotificationLowersIt)
{
    testsupport::FakeSessionWindow window;
    session::Session core { window };
    core.ftp().SetUserName(QStringLiteral("Anna"));
    testsupport::TraceCapture traces;
    TLxBlog lxBlog(core, blogtest::kWebBlog);
    EXPECT_EQ(lxBlog.Blog().Domain(), QStringLiteral("blog.orvan.example"));
    EXPECT_EQ(lxBlog.BlogUrl(), QStringLiteral("http://Anna.blog.orvan.example/blog/"));
    TLxBlogEntry entry(lxBlog.Blog(), nullptr);
    entry.Created = blog::fromUnixSeconds(1136073600);
    EXPECT_EQ(entry.ViewUrl(), QStringLiteral("http://Anna.blog.orvan.example/blog/1136073600"));

    // This global notifier exists because lxBlog was constructed above, and it is gone once lxBlog
    // ends.
    const QUrl url = BlogServerNotifier->NotificationUrl(QStringLiteral("saveEntry"));
    EXPECT_EQ(url.host(), QStringLiteral("anna.blog.orvan.example"));
    EXPECT_EQ(url.path(), QStringLiteral("/blog/update"));
    EXPECT_EQ(url.query(), QStringLiteral("&action=saveEntry"));
    EXPECT_EQ(url.toString(), kNotification);

    testsupport::RecordingLauncher launcher;
    lxBlog.OpenInBrowser();
    entry.OpenInBrowser();
    ASSERT_EQ(launcher.calls().size(), size_t(2));
    // QUrl puts the host in lower case when it parses an address, so the capital A that BlogUrl()
    // keeps in its string does not reach the launcher.
    EXPECT_EQ(launcher.calls()[0].url, QUrl(QStringLiteral("http://anna.blog.orvan.example/blog/")));
    EXPECT_EQ(launcher.calls()[1].url, QUrl(QStringLiteral("http://anna.blog.orvan.example/blog/1136073600")));

    // The process-wide objects go with the blog that made them.
    EXPECT_NE(BlogTime, nullptr);
}

TEST(BlogNotifierTest, WithoutAHostNothingIsSent)
{
    struct Case : NamedCase
    {
        QString user;
        QString webBlog;
    };
    // The host is made of user name and domain, so either can spoil it: an empty address, "blog"
    // with no host in it, or a blank in the user name, which a host name cannot contain.
    const std::vector<Case> cases {
        { { "no web address" }, QStringLiteral("Anna"), QString() },
        { { "an address without a host" }, QStringLiteral("Anna"), QStringLiteral("blog") },
        { { "a user name no host can hold" }, QStringLiteral("an na"), blogtest::kWebBlog },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c);
        testsupport::FakeSessionWindow window;
        session::Session core { window };
        core.ftp().SetUserName(c.user);
        TLxBlog lxBlog(core, c.webBlog);
        QStringList sent;
        BlogServerNotifier->SetTransport(std::make_unique<blogtest::RecordingTransport>(sent));
        testsupport::TraceCapture traces;
        BlogServerNotifier->NotifyServer(QStringLiteral("saveEntry"));
        EXPECT_EQ(sent, QStringList());
        EXPECT_EQ(traces.linesStartingWith(QStringLiteral("NotifyServer: no blog web address")).size(), 1);
    }
    // The last lxBlog ended with the loop, and the pointers must be null again rather than dangle.
    EXPECT_EQ(BlogServerNotifier, nullptr);
    EXPECT_EQ(BlogTime, nullptr);
}

TEST(BlogNotifierTest, OneRequestThroughTheProxyAndOnlyTracesItsEnd)
{
    struct Case : NamedCase
    {
        QJsonObject config;
        int timeoutMs;
        QString trace;
    };
    const QString answered = QStringLiteral("(Response empty at time of implementation)");
    const QString failed = QStringLiteral("Exception in NotifyServer, actionUrl=") + kNotification;
    // In the last row the proxy waits 3000 ms and the client gives up after 200; the other rows
    // allow 15000 ms, so that the answer or the closed connection comes first. The three failures
    // share one trace text.
    const std::vector<Case> cases {
        { { "answered" }, {}, 15000, answered },
        { { "an error status" },
            QJsonObject { { QStringLiteral("status"), QStringLiteral("500 Internal Server Error") } }, 15000, failed },
        { { "closed without an answer" }, QJsonObject { { QStringLiteral("close"), true } }, 15000, failed },
        { { "no answer within the time-out" }, QJsonObject { { QStringLiteral("delay_ms"), 3000 } }, 200, failed },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c);
        testsupport::HttpRecorder recorder(c.config);
        ASSERT_TRUE(recorder.start()) << recorder.errorString().toStdString();
        // A client that never connects: only its user and proxy settings are read.
        TLxFtpClient ftp;
        ftp.SetUserName(QStringLiteral("Anna"));
        ftp.SetProxyServer(QStringLiteral("127.0.0.1"));
        ftp.SetProxyPort(QString::number(recorder.port()));
        TLxBlogServerNotifier notifier(ftp, QStringLiteral("blog.orvan.example"));
        notifier.SetTransport(std::make_unique<blog::HttpNotifyTransport>(c.timeoutMs));
        testsupport::TraceCapture traces;

        notifier.NotifyServer(QStringLiteral("saveEntry"));
        // It returned before any answer could be read.
        EXPECT_EQ(traces.lines(), QStringList());
        // Twenty seconds is more than the longest time-out of 15000 ms, so even a request that
        // runs into it is traced before this wait ends.
        ASSERT_TRUE(
            testsupport::processEventsUntil([&] { return traces.lines().contains(c.trace); }, std::chrono::seconds(20)))
            << traces.lines().join(QLatin1Char('\n')).toStdString();
        // Qt's network access sends a request again, twice at most, when the connection closes without an answer.
        const QStringList lines = recorder.requestLines();
        const QString line = QStringLiteral("GET ") + kNotification + QStringLiteral(" HTTP/1.1");
        // The number of repeats is not fixed, so this case accepts one or more requests as long as
        // they are the same line; the other cases must send exactly one.
        if (c.config.contains(QStringLiteral("close"))) {
            EXPECT_FALSE(lines.isEmpty());
            EXPECT_EQ(lines.count(line), lines.size());
        } else {
            EXPECT_EQ(lines, QStringList { line });
        }
        // The traces are compared as a whole, so a failure must leave a single line even where the
        // request was sent repeatedly.
        if (c.trace == answered) {
            EXPECT_EQ(traces.lines(), (QStringList { QStringLiteral("NotifyServer response: "), answered }));
        } else {
            EXPECT_EQ(traces.lines(), QStringList { failed });
        }
    }
}

TEST(BlogNotifierTest, ARequestStillRunningIsAbandonedWithItsNotifier)
{
    // The two seconds hold the answer back so that the notifier can be destroyed while its request
    // is still open.
    testsupport::HttpRecorder recorder(QJsonObject { { QStringLiteral("delay_ms"), 2000 } });
    ASSERT_TRUE(recorder.start()) << recorder.errorString().toStdString();
    TLxFtpClient ftp;
    ftp.SetUserName(QStringLiteral("Anna"));
    ftp.SetProxyServer(QStringLiteral("127.0.0.1"));
    ftp.SetProxyPort(QString::number(recorder.port()));
    testsupport::TraceCapture traces;
    auto notifier = std::make_unique<TLxBlogServerNotifier>(ftp, QStringLiteral("blog.orvan.example"));
    notifier->NotifyServer(QStringLiteral("deleteEntry"));
    // Without this wait the notifier might go before anything was sent, and the test would pass
    // without an open request.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !recorder.requestLines().isEmpty(); }));
    notifier.reset();
    // Events queued by the destruction are delivered here, so a failure trace from the abandoned
    // request would show up in the capture.
    testsupport::flushPostedEvents();
    EXPECT_EQ(traces.lines(), QStringList());
}

} // namespace
