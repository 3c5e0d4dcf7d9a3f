/*
 * Checks how windows sharing one clipboard and one temp folder tell whose data is on it, and how a
 * window that pasted a cut tells the window that made it. Each ClipboardOwner has an id that
 * setFormatText() puts beside the text, and ownsClipboard() compares it with what the clipboard
 * holds now. The id is also the name of a local socket in the temp folder: notifyOwner() connects
 * there, and the owner emits cutPasted once its event loop has read the message.
 */
#include "platform/clipboard/ClipboardOwner.h"
#include "platform/clipboard/ClipboardData.h"
#include "tests/support/EventWait.h"
#include "tests/support/FakeClipboard.h"
#include "tests/support/TestPrinters.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::clipboard::ClipboardOwner;
using namespace platform::clipboard;

namespace {

TEST(ClipboardOwner, OwnsTheClipboardOnlyWhileItsIdIsOnIt)
{
    QTemporaryDir temp;
    testsupport::FakeClipboard clipboard;
    ClipboardOwner first(clipboard, temp.path());
    ClipboardOwner second(clipboard, temp.path());
    EXPECT_TRUE(isOwnerId(first.id()));
    EXPECT_NE(first.id(), second.id());
    EXPECT_FALSE(first.ownsClipboard());

    first.setFormatText(copyFormat(), QStringLiteral("basedir=/a"));
    EXPECT_TRUE(first.ownsClipboard());
    EXPECT_FALSE(second.ownsClipboard());
    EXPECT_EQ(clipboard.formatText(copyFormat()), QStringLiteral("basedir=/a"));

    // Nobody tells the first owner that it lost the clipboard; its next ownsClipboard() finds the
    // other id there.
    second.setFormatText(cutFormat(), QStringLiteral("basedir=/b"));
    EXPECT_FALSE(first.ownsClipboard());
    EXPECT_TRUE(second.ownsClipboard());

    // Another program's data, and data naming an owner in another form, belong to no window.
    clipboard.offer({ { formatMimeType(copyFormat()), "basedir=/\0" },
        { ownerMimeType(), first.id().toUpper().toLatin1() + '\0' } });
    EXPECT_FALSE(first.ownsClipboard());
    clipboard.clear();
    EXPECT_FALSE(first.ownsClipboard());
}

TEST(ClipboardOwner, TheCutPastedMessageReachesOnlyTheOwnerItNames)
{
    QTemporaryDir temp;
    testsupport::FakeClipboard clipboard;
    ClipboardOwner owner(clipboard, temp.path());
    ClipboardOwner other(clipboard, temp.path());
    ASSERT_TRUE(owner.channelOpen());
    ASSERT_TRUE(other.channelOpen());
    int ownerTold = 0;
    int otherTold = 0;
    QObject::connect(&owner, &ClipboardOwner::cutPasted, [&] { ++ownerTold; });
    QObject::connect(&other, &ClipboardOwner::cutPasted, [&] { ++otherTold; });

    EXPECT_TRUE(ClipboardOwner::notifyOwner(temp.path(), owner.id()));
    // Sender and owner share this thread, so the message is heard only while events are processed.
    // The second round shows that the channel stays open after a message.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return ownerTold == 1; }));
    EXPECT_TRUE(ClipboardOwner::notifyOwner(temp.path(), owner.id()));
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return ownerTold == 2; }));
    EXPECT_EQ(otherTold, 0);
}

TEST(ClipboardOwner, NoOtherLineIsTakenForTheMessage)
{
    QTemporaryDir temp;
    testsupport::FakeClipboard clipboard;
    ClipboardOwner owner(clipboard, temp.path());
    int told = 0;
    QObject::connect(&owner, &ClipboardOwner::cutPasted, [&] { ++told; });
    // Each is followed by a good message, which is heard; an over-long line ends its connection unread.
    const QByteArray sent[] = { "2026\n", "20255\n", "2025", QByteArray(100, '2') + "\n2025\n", "\n\n" };
    // Counts the good messages. Waiting for told >= round lets the loop go on even if a bad line
    // was counted too; the exact comparison after the loop then fails, for example with 6 against
    // 5.
    int round = 0;
    for (const QByteArray& bytes : sent) {
        QLocalSocket socket;
        socket.connectToServer(temp.path() + QLatin1Char('/') + owner.id());
        ASSERT_TRUE(socket.waitForConnected(5000));
        socket.write(bytes);
        socket.waitForBytesWritten(5000);
        // The bad bytes get a connection of their own, closed before the good message is sent, so
        // the two can never join into one line.
        socket.disconnectFromServer();
        ASSERT_TRUE(ClipboardOwner::notifyOwner(temp.path(), owner.id()));
        ++round;
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return told >= round; })) << bytes.toStdString();
    }
    // Lets a signal still on its way arrive before the exact count is taken.
    testsupport::flushPostedEvents();
    EXPECT_EQ(told, round);
}

TEST(ClipboardOwner, AVanishedOrMalformedOwnerIsNoError)
{
    QTemporaryDir temp;
    testsupport::FakeClipboard clipboard;
    QString gone;
    {
        ClipboardOwner owner(clipboard, temp.path());
        gone = owner.id();
        EXPECT_TRUE(QFileInfo::exists(temp.path() + QLatin1Char('/') + gone));
    }
    // The channel's socket goes with its window.
    EXPECT_FALSE(QFileInfo::exists(temp.path() + QLatin1Char('/') + gone));
    EXPECT_FALSE(ClipboardOwner::notifyOwner(temp.path(), gone));

    // An id that is a path must not reach a socket outside the temp folder.
    QTemporaryDir outside;
    // A real server listens at the end of the relative path, so a connection would succeed if the
    // id were used as a path. The refusal must therefore come from the form of the id.
    QLocalServer trap;
    ASSERT_TRUE(trap.listen(outside.path() + QStringLiteral("/sock")));
    const QString relative = QDir(temp.path()).relativeFilePath(outside.path() + QStringLiteral("/sock"));
    EXPECT_FALSE(ClipboardOwner::notifyOwner(temp.path(), relative));
    EXPECT_FALSE(ClipboardOwner::notifyOwner(temp.path(), QString()));
    // With a zero timeout this only looks for a connection already waiting.
    EXPECT_FALSE(trap.waitForNewConnection(0));
}

TEST(ClipboardOwner, ATempFolderTooDeepForASocketTurnsTheChannelOff)
{
    QTemporaryDir temp;
    // A folder name of 100 letters is allowed, but with a slash and the 16-character id it makes
    // 117 bytes even before the temp path, more than the 108 a Unix socket address holds on Linux.
    const QString deep = temp.path() + QLatin1Char('/') + QString(100, QLatin1Char('d'));
    ASSERT_TRUE(QDir().mkpath(deep));
    testsupport::FakeClipboard clipboard;
    ClipboardOwner owner(clipboard, deep);
    EXPECT_FALSE(owner.channelOpen());
    EXPECT_TRUE(isOwnerId(owner.id()));
    EXPECT_FALSE(ClipboardOwner::notifyOwner(deep, owner.id()));

    // The clipboard still works without the channel.
    owner.setFormatText(copyFormat(), QStringLiteral("basedir=/"));
    EXPECT_TRUE(owner.ownsClipboard());

    ClipboardOwner noFolder(clipboard, QString());
    EXPECT_FALSE(noFolder.channelOpen());
}

} // namespace
