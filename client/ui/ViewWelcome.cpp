/*
 * Builds the login strip, the browser area and the status bar, and runs one login attempt at a
 * time from what was typed. Enter in the user name moves on to the password, and Enter there
 * triggers the same action as the button. That action checks the fields, strips blanks, then hands
 * both values to the application's Login and reacts to the reason it gives. The welcome page works
 * through WebPane from construction on, while the real pane joins it later in CreateWebPane.
 */
#include "client/ui/ViewWelcome.h"

#include "client/LoginFlow.h"
#include "client/WelcomePage.h"
#include "client/ui/LxMain.h"
#include "client/ui/WindowLook.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/Translate.h"
#include "foundation/ui/ActionList.h"
#include "foundation/ui/LxLabel.h"
#include "foundation/ui/LxSkinSpeedButton.h"
#include "foundation/ui/LxSkinStatusbar.h"
#include "platform/netstate/Probes.h"
#include "platform/web/ui/EngineWebPane.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// The edits of the login strip.
constexpr int kEditWidth = 121;

} // namespace

TWelcomeView::TWelcomeView(TEmbeddedFormPanel* Panel, TfrmMain& Main)
    : TLxView(Panel)
    , FMain(Main)
{
    setObjectName(QStringLiteral("WelcomeView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Fills pnlTop and pnlLogin, so it has to run before makeLabel and makeEdit, which take
    // pnlLogin as parent.
    QHBoxLayout* strip = client::AddViewStrip(*this, *column, pnlTop, pnlLogin);

    const auto makeLabel = [this](const char* Name, const QString& Caption) {
        auto* label = new TLxLabel(pnlLogin);
        label->setObjectName(QLatin1String(Name));
        label->setText(Caption);
        return label;
    };
    const auto makeEdit = [this](const char* Name) {
        auto* edit = new QLineEdit(pnlLogin);
        edit->setObjectName(QLatin1String(Name));
        edit->setFixedWidth(kEditWidth);
        return edit;
    };
    lblUsername = makeLabel("lblUsername", _("Username"));
    edUsername = makeEdit("edUsername");
    edUsername->setToolTip(_("Enter username here"));
    lblPassword = makeLabel("lblPassword", _("Password"));
    edPassword = makeEdit("edPassword");
    edPassword->setEchoMode(QLineEdit::Password);

    alWelcome = new foundation::ActionList(this);
    alWelcome->setObjectName(QStringLiteral("alWelcome"));
    acLogin = new QAction(_("Login"), this);
    acLogin->setObjectName(QStringLiteral("acLogin"));
    alWelcome->OnExecute(acLogin, [this] { acLoginExecute(); });
    ActionList = alWelcome;
    btnLogin = new TLxSkinSpeedButton(pnlLogin);
    btnLogin->setObjectName(QStringLiteral("btnLogin"));
    btnLogin->setFocusPolicy(Qt::StrongFocus);
    btnLogin->SetAction(acLogin);

    strip->addWidget(lblUsername);
    strip->addWidget(edUsername);
    strip->addSpacing(8);
    strip->addWidget(lblPassword);
    strip->addWidget(edPassword);
    strip->addWidget(btnLogin);
    strip->addStretch();

    WebBrowser = new QWidget(this);
    WebBrowser->setObjectName(QStringLiteral("WebBrowser"));
    auto* browser = new QVBoxLayout(WebBrowser);
    browser->setContentsMargins(0, 0, 0, 0);
    column->addWidget(WebBrowser, 1);

    sbWelcome = client::AddViewStatusBar(
        *this, *column, QStringLiteral("sbWelcome"), QStringLiteral("spStatusText"), spStatusText);

    connect(edUsername, &QLineEdit::returnPressed, this, [this] { edUsernameKeyDown(); });
    connect(edPassword, &QLineEdit::returnPressed, this, [this] { edPasswordKeyDown(); });

    // Page gets WebPane while no pane is attached yet; CreateWebPane attaches one to the same
    // object, so Page needs no second call.
    Page = new client::WelcomePage(WebPane, platform::netstate::Probes::instance(), Main.Core().session, this);
    connect(Page, &client::WelcomePage::HelpRequested, this, [this] { FMain.acHelpExecute(); });
    DefaultFocusControl = edUsername;
}

TWelcomeView::~TWelcomeView() = default;

void TWelcomeView::SetStatusText(const QString& Text)
{
    FStatusText = Text;
    spStatusText->setText(Text);
}

bool TWelcomeView::WelcomePageLoaded() const
{
    return Page->WelcomePageLoaded();
}

void TWelcomeView::edUsernameKeyDown()
{
    edPassword->setFocus(Qt::OtherFocusReason);
}

void TWelcomeView::edPasswordKeyDown()
{
    // Going through the action instead of calling acLoginExecute means that a disabled action, as
    // during a running login, ignores the key.
    acLogin->trigger();
}

// The checks stop at the first failure, so the user gets one message at a time: with both fields
// empty, only the user name is reported.
bool TWelcomeView::CheckLoginFields()
{
    const auto refuse = [this](QLineEdit* Field, const QString& Message) {
        FMain.Dialogs().messageDialog(
            this, Message, foundation::MsgDlgType::Error, { foundation::MsgDlgBtn::OK }, QString(), QString());
        Field->setFocus(Qt::OtherFocusReason);
        return false;
    };
    if (edUsername->text().isEmpty())
        return refuse(edUsername, _("You must enter a username."));
    if (edUsername->text().contains(QLatin1Char('@')))
        return refuse(edUsername, _("You have entered an email address instead of a username."));
    // Four characters are refused and five pass; an empty password fails here too and needs no
    // check of its own.
    if (edPassword->text().size() < 5)
        return refuse(edPassword, _("You must enter a valid password."));
    return true;
}

void TWelcomeView::acLoginExecute()
{
    // Covers direct calls of this method; a disabled action does not emit triggered anyway.
    if (!acLogin->isEnabled())
        return;
    acLogin->setEnabled(false);
    btnLogin->setFocus(Qt::OtherFocusReason);
    if (CheckLoginFields()) {
        // QString::remove works in place, so it gets a copy, and the result goes back into the
        // field: "jo hn" becomes "john". Login below reads the fields again and so gets the
        // stripped values.
        for (QLineEdit* field : { edUsername, edPassword })
            field->setText(QString(field->text()).remove(QLatin1Char(' ')));
        SetStatusText(_("Logging in..."));
        quint8 reason = client::lrNone;
        if (!FMain.App().Login(edUsername->text(), edPassword->text(), reason)) {
            DebugTrace(QStringLiteral("Login failed"));
            // Only refused credentials empty the password; after another failure both fields keep
            // their values for the next try.
            if (reason == client::lrCredentials) {
                edPassword->clear();
                edPassword->setFocus(Qt::OtherFocusReason);
            }
        }
    }
    // Reached after a refused check, a failed login and a successful one alike; without it no
    // further attempt could start.
    acLogin->setEnabled(true);
}

void TWelcomeView::ClearLoginFields()
{
    edUsername->clear();
    edPassword->clear();
}

void TWelcomeView::LoadWelcomePage()
{
    Page->LoadWelcomePage();
}

void TWelcomeView::CreateWebPane()
{
    // Without this test a later call would add a second browser widget to the layout below the
    // first.
    if (WebPane.attached())
        return;
    const platform::web::MadePane made = platform::web::makeWebPane(WebBrowser);
    made.widget->setObjectName(QStringLiteral("WebBrowserPane"));
    WebBrowser->layout()->addWidget(made.widget);
    WebPane.attach(made.pane);
}
