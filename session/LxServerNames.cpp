/*
 * Turns server paths into the text shown to users, cuts paths down to a part relative to a folder,
 * and classifies listed names. ToDisplayNames does the name substitution. GetDisplayPath strips
 * the home folder, calls it and switches to backslashes, and GetDisplayName then takes the last
 * part of that result. The classifying functions look a name up in the host's lists, and
 * IsOrdinaryEntry combines them. No state is kept here, so results follow the host's current
 * folders and captions.
 */
#include "session/LxServerNames.h"

#include "foundation/LxStrUtils.h"
#include "foundation/Translate.h"
#include "session/SessionHost.h"

#include <array>

namespace {

// The folder of shares from other users, as the server names it.
const QString kSharedFolderServerName = QStringLiteral("_XyAQ23__9ui");

// In the order of the host's SpecialFolderCaptions, which is not the order of its SpecialFolders.
const std::array<QString, 7> kCaptionedFolders {
    QStringLiteral("_mybackups_"),
    QStringLiteral("_mymusic_"),
    QStringLiteral("_myphotoalbum_"),
    QStringLiteral("_myvideos_"),
    QStringLiteral("_myworkfiles_"),
    QStringLiteral("._myblog_"),
    QStringLiteral("_mydropbox_"),
};

QString replaceFirst(const QString& text, const QString& what, const QString& by, Qt::CaseSensitivity cs)
{
    const qsizetype at = text.indexOf(what, 0, cs);
    return at < 0 ? text : QString(text).replace(at, what.size(), by);
}

// The text after the first occurrence of What in any case; null when What does not occur.
QString textAfter(const QString& text, const QString& what)
{
    const qsizetype at = text.indexOf(what, 0, Qt::CaseInsensitive);
    return at < 0 ? QString() : text.mid(at + what.size());
}

QString withoutLeadingSlash(const QString& text)
{
    return text.startsWith(QLatin1Char('/')) ? text.mid(1) : text;
}

} // namespace

QString ToDisplayNames(const SessionHost& Host, const QString& Path, bool Force)
{
    if (Path.isEmpty() || Path == QLatin1String("/"))
        return Path;
    if (Path == QLatin1String(".."))
        return _("Up one directory");
    // Without Force, names are translated only while the host is in its home folder; callers that
    // pass a path of their own set Force.
    if (!Force && !Host.InHomeFolder())
        return Path;
    QString text = Path;
    text.replace(kSharedFolderServerName, _("Shared Folder"));
    // Matches in any case but only once: in "INBOX/inbox" just the first part changes.
    text = replaceFirst(text, QStringLiteral("Inbox"), _("Inbox"), Qt::CaseInsensitive);
    const QStringList& captions = Host.SpecialFolderCaptions;
    // Captions pair with server names by index. If the host has fewer captions, the remaining
    // server names stay untranslated.
    for (qsizetype i = 0; i < qsizetype(kCaptionedFolders.size()) && i < captions.size(); ++i)
        text.replace(kCaptionedFolders.at(i), captions.at(i));
    text.replace(QStringLiteral("._mywebfiles_"), _("Web Files"));
    return text;
}

QString GetDisplayPath(const SessionHost& Host, const QString& ServerPath)
{
    QString path = ServerPath;
    const QString homePrefix = Host.session.HomeDir + QLatin1Char('/');
    // The check is needed because textAfter gives null without a match, which would lose a path
    // outside the home folder. With home "/home/u", "/home/u/docs/a.txt" becomes "docs/a.txt" here
    // and "docs\a.txt" below.
    if (!Host.session.HomeDir.isEmpty() && path.contains(homePrefix))
        path = textAfter(path, homePrefix);
    path = ToDisplayNames(Host, path, true);
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return CollapseSlashes(path);
}

QString GetDisplayName(const SessionHost& Host, const QString& ServerPath)
{
    return TextAfterLast(QStringLiteral("\\"), GetDisplayPath(Host, ServerPath));
}

QString GetRelativeDisplayPath(const SessionHost& Host, const QString& ServerPath)
{
    QString path = textAfter(GetDisplayPath(Host, ServerPath), Host.session.RemoteDir);
    if (path.isEmpty())
        path = GetDisplayName(Host, ServerPath);
    return withoutLeadingSlash(path);
}

QString DisplayLastSegment(const SessionHost& Host, const QString& ServerPath)
{
    const qsizetype slash = ServerPath.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return ToDisplayNames(Host, ServerPath, true);
    // Only the last segment is translated; the folders before it keep their server names. For
    // "/a/_mymusic_" the slash is at 2, so "/a/" is kept as it is.
    return ServerPath.left(slash + 1) + ToDisplayNames(Host, ServerPath.mid(slash + 1), true);
}

QString RelativeServerPath(const QString& Path, const QString& Base)
{
    const QString shown = _("Shared Folder");
    // Base and Path get the same substitution, so they still match when one holds the server name
    // and the other the shown name.
    const QString base = replaceFirst(Base, kSharedFolderServerName, shown, Qt::CaseSensitive);
    QString path = textAfter(replaceFirst(Path, kSharedFolderServerName, shown, Qt::CaseSensitive), base);
    // Path "/x/a/b" with Base "/x/a" gives "b"; a Path equal to Base leaves nothing, so Base's
    // last segment "a" is used.
    if (path.isEmpty())
        path = TextAfterLast(QStringLiteral("/"), base);
    return withoutLeadingSlash(path);
}

void SplitHomePath(const SessionHost& Host, const QString& ServerPath, QString& Name, QString& Folder)
{
    // An empty HomeDir would make the prefix a bare "/", which matches at the first slash of any
    // path.
    const QString rest
        = Host.session.HomeDir.isEmpty() ? QString() : textAfter(ServerPath, Host.session.HomeDir + QLatin1Char('/'));
    Folder = TextBeforeLast(QStringLiteral("/"), rest);
    Name = TextAfterLast(QStringLiteral("/"), rest);
}

QString JoinRemoteDir(const SessionHost& Host, const QString& Name)
{
    return Host.session.RemoteDir + QLatin1Char('/') + Name;
}

bool IsGroupFolder(const SessionHost& Host, const QString& Name)
{
    return Host.GroupFolders.contains(Name);
}

bool IsSharedFolder(const SessionHost& Host, const QString& Name)
{
    return Host.SharedFolders.contains(Name);
}

bool IsSpecialFolderHere(const SessionHost& Host, const QString& Name)
{
    return Host.SpecialFolders.contains(Name) && Host.InHomeFolder();
}

bool HasWebLink(const SessionHost& Host, const QString& Name)
{
    return Host.session.WebLinks.HasLink(Name);
}

bool IsOrdinaryEntry(const SessionHost& Host, const QString& Name)
{
    return !IsSpecialFolderHere(Host, Name) && !IsSharedFolder(Host, Name) && !IsGroupFolder(Host, Name)
        && !HasWebLink(Host, Name);
}
