#include "session/LxWaitWithMessages.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

void WaitWithMessages(int Milliseconds)
{
    if (Milliseconds <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(Milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}
