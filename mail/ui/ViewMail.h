#pragma once

#include "foundation/ui/LxViews.h"
#include "mail/MailViewCore.h"

class QFrame;
class TLxFrameList;

namespace session {
class Session;
}

namespace mail {
class MailUserData;
}

// The mail client's view in the main window: the folder tree and message list frame fmList on a panel, and the
// bridge between the main window's session and the mail engine (mail::MailViewCore, which holds the work). The
// window registers that core (Core()) with the client's application object, which calls it at fixed points of a
// session: LoadMailSettings and Login after the login, NewMailCount from the keep-alive, SuspendAliveThread when the
// main connection drops, Login again after a reconnect, SaveMailSettings at logout and Logout at the disconnect. A
// lost IMAP connection in the frame goes to the MailViewWindow's MailConnectionLost.
//
// Takes the session object and the user's mail part, never the main window; what only the window does comes
// through mail::MailViewWindow. One per program run, made with the main window, on its view panel. Main thread,
// except NewMailCount.
class TMailView : public TLxView, private mail::MailViewFrame
{
    Q_OBJECT

public:
    // Clock: the program's (see mail::MailViewCore).
    TMailView(TEmbeddedFormPanel* Panel, session::Session& Core, mail::MailUserData& User, mail::MailViewWindow& Window,
        std::shared_ptr<platform::Clock> Clock);
    ~TMailView() override;

    // The view's work, which follows the main window's session.
    mail::MailViewCore& Core() { return FCore; }
    void ResetState() { FCore.ResetState(); }
    bool LoadMailSettings() { return FCore.LoadMailSettings(); }
    void Login() { FCore.Login(); }
    void Logout() { FCore.Logout(); }
    bool SaveMailSettings() { return FCore.SaveMailSettings(); }
    int NewMailCount() { return FCore.NewMailCount(); }
    void SuspendAliveThread() { FCore.SuspendAliveThread(); }

    bool PortsAssigned() const { return FCore.PortsAssigned; }
    bool SettingsLoaded() const { return FCore.SettingsLoaded; }
    // Any thread.
    bool LoggedIn() const { return FCore.LoggedIn; }

    QFrame* pnlClient;
    TLxFrameList* fmList;

private:
    void FormCreate(mail::MailViewWindow& Window);

    // The frame, as the view's work drives it.
    TLxMailClientUser* MailClientUser() const override;
    void SetMailClientUser(TLxMailClientUser* User) override;
    void GetMail() override;
    void SetFrameEnabled(bool Enabled) override;

    mail::MailViewCore FCore;
};
