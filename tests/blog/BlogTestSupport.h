#pragma once

#include "blog/BlogSession.h"
#include "blog/BlogText.h"
#include "blog/LxBlog.h"
#include "blog/LxBlogEntry.h"
#include "blog/LxBlogEntryList.h"
#include "blog/LxBlogServerNotifier.h"
#include "blog/NotifyTransport.h"
#include "session/Session.h"
#include "tests/support/FakeSessionWindow.h"
#include "tests/support/RelayedService.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestFiles.h"
#include "text/Windows1252.h"

#include <QJsonObject>
#include <QNetworkProxy>
#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

// What the blog's tests share: a transport that records the notifications instead of sending them, and a fixture
// with a logged-in session on the service emulator behind the proxy relay.
namespace blogtest {

const QString kHome = QStringLiteral("/users/alice");
const QString kWebBlog = QStringLiteral("https://blog.orvan.example/");
// The local clock of the blog's tests, and the server's clock that the emulator reports by default: the same minute.
const TDateTime kNow = EncodeDateTime(2024, 3, 5, 14, 7, 0, 0);
const QString kServerNow = QStringLiteral("2024-03-05 14:07");

class RecordingTransport final : public blog::NotifyTransport
{
public:
    explicit RecordingTransport(QStringList& Urls)
        : FUrls(Urls)
    {
    }
    void Get(const QUrl& Url, const QNetworkProxy&) override { FUrls.append(Url.toString()); }

private:
    QStringList& FUrls;
};

// The folder below the account's home on the emulator's disk that holds the wire bytes Name: the emulator keeps a
// name as the Windows-1252 text of its bytes.
inline QString diskName(const QByteArray& Name)
{
    return text::decodeWindows1252(Name);
}

class BlogServerTest : public ::testing::Test
{
protected:
    BlogServerTest() { clock->setNow(DateTimeToQDateTime(kNow)); }
    ~BlogServerTest() override { lxBlog.reset(); }

    // Starts the emulator with Config (the server's clock at kNow unless it says otherwise), logs in and makes the
    // blog (whose SYSTIM the transcripts leave out).
    void start(QJsonObject Config = {})
    {
        ASSERT_NO_FATAL_FAILURE(setConfig(Config));
        ASSERT_TRUE(service->start()) << service->errorString().toStdString();
        testsupport::LoadStartState(core, kHome);
        service->configure(core.ftp());
        core.session.SessionState = 2;
        ASSERT_TRUE(core.ftp().Connect());
        lxBlog = std::make_unique<TLxBlog>(core, kWebBlog, clock);
        BlogServerNotifier->SetTransport(std::make_unique<RecordingTransport>(notifications));
        lxBlog->SetOnBusyChanged([this] {
            busyEvents.append(
                QStringLiteral("%1 %2").arg(int(core.FIsTransferring)).arg(int(core.files.ActionsLocked)));
        });
        mark = service->server().commandLines().size();
    }

    // Replaces the emulator's config (the server's clock at kNow unless it says otherwise).
    void setConfig(QJsonObject Config)
    {
        if (!Config.contains(QStringLiteral("server_time")))
            Config.insert(QStringLiteral("server_time"), kServerNow);
        ASSERT_TRUE(service->server().setConfig(Config)) << service->server().errorString().toStdString();
    }

    // An entry of the blog's list whose folder is Folder, as a load makes it.
    std::unique_ptr<TLxBlogEntry> entryIn(const QByteArray& Folder)
    {
        auto entry = std::make_unique<TLxBlogEntry>(lxBlog->Blog(), &lxBlog->Entries());
        entry->FolderName = Folder;
        entry->Title = DecodeUtf8OrAnsi(Folder);
        return entry;
    }

    // The command lines since the last call (or the start), data connections' PASV left out.
    QStringList commands()
    {
        const QStringList all = service->server().commandLines();
        QStringList lines = all.mid(mark);
        mark = all.size();
        lines.removeIf([](const QString& Line) { return Line == QLatin1String("PASV"); });
        return lines;
    }
    // The notifications sent since the last call, as "action" texts.
    QStringList notified()
    {
        QStringList actions;
        for (const QString& url : std::as_const(notifications))
            actions.append(url.section(QStringLiteral("&action="), 1));
        notifications.clear();
        return actions;
    }

    QString blogPath(const QString& Path = {}) const
    {
        return service->server().homePath() + QStringLiteral("/._myblog_")
            + (Path.isEmpty() ? QString() : QLatin1Char('/') + Path);
    }
    void writeBlogFile(const QString& Path, const QByteArray& Bytes) const
    {
        testsupport::writeFile(blogPath(Path), Bytes);
    }
    std::optional<QByteArray> blogFile(const QString& Path) const { return testsupport::readFile(blogPath(Path)); }

    // The local clock of the blog's objects, standing at kNow.
    std::shared_ptr<testsupport::TestClock> clock = std::make_shared<testsupport::TestClock>();
    testsupport::FakeSessionWindow window;
    session::Session core { window };
    // Made at once, so that a test can lay out the account's files before it starts the emulator.
    std::unique_ptr<testsupport::RelayedService> service = std::make_unique<testsupport::RelayedService>();
    std::unique_ptr<TLxBlog> lxBlog;
    QStringList notifications;
    QStringList busyEvents;
    qsizetype mark = 0;
};

} // namespace blogtest
