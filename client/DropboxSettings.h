#pragma once

#include "client/FolderSharing.h"

#include <QString>

namespace session {
class Session;
}

namespace client {

// What the Postslot dialog does with the account's web upload folder ("_mydropbox_" in the home folder), whose
// settings are two plain files the service reads: ".enable" (present: uploads are on; its line the folder's
// maximum size in MB) and ".dropboxpassword" (the visitors' password, possibly empty). It reads them when the
// dialog opens and writes them on OK through the session's `ftp`, telling the user through the window's dialogs.
// Main thread.
class DropboxSettings
{
public:
    static QString FolderName();
    // The size shown when the folder has no readable size of its own.
    static constexpr int kDefaultSize = 200;

    explicit DropboxSettings(session::Session& Core);

    // Reads both files; a file that cannot be read counts as missing (size kDefaultSize, no password).
    void Load();
    bool Enabled() const { return FEnabled; }
    int Size() const { return FSize; }
    QString Password() const { return FPassword; }

    // The size's upper bound: the account's quota in whole MB; 0 for no bound, when the quota is unknown or below
    // 1 MB (a bound of 0 would force the size to 0).
    int SizeMaximum() const;
    // The size's step from Value: 99 at 1, else 100, so that the steps go 1, 100, 200, ...
    static int SizeStep(int Value);

    bool CanViewPassword() const { return !FPassword.isEmpty(); }
    void ViewPassword();

    // The OK button: a password that is neither empty nor valid keeps the dialog open (the user was told);
    // otherwise the password file is written (a failure is told) and ".enable" written with Size or deleted. A
    // failed write or delete of ".enable" is told and keeps the dialog open; so does a busy connection, which the
    // session tells.
    DialogOutcome Apply(bool Enable, const QString& NewPassword, int Size);

private:
    QString FilePath(const QString& Name) const;
    bool ReadText(const QString& Name, QString& Text);
    bool Store(const QString& Name, const QString& Text);
    bool EnableFileExists();

    session::Session& FCore;
    bool FEnabled = false;
    int FSize = kDefaultSize;
    QString FPassword;
};

} // namespace client
