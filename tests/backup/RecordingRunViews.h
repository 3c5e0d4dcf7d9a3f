#pragma once

#include "backup/RunViews.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace testsupport {

// The run dialog, the credentials dialog, the alert and the tray icon of a backup run in one object that records
// every call as a line of text, in order:
//   "Start|<job>|<note>", "Status|<percent>|<text>|<finished 0/1>", "Credentials|<caption>|<info>|<url>|<user>|
//   <password>|<store 0/1>", "Alert|<header>|<text>|<ms>" or "AlertAndWait|...", "Hint|<text>".
// Tests script the answers: cancel says when UpdateStatus reports Cancel (from then on every call does, as the
// dialog's Cancel button does), answer is what the credentials dialog returns (none: Cancel), and onHint runs for
// every hint (the agent's icon).
class RecordingRunViews : public backup::RunDialog,
                          public backup::CredentialsDialog,
                          public backup::RunAlert,
                          public backup::RunTrayIcon
{
public:
    struct Answer
    {
        QString userName;
        QString password;
        bool store = true;
    };

    void Start(const QString& JobName, const QString& Note) override
    {
        calls << QStringLiteral("Start|%1|%2").arg(JobName, Note);
        cancelled = false;
    }
    bool UpdateStatus(int Percent, const QString& Text, bool Finished) override
    {
        calls << QStringLiteral("Status|%1|%2|%3").arg(Percent).arg(Text).arg(int(Finished));
        if (!cancelled && cancel && cancel(Percent, Text))
            cancelled = true;
        return cancelled;
    }
    bool Execute(const QString& Caption, const QString& Info, const QString& SignUpUrl, QString& UserName,
        QString& Password, bool& Store) override
    {
        calls << QStringLiteral("Credentials|%1|%2|%3|%4|%5|%6")
                     .arg(Caption, Info, SignUpUrl, UserName, Password)
                     .arg(int(Store));
        if (!answer)
            return false;
        UserName = answer->userName;
        Password = answer->password;
        Store = answer->store;
        return true;
    }
    void ShowAlert(const QString& Header, const QString& Text, int DurationMs) override
    {
        calls << QStringLiteral("Alert|%1|%2|%3").arg(Header, Text).arg(DurationMs);
    }
    void ShowAlertAndWait(const QString& Header, const QString& Text, int DurationMs) override
    {
        calls << QStringLiteral("AlertAndWait|%1|%2|%3").arg(Header, Text).arg(DurationMs);
    }
    void SetHint(const QString& Hint) override
    {
        calls << QStringLiteral("Hint|") + Hint;
        if (onHint)
            onHint(Hint);
    }

    // The calls that start with prefix.
    QStringList callsOf(const QString& prefix) const
    {
        QStringList found;
        for (const QString& call : calls) {
            if (call.startsWith(prefix))
                found << call;
        }
        return found;
    }

    QStringList calls;
    std::function<bool(int percent, const QString& text)> cancel;
    std::optional<Answer> answer;
    std::function<void(const QString& hint)> onHint;
    bool cancelled = false;
};

} // namespace testsupport
