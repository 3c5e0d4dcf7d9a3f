#include "mail/LxMCDataClasses.h"

#include "foundation/Translate.h"
#include "foundation/U_Strings.h"
#include "platform/imap/ImapUtf7.h"

#include <QStringList>

namespace ImapUtf7 = platform::imap::ImapUtf7;

const QString imapDrafts = QStringLiteral("INBOX.Drafts");
const QString imapSent = QStringLiteral("INBOX.Sent");
const QString imapTrash = QStringLiteral("INBOX.Trash");

namespace {

const QString imapInbox = QStringLiteral("INBOX");
const QString imapPrefix = QStringLiteral("INBOX.");

// The text between the last "<" and the next ">" (to the end when no ">" follows); Text itself without "<". The
// address in angle brackets ends a mailbox; a "<" before it belongs to a quoted name ("\"a<b\" <c@d>").
QString angleAddress(const QString& Text)
{
    const qsizetype open = Text.lastIndexOf(QLatin1Char('<'));
    if (open < 0)
        return Text;
    const qsizetype close = Text.indexOf(QLatin1Char('>'), open + 1);
    return close < 0 ? Text.mid(open + 1) : Text.mid(open + 1, close - open - 1);
}

} // namespace

bool SameMailAddress(const QString& A, const QString& B)
{
    return angleAddress(A).toUpper() == angleAddress(B).toUpper();
}

QString ExtractMailAddress(const QString& Text)
{
    if (!Text.contains(QLatin1Char('@')))
        return QString();
    const qsizetype open = Text.lastIndexOf(QLatin1Char('<'));
    if (open < 0 || Text.indexOf(QLatin1Char('>'), open + 1) < 0)
        return Text;
    return angleAddress(Text);
}

QString HtmlToPlainText(const QString& Html)
{
    QString text;
    text.reserve(Html.size());
    bool inTag = false;
    for (const QChar c : Html) {
        if (c == QLatin1Char('<'))
            inTag = true;
        else if (c == QLatin1Char('>'))
            inTag = false;
        else if (!inTag)
            text += c;
    }
    DecodeHtmlEntities(text);
    return text;
}

const QString ForbiddenFolderChars = QStringLiteral("\\.!?:\"<\\>|*'");

bool HasForbiddenFolderChars(const QString& Name, bool AllowDot)
{
    for (const QChar c : Name) {
        if (ForbiddenFolderChars.contains(c) && !(AllowDot && c == QLatin1Char('.')))
            return true;
    }
    return false;
}

bool IsSystemFolder(const QString& ImapName)
{
    return ImapName == imapInbox || ImapName == imapSent || ImapName == imapDrafts || ImapName == imapTrash;
}

bool IsTrashFolder(const QString& ImapName)
{
    return ImapName == imapTrash;
}

// The prefixes are compared at the start of the names only: a folder whose name holds "INBOX." further in (say
// "Archive.INBOX.2019") is a folder of its own, not one below the Inbox.
QString DisplayToImapName(const QString& DisplayName)
{
    const QString inbox = _("Inbox");
    const QString prefix = inbox + QLatin1Char('.');
    if (DisplayName == inbox)
        return imapInbox;
    if (DisplayName == prefix + _("Drafts"))
        return imapDrafts;
    if (DisplayName == prefix + _("Sent"))
        return imapSent;
    if (DisplayName == prefix + _("Trash"))
        return imapTrash;
    if (DisplayName.startsWith(prefix))
        return imapPrefix + ImapUtf7::encode(DisplayName.mid(prefix.size()));
    return ImapUtf7::encode(DisplayName);
}

QString ImapToDisplayName(const QString& ImapName)
{
    if (ImapName == imapInbox)
        return _("Inbox");
    if (ImapName == imapDrafts)
        return _("Inbox.Drafts");
    if (ImapName == imapSent)
        return _("Inbox.Sent");
    if (ImapName == imapTrash)
        return _("Inbox.Trash");
    if (ImapName.startsWith(imapPrefix))
        return _("Inbox") + QLatin1Char('.') + ImapUtf7::decode(ImapName.mid(imapPrefix.size()));
    return ImapUtf7::decode(ImapName);
}
