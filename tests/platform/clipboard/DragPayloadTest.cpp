/*
 * Checks that a drag's data offers its types at once but does the costly work only when a target
 * asks for the content. DragPayload takes a function that fetches the files, the copy text, the
 * owner id and optionally a direct-save function; each function runs at most once here, and its
 * answer serves all later requests. fetchCount() shows when the fetch really ran.
 */
#include "platform/clipboard/DragPayload.h"

#include "platform/clipboard/ClipboardData.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace {

using platform::clipboard::DragPayload;

const QString kOwner = QStringLiteral("0123456789abcdef");

TEST(DragPayload, FetchesTheFilesOnceOnTheFirstRequestAndNeverWhileFetching)
{
    // The fetch function needs the payload it is passed to, so it goes through this pointer, which
    // must be set before the first request.
    DragPayload* self = nullptr;
    // Starts out filled, so that finding it empty later proves the inner request was made and
    // answered with nothing.
    QByteArray askedMeanwhile = "not asked";
    DragPayload payload(
        [&] {
            askedMeanwhile = self->data(QStringLiteral("text/uri-list"));
            return QStringList { QStringLiteral("/tmp/d/a b.txt"), QStringLiteral("/tmp/d/sub") };
        },
        QStringLiteral("/f/a b.txt=F\r\nbasedir=/f\r\n"), kOwner);
    self = &payload;

    // Offering the list asks for nothing.
    EXPECT_TRUE(payload.hasFormat(QStringLiteral("text/uri-list")));
    EXPECT_TRUE(payload.formats().contains(QStringLiteral("text/uri-list")));
    EXPECT_EQ(payload.fetchCount(), 0);
    // Another window reads the copy text and the owner without fetching.
    EXPECT_EQ(platform::clipboard::formatText(payload, platform::clipboard::copyFormat()),
        QStringLiteral("/f/a b.txt=F\r\nbasedir=/f\r\n"));
    EXPECT_EQ(platform::clipboard::ownerId(payload), kOwner);
    EXPECT_EQ(payload.fetchCount(), 0);

    const QList<QUrl> expected { QUrl::fromLocalFile(QStringLiteral("/tmp/d/a b.txt")),
        QUrl::fromLocalFile(QStringLiteral("/tmp/d/sub")) };
    // This first request for the content runs the fetch; the two reads below reuse its list, so
    // the count stays at 1.
    EXPECT_EQ(payload.urls(), expected);
    EXPECT_TRUE(askedMeanwhile.isEmpty());
    EXPECT_EQ(
        payload.data(QStringLiteral("text/uri-list")), QByteArray("file:///tmp/d/a%20b.txt\r\nfile:///tmp/d/sub\r\n"));
    EXPECT_EQ(platform::clipboard::droppedFiles(payload),
        (QStringList { QStringLiteral("/tmp/d/a b.txt"), QStringLiteral("/tmp/d/sub") }));
    EXPECT_EQ(payload.fetchCount(), 1);
}

TEST(DragPayload, WithoutCopyTextCarriesNoEntriesAndAFailedFetchAnswersNothingForGood)
{
    // An empty list stands for a failed fetch. It is kept like any other answer: two requests
    // follow, but the count stays at 1. The owner id is left out as well, although one was given,
    // because there is no copy text.
    DragPayload payload([] { return QStringList(); }, QString(), kOwner);
    EXPECT_EQ(payload.formats(), QStringList { QStringLiteral("text/uri-list") });
    EXPECT_FALSE(platform::clipboard::formatText(payload, platform::clipboard::copyFormat()));
    EXPECT_TRUE(platform::clipboard::ownerId(payload).isEmpty());
    EXPECT_TRUE(payload.urls().isEmpty());
    EXPECT_TRUE(payload.data(QStringLiteral("text/uri-list")).isEmpty());
    EXPECT_EQ(payload.fetchCount(), 1);
}

// A direct save runs once, on the first request, and every request gets its answer; the files are not fetched.
TEST(DragPayload, ADirectSaveSavesOnceAndAnswersTheSameEveryTime)
{
    int saves = 0;
    // The fetch function would return a file, so a count of 0 at the end shows it was not called.
    DragPayload payload([] { return QStringList { QStringLiteral("/tmp/x") }; }, QString(), kOwner,
        [&saves] {
            ++saves;
            return QByteArray("S");
        });
    const QString type = platform::clipboard::directSaveMimeType();
    EXPECT_TRUE(payload.hasFormat(type));
    EXPECT_TRUE(payload.formats().contains(type));
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(payload.data(type), QByteArray("S"));
    EXPECT_EQ(payload.data(type), QByteArray("S"));
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(payload.fetchCount(), 0);
    // Without a saver the type is not offered.
    EXPECT_FALSE(DragPayload([] { return QStringList(); }, QString(), kOwner).hasFormat(type));
}

} // namespace
