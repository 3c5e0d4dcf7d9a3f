/*
 * Starts a private Xvfb server and works its windows by launching command-line X tools as child
 * processes. start() has to succeed first: it fills m_display, which environment() puts into
 * DISPLAY for the programs under test and for the tools. Searching, clicking, key presses and the
 * window dump go through run(), which turns a failed tool into an empty optional; the conversion
 * to PNG is a pipeline of its own. The ids waitForWindows() returns are handed back as plain
 * strings to click() and saveWindow().
 */
#include "tests/install/VirtualDisplay.h"

#include "tests/support/FixtureProcess.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QThread>

namespace installtest {

namespace {

// A null picture counts as one colour, so saveWindow() tries again when the PNG could not be read
// back.
bool isOneColour(const QImage& Picture)
{
    if (Picture.isNull())
        return true;
    const QRgb first = Picture.pixel(0, 0);
    for (int y = 0; y < Picture.height(); ++y)
        for (int x = 0; x < Picture.width(); ++x)
            if (Picture.pixel(x, y) != first)
                return false;
    return true;
}

} // namespace

VirtualDisplay::~VirtualDisplay()
{
    testsupport::stopFixtureProcess(m_server, 5000);
}

bool VirtualDisplay::start()
{
    // Xvfb writes the display it chose to the descriptor given: here its standard output.
    m_server.start(QStringLiteral("Xvfb"),
        { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
            QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp") });
    if (!m_server.waitForStarted(15000)) {
        m_error = QStringLiteral("Xvfb did not start: ") + m_server.errorString();
        return false;
    }
    const QDeadlineTimer deadline(15000);
    // Waits for a whole line, so a display number arriving in pieces is not cut short.
    while (!m_server.canReadLine()) {
        if (deadline.hasExpired() || m_server.state() != QProcess::Running) {
            m_error
                = QStringLiteral("Xvfb chose no display: ") + QString::fromLocal8Bit(m_server.readAllStandardError());
            return false;
        }
        m_server.waitForReadyRead(100);
    }
    // An output line of "99\n" becomes ":99".
    m_display = QLatin1Char(':') + QString::fromLatin1(m_server.readLine().trimmed());
    return true;
}

QProcessEnvironment VirtualDisplay::environment(QProcessEnvironment base) const
{
    base.insert(QStringLiteral("DISPLAY"), m_display);
    base.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    base.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return base;
}

std::optional<QByteArray> VirtualDisplay::run(const QString& program, const QStringList& arguments) const
{
    QProcess tool;
    tool.setProcessEnvironment(environment(QProcessEnvironment::systemEnvironment()));
    tool.start(program, arguments);
    // The tools answer at once; a minute means one hangs.
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        // A hanging tool is still running here and is stopped before its QProcess is destroyed.
        testsupport::stopFixtureProcess(tool, 1000);
        return std::nullopt;
    }
    return tool.readAllStandardOutput();
}

QStringList VirtualDisplay::waitForWindows(const QString& windowClass, int count, std::chrono::seconds deadline) const
{
    const QDeadlineTimer timer(deadline);
    QStringList windows;
    while (true) {
        // xdotool fails when it finds none.
        const std::optional<QByteArray> found = run(QStringLiteral("xdotool"),
            { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"), windowClass });
        // One id per line: "123\n456\n" gives two entries, the empty piece after the last newline
        // being skipped.
        windows = found ? QString::fromLatin1(*found).split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
        // The count must match exactly, so extra windows keep the loop waiting too. After the
        // deadline the last result is returned whatever its size, and the caller has to check it.
        if (windows.size() == count || timer.hasExpired())
            return windows;
        QThread::msleep(100);
    }
}

bool VirtualDisplay::click(const QString& window, int x, int y) const
{
    return run(QStringLiteral("xdotool"),
        { QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(x), QString::number(y),
            QStringLiteral("click"), QStringLiteral("1") })
        .has_value();
}

bool VirtualDisplay::key(const QString& keyName) const
{
    return run(QStringLiteral("xdotool"), { QStringLiteral("key"), keyName }).has_value();
}

bool VirtualDisplay::saveWindow(const QString& window, const QString& pngFile, std::chrono::seconds deadline) const
{
    // The check at the loop's end gives even a zero deadline one try.
    QDeadlineTimer timer(deadline);
    do {
        const std::optional<QByteArray> dump
            = run(QStringLiteral("xwd"), { QStringLiteral("-silent"), QStringLiteral("-id"), window });
        if (!dump)
            return false;
        QProcess toPnm;
        QProcess toPng;
        // The two processes must be joined before either starts.
        toPnm.setStandardOutputProcess(&toPng);
        toPnm.setStandardErrorFile(QProcess::nullDevice());
        toPng.setStandardOutputFile(pngFile);
        toPnm.start(QStringLiteral("xwdtopnm"), {});
        toPng.start(QStringLiteral("pnmtopng"), {});
        toPnm.write(*dump);
        // End of input tells xwdtopnm that the dump is complete.
        toPnm.closeWriteChannel();
        const bool converted = toPnm.waitForFinished(60000) && toPng.waitForFinished(60000);
        if (!converted || toPnm.exitCode() != 0 || toPng.exitCode() != 0)
            return false;
        // Only a one-coloured picture is tried again. When the deadline passes, that last picture
        // stays in pngFile although the result is false.
        if (!isOneColour(QImage(pngFile)))
            return true;
        QThread::msleep(250);
    } while (!timer.hasExpired());
    return false;
}

} // namespace installtest
