/*
 * Turns server paths into text for the user by cutting prefixes and replacing known names, and
 * classifies entry names by lists kept in the session. GetDisplayName and GetRelativeDisplayPath
 * build on GetDisplayPath, which cuts the home folder and then calls ToDisplayNames with Force
 * set. Results follow the session's current folders and captions and the translation, so the same
 * path can read differently later.
 */
#include "session/ServerNames.h"

#include "foundation/LxStrUtils.h"
#include "foundation/Translate.h"
#include "session/Session.h"

#include <array>

namespace session {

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

QString ToDisplayNames(const Session& Core, const QString& Path, bool Force)
{
    if (Path.isEmpty() || Path == QLatin1String("/"))
        return Path;
    // Stands before the home-folder test because ".." is translated in every folder, with or
    // without Force.
    if (Path == QLatin1String(".."))
        return _("Up one directory");
    if (!Force && !Core.InHomeFolder())
        return Path;
    QString text = Path;
    text.replace(kSharedFolderServerName, _("Shared Folder"));
    // Matches a plain substring and changes the first hit only: in "inbox/Inbox" the second word
    // stays.
    text = replaceFirst(text, QStringLiteral("Inbox"), _("Inbox"), Qt::CaseInsensitive);
    const QStringList& captions = Core.SpecialFolderCaptions;
    // Both lists are walked by one index, so their order must agree. The second bound keeps names
    // without a caption in server form when the captions are not filled.
    for (qsizetype i = 0; i < qsizetype(kCaptionedFolders.size()) && i < captions.size(); ++i)
        text.replace(kCaptionedFolders.at(i), captions.at(i));
    text.replace(QStringLiteral("._mywebfiles_"), _("Web Files"));
    return text;
}

QString SpecialFolderOfCaption(const QStringList& Captions, const QString& Name)
{
    // The position in Captions selects the server name, by exact case. The upper bound covers a
    // caption list longer than the table.
    const qsizetype at = Captions.indexOf(Name);
    return at >= 0 && at < qsizetype(kCaptionedFolders.size()) ? kCaptionedFolders.at(at) : Name;
}

QString GetDisplayPath(const Session& Core, const QString& ServerPath)
{
    QString path = ServerPath;
    // The added slash keeps "/u/ann" from matching "/u/anna/x". It also means that the home
    // folder's own path, without a trailing slash, is not cut.
    const QString homePrefix = Core.session.HomeDir + QLatin1Char('/');
    if (!Core.session.HomeDir.isEmpty() && path.contains(homePrefix))
        path = textAfter(path, homePrefix);
    // With home "/u/ann", "/u/ann/_mymusic_//a.mp3" is now "_mymusic_//a.mp3"; this makes it "My
    // Music//a.mp3" with English captions, and the loop below leaves "My Music/a.mp3". Three
    // slashes in a row need two rounds of that loop.
    path = ToDisplayNames(Core, path, true);
    // Only the separators collapse: a backslash is a character of a name here.
    while (path.contains(QStringLiteral("//")))
        path.replace(QStringLiteral("//"), QStringLiteral("/"));
    return path;
}

QString GetDisplayName(const Session& Core, const QString& ServerPath)
{
    return TextAfterLast(QStringLiteral("/"), GetDisplayPath(Core, ServerPath));
}

QString GetRelativeDisplayPath(const Session& Core, const QString& ServerPath)
{
    // RemoteDir is sought in text that has already lost its home prefix and had names replaced.
    // Where it no longer occurs, textAfter returns null and the display name is used instead.
    QString path = textAfter(GetDisplayPath(Core, ServerPath), Core.session.RemoteDir);
    if (path.isEmpty())
        path = GetDisplayName(Core, ServerPath);
    return withoutLeadingSlash(path);
}

QString DisplayLastSegment(const Session& Core, const QString& ServerPath)
{
    const qsizetype slash = ServerPath.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return ToDisplayNames(Core, ServerPath, true);
    // The slash stays with the untouched left part: "/a/_mymusic_" becomes "/a/" plus the caption.
    // A path ending in "/" has an empty last segment and comes back unchanged.
    return ServerPath.left(slash + 1) + ToDisplayNames(Core, ServerPath.mid(slash + 1), true);
}

QString RelativeServerPath(const QString& Path, const QString& Base)
{
    const QString shown = _("Shared Folder");
    // Base and Path get the same replacement, so they match even if one carries the server's name
    // for the shared folder and the other the displayed one. Base "/Shared Folder/bob" then leaves
    // "x.txt" of a file x.txt in that folder.
    const QString base = replaceFirst(Base, kSharedFolderServerName, shown, Qt::CaseSensitive);
    QString path = textAfter(replaceFirst(Path, kSharedFolderServerName, shown, Qt::CaseSensitive), base);
    if (path.isEmpty())
        path = TextAfterLast(QStringLiteral("/"), base);
    return withoutLeadingSlash(path);
}

void SplitHomePath(const Session& Core, const QString& ServerPath, QString& Name, QString& Folder)
{
    // An empty HomeDir would make the prefix a bare "/", and every path with a slash would pass as
    // lying in the home folder. With home "/u/ann", "/u/ann/docs/a.txt" leaves "docs/a.txt" to
    // split.
    const QString rest
        = Core.session.HomeDir.isEmpty() ? QString() : textAfter(ServerPath, Core.session.HomeDir + QLatin1Char('/'));
    Folder = TextBeforeLast(QStringLiteral("/"), rest);
    Name = TextAfterLast(QStringLiteral("/"), rest);
}

QString JoinRemoteDir(const Session& Core, const QString& Name)
{
    return Core.session.RemoteDir + QLatin1Char('/') + Name;
}

bool IsGroupFolder(const Session& Core, const QString& Name)
{
    return Core.GroupFolders.contains(Name);
}

bool IsSharedFolder(const Session& Core, const QString& Name)
{
    return Core.SharedFolders.contains(Name);
}

bool IsSpecialFolderHere(const Session& Core, const QString& Name)
{
    return Core.SpecialFolders.contains(Name) && Core.InHomeFolder();
}

bool HasWebLink(const Session& Core, const QString& Name)
{
    // The server names linked items by their whole path.
    return Core.session.WebLinks.HasLink(JoinRemoteDir(Core, Name));
}

// Shared and group names count whatever folder is on show, while special names count only in the
// home folder.
bool IsOrdinaryEntry(const Session& Core, const QString& Name)
{
    return !IsSpecialFolderHere(Core, Name) && !IsSharedFolder(Core, Name) && !IsGroupFolder(Core, Name)
        && !HasWebLink(Core, Name);
}

} // namespace session
