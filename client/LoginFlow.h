#pragma once

#include "foundation/DateTime.h"

#include <QString>

class TLxTransfer;

namespace session {
class Session;
}

namespace client {

class MainSession;

// What a login, a logout and a disconnect drive besides what the session's own window does, in the order they
// drive it: the views (welcome, search, mail, blog, the player), the help panel, the engines' progress windows, the
// file list's rows and the application's title. client::ClientApp is the one implementation, which does the
// window-free parts itself and sends the rest as its events to the parts that follow the session; tests use a fake.
// Main thread.
class SessionViews
{
public:
    virtual ~SessionViews() = default;

    // Started with "/open": a failed login closes the main window, which ends the program.
    virtual bool InOpenMode() const = 0;
    virtual void CloseMainWindow() = 0;
    // The application's title, set only when it differs.
    virtual void SetApplicationTitle(const QString& Title) = 0;
    // 1 welcome, 2 file list, 3 mail, 4 search, 5 blog, 6 web files.
    virtual void SetActiveView(quint8 View) = 0;
    virtual void EnableThumbnails() = 0;
    // Gives the engine its progress window on the transfer skin; a window of an engine made before goes.
    virtual void AttachTransferWindow(TLxTransfer& Engine) = 0;
    virtual void ClearFileList() = 0;

    // The welcome view.
    virtual void SetWelcomeStatusText(const QString& Text) = 0;
    virtual void ClearWelcomePassword() = 0;
    virtual void ClearLoginFields() = 0;
    virtual bool WelcomePageLoaded() const = 0;
    virtual void LoadWelcomePage() = 0;
    // The help panel: the login's page when it is shown, the logout's page.
    virtual void NavigateHelp() = 0;
    virtual void NavigateLogoutPage() = 0;

    // Mail, address book, blog, search and the player.
    virtual bool MailLoggedIn() const = 0;
    virtual void LoadContacts() = 0;
    virtual void LoadMailSettings() = 0;
    virtual void SetMailDropHooks() = 0;
    virtual void MailLogin() = 0;
    virtual void MailLogout() = 0;
    virtual void SaveMailSettings() = 0;
    virtual void InitBlog() = 0;
    virtual void ClearSearch() = 0;
    virtual void ClosePlayer() = 0;
};

// Why a login failed.
enum LoginReason : quint8 {
    // None given, also for a connection that could not be made.
    lrNone = 0,
    // The server refused the user name or the password (530, 531, 532).
    lrCredentials = 1,
    // Too many users on the account (533).
    lrTooManyUsers = 2,
    // The transfer connection could not be opened.
    lrTransferConnection = 3,
};

// Which of the main window's view actions, buttons and panels are on, after the session.
struct ViewActionStates
{
    bool Files = false;
    bool Mail = false;
    bool Mobile = false;
    bool WebFiles = false;
    bool Blog = false;
    bool VisitWebHome = false;
    bool Player = false;
    // The window frame's mail and logout buttons.
    bool MailButton = false;
    bool LogoutButton = false;
    bool FilesPanel = false;
    bool ViewWebFilesInBrowser = false;
    bool HomeButton = false;
};

// Busy: a listing runs. Kompis: the login used the account's secondary password.
ViewActionStates viewActionStates(
    bool LoggedIn, bool Busy, bool Kompis, bool MailViewEnabled, bool MailLoggedIn, quint8 ActiveView);

// "Orvan" while not logged in, "Orvan (alice)" while logged in.
QString sessionTitle(quint8 State, const QString& UserName);

// Local now minus the server's clock ("SITE SYSTIM"), to the minute; 0 when not connected, for any reply but 200
// and for a date that does not exist.
TDateTime GetServerTimeDelta(session::Session& Core);

// The local port of audio streams into the session record: the proxy's answer to "STARTMP3", or none (0) when it
// gives none. The main connection's port is never taken for it: a stream request there reaches the FTP server.
void SetupStreamPort(session::Session& Core);

// Login, logout and disconnect of the main window's session. It works on the session object and the engines, and
// reaches the rest of the client through the session's SessionWindow and the SessionViews. Main thread.
class SessionLogin
{
public:
    SessionLogin(MainSession& Main, SessionViews& Views);

    // Logs UserName (lower-cased) in on the main and the transfer connection and sets the session up; false with
    // Reason, after its message, when it failed. A login while engines of an earlier one run cancels their
    // transfers and waits for them first.
    bool Login(const QString& UserName, const QString& Password, quint8& Reason);
    // Asks, then ends the session (EndSession); false when the user declined. Closing: the window closes
    // afterwards, so the welcome page is not loaded.
    bool Logout(bool Closing);
    // The logout after its question: the mail settings stored and the session disconnected. A client started from
    // a desktop shortcut ends so, unasked, once the opened file is closed.
    void EndSession(bool Closing);
    // Ends a logged-in session without asking: the save-back watches first (their locks released while the
    // connection still stands), the progress windows, mail, QUIT on both connections, the temp folder.
    void Disconnect(bool LoadWelcome);
    // The logout action: nothing while the file list is being refreshed.
    void acLogoutExecute();
    void miDisconnectClick() { acLogoutExecute(); }
    // What follows a new session state: status texts, search, cursor, title, actions.
    void SessionStateChanged(quint8 State);
    void UpdateTitle();
    // The system's FTP proxy into FtpProxy; false when there is none.
    bool GetSystemFtpProxy();

    // "host:port" of the FTP proxy the logins go through; empty: direct.
    QString FtpProxy;
    // The account's web files folder, below the home folder of the login.
    QString WebFilesDir;

private:
    bool LoginFailed(quint8 State, const QString& Message);
    // Cancels the engines of an earlier login, waits for their calls and lets them and the old transfer connection
    // go once nothing of theirs runs any more.
    void RetireEngines();
    bool Connect();
    void SetUpSession(const QString& UserName, const QString& Password);

    MainSession& FMain;
    SessionViews& FViews;
};

} // namespace client
