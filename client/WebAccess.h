#pragma once

#include "client/FolderSharing.h"

#include <QString>

#include <functional>

namespace session {
class Session;
}

namespace client {

// What the web access dialog does with one folder or file of the folder on show: it reads the folder's web password
// file when it opens, and on OK switches web access and the web password through the session's `ftp`, asking and
// telling the user through the window's dialogs. Main thread.
class WebAccess
{
public:
    // The file that holds a folder's web password as its only line, inside the folder.
    static QString PasswordFileName();

    // ItemName: its name in the folder on show; WebName: the link's name when web access is on, else ItemName.
    WebAccess(session::Session& Core, QString ItemName, QString WebName, bool IsFolder, bool WebEnabled);

    // Reads the web password of a folder with web access; a failed read counts as no password.
    void LoadPassword();
    QString WebPassword() const { return FWebPassword; }
    bool HadPassword() const { return FHadPassword; }
    QString WebName() const { return FWebName; }
    bool IsFolder() const { return FIsFolder; }
    bool WebEnabled() const { return FWebEnabled; }

    // "Web Access Settings for "<item>"".
    QString Caption() const;
    // DescriptionFormat (two "%s") filled with "this folder" or "this file" and the product name.
    QString Description(const QString& DescriptionFormat) const;
    bool CanViewPassword(const QString& Typed) const;
    void ViewPassword();

    // What the user chose when pressing OK.
    struct Choice
    {
        bool EnableWebAccess = false;
        bool Protect = false;
        QString Password;
    };

    // The OK button. AskLegalWarning shows the legal warning and answers whether it was accepted; it is asked only
    // until the user has accepted it once. A busy connection (told by the session) keeps the dialog open.
    DialogOutcome Apply(const Choice& Chosen, const std::function<bool()>& AskLegalWarning);

private:
    bool ConfirmLegalWarning(const std::function<bool()>& AskLegalWarning);
    // False when the user cancelled the question for another web name.
    bool EnableWebAccess();
    void SetWebPassword(const QString& Password);
    QString PasswordPath() const;

    session::Session& FCore;
    QString FItemName;
    QString FWebName;
    bool FIsFolder;
    bool FWebEnabled;
    QString FWebPassword;
    bool FHadPassword = false;
};

} // namespace client
