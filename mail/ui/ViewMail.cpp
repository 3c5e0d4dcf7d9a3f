#include "mail/ui/ViewMail.h"
#include "mail/ui/LxMCWriteFrame.h"

#include "foundation/ui/ActionList.h"
#include "mail/LxIMAPIdentity.h"
#include "mail/LxMailClientUser.h"
#include "mail/ui/LxMCListFrame.h"
#include "mail/ui/LxMCReadFrame.h"
#include "mail/ui/MessageOpeners.h"

#include <QFrame>
#include <QVBoxLayout>

TMailView::TMailView(TEmbeddedFormPanel* Panel, session::Session& Core, mail::MailUserData& User,
    mail::MailViewWindow& Window, std::shared_ptr<platform::Clock> Clock)
    : TLxView(Panel)
    , pnlClient(new QFrame(this))
    , fmList(new TLxFrameList(pnlClient))
    , FCore(Core, User, Window, *this, std::move(Clock))
{
    setObjectName(QStringLiteral("MailView"));
    TLxFrameWrite::Register();
    pnlClient->setObjectName(QStringLiteral("pnlClient"));
    pnlClient->setFrameShape(QFrame::NoFrame);
    fmList->setObjectName(QStringLiteral("fmList"));
    auto* panelLayout = new QVBoxLayout(pnlClient);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(fmList);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pnlClient);
    ActionList = fmList->ActionList;
    FormCreate(Window);
}

TMailView::~TMailView()
{
    fmList->FGlobalReconnectEventTrigger = nullptr;
}

void TMailView::FormCreate(mail::MailViewWindow& Window)
{
    fmList->FGlobalReconnectEventTrigger = [&Window](QObject*) { Window.MailConnectionLost(); };
    // A message opened for reading stores its new flags through the user's own IMAP session.
    mail::SetFlagStore([](TLxMailClientUser* User, TLxMessage& Message) { User->Identity().StoreFlags(Message); });
    // Messages opened from the list are read in the reading frame.
    TLxFrameRead::Register();
}

TLxMailClientUser* TMailView::MailClientUser() const
{
    return fmList->MailClientUser();
}

void TMailView::SetMailClientUser(TLxMailClientUser* User)
{
    fmList->SetMailClientUser(User);
}

void TMailView::GetMail()
{
    fmList->AcGetMailExecute();
}

void TMailView::SetFrameEnabled(bool Enabled)
{
    fmList->setEnabled(Enabled);
}
