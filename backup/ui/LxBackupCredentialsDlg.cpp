/*
 * Asks modally for a user name and password and hands the answer back through the caller's
 * references. The constructor builds the widgets and ties them to actions, which the ActionList
 * runs and re-evaluates; ShowDialog fills the fields, runs the event loop and reads the fields
 * back only after a confirmation. Buttons, the Enter key, Esc and the clickable label trigger
 * those actions, so closing goes through one handler for OK and one for Cancel.
 */
#include "backup/ui/LxBackupCredentialsDlg.h"

#include "foundation/DialogService.h"
#include "foundation/Translate.h"
#include "foundation/ui/ActionList.h"
#include "platform/shell/Launcher.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr int dialogWidth = 360;

QAction* newAction(QObject* parent, const QString& name, const QString& text)
{
    auto* action = new QAction(text, parent);
    action->setObjectName(name);
    return action;
}

// The caption is copied once; afterwards the button follows only the enabled state of its action,
// through the changed signal.
QPushButton* buttonFor(QWidget* parent, const QString& name, QAction* action)
{
    auto* button = new QPushButton(action->text(), parent);
    button->setObjectName(name);
    // Enter confirms only from the password field, never through whichever button was last focused.
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    QObject::connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
    return button;
}

} // namespace

TDlgCredentials::TDlgCredentials(QWidget* Owner)
    : TLxForm(QStringLiteral("TDlgCredentials"), foundation::FormBorder::Dialog, Owner)
{
    setObjectName(QStringLiteral("DlgCredentials"));

    AcOK = newAction(this, QStringLiteral("AcOK"), _("&OK"));
    AcCancel = newAction(this, QStringLiteral("AcCancel"), _("&Cancel"));
    AcSignUp = newAction(this, QStringLiteral("AcSignUp"), _("Sign up and create new account"));
    ActionList = new foundation::ActionList(this);
    ActionList->setObjectName(QStringLiteral("ActionList"));
    ActionList->OnExecute(AcOK, [this] { AcOKExecute(); });
    ActionList->OnExecute(AcCancel, [this] { AcCancelExecute(); });
    ActionList->OnExecute(AcSignUp, [this] { AcSignUpExecute(); });
    ActionList->SetOnUpdate([this] { ActionListUpdate(); });

    GbInformation = new QGroupBox(_("Information"), this);
    GbInformation->setObjectName(QStringLiteral("GbInformation"));
    LblInformation = new QLabel(GbInformation);
    LblInformation->setObjectName(QStringLiteral("LblInformation"));
    LblInformation->setTextFormat(Qt::PlainText);
    LblInformation->setWordWrap(true);
    LblLink = new QLabel(AcSignUp->text(), GbInformation);
    LblLink->setObjectName(QStringLiteral("LblLink"));
    LblLink->setTextFormat(Qt::PlainText);
    LblLink->setAlignment(Qt::AlignCenter);
    QPalette linkPalette = LblLink->palette();
    linkPalette.setColor(QPalette::WindowText, linkPalette.color(QPalette::Link));
    LblLink->setPalette(linkPalette);
    QFont linkFont = LblLink->font();
    linkFont.setUnderline(true);
    LblLink->setFont(linkFont);
    // A QLabel in plain text has no click signal, so eventFilter turns its mouse events into the
    // sign-up action and the hover look.
    LblLink->installEventFilter(this);
    auto* information = new QVBoxLayout(GbInformation);
    information->addWidget(LblInformation);
    information->addWidget(LblLink);

    GbUserPass = new QGroupBox(_("Username and Password"), this);
    GbUserPass->setObjectName(QStringLiteral("GbUserPass"));
    EdUserName = new QLineEdit(GbUserPass);
    EdUserName->setObjectName(QStringLiteral("EdUserName"));
    EdPassword = new QLineEdit(GbUserPass);
    EdPassword->setObjectName(QStringLiteral("EdPassword"));
    EdPassword->setEchoMode(QLineEdit::Password);
    CbStore = new QCheckBox(_("Store username and password"), GbUserPass);
    CbStore->setObjectName(QStringLiteral("CbStore"));
    CbStore->setChecked(true);
    auto* userPass = new QFormLayout(GbUserPass);
    userPass->addRow(_("Username:"), EdUserName);
    userPass->addRow(_("Password:"), EdPassword);
    userPass->addRow(CbStore);
    // setText emits textChanged as well, so values filled in by ShowDialog update OK just like
    // typing does.
    for (QLineEdit* edit : { EdUserName, EdPassword })
        connect(edit, &QLineEdit::textChanged, ActionList, &foundation::ActionList::UpdateActions);
    connect(EdPassword, &QLineEdit::returnPressed, this, [this] {
        if (AcOK->isEnabled())
            AcOK->trigger();
    });

    BtnOK = buttonFor(this, QStringLiteral("BtnOK"), AcOK);
    BtnCancel = buttonFor(this, QStringLiteral("BtnCancel"), AcCancel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GbInformation);
    layout->addWidget(GbUserPass);
    layout->addLayout(buttons);
    // The dialog takes its size from the layout and cannot be resized by hand; a long information
    // text wraps at the fixed group width and makes the dialog taller.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    GbInformation->setFixedWidth(dialogWidth);
    GbUserPass->setFixedWidth(dialogWidth);

    // Runs last, when the buttons already listen to their actions, so that OK starts disabled
    // while the fields are empty.
    ActionList->UpdateActions();
}

bool TDlgCredentials::Execute(
    const QString& Caption, const QString& Info, const QString& Url, QString& UserName, QString& Password, bool& Store)
{
    TDlgCredentials dialog;
    return dialog.ShowDialog(Caption, Info, Url, UserName, Password, Store);
}

bool TDlgCredentials::ShowDialog(
    const QString& Caption, const QString& Info, const QString& Url, QString& UserName, QString& Password, bool& Store)
{
    setWindowTitle(Caption);
    LblInformation->setText(Info);
    SignUpUrl = Url;
    EdUserName->setText(UserName);
    EdPassword->setText(Password);
    CbStore->setChecked(Store);
    // The cursor goes to the field most likely to need typing: with a user name given it starts in
    // the password field, even if that is filled too.
    SafeSetFocus(UserName.isEmpty() ? EdUserName : EdPassword);
    // Anything but OK leaves before the assignments, which keeps the caller's three values as they
    // were.
    if (exec() != foundation::mrOk)
        return false;
    UserName = EdUserName->text();
    Password = EdPassword->text();
    Store = CbStore->isChecked();
    return true;
}

void TDlgCredentials::ActionListUpdate()
{
    AcCancel->setEnabled(true);
    AcOK->setEnabled(!EdUserName->text().isEmpty() && !EdPassword->text().isEmpty());
}

void TDlgCredentials::AcOKExecute()
{
    done(foundation::mrOk);
}

void TDlgCredentials::AcCancelExecute()
{
    done(foundation::mrCancel);
}

// QDialog calls this for Esc and for the window's close button; triggering the action ends in done
// with mrCancel, the same as the Cancel button. The action has to stay enabled, because a disabled
// one ignores trigger and the dialog would not close.
void TDlgCredentials::reject()
{
    AcCancel->trigger();
}

// An empty or malformed address makes the click do nothing; the dialog stays open in either case,
// so the user can enter the new account afterwards.
void TDlgCredentials::AcSignUpExecute()
{
    const QUrl url(SignUpUrl);
    if (url.isValid() && !url.isEmpty())
        platform::shell::Launcher::instance().openUrl(url);
}

void TDlgCredentials::LblLinkMouseEnter()
{
    // Works on a copy of the current font, so the underline set in the constructor survives the
    // change of weight.
    QFont font = LblLink->font();
    font.setBold(true);
    LblLink->setFont(font);
    LblLink->setCursor(Qt::PointingHandCursor);
}

void TDlgCredentials::LblLinkMouseLeave()
{
    QFont font = LblLink->font();
    font.setBold(false);
    LblLink->setFont(font);
    LblLink->unsetCursor();
}

bool TDlgCredentials::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == LblLink) {
        switch (event->type()) {
        case QEvent::Enter:
            LblLinkMouseEnter();
            break;
        case QEvent::Leave:
            LblLinkMouseLeave();
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                AcSignUp->trigger();
            break;
        default:
            break;
        }
    }
    // The filter only watches: the base class decides whether the event goes on to the label.
    return TLxForm::eventFilter(watched, event);
}

namespace backup {

// The object keeps nothing between questions, so it can be asked again with fresh values.
bool CredentialsWindow::Execute(const QString& Caption, const QString& Info, const QString& SignUpUrl,
    QString& UserName, QString& Password, bool& Store)
{
    return TDlgCredentials::Execute(Caption, Info, SignUpUrl, UserName, Password, Store);
}

} // namespace backup
