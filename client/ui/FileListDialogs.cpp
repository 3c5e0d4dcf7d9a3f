/*
 * Runs the file list commands that need a dialog. Those that work on entries take them from App
 * before any dialog opens and return quietly when there are none. The sharing and web access
 * commands fill their dialog from the session's current state, while the mailing commands test the
 * quota before asking for recipients. SendSharingInfo is the last step of two commands and leaves
 * the choice of folder to its caller.
 */
#include "client/ui/FileListDialogs.h"

#include "client/AccountUsage.h"
#include "client/ClientApp.h"
#include "client/FileMailing.h"
#include "client/MainRoutines.h"
#include "client/ui/DropboxSettingsDlg.h"
#include "client/ui/MailLinkDlg.h"
#include "client/ui/MailSharedFolderInfoDlg.h"
#include "client/ui/SharingDlgNew.h"
#include "client/ui/WebAccessDlg.h"
#include "foundation/DialogService.h"
#include "foundation/Translate.h"
#include "session/LxFtpUtils.h"
#include "session/ServerNames.h"

namespace client {

void miSharingClick(ClientApp& App, QWidget* Parent)
{
    const session::TFileFoundList selected = App.EntriesToActOn();
    if (selected.empty())
        return;
    session::Session& core = App.Core();
    const QString name = selected.front().Name();
    TfrmSharingNew dialog(core, Parent);
    // The dialog must know the folder's present state before exec. These lookups go by the bare
    // entry name, whereas the link lookups in acWebAccessExecute need the full path.
    GetFolderPassword(core, name, dialog.Password);
    dialog.IsShared = core.SharedFolders.contains(name);
    dialog.ReadOnly = GetProtectedFolders(core).contains(name);
    dialog.StreamOnly = GetStreamOnlyFolders(core).contains(name);
    dialog.Folder = name;
    if (dialog.exec() != foundation::mrOk)
        return;
    // The question comes only when the dialog set MailInfo. Declining it, or cancelling the mail
    // dialog, still reaches the refresh below, because the sharing dialog has already closed with
    // OK.
    if (dialog.MailInfo
        && App.Dialogs().messageDialog(Parent,
               _("Do you want to send login information for this shared folder to someone?"),
               foundation::MsgDlgType::Confirmation, { foundation::MsgDlgBtn::Yes, foundation::MsgDlgBtn::No },
               QString(), QString())
            == foundation::mrYes)
        SendSharingInfo(App, name, Parent);
    App.RefreshList();
}

void acWebAccessExecute(ClientApp& App, QWidget* Parent)
{
    const session::TFileFoundList selected = App.EntriesToActOn();
    if (selected.empty())
        return;
    session::Session& core = App.Core();
    const TFileFoundData& entry = selected.front();
    // Links are looked up by full remote path: RemoteDir "/docs" and entry "a.txt" give
    // "/docs/a.txt".
    const QString path = core.session.RemoteDir + QLatin1Char('/') + entry.Name();
    const bool webEnabled = core.session.WebLinks.HasLink(path);
    // An existing link keeps the name in its address; otherwise the entry's own name is the
    // proposal.
    const QString webName = webEnabled ? WebLinkName(core.session.WebLinks.GetUrl(path)) : entry.Name();
    TfrmWebAccess dialog(core, Parent);
    if (dialog.Execute(entry.Name(), webName, IsFolderItem(entry), webEnabled))
        App.RunAction(QStringLiteral("AcRefreshDir"));
}

void acDropboxSettingsExecute(ClientApp& App, QWidget* Parent)
{
    // The result is dropped, as no list refresh depends on it.
    TfrmDropboxSettings dialog(App.Core(), Parent);
    dialog.Execute();
}

void miMailFilesToClick(ClientApp& App, QWidget* Parent)
{
    // The rows are taken before the dialog: the popup's record of them goes while the dialog runs.
    QStringList names;
    for (const TFileFoundData& entry : App.EntriesToActOn())
        names.append(entry.Name());
    if (names.isEmpty() || CheckQuotaExceeded(App.Core()))
        return;
    TdlgMailLink dialog(Parent);
    if (dialog.exec() != foundation::mrOk)
        return;
    MailFileLinks(App.Core(), names, dialog.Recipients, dialog.Message);
}

void miSendSharingInfoClick(ClientApp& App, QWidget* Parent)
{
    const session::TFileFoundList selected = App.EntriesToActOn();
    if (selected.empty() || CheckQuotaExceeded(App.Core()))
        return;
    SendSharingInfo(App, selected.front().Name(), Parent);
}

void SendSharingInfo(ClientApp& App, const QString& FolderName, QWidget* Parent)
{
    TdlgMailSharedFolderInfo dialog(Parent);
    // Only the dialog gets the display form; the mailing below needs FolderName unchanged.
    dialog.FolderName = session::ToDisplayNames(App.Core(), FolderName, true);
    if (dialog.exec() != foundation::mrOk)
        return;
    MailSharingInfo(App.Core(), FolderName, dialog.Recipients, dialog.Message);
}

} // namespace client
