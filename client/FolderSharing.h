#pragma once

#include <QString>

namespace session {
class Session;
}

namespace client {

// How a dialog's OK ended: close with OK, close with Cancel, or stay open (the focus back in the password).
enum class DialogOutcome { Ok, Cancel, StayOpen };

// "View current password" of the sharing and web access dialogs: asks for the account password and, when it is
// the login's, shows FolderPassword; a wrong one is told, a cancelled or empty one does nothing.
void ShowFolderPassword(session::Session& Core, const QString& FolderPassword);

// The permission items of the sharing dialog, in the order they are listed; NoPermission when none is selected.
enum SharingPermission : int {
    NoPermission = -1,
    FullPermission = 0,
    ReadOnlyPermission = 1,
    StreamOnlyPermission = 2
};

// What the sharing dialog does with one folder of the folder on show: it reads the folder's state as the caller
// found it, and on OK changes the server's sharing step by step (permission, password, removal of the share)
// through the session's `ftp`, telling the user through the window's dialogs. The server is changed while OK is
// handled, so a dialog that stays open may already have sent the permission command. Main thread.
class FolderSharing
{
public:
    // The folder's state when the dialog opens.
    struct State
    {
        QString Folder; // its name in the folder on show
        QString Password; // empty when not shared
        bool IsShared = false;
        bool ReadOnly = false;
        bool StreamOnly = false;
    };

    // What the user chose when pressing OK.
    struct Choice
    {
        bool Share = false;
        int Permission = NoPermission;
        QString Password;
    };

    FolderSharing(session::Session& Core, State Initial);

    // "Sharing for "<folder>"".
    QString Caption() const;
    // The permission item selected when the dialog opens; none for a folder not shared.
    int InitialPermission() const;
    // Whether "View current password" may be pressed while the password edit holds Typed.
    bool CanViewPassword(const QString& Typed) const;
    // Asks for the account password and shows the folder's password when it is the login's.
    void ViewPassword();

    // The OK button: changes the server's sharing as chosen. A busy connection (told by the session) keeps the
    // dialog open.
    DialogOutcome Apply(const Choice& Chosen);
    // After an OK that closed with OK: a share was made or its password set in it, so the caller offers to mail the
    // login information.
    bool MailInfo() const { return FMailInfo; }

private:
    enum class PasswordResult { Rejected, Set, Failed };

    int Site(const QString& Name, const QString& Args);
    QString FolderPath() const;
    PasswordResult SetFolderPassword(const QString& Password);
    bool RemoveFolderPassword();
    void Tell(const QString& Text, bool Error);

    session::Session& FCore;
    State FState;
    bool FMailInfo = false;
};

} // namespace client
