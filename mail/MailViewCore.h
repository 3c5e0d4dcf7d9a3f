#pragma once

#include "platform/clock/Clock.h"

#include <QString>

#include <atomic>
#include <memory>

class TLxMailClientUser;

namespace session {
class Session;
}

namespace mail {

class MailUserData;

// What only the main window does for the mail view: whether its session is logged in, the status bar's text, and
// its road from a lost connection to a reconnect (which ends in MailViewCore::Login).
class MailViewWindow
{
public:
    virtual ~MailViewWindow() = default;
    virtual bool IsLoggedIn() = 0;
    virtual void ShowStatusText() = 0;
    virtual void MailConnectionLost() = 0;
};

// The folder tree and message list of the mail view, as far as the view drives it.
class MailViewFrame
{
public:
    virtual ~MailViewFrame() = default;
    // The mail client user the frame shows; null before the first.
    virtual TLxMailClientUser* MailClientUser() const = 0;
    virtual void SetMailClientUser(TLxMailClientUser* User) = 0;
    // Get Mail: the folder list and the headers of the selected folder.
    virtual void GetMail() = 0;
    virtual void SetFrameEnabled(bool Enabled) = 0;
};

// The mail view's work, without widgets: the bridge between the main window's session and the mail engine. It moves
// the mail settings file ".mailconfig" between the account's home folder and the user's TLxMailClientUser, asks the
// proxy for the IMAP and SMTP ports, logs the IMAP session in and out, answers the keep-alive's new-mail question,
// pauses the IMAP keep-alive when the main connection drops, and after a settings change stores the settings and
// refreshes the server's mail rules (".fetchmailrc" deleted, ".sievescript" uploaded, SITE sieve).
//
// Every transfer and command on the main connection runs under the session's CommandLock. ".mailconfig" loads the
// new user's defaults only when the server says it is missing (550); any other failure fails the try, and after five
// the settings stay unloaded for this login, so that Login does nothing and the logout stores nothing over the
// user's file.
//
// Main thread, except NewMailCount (the keep-alive's worker). The session, the user data, the window and the frame
// outlive it.
class MailViewCore
{
public:
    // Tries of the ".mailconfig" transfers and of the port requests.
    static constexpr int kTries = 5;
    // How long a transfer of ".mailconfig" waits for a worker's command on the main connection to end.
    static constexpr int kLockWaitMs = 60000;

    // Clock: the program's, which the mail client user it makes keeps its IMAP session alive on; the program hands
    // its own in.
    MailViewCore(session::Session& Core, MailUserData& User, MailViewWindow& Window, MailViewFrame& Frame,
        std::shared_ptr<platform::Clock> Clock = platform::Clock::system());
    // Unbinds the events it set on the mail client user.
    ~MailViewCore();
    MailViewCore(const MailViewCore&) = delete;
    MailViewCore& operator=(const MailViewCore&) = delete;

    // A new login begins: nothing loaded, not logged in.
    void ResetState();
    // Loads ".mailconfig" (up to five tries) into the user's mail client user and binds it to the frame; false for
    // a secondary-password login and, after an error box, when every try failed. The settings of an earlier login
    // count as unloaded from its start.
    bool LoadMailSettings();
    // The proxy's ports, the IMAP login and the first Get Mail; nothing for a secondary-password login or while the
    // settings are not loaded. Failures end in an error box; the status text is refreshed either way.
    void Login();
    // The IMAP logout; the status text is refreshed before LoggedIn is cleared.
    void Logout();
    // Drops the external accounts and stores ".mailconfig" (up to five tries); false when no try succeeded, or for a
    // secondary-password login.
    bool SaveMailSettings();
    // The count of recent messages in the inbox, on a short-lived connection of its own; 0 while not logged in, -1
    // when it cannot be read. Any thread.
    int NewMailCount();
    // Pauses the IMAP keep-alive while the main connection is lost.
    void SuspendAliveThread();
    // After the settings dialog closed with OK: the settings are stored, ".fetchmailrc" deleted, the Sieve script
    // uploaded as ".sievescript" and SITE sieve sent, in this order, whatever each one's outcome.
    void OnSettingsChange();

    // One try each.
    bool LoadMailConfig();
    bool SaveMailConfig();
    // "STARTIMAP" then "STARTSMTP", up to five rounds until both are above 0, and the identity pointed at them.
    void SetupMailPorts();

    bool PortsAssigned = false;
    bool SettingsLoaded = false;
    std::atomic<bool> LoggedIn { false };

private:
    QString HomeFile(const QString& Name) const;
    void ErrorBox(const QString& Text);

    session::Session& FCore;
    MailUserData& FUser;
    MailViewWindow& FWindow;
    MailViewFrame& FFrame;
    std::shared_ptr<platform::Clock> FClock;
    // The mail client user whose events it set.
    TLxMailClientUser* FBound = nullptr;
};

} // namespace mail
