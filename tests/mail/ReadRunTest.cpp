// A reading window's run against a private dovecot, without a window: the download with its progress and the seen
// flag, a failed download, the abort and the close of a running download, the delete, and the pictures.
#include "mail/ReadRun.h"

#include "mail/LxIMAPIdentity.h"
#include "mail/LxMCThreads.h"
#include "mail/LxMailClientUser.h"
#include "mail/LxMessage.h"
#include "mail/LxMessageList.h"
#include "session/LxFtpClient.h"

#include "foundation/Boss.h"

#include "tests/mail/MailServerView.h"
#include "tests/support/DovecotServer.h"
#include "tests/support/EventWait.h"
#include "tests/support/ImapTrace.h"
#include "tests/support/PictureServer.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

using mail::ReadRun;
using mailtest::kUser;
using testsupport::ImapTrace;
using State = mail::ReadRun::State;

QByteArray plainMessage(const QByteArray& Subject, const QByteArray& Body = {})
{
    return "From: Bob <bob@example.org>\r\nTo: ann@example.org\r\nSubject: " + Subject
        + "\r\nDate: Sun, 13 Dec 2026 06:10:00 +0100\r\n\r\n"
        + (Body.isEmpty() ? "Body of " + Subject + ".\r\n" : Body);
}

QByteArray bulkyBody(int Size)
{
    QByteArray body;
    while (body.size() < Size)
        body += QByteArray(74, 'x') + "\r\n";
    return body;
}

// An HTML message that names a picture part of its own by content id and a remote one at RemoteUrl.
QByteArray pictureMessage(const QByteArray& Subject, const QString& RemoteUrl)
{
    return "From: Carol <carol@example.org>\r\nTo: ann@example.org\r\nSubject: " + Subject
        + "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"r1\"\r\n\r\n"
          "--r1\r\nContent-Type: text/html\r\n\r\n<p><img src=\"cid:logo@example\"><img src=\""
        + RemoteUrl.toUtf8()
        + "\"></p>\r\n--r1\r\nContent-Type: image/png\r\nContent-ID: <logo@example>\r\n"
          "Content-Transfer-Encoding: base64\r\n\r\n"
        + QByteArray("logo bytes").toBase64() + "\r\n--r1--\r\n";
}

class ReadRunTest : public mailtest::LoggedInTest
{
protected:
    // A run of the user whose signals are written into the log.
    std::unique_ptr<ReadRun> makeRun()
    {
        auto run = std::make_unique<ReadRun>();
        run->SetUser(m_user.get());
        ReadRun* r = run.get();
        QObject::connect(r, &ReadRun::Progress, r, [this, r] { m_percents.append(r->Percent()); });
        QObject::connect(r, &ReadRun::Arrived, r, [this, r] {
            m_log << QStringLiteral("arrived") + (r->MayClose() ? QStringLiteral(" closable") : QString());
        });
        QObject::connect(r, &ReadRun::Finished, r,
            [this](bool Shown) { m_log << (Shown ? QStringLiteral("shown") : QStringLiteral("failed")); });
        QObject::connect(r, &ReadRun::AbortStarted, r, [this] { m_log << QStringLiteral("aborting"); });
        QObject::connect(r, &ReadRun::Aborted, r, [this] { m_log << QStringLiteral("aborted"); });
        return run;
    }

    static bool waitIdle(const ReadRun& Run)
    {
        return testsupport::processEventsUntil([&Run] { return !Run.Busy(); }, std::chrono::seconds(60));
    }

    QStringList m_log;
    QList<int> m_percents;
};

// The message comes in with its progress counting up to 100 %, is shown while the window may not close, and is
// marked seen on the server; shown again, it is not fetched again. The run holds the message as its reader.
TEST_F(ReadRunTest, DownloadCountsProgressShowsTheMessageAndMarksItSeen)
{
    seed(QStringLiteral("INBOX"), plainMessage("Big one", bulkyBody(600000)));
    seed(QStringLiteral("INBOX"), plainMessage("Small one"));
    start();
    TLxMessage* big = bySubject(QStringLiteral("Big one"));
    TLxMessage* small = bySubject(QStringLiteral("Small one"));
    ASSERT_TRUE(big && small);
    std::unique_ptr<ReadRun> run = makeRun();
    EXPECT_FALSE(run->MayClose());

    run->Show(big);
    EXPECT_EQ(run->state(), State::Downloading);
    EXPECT_TRUE(run->MayClose());
    ASSERT_TRUE(waitIdle(*run));
    EXPECT_EQ(m_log, (QStringList { "arrived", "shown" }));
    ASSERT_FALSE(m_percents.isEmpty());
    EXPECT_TRUE(std::is_sorted(m_percents.begin(), m_percents.end()));
    EXPECT_EQ(m_percents.back(), 100);
    EXPECT_GE(run->BytesReceived(), qint64(big->Size));
    EXPECT_EQ(run->state(), State::Ready);
    EXPECT_TRUE(run->MayClose());
    EXPECT_TRUE(big->Downloaded);
    EXPECT_TRUE(run->Parts().PlainText.startsWith(QStringLiteral("xxxx")));
    EXPECT_EQ(big->ReaderCount(), 1);
    EXPECT_EQ(serverView(QStringLiteral("INBOX")), (QStringList { "Big one seen", "Small one" }));

    // Another message: the first one is let go, the progress starts again.
    run->Show(small);
    ASSERT_TRUE(waitIdle(*run));
    EXPECT_EQ(big->ReaderCount(), 0);
    EXPECT_EQ(small->ReaderCount(), 1);
    EXPECT_LT(run->BytesReceived(), qint64(big->Size));

    const ImapTrace trace;
    m_log.clear();
    run->Show(big);
    ASSERT_TRUE(waitIdle(*run));
    EXPECT_EQ(m_log, (QStringList { "arrived", "shown" }));
    EXPECT_TRUE(trace.commands().filter(QStringLiteral("FETCH")).isEmpty())
        << qPrintable(trace.commands().join(QLatin1Char('\n')));
    EXPECT_TRUE(run->Parts().PlainText.startsWith(QStringLiteral("xxxx")));

    run.reset();
    EXPECT_EQ(big->ReaderCount(), 0);
}

// A download that cannot be made (no mail user; a session the server has ended) is reported as failed, shows
// nothing and marks nothing; the window may close.
TEST_F(ReadRunTest, ADownloadThatFailsIsReportedAndMarksNothing)
{
    seed(QStringLiteral("INBOX"), plainMessage("Cut off"));
    start();
    TLxMessage* message = bySubject(QStringLiteral("Cut off"));
    ASSERT_NE(message, nullptr);

    ReadRun alone;
    bool failed = false;
    QObject::connect(&alone, &ReadRun::Finished, &alone, [&failed](bool Shown) { failed = !Shown; });
    alone.Show(message);
    EXPECT_TRUE(failed);
    EXPECT_EQ(alone.state(), State::Ready);

    ASSERT_TRUE(m_server.kick(kUser));
    const ImapTrace trace;
    const std::unique_ptr<ReadRun> run = makeRun();
    run->Show(message);
    ASSERT_TRUE(waitIdle(*run));
    EXPECT_EQ(m_log, QStringList { "failed" });
    EXPECT_FALSE(message->Downloaded);
    EXPECT_EQ(run->Parts().PlainText, QString());
    EXPECT_TRUE(trace.commands().filter(QStringLiteral("STORE")).isEmpty());
    EXPECT_TRUE(run->MayClose());
}

// Aborted or closed while the message comes in: the session is logged in again with its folder selected, nothing
// is shown or stored, and the session works on. An aborted run may show a message again; a closed one starts
// nothing.
TEST_F(ReadRunTest, AbortAndCloseDuringTheDownload)
{
    struct Case
    {
        const char* name;
        void (ReadRun::*stop)();
        State after;
        QStringList log;
    };
    const Case cases[] = {
        { "abort", &ReadRun::Abort, State::Ready, { "aborting", "aborted", "arrived", "shown" } },
        { "close", &ReadRun::Close, State::Closed, { "aborting", "aborted" } },
    };
    seed(QStringLiteral("INBOX.Sent"), plainMessage("Huge", bulkyBody(4000000)));
    start(QStringLiteral("INBOX.Sent"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_log.clear();
        TLxMessage* huge = bySubject(QStringLiteral("Huge"));
        ASSERT_NE(huge, nullptr);
        const std::unique_ptr<ReadRun> run = makeRun();
        // At the first sign of progress, when the worker is surely inside its FETCH.
        bool stopped = false;
        QObject::connect(run.get(), &ReadRun::Progress, run.get(), [&] {
            if (!std::exchange(stopped, true))
                (run.get()->*c.stop)();
        });
        run->Show(huge);
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return stopped && !run->Busy(); }, std::chrono::seconds(60)));
        EXPECT_EQ(run->state(), c.after);
        EXPECT_FALSE(huge->Downloaded);
        EXPECT_TRUE(identity().IsLoggedIn());
        EXPECT_EQ(identity().SelectedFolder(), QStringLiteral("INBOX.Sent"));

        // Once more: the aborted run downloads it whole, the closed one does not start.
        run->Show(huge);
        ASSERT_TRUE(waitIdle(*run));
        EXPECT_EQ(m_log, c.log);
        EXPECT_EQ(huge->Downloaded, c.after == State::Ready);
        EXPECT_TRUE(identity().DownloadHeaders(QStringLiteral("INBOX.Sent"), {}));
    }
}

// Delete copies into the trash, flags and expunges, and takes the message out of its list; shown from the trash it
// makes no copy; with the trash gone on the server, or with a second reader of the message, nothing is deleted.
TEST_F(ReadRunTest, DeleteIntoTheTrashFromTheTrashAndRefused)
{
    struct Case
    {
        const char* name;
        QString folder;
        QString subject;
        bool removeTrash;
        bool secondReader;
        bool deleted;
        QStringList inbox;
        QStringList trash;
    };
    // One server for the table: each row reads a message of its own.
    seed(QStringLiteral("INBOX"), plainMessage("Keep"));
    seed(QStringLiteral("INBOX"), plainMessage("Into trash"));
    seed(QStringLiteral("INBOX.Trash"), plainMessage("Old trash"));
    seed(QStringLiteral("INBOX"), plainMessage("No trash"));
    start();
    const Case cases[] = {
        { "into the trash", "INBOX", "Into trash", false, false, true, { "Keep", "No trash" },
            { "Into trash seen", "Old trash" } },
        { "from the trash", "INBOX.Trash", "Old trash", false, false, true, { "Keep", "No trash" },
            { "Into trash seen" } },
        // Another window shows the message too.
        { "second reader", "INBOX", "Keep", false, true, false, { "Keep seen", "No trash" }, { "Into trash seen" } },
        // The folder's mail is gone with it: the server view of the trash is empty.
        { "trash gone", "INBOX", "No trash", true, false, false, { "Keep seen", "No trash seen" }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(identity().DownloadHeaders(c.folder, {}));
        if (c.removeTrash) {
            ASSERT_TRUE(QDir(m_server.maildirPath(kUser, QStringLiteral("INBOX.Trash"))).removeRecursively());
        }
        TLxMessage* message = bySubject(c.subject);
        ASSERT_NE(message, nullptr);
        const std::unique_ptr<ReadRun> run = makeRun();
        EXPECT_FALSE(run->CanDelete());
        run->Show(message);
        EXPECT_FALSE(run->CanDelete());
        ASSERT_TRUE(waitIdle(*run));
        if (c.secondReader)
            message->SetReaderCount(message->ReaderCount() + 1);
        EXPECT_EQ(run->CanDelete(), !c.secondReader);
        const int listed = identity().Messages().Count();
        EXPECT_EQ(run->Delete(), c.deleted);
        EXPECT_EQ(run->state(), State::Ready);
        EXPECT_EQ(identity().Messages().Count(), c.deleted ? listed - 1 : listed);
        EXPECT_EQ(message->Owner() == nullptr, c.deleted);
        if (c.secondReader)
            message->SetReaderCount(message->ReaderCount() - 1);
        EXPECT_EQ(serverView(QStringLiteral("INBOX")), c.inbox);
        EXPECT_EQ(serverView(QStringLiteral("INBOX.Trash")), c.trash);
    }
}

// A picture of a part is answered with its bytes; a remote one stays blocked until allowed, then is fetched from
// the picture server on the picture workers and handed to the viewer; without the workers it is nothing; other
// addresses load nothing. The next message starts blocked again.
TEST_F(ReadRunTest, PicturesFromThePartsAndRemoteOnesOnlyOnceAllowed)
{
    testsupport::PictureServer pictures;
    ASSERT_TRUE(pictures.start()) << qPrintable(pictures.errorString());
    const QString remote = pictures.url(QStringLiteral("/picture.png"));
    seed(QStringLiteral("INBOX"), pictureMessage("Pictures", remote));
    start();
    TLxMessage* message = bySubject(QStringLiteral("Pictures"));
    ASSERT_NE(message, nullptr);
    const std::unique_ptr<ReadRun> run = makeRun();
    run->Show(message);
    ASSERT_TRUE(waitIdle(*run));

    QObject viewer;
    QByteArray inserted;
    const auto ask = [&](const QString& Address) {
        return run->RequestPicture(Address, &viewer, [&inserted](QObject*, const QString&, const QByteArray& Bytes) {
            inserted = Bytes;
            return true;
        });
    };
    using Kind = mail::PictureRoute::Kind;
    const mail::PictureRoute part = ask(QStringLiteral("cid:LOGO@example"));
    EXPECT_EQ(part.kind, Kind::Part);
    EXPECT_EQ(part.Bytes, QByteArray("logo bytes"));
    EXPECT_EQ(ask(remote).kind, Kind::RemoteBlocked);
    EXPECT_EQ(ask(QStringLiteral("file:///etc/hosts")).kind, Kind::Nothing);
    run->SetShowImages(true);
    // The program has no picture workers yet.
    EXPECT_EQ(ask(remote).kind, Kind::Nothing);
    EXPECT_TRUE(pictures.requestLines().isEmpty());
    {
        const mail::ImageJobQueueScope workers;
        EXPECT_EQ(ask(remote).kind, Kind::RemoteJob);
        ASSERT_TRUE(testsupport::processEventsUntil(
            [&] { return !inserted.isEmpty() && ImageJobQueue()->Count() == 0; }, std::chrono::seconds(30)));
    }
    EXPECT_TRUE(inserted.startsWith("\x89PNG")) << inserted.left(8).toHex().constData();
    EXPECT_EQ(pictures.requestLines(), QStringList { "GET /picture.png HTTP/1.1" });

    run->Show(message);
    ASSERT_TRUE(waitIdle(*run));
    EXPECT_FALSE(run->ShowImages());
    EXPECT_EQ(ask(remote).kind, Kind::RemoteBlocked);
}

} // namespace
