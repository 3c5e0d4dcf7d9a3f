/*
 * Checks where trace lines go and that they arrive whole. TraceCapture collects entries as a sink
 * inside the program, while StandardErrorCapture swaps the process's standard error for a
 * temporary file, so a test can look at either path or at both at once. The thread tests send the
 * same 8000 distinct lines down each path and compare them with a computed set. The later tests
 * cover Qt's own messages and the helpers that trace formats, numbers and lists.
 */
#include "foundation/LxDebugUtils.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TestPrinters.h"
#include "tests/support/TraceCapture.h"

#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <thread>
#include <unistd.h>
#include <vector>

Q_LOGGING_CATEGORY(lcTraceTest, "orvan.tracetest")

namespace {

using testsupport::TraceCapture;

using foundation::TraceEntry;

// Points standard error into a file while it lives.
class StandardErrorCapture
{
public:
    // The order matters: flushing first sends text that is already buffered to the old target, and
    // the old descriptor must be duplicated before dup2 replaces it.
    StandardErrorCapture()
    {
        EXPECT_TRUE(m_file.open());
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        dup2(m_file.handle(), STDERR_FILENO);
    }
    // Does nothing more if text() has already put standard error back.
    ~StandardErrorCapture() { restore(); }

    // Ends the capture, so later output goes to the real standard error again. The file is opened
    // a second time to read from its start, since the writes have moved the position of the first
    // handle.
    QString text()
    {
        restore();
        QFile file(m_file.fileName());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QString::fromUtf8(file.readAll());
    }

private:
    // May be called repeatedly: the first call sets m_saved to -1 and later ones return at once.
    void restore()
    {
        if (m_saved < 0)
            return;
        // Text still in the buffer belongs to the file, so it has to leave before the descriptor
        // is switched back.
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        m_saved = -1;
    }

    QTemporaryFile m_file;
    // The saved descriptor of the real standard error, or -1 when there is nothing to put back.
    int m_saved = -1;
};

// Thread and line number make each text unique, so a lost or mixed line shows up in a set.
QString threadLine(int thread, int line)
{
    // Long lines make a torn write likely if lines were not written whole.
    return QStringLiteral("Worker%1.Run: line %2 ").arg(thread).arg(line) + QString(200, QLatin1Char('x'));
}

constexpr int threadCount = 4;
constexpr int linesPerThread = 2000;

void traceFromFourThreads()
{
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < linesPerThread; ++i)
                DebugTrace(threadLine(t, i));
        });
    }
    // All threads are joined before the return, so callers can count the lines without waiting.
    for (std::thread& thread : threads)
        thread.join();
}

std::set<QString> expectedLines()
{
    std::set<QString> lines;
    for (int t = 0; t < threadCount; ++t) {
        for (int i = 0; i < linesPerThread; ++i)
            lines.insert(threadLine(t, i));
    }
    return lines;
}

TEST(DebugTrace, WithTimeAppendsTheTime)
{
    TraceCapture capture;
    DebugTrace(QStringLiteral("TfrmMain.Login: start"));
    DebugTrace(QStringLiteral("Login()"), true);

    ASSERT_EQ(capture.entries().size(), 2u);
    // An entry traced without a time gives its bare text as its line.
    EXPECT_EQ(capture.entries().at(0).line(), QStringLiteral("TfrmMain.Login: start"));
    // The sink sees the text without the time.
    EXPECT_EQ(capture.entries().at(1).text, QStringLiteral("Login()"));
    EXPECT_TRUE(capture.entries().at(1).time.isValid());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Login\\(\\) \\d\\d:\\d\\d:\\d\\d:\\d\\d\\d$"))
                    .match(capture.entries().at(1).line())
                    .hasMatch());
    // Each part is padded with zeros, and a colon, not a point, stands before the milliseconds.
    EXPECT_EQ((TraceEntry { QStringLiteral("x"), QTime(9, 5, 3, 7) }.line()), QStringLiteral("x 09:05:03:007"));
}

TEST(DebugTrace, FourThreadsGiveWholeLinesThroughASink)
{
    TraceCapture capture;
    traceFromFourThreads();
    std::set<QString> seen;
    for (const TraceEntry& entry : capture.entries())
        seen.insert(entry.text);
    // The count finds lines that came twice, which the set would hide; the set finds lines that
    // were torn or changed.
    EXPECT_EQ(capture.entries().size(), size_t(threadCount * linesPerThread));
    EXPECT_EQ(seen, expectedLines());
}

TEST(DebugTrace, FourThreadsGiveWholeLinesOnStandardError)
{
    // Setting ORVAN_TRACE sends the trace to standard error, where the threads share one
    // descriptor.
    const testsupport::ScopedVariable trace("ORVAN_TRACE", QStringLiteral("1"));
    StandardErrorCapture capture;
    traceFromFourThreads();
    // The newline after the last line would give an empty part, which would spoil the count.
    const QStringList lines = capture.text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), threadCount * linesPerThread);
    const std::set<QString> seen(lines.begin(), lines.end());
    EXPECT_EQ(seen, expectedLines());
}

TEST(DebugTrace, SilentWithoutOrvanTrace)
{
    // The shell that started the tests may have set the variable.
    qunsetenv("ORVAN_TRACE");
    StandardErrorCapture capture;
    DebugTrace(QStringLiteral("nobody sees this"));
    EXPECT_EQ(capture.text(), QString());
}

TEST(DebugTrace, QtMessagesOfTheLayersReachTheTrace)
{
    qunsetenv("ORVAN_TRACE");
    foundation::installTraceMessageHandler();
    StandardErrorCapture standardError;
    TraceCapture capture;
    qCDebug(lcTraceTest, "> USER %s", "alice");
    qDebug("plain");
    qCWarning(lcTraceTest, "careful");

    ASSERT_EQ(capture.entries().size(), 3u);
    // A message with a category gets its name in front; one from plain qDebug stays as it is.
    EXPECT_EQ(capture.entries().at(0).text, QStringLiteral("orvan.tracetest: > USER alice"));
    EXPECT_EQ(capture.entries().at(1).text, QStringLiteral("plain"));
    EXPECT_EQ(capture.entries().at(2).text, QStringLiteral("orvan.tracetest: careful"));
    // Warnings stay visible without the trace switched on; debug lines do not.
    const QString shown = standardError.text();
    EXPECT_TRUE(shown.contains(QStringLiteral("careful")));
    EXPECT_FALSE(shown.contains(QStringLiteral("USER")));
}

} // namespace

namespace {

TEST(TraceHelpers, TraceFormatFillsBothPlaceholdersInOnePass)
{
    struct Case
    {
        const char* format;
        const char* arg1;
        const char* arg2;
        const char* traced;
    };
    // In "$$1" the first dollar is not followed by 1 or 2 and stays, then $1 becomes a, which
    // gives "$a".
    const Case cases[] = {
        { "copy $1 to $2", "a", "b", "copy a to b" },
        { "$2 after $1, $1 again", "x", "y", "y after x, x again" },
        // An argument is never read as a format: the "$2" that Arg1 carries stays.
        { "name $1", "cost $2", "9", "name cost $2" },
        // Only $1 and $2 are placeholders.
        { "$3 $ $$1", "a", "b", "$3 $ $a" },
        { "", "a", "b", "" },
    };
    for (const Case& c : cases) {
        TraceCapture capture;
        TraceFormat(QString::fromUtf8(c.format), QString::fromUtf8(c.arg1), QString::fromUtf8(c.arg2));
        EXPECT_EQ(capture.lines(), QStringList { QString::fromUtf8(c.traced) }) << c.format;
    }
}

TEST(TraceHelpers, DebugTraceIntTracesTheNumber)
{
    TraceCapture capture;
    DebugTraceInt(-42);
    // 2 to the power of 40 doesn't fit in 32 bits, so a narrower parameter would lose it.
    DebugTraceInt(1LL << 40);
    EXPECT_EQ(capture.lines(), (QStringList { QStringLiteral("-42"), QStringLiteral("1099511627776") }));
}

TEST(TraceHelpers, DebugTraceListGoesToTheFileOrElseToTheTrace)
{
    // The empty entry must keep a line of its own, and the umlaut shows the encoding: UTF-8 writes
    // it as the two bytes c3 a4.
    const QStringList list { QStringLiteral("first"), QString(), QStringLiteral("dritte Zeile \u00e4") };
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("list.txt"));
    {
        // The inner block ends this capture before the next one starts.
        TraceCapture capture;
        ASSERT_TRUE(DebugTraceList(list, file));
        EXPECT_TRUE(capture.lines().isEmpty());
    }
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("first\n\ndritte Zeile \xc3\xa4\n"));

    TraceCapture capture;
    ASSERT_TRUE(DebugTraceList(list));
    EXPECT_EQ(capture.lines(), list);

    // Without this the lines of the list traced just before would still be in the capture.
    capture.clear();
    // The folder "missing" was never made, so the file can't be opened. The call returns false and
    // traces one message about it.
    EXPECT_FALSE(DebugTraceList(list, dir.filePath(QStringLiteral("missing/list.txt"))));
    EXPECT_EQ(capture.linesStartingWith(QStringLiteral("DebugTraceList: can't write ")).size(), 1);
}

} // namespace
