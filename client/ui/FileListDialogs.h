#pragma once

#include <QString>

class QWidget;

namespace client {

class ClientApp;

// The file list's commands that open a dialog of their own, on the entries to act on of App's list (see
// ClientApp::EntriesToActOn); Parent owns the dialogs and the questions. Main thread.

// The sharing dialog of the first entry; afterwards, when asked for, its login information mailed, and the list
// refreshed.
void miSharingClick(ClientApp& App, QWidget* Parent);
// The web access dialog of the first entry; the list refreshed when it changed the entry's link.
void acWebAccessExecute(ClientApp& App, QWidget* Parent);
void acDropboxSettingsExecute(ClientApp& App, QWidget* Parent);
// Asks for recipients and a message and mails them links to the entries.
void miMailFilesToClick(ClientApp& App, QWidget* Parent);
void miSendSharingInfoClick(ClientApp& App, QWidget* Parent);
// Asks for recipients and a message and mails them the login information of the shared folder FolderName of the
// folder on show.
void SendSharingInfo(ClientApp& App, const QString& FolderName, QWidget* Parent);

} // namespace client
