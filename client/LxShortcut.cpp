/*
 * Writes and opens small ini files that name a user, a file and the file's folder.
 * AcDesktopShortcutExecute builds the desktop path and the home-relative folder and saves them
 * through WriteShortcutFile. LoginFromShortcut reads the same keys back, turns the path into a
 * server folder, asks for the password and then calls the window's Login and OpenFileAt in that
 * order. Both directions apply isShortcutName, since the name becomes part of a path each time.
 */
#include "client/LxShortcut.h"

#include "client/MainSession.h"
#include "foundation/DialogService.h"
#include "foundation/Format.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/LxSystemDirs.h"
#include "foundation/Translate.h"
#include "platform/ini/IniFile.h"
#include "session/LocalFiles.h"
#include "session/ServerNames.h"
#include "session/Session.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The writer and the reader share these names; after a change, shortcuts already on a desktop
// would read as having no user and be refused.
const QString kSection = QStringLiteral("shortcut");
const QString kUserName = QStringLiteral("username");
const QString kFileName = QStringLiteral("filename");
const QString kPath = QStringLiteral("path");

// The unit's messages: plain and untranslated, with the file's path in Format's "%s".
void showPlainMessage(const QString& Text, const QString& FileName)
{
    foundation::DialogService* dialogs = foundation::DialogService::instance();
    // Without a dialog service the message goes to the trace, with the path already filled in.
    if (!dialogs) {
        DebugTrace(Format(Text, { FileName }));
        return;
    }
    dialogs->messageDialog(
        nullptr, Text, foundation::MsgDlgType::Custom, { foundation::MsgDlgBtn::OK }, FileName, QString());
}

QString withSlash(const QString& Folder)
{
    // An empty folder stays empty; adding the slash would turn it into "/", the root folder.
    if (Folder.isEmpty() || Folder.endsWith(QLatin1Char('/')))
        return Folder;
    return Folder + QLatin1Char('/');
}

} // namespace

QString GetShellFolder(int Index)
{
    // The case labels and the arguments of GetSpecialFolderPath are two different numberings: 4
    // here is 5 there.
    switch (Index) {
    case 0:
        return GetSpecialFolderPath(0);
    case 4:
        return GetSpecialFolderPath(5);
    case 5:
        return GetSpecialFolderPath(26);
    case 16:
        return GetSpecialFolderPath(28);
    case 19:
        return withSlash(QDir::tempPath());
    default:
        return QString();
    }
}

bool WriteShortcutFile(const QString& FileName, const QString& UserName, const QString& ItemName, const QString& Path)
{
    platform::ini::IniFile shortcut;
    // setValue refuses a value with a line break, which would start a key of its own.
    const bool written = shortcut.setValue(kSection, kUserName, UserName)
        && shortcut.setValue(kSection, kFileName, ItemName) && shortcut.setValue(kSection, kPath, Path)
        && shortcut.save(FileName);
    // A refused value ends the chain before save, so a file already there under that name is left
    // untouched.
    if (!written)
        showPlainMessage(QStringLiteral("Error creating \"%s\"!"), FileName);
    return written;
}

namespace client {

QString shortcutOpenFolder(const QString& Path)
{
    QStringList segments = Path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    segments.removeAll(QStringLiteral("."));
    // Whole segments are compared, so a folder named "a..b" passes.
    if (segments.contains(QStringLiteral("..")))
        return QString();
    // Only the top folder can carry a caption. The check for an empty list is needed because
    // first() requires an element.
    if (!segments.isEmpty())
        segments.first() = session::SpecialFolderOfCaption(specialFolderCaptions(), segments.first());
    // No segments join to an empty text, which leaves "/"; "_mymusic_//./sub/" gives
    // "/_mymusic_/sub".
    return QLatin1Char('/') + segments.join(QLatin1Char('/'));
}

QString shortcutPath(const QString& HomeDir, const QString& RemoteDir)
{
    QString folder = RemoteDir;
    // The added "/" keeps a sibling from matching: with HomeDir "/home/ann", "/home/ann/docs" ends
    // up as "docs", while "/home/anna" is not cut.
    if (!HomeDir.isEmpty() && (folder == HomeDir || folder.startsWith(HomeDir + QLatin1Char('/'))))
        folder = folder.mid(HomeDir.size());
    while (folder.startsWith(QLatin1Char('/')))
        folder.remove(0, 1);
    return folder;
}

bool isShortcutName(const QString& Name)
{
    return !session::IsUnsafeListedName(Name);
}

bool DesktopShortcutEnabled(quint8 ActiveView, const session::TFileFoundList& SelectedRows)
{
    // The size is tested before front(), which must not be called on an empty list.
    return ActiveView == 2 && SelectedRows.size() == 1 && SelectedRows.front().IsPlainFile()
        && isShortcutName(SelectedRows.front().Name());
}

QString AcDesktopShortcutExecute(session::Session& Core, const QString& UserName, const TFileFoundData& Entry)
{
    if (!isShortcutName(Entry.Name()))
        return QString();
    const QString desktop = GetShellFolder(0);
    // GetShellFolder's result ends with "/" unless it is empty; in that case this is just the bare
    // file name and serves only the error message below.
    const QString fileName = desktop + Entry.Name() + QStringLiteral(".nsc");
    // A user without a desktop folder still gets the file where file managers show the desktop.
    if (desktop.isEmpty() || !QDir().mkpath(desktop)) {
        showPlainMessage(QStringLiteral("Error creating \"%s\"!"), fileName);
        return QString();
    }
    DebugTrace(QStringLiteral("Creating desktop shortcut ") + fileName);
    // WriteShortcutFile has already shown its failure, so no second message follows.
    if (!WriteShortcutFile(
            fileName, UserName, Entry.Name(), shortcutPath(Core.session.HomeDir, Core.session.RemoteDir)))
        return QString();
    return fileName;
}

} // namespace client

bool LoginFromShortcut(client::ShortcutWindow& Window, const QString& FileName)
{
    if (!QFileInfo::exists(FileName)) {
        showPlainMessage(QStringLiteral("File \"%s\" not found"), FileName);
        return false;
    }
    platform::ini::IniFile shortcut;
    // After a failed load the user name is empty, and the check below refuses the shortcut
    // whatever the other values hold.
    const QString userName = shortcut.load(FileName) == platform::ini::IniFile::LoadResult::Read
        ? shortcut.value(kSection, kUserName, QString())
        : QString();
    const QString itemName = shortcut.value(kSection, kFileName, QString());
    const QString folder = client::shortcutOpenFolder(shortcut.value(kSection, kPath, QString()));
    // A shortcut without a user, or with a name or a folder that would leave the account's folders, is as unreadable
    // as a broken file.
    if (userName.isEmpty() || !client::isShortcutName(itemName) || folder.isEmpty()) {
        showPlainMessage(QStringLiteral("Error reading \"%s\"!"), FileName);
        return false;
    }

    foundation::DialogService* dialogs = foundation::DialogService::instance();
    QString password;
    // Cancelling and an empty password both end here, before any login is tried.
    if (!dialogs
        || !dialogs->inputQuery(
            itemName, Format(_("Enter password for account \"%s\""), { userName }), password, QLatin1Char('*'))
        || password.isEmpty())
        return false;

    quint8 reason = 0;
    if (!Window.Login(userName, password, reason))
        DebugTrace(QStringLiteral("Login failed"));
    // This is also called after a failed login; by ShortcutWindow's contract the file is opened
    // only while logged in.
    Window.OpenFileAt(itemName, folder, true);
    return true;
}
