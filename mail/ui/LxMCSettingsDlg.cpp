/*
 * Runs the mail settings dialog modally and hands the edited values back when it is accepted.
 * EditSettings creates the dialog, and Prepare loads the caller's settings into FAccounts and
 * FSMTP and fills the controls. From then on a changed control runs ForwardChange or SMTPChange,
 * which write the control values into those two objects; the full name has no such copy and is
 * read from its field at the end. Updates of the action list run EventHandler, which decides
 * whether OK can be pressed. The SMTP test works on FSMTP, so it tries what the fields show, and
 * FTesting holds the dialog open meanwhile.
 */
#include "mail/ui/LxMCSettingsDlg.h"

#include "foundation/DialogService.h"
#include "foundation/Format.h"
#include "foundation/LxVendor.h"
#include "foundation/Translate.h"
#include "foundation/ui/ActionList.h"
#include "mail/LxIMAPIdentity.h"
#include "mail/LxMailClientUser.h"
#include "mail/MailDomain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using foundation::MsgDlgBtn;
using foundation::MsgDlgType;

namespace {

// The part before the first "@" and the part after it; without "@" the whole text and nothing.
std::pair<QString, QString> splitAddress(const QString& Address)
{
    const qsizetype at = Address.indexOf(QLatin1Char('@'));
    if (at < 0)
        return { Address, QString() };
    return { Address.left(at), Address.mid(at + 1) };
}

// Returns the pointer it was given with its own type, so a widget can be created, named and stored
// in one expression.
template <class TWidget> TWidget* named(TWidget* Widget, const char* Name)
{
    Widget->setObjectName(QString::fromLatin1(Name));
    return Widget;
}

} // namespace

// Builds the controls, layouts and connections. Captions that need the application's name or the
// user's address stay empty until Prepare sets them.
TFormLxMCSettings::TFormLxMCSettings(QWidget* Owner)
    : TLxForm(QStringLiteral("TFormLxMCSettings"), foundation::FormBorder::Dialog, Owner)
{
    setObjectName(QStringLiteral("FormLxMCSettings"));
    setWindowTitle(_("Settings"));

    GbOrvanName = named(new QGroupBox(this), "GbOrvanName");
    LblOrvanName = named(new QLabel(_("Full Name:"), GbOrvanName), "LblOrvanName");
    EdOrvanFullName = named(new QLineEdit(GbOrvanName), "EdOrvanFullName");
    LblOrvanName->setBuddy(EdOrvanFullName);
    CbForward = named(new QCheckBox(GbOrvanName), "CbForward");
    EdForward = named(new QLineEdit(GbOrvanName), "EdForward");
    CbForwardKeep = named(new QCheckBox(GbOrvanName), "CbForwardKeep");
    auto* account = new QGridLayout(GbOrvanName);
    account->setVerticalSpacing(4);
    account->addWidget(LblOrvanName, 0, 0);
    account->addWidget(EdOrvanFullName, 0, 1);
    account->addWidget(CbForward, 1, 0);
    account->addWidget(EdForward, 1, 1);
    account->addWidget(CbForwardKeep, 2, 0, 1, 2);
    account->setColumnStretch(1, 1);

    GbSMTP = named(new QGroupBox(_("Server to use when sending E-mail messages"), this), "GbSMTP");
    // The two radio buttons exclude each other because they share the parent GbSMTP; moving one to
    // another parent would let both be checked.
    RbOrvan = named(new QRadioButton(GbSMTP), "RbOrvan");
    RbCustom = named(new QRadioButton(_("Custom (Insecure)"), GbSMTP), "RbCustom");
    CbLogin = named(new QCheckBox(_("Login required"), GbSMTP), "CbLogin");
    LblSMTP = named(new QLabel(_("SMTP Server:"), GbSMTP), "LblSMTP");
    EdSMTP = named(new QLineEdit(GbSMTP), "EdSMTP");
    LblUserName = named(new QLabel(_("Username:"), GbSMTP), "LblUserName");
    EdUserName = named(new QLineEdit(GbSMTP), "EdUserName");
    LblPassword = named(new QLabel(_("Password:"), GbSMTP), "LblPassword");
    EdPassword = named(new QLineEdit(GbSMTP), "EdPassword");
    EdPassword->setEchoMode(QLineEdit::Password);
    EdPassword->setStyleSheet(QStringLiteral("lineedit-password-character: %1").arg(QChar(u'*').unicode()));
    LblSMTP->setBuddy(EdSMTP);
    LblUserName->setBuddy(EdUserName);
    LblPassword->setBuddy(EdPassword);
    AcTestSMTP = named(new QAction(_("Test SMTP"), this), "AcTestSMTP");
    BtnTest = named(new QPushButton(AcTestSMTP->text(), GbSMTP), "BtnTest");
    // Push buttons in a QDialog are auto-default, so a focused Test button would take the Enter
    // key over from OK.
    BtnTest->setAutoDefault(false);
    auto* smtp = new QGridLayout(GbSMTP);
    smtp->setVerticalSpacing(4);
    smtp->addWidget(RbOrvan, 0, 0, 1, 2);
    smtp->addWidget(RbCustom, 0, 2);
    smtp->addWidget(CbLogin, 0, 3);
    smtp->addWidget(LblSMTP, 1, 0);
    smtp->addWidget(EdSMTP, 1, 1, 1, 2);
    smtp->addWidget(BtnTest, 1, 3);
    smtp->addWidget(LblUserName, 2, 0);
    smtp->addWidget(EdUserName, 2, 1);
    smtp->addWidget(LblPassword, 2, 2, Qt::AlignRight);
    smtp->addWidget(EdPassword, 2, 3);
    smtp->setColumnStretch(1, 1);
    smtp->setColumnStretch(3, 1);

    BtnOK = named(new QPushButton(_("&OK"), this), "BtnOK");
    BtnOK->setDefault(true);
    BtnCancel = named(new QPushButton(_("&Cancel"), this), "BtnCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(6);
    layout->addWidget(GbOrvanName);
    layout->addWidget(GbSMTP);
    layout->addLayout(buttons);
    setFixedSize(584, 265);

    // AL has to exist before the change handlers can run, because ForwardChange calls it.
    AL = new foundation::ActionList(this);
    AL->OnExecute(AcTestSMTP, [this] { AcTestSMTPExecute(); });
    AL->SetOnUpdate([this] { EventHandler(); });

    connect(BtnTest, &QPushButton::clicked, AcTestSMTP, &QAction::trigger);
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The name matters only for enabling OK, so a change goes straight to the update without a
    // handler that stores it.
    connect(EdOrvanFullName, &QLineEdit::textChanged, AL, &foundation::ActionList::UpdateActions);
    for (QCheckBox* box : { CbForward, CbForwardKeep })
        connect(box, &QCheckBox::toggled, this, &TFormLxMCSettings::ForwardChange);
    connect(EdForward, &QLineEdit::textChanged, this, &TFormLxMCSettings::ForwardChange);
    // Switching between the radio buttons toggles both, so SMTPChange runs twice; it derives
    // everything from the controls and gives the same result each time.
    for (QAbstractButton* box : std::initializer_list<QAbstractButton*> { RbOrvan, RbCustom, CbLogin })
        connect(box, &QAbstractButton::toggled, this, &TFormLxMCSettings::SMTPChange);
    for (QLineEdit* edit : { EdSMTP, EdUserName, EdPassword })
        connect(edit, &QLineEdit::textChanged, this, &TFormLxMCSettings::SMTPChange);
    // No signal has fired yet, so the first enabled states are set by hand.
    SMTPChange();
    AL->UpdateActions();
}

bool TFormLxMCSettings::EditSettings(
    TLxOffsiteMailIdentityList& Accounts, TLxOffsiteSMTP& SMTP, TLxMailClientUser& User)
{
    // Null when no window of the application is active; the dialog then has no parent and is not
    // centred.
    QWidget* mainWindow = QApplication::activeWindow();
    const auto dialog = std::make_unique<TFormLxMCSettings>(mainWindow);
    dialog->Prepare(Accounts, SMTP, User);
    if (mainWindow)
        dialog->CenterOnForm(*mainWindow);
    if (dialog->exec() != QDialog::Accepted)
        return false;
    User.Identity().FullName = dialog->EdOrvanFullName->text();
    Accounts.Assign(dialog->FAccounts);
    SMTP.Assign(dialog->FSMTP);
    return true;
}

// Must run before the dialog is shown: it also sets FOwnAddress, against which the forwarding
// address is checked.
void TFormLxMCSettings::Prepare(
    const TLxOffsiteMailIdentityList& UserAccounts, const TLxOffsiteSMTP& UserSMTP, const TLxMailClientUser& User)
{
    const TLxIMAPIdentity& identity = User.Identity();
    FOwnAddress = identity.ImapUserName().toLower() + QLatin1Char('@') + mail::MailDomain;
    const QString app = VendorInfo().AppName;
    GbOrvanName->setTitle(Format(_("%s Mail Account") + QStringLiteral(" (%s)"), { app, FOwnAddress }));
    CbForward->setText(Format(_("Forward your %s Mail to:"), { app }));
    CbForwardKeep->setText(Format(_("Keep a copy on %s"), { app }));
    RbOrvan->setText(Format(_("%s (Secure)"), { app }));

    FAccounts.Assign(UserAccounts);
    FSMTP.Assign(UserSMTP);

    // Each assignment runs its change handler, which writes the value into the working copies; the controls are
    // filled from the caller's objects, since the handlers rewrite the copies field by field as they go.
    const TLxOffsiteMailIdentityList& forward = UserAccounts;
    const TLxOffsiteSMTP& smtp = UserSMTP;
    EdOrvanFullName->setText(identity.FullName);
    // Ticking this box runs ForwardChange while EdForward is still empty, which sets
    // FAccounts.ForwardTo to an empty text. Reading the next value from FAccounts would therefore
    // lose the stored address.
    CbForward->setChecked(forward.ForwardInsteadOfFetch);
    EdForward->setText(forward.ForwardTo);
    CbForwardKeep->setChecked(forward.ForwardKeepCopy);
    RbOrvan->setChecked(!smtp.UseOffsiteSMTP);
    RbCustom->setChecked(smtp.UseOffsiteSMTP);
    CbLogin->setChecked(smtp.RequiresLogin);
    EdSMTP->setText(smtp.ServerName);
    EdUserName->setText(smtp.Username);
    EdPassword->setText(smtp.Password);
    // The setters emit no signal when the value stays the same, for example when an unticked box
    // is set to false, so both handlers are run once to bring the copies and enabled states into
    // line.
    ForwardChange();
    SMTPChange();
}

// The tests for blanks and for the own mailbox apply even with forwarding unticked, since
// ForwardChange stores the address either way.
bool TFormLxMCSettings::ForwardAddressValid(const QString& OwnAddress, const QString& Forward, bool ForwardChecked)
{
    // Tabs, line ends and other control characters count as blanks: no address holds them, and the server's
    // mail filter could not take them either.
    if (std::any_of(Forward.cbegin(), Forward.cend(),
            [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; }))
        return false;
    const auto [ownName, ownDomain] = splitAddress(OwnAddress.trimmed().toLower());
    const auto [name, domain] = splitAddress(Forward.trimmed().toLower());
    const QString host = QString(mail::MailHostName).trimmed().toLower();
    if (name == ownName && (domain.isEmpty() || domain == ownDomain || domain == host))
        return false;
    // An empty address is acceptable only while forwarding is off.
    return !ForwardChecked || !Forward.isEmpty();
}

bool TFormLxMCSettings::ForwardAddressValid() const
{
    return ForwardAddressValid(FOwnAddress, EdForward->text(), CbForward->isChecked());
}

// Stores all three forwarding values whichever control changed, then has the enabled states worked
// out again.
void TFormLxMCSettings::ForwardChange()
{
    FAccounts.ForwardInsteadOfFetch = CbForward->isChecked();
    FAccounts.ForwardTo = EdForward->text();
    FAccounts.ForwardKeepCopy = CbForwardKeep->isChecked();
    AL->UpdateActions();
}

void TFormLxMCSettings::SMTPChange()
{
    // The enabled states follow RbOrvan, while the stored choice below follows RbCustom; the two
    // agree once Prepare has checked one of the buttons.
    const bool custom = !RbOrvan->isChecked();
    // Name and password need both choices: with the custom server chosen and CbLogin unticked, the
    // server field is enabled and the login fields are not.
    const bool login = custom && CbLogin->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*> { CbLogin, LblSMTP, EdSMTP, BtnTest })
        control->setEnabled(custom);
    // BtnTest is connected to the action only through its click, so the action's enabled state has
    // to be set separately.
    AcTestSMTP->setEnabled(custom);
    for (QWidget* control : std::initializer_list<QWidget*> { LblUserName, EdUserName, LblPassword, EdPassword })
        control->setEnabled(login);
    // Takes the fields as they are, even disabled ones, so switching away from the custom server
    // does not discard its name and login.
    FSMTP.SetValues(
        RbCustom->isChecked(), EdSMTP->text(), CbLogin->isChecked(), EdUserName->text(), EdPassword->text());
}

void TFormLxMCSettings::EventHandler()
{
    const bool forwarding = CbForward->isChecked();
    const bool valid = ForwardAddressValid();
    EdForward->setEnabled(forwarding);
    // Keeping a copy can be chosen only once there is a valid address to forward to.
    CbForwardKeep->setEnabled(forwarding && valid);
    BtnOK->setEnabled(!EdOrvanFullName->text().isEmpty() && valid);
}

void TFormLxMCSettings::AcTestSMTPExecute()
{
    if (FTesting)
        return;
    // The test lets events run while it waits for the server: the dialog takes no input and cannot close until it
    // is over, since closing would free the settings under test.
    FTesting = true;
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool success = false;
    QString reason;
    {
        // Runs when the block ends, also on an exception, and so before the result message opens:
        // by then the cursor is normal and the dialog takes input again. Controls that SMTPChange
        // disabled stay disabled, since enabling the dialog does not override a child's own
        // setting.
        const auto restore = qScopeGuard([this] {
            QApplication::restoreOverrideCursor();
            setEnabled(true);
            FTesting = false;
        });
        success = FSMTP.TestLogin(&reason);
    }
    foundation::DialogService* dialogs = foundation::DialogService::instance();
    if (success)
        dialogs->messageDialog(
            this, _("Success - Could connect and log in."), MsgDlgType::Information, { MsgDlgBtn::OK }, {}, {});
    else
        // The reason (a refused login, no TLS on offer, a certificate not accepted) tells the user what to change.
        dialogs->messageDialog(this, _("Failure - Could not connect and log in.") + QStringLiteral("\\n\\n%s"),
            MsgDlgType::Error, { MsgDlgBtn::OK }, reason.trimmed(), {});
}

bool TFormLxMCSettings::CloseQuery()
{
    return !FTesting;
}

// QDialog's accept and reject both end here, so this one test holds back OK, Cancel and Esc while
// the server is being tried.
void TFormLxMCSettings::done(int result)
{
    if (FTesting)
        return;
    TLxForm::done(result);
}
