#pragma once

#include "blog/BlogSession.h"
#include "blog/LxBlog.h"
#include "blog/LxBlogServerNotifier.h"
#include "blog/NotifyTransport.h"
#include "foundation/Windows1252.h"
#include "session/Session.h"
#include "tests/support/FakeSessionWindow.h"
#include "tests/support/RelayedService.h"
#include "tests/support/TestFiles.h"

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
    return foundation::decodeWindows1252(Name);
}

class BlogServerTest : public ::testing::Test
{
protected:
    void TearDown() override { blog.reset(); }

    // Starts the emulator with Config, logs in and makes the blog (whose SYSTIM the transcripts leave out).
    void start(const QJsonObject& Config = {})
    {
        service = std::make_unique<testsupport::RelayedService>(Config);
        ASSERT_TRUE(service->start()) << service->errorString().toStdString();
        testsupport::LoadStartState(core, kHome);
        service->configure(core.ftp());
        core.session.SessionState = 2;
        ASSERT_TRUE(core.ftp().Connect());
        blog = std::make_unique<TLxBlog>(core, kWebBlog);
        BlogServerNotifier->SetTransport(std::make_unique<RecordingTransport>(notifications));
        blog->SetOnBusyChanged([this] {
            busyEvents.append(QStringLiteral("%1 %2").arg(int(core.FIsTransferring)).arg(int(core.files.ActionsLocked)));
        });
        mark = service->server().commandLines().size();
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
        return service->server().homePath() + QStringLiteral("/._myblog_") + (Path.isEmpty() ? QString() : QLatin1Char('/') + Path);
    }
    void writeBlogFile(const QString& Path, const QByteArray& Bytes) const
    {
        testsupport::writeFile(blogPath(Path), Bytes);
    }
    std::optional<QByteArray> blogFile(const QString& Path) const { return testsupport::readFile(blogPath(Path)); }

    testsupport::FakeSessionWindow window;
    session::Session core { window };
    std::unique_ptr<testsupport::RelayedService> service;
    std::unique_ptr<TLxBlog> blog;
    QStringList notifications;
    QStringList busyEvents;
    qsizetype mark = 0;
};

} // namespace blogtest
