// The client as the program Orvan starts it, for client_start_bench: at the main window's first paint it writes
// "shown <peak resident KiB>" on standard output and closes the window, which ends the program.
#include "client/LxUserData.h"
#include "client/ui/ClientProgram.h"
#include "foundation/DialogService.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/ProgramObjects.h"
#include "foundation/ui/QtDialogService.h"

#include <QApplication>
#include <QFile>
#include <QWidget>

#include <cstdio>

namespace {

// VmHWM of /proc/self/status, in KiB.
QByteArray peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0);
        }
    }
    return "0";
}

class FirstPaint : public QObject
{
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_reported && event->type() == QEvent::Paint && watched->objectName() == QLatin1String("frmMain")) {
            m_reported = true;
            auto* window = static_cast<QWidget*>(watched);
            // After the paint has run.
            QMetaObject::invokeMethod(
                this,
                [window] {
                    std::printf("shown %s\n", peakResidentKiB().constData());
                    std::fflush(stdout);
                    window->close();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool m_reported = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication::setApplicationName(QStringLiteral("LxClient"));
    QApplication application(argc, argv);
    foundation::ProgramObjects objects(foundation::Program::Client);
    TLxUserData userData;
    foundation::installTraceMessageHandler();
    foundation::QtDialogService dialogs;
    foundation::DialogService::setInstance(&dialogs);
    FirstPaint firstPaint;
    application.installEventFilter(&firstPaint);
    const int exitCode = RunClientProgram(QApplication::arguments().mid(1));
    foundation::DialogService::setInstance(nullptr);
    return exitCode;
}
