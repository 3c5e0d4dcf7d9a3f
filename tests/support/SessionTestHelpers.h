#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <initializer_list>

// Small helpers of the session layer's tests: emulator rules and waiting on the main thread's events.
namespace testsupport {

// An emulator rule that answers Command (for SITE commands "SITE <name>"), optionally only for Arg,
// with the whole reply line Reply instead of running it.
inline QJsonObject replyRule(const QString& Command, const QString& Reply, const QString& Arg = QString())
{
    QJsonObject rule { { QStringLiteral("command"), Command }, { QStringLiteral("reply"), Reply } };
    if (!Arg.isNull())
        rule.insert(QStringLiteral("arg"), Arg);
    return rule;
}

// An emulator config with these reply rules.
inline QJsonObject replyRules(std::initializer_list<QJsonObject> Rules)
{
    QJsonArray array;
    for (const QJsonObject& rule : Rules)
        array.append(rule);
    return QJsonObject { { QStringLiteral("replies"), array } };
}

// Processes this thread's events until the condition holds; false when it did not within the deadline.
inline bool processEventsUntil(
    const std::function<bool()>& Condition, std::chrono::milliseconds Deadline = std::chrono::seconds(5))
{
    const QDeadlineTimer timer(Deadline);
    // Makes sure the condition is looked at again when no other event comes.
    QTimer tick;
    tick.start(5);
    while (!Condition()) {
        if (timer.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Delivers every event already posted to this thread, so that a test can see that no further one comes.
inline void flushPostedEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace testsupport
