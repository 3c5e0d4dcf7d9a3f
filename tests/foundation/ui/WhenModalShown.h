#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace testsupport::detail {

// Polls until Find gives a visible dialog, then runs Action on it (see whenModalShown).
inline void pollForModal(std::function<QDialog*()> Find, std::function<void(QDialog*)> Action)
{
    auto* poll = new QTimer(qApp);
    const QDeadlineTimer deadline(5000);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, deadline, Find, Action] {
        QDialog* dialog = Find();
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

} // namespace testsupport::detail

// Runs Action on the modal dialog that the code under test is about to show, from inside the dialog's own
// event loop, once the dialog is visible. Call it right before the call that shows the dialog. Action must end
// the dialog; one it leaves open fails the test and is ended with result 0, so that no test hangs.
inline void whenModalShown(std::function<void(QDialog*)> Action)
{
    testsupport::detail::pollForModal(
        [] { return qobject_cast<QDialog*>(QApplication::activeModalWidget()); }, std::move(Action));
}

// The same for the first modal dialog of class TDialog, for code that lets events run while another modal window
// is still the active one.
template <class TDialog> void whenModalShownOf(std::function<void(TDialog&)> Action)
{
    testsupport::detail::pollForModal(
        []() -> QDialog* { return dynamic_cast<TDialog*>(QApplication::activeModalWidget()); },
        [Action](QDialog* Dialog) { Action(*static_cast<TDialog*>(Dialog)); });
}
