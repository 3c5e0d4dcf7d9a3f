// A remote picture job feeding the mail body view, as the reading window wires them: the view leaves the picture
// pending, the job fetches it from the picture server and inserts it, and the view grows by it.

#include "foundation/Boss.h"
#include "mail/LxMCThreads.h"
#include "mail/ui/HtmlView.h"
#include "tests/support/EventWait.h"
#include "tests/support/PictureServer.h"

#include <QImage>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

using namespace std::chrono_literals;
using testsupport::processEventsUntil;

int redPixels(QWidget& view)
{
    const QImage shot = view.grab().toImage();
    int count = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            count += shot.pixelColor(x, y) == QColor(Qt::red);
    return count;
}

// Wires the view to picture jobs the way the reading window does: http addresses become jobs, all else stays empty.
void resolveThroughJobs(mail::HtmlView& view, std::vector<std::shared_ptr<TStreamJob>>& jobs)
{
    view.SetPictureResolver([&view, &jobs](const QString& address) {
        if (!address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
            return mail::PictureAnswer::Nothing();
        jobs.push_back(
            TStreamJob::Create(address, &view, [](QObject* viewer, const QString& at, const QByteArray& bytes) {
                return static_cast<mail::HtmlView*>(viewer)->InsertPicture(at, bytes);
            }));
        return mail::PictureAnswer::Later();
    });
}

TEST(StreamJobInView, FetchedPictureIsDrawnAndEmptyOnesStopTheWait)
{
    testsupport::PictureServer server;
    ASSERT_TRUE(server.start()) << server.errorString().toStdString();
    const mail::ImageJobQueueScope queue;
    mail::HtmlView view;
    view.resize(400, 300);
    std::vector<std::shared_ptr<TStreamJob>> jobs;
    resolveThroughJobs(view, jobs);

    const QString html
        = QStringLiteral("<p>Before</p><img src=\"%1\"><img src=\"%2\"><p>After</p>")
              .arg(server.url(QStringLiteral("/picture-view.png")), server.url(QStringLiteral("/missing.png")));
    view.LoadHtml(html);
    const QSizeF pendingSize = view.document()->size();
    EXPECT_EQ(redPixels(view), 0);
    ASSERT_EQ(jobs.size(), 2u);

    ASSERT_TRUE(processEventsUntil([&] { return view.PendingPictures().isEmpty(); }, 10s))
        << view.PendingPictures().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(jobs[0]->Inserted());
    EXPECT_TRUE(jobs[1]->Inserted());
    // Laid out again as if the picture had been in the message all along.
    mail::HtmlView direct;
    direct.resize(view.size());
    direct.SetPictureResolver([&](const QString& address) {
        return address == jobs[0]->Address() ? mail::PictureAnswer::Picture(jobs[0]->Picture())
                                             : mail::PictureAnswer::Nothing();
    });
    direct.LoadHtml(html);
    EXPECT_EQ(view.document()->size(), direct.document()->size());
    EXPECT_NE(view.document()->size(), pendingSize);
    EXPECT_EQ(redPixels(view), 40 * 30);
}

// The window closes while its picture downloads: the view goes first, then the queue is stopped; nothing is left.
TEST(StreamJobInView, ClosingWhileDownloadingLeavesNoJob)
{
    testsupport::PictureServer server;
    ASSERT_TRUE(server.start()) << server.errorString().toStdString();
    const mail::ImageJobQueueScope queue;
    auto view = std::make_unique<mail::HtmlView>();
    std::vector<std::shared_ptr<TStreamJob>> jobs;
    resolveThroughJobs(*view, jobs);
    view->LoadHtml(QStringLiteral("<img src=\"%1\">").arg(server.url(QStringLiteral("/slow"))));
    view->document()->size();
    ASSERT_EQ(jobs.size(), 1u);
    ASSERT_TRUE(processEventsUntil([&] { return !server.requestLines().isEmpty(); }, 10s));

    view.reset();
    ImageJobQueue()->SuspendAndStopAll(true);
    EXPECT_EQ(ImageJobQueue()->Count(), 0);
    EXPECT_TRUE(processEventsUntil([&] { return jobs[0]->Ended(); }, 2s));
    EXPECT_FALSE(jobs[0]->Inserted());
}

} // namespace
