#pragma once

#include "foundation/Boss.h"
#include "foundation/DialogService.h"

#include <QObject>
#include <QString>

class TLxFtpClient;

namespace session {
class Session;
}

namespace client {

// Client back on its server: true at once while its control connection is still open and logged in; otherwise the
// client is reset to ready (Abort) and logged in again into HomeDir (TLxFtpClient::Reconnect). Runs on the
// reconnect's worker.
bool ReconnectFtpClient(TLxFtpClient& Client, const QString& HomeDir);

// What the reconnect window shows: its one line of text, itself (modal over every other window of the program) and
// nothing any more. The window `frmReconnect` is the one implementation; tests use a fake. Main thread.
class ReconnectView
{
public:
    virtual ~ReconnectView() = default;
    virtual void SetMessage(const QString& Text) = 0;
    virtual void ShowWindow() = 0;
    virtual void HideWindow() = 0;
    // What the retry question centres on; null for the window system's choice.
    virtual QObject* Form() = 0;
};

// The reconnect window without its widgets: attempts, each on a worker of Boss, that log the main connection and
// then the transfer connection in again, the question after a failed one, and Cancel.
//
// Execute is the window's modal loop. It waits with the nested-wait helper, so events queued before the one that
// opened it still arrive, and returns only once no attempt runs any more: whoever uses the two connections next is
// the only thread on them. Cancel stops a running attempt's calls (TLxFtpClient::StopLogin); what that attempt
// reports afterwards is ignored. Everything but ReconnectJob runs on the main thread.
class ReconnectRun : public QObject
{
public:
    ReconnectRun(session::Session& Core, ReconnectView& View);
    // Boss kills and joins an attempt still running, which Execute never leaves behind.
    ~ReconnectRun() override;

    // Shows the window, starts the first attempt and waits until both connections are back (mrOk), or Cancel or a
    // declined retry closed it (mrCancel).
    int Execute();

    void FormShow() { StartReconnect(); }
    // A new attempt on a new worker of Boss; clears ReconnectCancelled.
    void StartReconnect();
    // The attempt, on its worker: the message, the main connection, and only once that is back the transfer
    // connection; the outcome goes to ReconnectDone or ReconnectFailed through the worker's SyncCall.
    void ReconnectJob(TWorker* Worker);
    // The retry question ("Reconnect failed. Try again?", Yes by itself after 10 s): Yes starts another attempt;
    // No tells the user to save locally and closes the window with mrCancel. Nothing after a Cancel.
    void ReconnectFailed();
    // Closes the window with mrOk, unless Cancel closed it already.
    void ReconnectDone();
    // Closes the window with mrCancel at once and stops the attempt's calls on both connections.
    void btnCancelClick();

    // Cancel was pressed during the current attempt. Main thread only.
    bool ReconnectCancelled = false;
    // The window's result; mrNone while it is open.
    int ModalResult = foundation::mrNone;
    TBoss Boss;

private:
    session::Session& FCore;
    ReconnectView& FView;
    // The session's home folder as the attempt started, read by its worker.
    QString FHomeDir;
};

} // namespace client
