/*
 * Tries the system clipboard against real programs: xclip and a peer process on the same X server.
 * OtherProgram runs such a program, while the test's event loop serves or watches the clipboard
 * until that program ends. Data goes both ways: from a ClipboardOwner out to xclip, and from xclip
 * or the peer into SystemClipboard. The last test also ties two processes together through a
 * shared folder and the owner id that the peer puts on the clipboard.
 */
#include "platform/clipboard/ui/SystemClipboard.h"
#include "platform/clipboard/ClipboardData.h"
#include "platform/clipboard/ClipboardOwner.h"
#include "tests/support/EventWait.h"
#include "tests/support/TestPrinters.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform::clipboard;
using namespace std::chrono_literals;

namespace {

// Another program on the X server; xclip must be there (scripts/install-deps).
class OtherProgram
{
public:
    // A null input, the default, leaves the program's stdin open and unwritten. Other input, even
    // an empty one, is written and followed by end of file, which xclip waits for before it offers
    // the data. A failed start is recorded but does not end the test here.
    OtherProgram(const QString& program, const QStringList& arguments, const QByteArray& input = {})
    {
        m_process.start(program, arguments);
        if (!m_process.waitForStarted(10000))
            ADD_FAILURE() << "cannot start " << program.toStdString() << ": " << m_process.errorString().toStdString();
        if (!input.isNull()) {
            m_process.write(input);
            m_process.closeWriteChannel();
        }
    }
    ~OtherProgram()
    {
        // Stops a program that a failed ASSERT left running, so that it does not hold the
        // clipboard into the next test.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            m_process.waitForFinished(10000);
        }
    }

    // Runs this process's events (it may be asked for the clipboard) until the program ends; its output.
    QByteArray finish()
    {
        // xclip asks this process for the data, and the answer needs the event loop: a blocking
        // waitForFinished() would leave both sides waiting.
        EXPECT_TRUE(testsupport::processEventsUntil([this] { return m_process.state() == QProcess::NotRunning; }, 30s));
        EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_process.exitCode(), 0) << m_process.readAllStandardError().toStdString();
        return m_process.readAllStandardOutput();
    }

    QProcess& process() { return m_process; }

private:
    QProcess m_process;
};

QString xclip()
{
    return QStringLiteral("xclip");
}

TEST(SystemClipboard, AnotherProgramReadsTheCopyFormatAndTheOwner)
{
    QTemporaryDir temp;
    SystemClipboard clipboard;
    ClipboardOwner owner(clipboard, temp.path());
    // The accents and CRLF line ends make the byte comparison below cover the encoding too.
    const QString text = QStringLiteral("/a/\u00e9t\u00e9=D\r\n/a/x=F\r\nbasedir=/a");
    owner.setFormatText(copyFormat(), text);
    EXPECT_TRUE(owner.ownsClipboard());

    const QStringList read
        = { QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t") };
    EXPECT_EQ(
        OtherProgram(xclip(), read + QStringList { formatMimeType(copyFormat()) }).finish(), encodeFormatText(text));
    EXPECT_EQ(OtherProgram(xclip(), read + QStringList { ownerMimeType() }).finish(), encodeFormatText(owner.id()));

    const QList<QByteArray> targets
        = OtherProgram(xclip(), read + QStringList { QStringLiteral("TARGETS") }).finish().split('\n');
    EXPECT_TRUE(targets.contains(formatMimeType(copyFormat()).toLatin1()));
    EXPECT_TRUE(targets.contains(ownerMimeType().toLatin1()));
}

TEST(SystemClipboard, AUriListOfAnotherProgramReadsAsLocalFiles)
{
    SystemClipboard clipboard;
    int changes = 0;
    QObject::connect(&clipboard, &Clipboard::changed, [&] { ++changes; });
    // With -quiet xclip stays in the foreground, so the process started here is the one that holds
    // the clipboard, and finish() can see it end.
    OtherProgram offer(xclip(),
        { QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
            QStringLiteral("text/uri-list") },
        "file:///home/u/a%20b.txt\r\nhttps://example.com/c\r\nfile:///srv/d\r\n");
    // The change is told, also when another program makes it.
    ASSERT_TRUE(testsupport::processEventsUntil(
        [&] { return changes >= 1 && clipboard.formats().contains(QStringLiteral("text/uri-list")); }, 30s));
    // Only MIME types: no "TARGETS", "TIMESTAMP" and the like.
    for (const QString& format : clipboard.formats())
        EXPECT_TRUE(format.contains(QLatin1Char('/'))) << format.toStdString();
    // Three URIs give two paths: %20 becomes a space, and the https entry is left out because it
    // names no local file.
    EXPECT_EQ(clipboard.droppedFiles(), QStringList({ QStringLiteral("/home/u/a b.txt"), QStringLiteral("/srv/d") }));
    EXPECT_EQ(clipboard.ownerId(), QString());
    EXPECT_EQ(clipboard.formatText(copyFormat()), std::nullopt);

    // A paste consumes what it took, also from another program: that program loses the clipboard and ends.
    clipboard.clear();
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return clipboard.formats().isEmpty(); }, 30s));
    offer.finish();
}

TEST(SystemClipboard, ThePasteTellsTheOwnerInAnotherProcess)
{
    QTemporaryDir temp;
    SystemClipboard clipboard;
    ClipboardOwner here(clipboard, temp.path());
    const QString text = QStringLiteral("/b/y=F\r\nbasedir=/b");
    OtherProgram peer(QStringLiteral(ORVAN_CLIPBOARD_PEER), { temp.path(), text });
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return peer.process().canReadLine(); }, 30s))
        << peer.process().readAllStandardError().toStdString();
    const QString peerId = QString::fromLatin1(peer.process().readLine().trimmed());
    ASSERT_TRUE(isOwnerId(peerId));

    ASSERT_TRUE(testsupport::processEventsUntil([&] { return clipboard.ownerId() == peerId; }, 30s));
    EXPECT_FALSE(here.ownsClipboard());
    EXPECT_EQ(clipboard.formatText(copyFormat()), text);

    // The peer's first line, its id, was read above, so finish() returns just what it printed
    // after that.
    EXPECT_TRUE(ClipboardOwner::notifyOwner(temp.path(), clipboard.ownerId()));
    EXPECT_EQ(peer.finish(), QByteArray("2025\n"));
}

} // namespace
