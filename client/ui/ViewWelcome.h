#pragma once

#include "foundation/ui/LxViews.h"
#include "platform/web/DeferredWebPane.h"

class QAction;
class QLabel;
class QLineEdit;
class TLxLabel;
class TLxSkinSpeedButton;
class TLxSkinStatusbar;
class TfrmMain;

namespace client {
class WelcomePage;
}

// The view of the main window while nobody is logged in: the login strip (user name, password, Login) over the
// browser with the welcome page, and a status bar with the login's progress. It hands the typed user name and
// password to the main window's login. The browser's pane is made by CreateWebPane, which the main window calls once
// it is shown; what the page road shows before goes to the pane then. Main thread only; the view panel owns it.
class TWelcomeView : public TLxView
{
    Q_OBJECT

public:
    TWelcomeView(TEmbeddedFormPanel* Panel, TfrmMain& Main);
    ~TWelcomeView() override;

    QString StatusText() const { return FStatusText; }
    void SetStatusText(const QString& Text);
    bool WelcomePageLoaded() const;

    // Checks what was typed, then logs in with it, blanks removed. The action stays disabled until the login
    // returned, so that a second press while it runs (it pumps events) cannot start another.
    void acLoginExecute();
    // False, after its message and with the focus on the field, when the typed values must not be sent.
    bool CheckLoginFields();
    void ClearLoginFields();
    // The page road: a local page while the server and the page are probed, then what answers.
    void LoadWelcomePage();
    // Makes the browser's pane; the first call only.
    void CreateWebPane();

    QWidget* pnlTop;
    QWidget* pnlLogin;
    TLxLabel* lblUsername;
    TLxLabel* lblPassword;
    QLineEdit* edUsername;
    QLineEdit* edPassword;
    TLxSkinSpeedButton* btnLogin;
    // Holds the pane's widget once it is made.
    QWidget* WebBrowser;
    TLxSkinStatusbar* sbWelcome;
    QLabel* spStatusText;
    foundation::ActionList* alWelcome;
    QAction* acLogin;

    // What the page road drives; the pane made later is attached to it.
    platform::web::DeferredWebPane WebPane;
    client::WelcomePage* Page;

private:
    void edUsernameKeyDown();
    void edPasswordKeyDown();

    TfrmMain& FMain;
    QString FStatusText;
};
