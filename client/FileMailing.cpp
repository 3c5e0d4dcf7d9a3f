/*
 * Mails links and shared-folder logins in two steps: the user's message is stored in the home
 * folder, then a command names the entry, the recipients and the language. The upload must come
 * first, because the commands carry no message text themselves. The two line builders touch no
 * connection; they yield nothing when a value would break the line apart, and the senders treat
 * that like a message that was not stored. Both senders return nothing and tell the user the
 * result in message boxes.
 */
#include "client/FileMailing.h"

#include "client/GuiValues.h"
#include "client/LxUserData.h"
#include "foundation/DialogService.h"
#include "foundation/Format.h"
#include "foundation/LxConfig.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/Translate.h"
#include "session/LocalFiles.h"
#include "session/LxFtpClient.h"
#include "session/LxFtpUtils.h"
#include "session/ServerNames.h"
#include "session/Session.h"
#include "session/SingleTransfers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using foundation::MsgDlgBtn;
using foundation::MsgDlgType;

namespace client {

namespace {

// Two characters each, a backslash and the sign. MarketingArguments spells both out in its format
// text, so a change here must be made there too.
const QString kPairSeparator = QStringLiteral("\\&");
const QString kKeySeparator = QStringLiteral("\\=");

// Only the full two-character sequence counts: "a&b" passes, "a\&b" is refused.
bool HoldsSeparator(const QStringList& Values)
{
    for (const QString& value : Values)
        if (value.contains(kPairSeparator) || value.contains(kKeySeparator))
            return true;
    return false;
}

void Tell(
    session::Session& Core, const QString& Text, MsgDlgType Type, const QString& Arg1 = {}, const QString& Arg2 = {})
{
    Core.Window().Dialogs().messageDialog(nullptr, Text, Type, { MsgDlgBtn::OK }, Arg1, Arg2);
}

QString ServerPath(const session::Session& Core, const QString& Name)
{
    return Core.session.RemoteDir + QLatin1Char('/') + Name;
}

} // namespace

QString MailMessageFileName()
{
    return QStringLiteral(".mail_message");
}

QString SharingInfoMessageFileName()
{
    return QStringLiteral(".shared_folder_info_message");
}

std::optional<QString> MailALinkLine(
    const QString& Script, const QString& User, const QString& Path, const QString& Recipients, const QString& Language)
{
    if (HoldsSeparator({ User, Path, Recipients, Language }))
        return std::nullopt;
    // The keys go to the server as spelled here, "recepient" included. User "ann" and path
    // "/h/a.txt" give "username\=ann\&filename\=/h/a.txt\&recepient\=..." after the script.
    const QStringList pairs {
        QStringLiteral("username") + kKeySeparator + User,
        QStringLiteral("filename") + kKeySeparator + Path,
        QStringLiteral("recepient") + kKeySeparator + Recipients,
        QStringLiteral("language") + kKeySeparator + Language,
    };
    return QStringLiteral("MAILALINK ") + Script + QLatin1Char(' ') + pairs.join(kPairSeparator);
}

std::optional<QString> MarketingArguments(
    const QString& Recipients, const QString& Path, const QString& DisplayName, const QString& Language)
{
    if (HoldsSeparator({ Recipients, Path, DisplayName, Language }))
        return std::nullopt;
    return Format(
        QStringLiteral("email=%s\\&path=%s\\&fname=%s\\&lang=%s"), { Recipients, Path, DisplayName, Language });
}

QString RecipientLines(const QString& Recipients)
{
    return QString(Recipients).replace(QLatin1Char(','), QLatin1Char('\n'));
}

QString WebLinkName(const QString& Address)
{
    // "host/s/abc//" loses both end slashes and gives "abc". Without any slash lastIndexOf is -1,
    // so mid(0) returns the whole text; slashes alone give an empty name.
    QString trimmed = Address;
    while (trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

bool UploadTextFile(session::Session& Core, const QString& Text, const QString& FileName)
{
    const QString local = Core.files.TempFileName(FileName);
    if (local.isEmpty())
        return false;
    QString lines = Text;
    // All line ends become a single LF first, so that the last replacement cannot turn a CR LF
    // into CR CR LF. "a\r\nb\rc" ends as three lines, each with CR LF; an empty text stays empty.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (!lines.isEmpty() && !lines.endsWith(QLatin1Char('\n')))
        lines += QLatin1Char('\n');
    lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));

    QFile file(local);
    const QByteArray bytes = lines.toUtf8();
    bool stored = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    // Closed before the upload, which reads the file by its path, so that buffered bytes are on
    // the disk by then.
    file.close();
    if (stored)
        stored = Core.Single().UploadQuiet(local, Core.session.HomeDir + QLatin1Char('/') + FileName);
    else
        DebugTrace(QStringLiteral("Couldn't write ") + local);
    // Runs after a failure as well. The file goes first because rmdir removes only an empty
    // folder.
    QFile::remove(local);
    QDir().rmdir(QFileInfo(local).path());
    return stored;
}

void MailFileLinks(
    session::Session& Core, const QStringList& FileNames, const QString& Recipients, const QString& Message)
{
    // One upload serves the whole loop, since each file's mail carries the same message.
    const bool stored = UploadTextFile(Core, Message, MailMessageFileName());
    const QString script = ExpandUrlMacros(ClientConfig().ScriptMailALink);
    for (const QString& name : FileNames) {
        if (session::IsUnsafeListedName(name))
            continue;
        const std::optional<QString> line
            = MailALinkLine(script, UserData().UserName, ServerPath(Core, name), Recipients, ClientConfig().Language);
        // A new reply for each file, so that the 200 of the file before cannot count for one whose
        // command was not sent.
        session::CommandReply reply;
        if (stored && line) {
            // The lock lives only as long as this if statement and is free again before the result
            // box opens.
            if (const auto lock = Core.LockCommand(); lock.owns_lock())
                reply = Core.ftp().RawCommand(*line);
            DebugTrace(QStringLiteral("MAILALINK ftp.LastResponse = ") + reply.Text);
        }
        if (reply.Code == 200)
            Tell(Core,
                _("A link to the file \"%s\" has been sent to: \\n%s\\n\\nPlease do not move or delete this file until "
                  "it "
                  "has been downloaded by the recipients."),
                MsgDlgType::Information, name, RecipientLines(Recipients));
        else
            Tell(Core,
                _("Couldn't mail a link to the file \"%s\".\\n\\nPlease contact support if the problem persists."),
                MsgDlgType::Error, name);
    }
}

void MailSharingInfo(session::Session& Core, const QString& Folder, const QString& Recipients, const QString& Message)
{
    const QString displayName = session::ToDisplayNames(Core, Folder, true);
    const bool stored = UploadTextFile(Core, Message, SharingInfoMessageFileName());
    const std::optional<QString> arguments
        = MarketingArguments(Recipients, ServerPath(Core, Folder), displayName, ClientConfig().Language);
    if (!stored || !arguments) {
        Tell(Core, _("Failed to send e-mail, please try again later."), MsgDlgType::Information);
        return;
    }
    DebugTrace(QStringLiteral("MARKETING ") + *arguments);
    QString reply;
    // The reply text is not used; the code alone decides. 201 is a failure here although it lies
    // in the 2xx range.
    const int code = SendSiteCommand(Core, Core.ftp(), QStringLiteral("MARKETING"), *arguments, reply);
    if (code == 200)
        Tell(Core, _("An e-mail with the username and password to the shared folder \"%s\" has been sent to:\\n%s"),
            MsgDlgType::Information, displayName, RecipientLines(Recipients));
    else if (code == 201)
        Tell(Core, _("Failed to send e-mail, please try again later."), MsgDlgType::Information);
    else if (code == 450)
        DebugTrace(QStringLiteral("450"));
}

} // namespace client
