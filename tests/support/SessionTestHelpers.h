#pragma once

#include "tests/support/EventWait.h"

#include <QJsonArray>
#include <QJsonObject>

#include <initializer_list>

// Small helpers of the session layer's tests: emulator rules, and (through EventWait.h) waiting on the main
// thread's events.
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

} // namespace testsupport
