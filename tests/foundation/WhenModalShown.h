#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

// Runs Action on the modal dialog that the code under test is about to show, from inside the dialog's own
// event loop, once the dialog is visible. Call it right before the call that shows the dialog. Action must end
// the dialog; one it leaves open fails the test and is ended with result 0, so that no test hangs.
inline void whenModalShown(std::function<void(QDialog*)> Action)
{
    auto* poll = new QTimer(qApp);
    const QDeadlineTimer deadline(5000);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, deadline, Action] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            if (deadline.hasExpired()) {
                ADD_FAILURE() << "no modal dialog was shown";
                poll->deleteLater();
            }
            return;
        }
        poll->stop();
        poll->deleteLater();
        Action(dialog);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the dialog stayed open";
            dialog->done(0);
        }
    });
    poll->start(0);
}
