#pragma once

#include <QEvent>
#include <QObject>
#include <QString>

#include <atomic>
#include <exception>
#include <memory>

namespace platform::ftp {
class FtpClient;
}

namespace client {

class MainSession;
class SessionLogin;
class SessionViews;

// Posted for a reconnect that the user agreed to (or that the question agreed to by itself): the reconnect runs
// from its own event, after the question's handler has returned.
constexpr QEvent::Type kReconnectEvent = QEvent::Type(2026);

// What the road back from a lost connection asks of the windows, beyond the session's window and the views.
// client::ClientApp is the one implementation; tests use a fake. Main thread.
class ReconnectWindows
{
public:
    virtual ~ReconnectWindows() = default;
    // Shows the reconnect window `frmReconnect` modally (a ReconnectRun inside) and gives its result: mrOk when both
    // connections are back, mrCancel after Cancel or a declined retry.
    virtual int ShowReconnectWindow() = 0;
    // The mail view's IMAP keep-alive pauses; nothing until the mail view exists.
    virtual void SuspendMailAliveThread() = 0;
    // The window the question centres on; null for the window system's choice.
    virtual QObject* QuestionForm() = 0;
};

// The main window's road from a lost connection back to a session: the handlers of the main connection's events,
// the one question per loss (Yes by itself after 10 s), the reconnect of both connections in the reconnect window
// and what follows it. Made after the login control; it hooks the display, command, session-closed and
// background-exception events of `ftp` (a login hands the display handler to the transfer connection too), and
// they do nothing once it has gone.
//
// IsReconnecting (the session's) is set from the first report until the reconnect has ended, so every other report
// in between is ignored; meanwhile the keep-alive timer is off and the transfer engine holds its failures back,
// which the end of the reconnect reports. Main thread, except ftpDisplay, which runs on the thread of the connection's
// call.
class ConnectionLoss : public QObject
{
public:
    ConnectionLoss(MainSession& Main, SessionLogin& Login, SessionViews& Views, ReconnectWindows& Windows);
    ~ConnectionLoss() override;

    // Before the session's teardown, whose closes are no loss: no handler and no report reaches the road any more.
    void Stop();

    // The main connection closed: a loss, unless no one is logged in or a logout closed it.
    void ftpSessionClosed(int ErrCode);
    // A handler of the main connection threw: traced, and the connection closes (which reports the loss).
    void ftpBgException(const std::exception& E, bool& CanClose);
    // Every line either connection shows: the password of a "> PASS" line hidden (in Msg itself) before it is
    // traced; an abort that took effect ("! ...") makes the abort state ready again.
    void ftpDisplay(platform::ftp::FtpClient& Sender, QString& Msg);
    // The mail session lost its connection (the mail view calls it).
    void MailConnectionLost();
    // One question per loss: a single transfer on `ftp` is aborted first; without one, nothing when no one is logged
    // in. Yes posts kReconnectEvent; No ends the session and shows the welcome view.
    void ConnectionLost();
    // Stops the single transfer running on `ftp`, hides its gauge and, once `ftp` is ready, shows the usage and the
    // folder again.
    void AbortSingleTransfer();
    // The handler of kReconnectEvent.
    void WMReconnect();
    // The reconnect window; afterwards the main connection back in the folder on show, the mail login and the stream
    // port, or the session ended; in every case the transfer engine's held-back failure reported.
    void Reconnect();

protected:
    bool event(QEvent* Event) override;

private:
    MainSession& FMain;
    SessionLogin& FLogin;
    SessionViews& FViews;
    ReconnectWindows& FWindows;
    // The object the hooked handlers reach; emptied when it goes, so that a late event finds nothing.
    std::shared_ptr<std::atomic<ConnectionLoss*>> FSelf;
};

} // namespace client
