#pragma once

#include <QString>

// What a backup run reports through and asks with. The run itself has no windows: the backup program hands it
// its progress dialog and the credentials dialog, the backup agent its desktop alert and tray icon, and tests
// hand in fakes. Each object is not owned by the run and lives longer than it; all calls come on the run's
// thread, which is the caller's main thread.

namespace backup {

// The progress dialog of a manual run.
class RunDialog
{
public:
    virtual ~RunDialog() = default;

    // Shows the dialog for a new run of JobName, with Note under the status line.
    virtual void Start(const QString& JobName, const QString& Note) = 0;
    // Shows Text and Percent; Finished makes the run's end acknowledgeable. True when the user pressed Cancel.
    virtual bool UpdateStatus(int Percent, const QString& Text, bool Finished) = 0;
};

// Asks for the account's user name and password when a job has none stored.
class CredentialsDialog
{
public:
    virtual ~CredentialsDialog() = default;

    // True when the user confirmed; then UserName, Password and Store hold the answer.
    virtual bool Execute(const QString& Caption, const QString& Info, const QString& SignUpUrl, QString& UserName,
        QString& Password, bool& Store)
        = 0;
};

// The agent's desktop alert.
class RunAlert
{
public:
    virtual ~RunAlert() = default;

    // Returns at once; the alert closes by itself after DurationMs.
    virtual void ShowAlert(const QString& Header, const QString& Text, int DurationMs) = 0;
    // Returns once the alert has gone, keeping events flowing meanwhile.
    virtual void ShowAlertAndWait(const QString& Header, const QString& Text, int DurationMs) = 0;
};

// The agent's notification-area icon.
class RunTrayIcon
{
public:
    virtual ~RunTrayIcon() = default;

    virtual void SetHint(const QString& Hint) = 0;
};

} // namespace backup
