#include "client/PlayerGlue.h"

#include "client/AccountUsage.h"
#include "foundation/Translate.h"
#include "player/LxPlaylist.h"
#include "player/PlayerControl.h"
#include "session/Session.h"
#include "session/SessionServices.h"

#include <QRegularExpression>
#include <QScopeGuard>

#include <memory>

namespace client {

namespace {

// What the server's MP3 list puts behind a folder.
const QString kFolderMark = QStringLiteral("?Dir");

// A search hit's folder already begins with "/" and is joined to the home folder with one more.
QString collapseSlashes(QString Path)
{
    static const QRegularExpression doubled(QStringLiteral("/{2,}"));
    return Path.replace(doubled, QStringLiteral("/"));
}

} // namespace

PlayerGlue::PlayerGlue(session::Session& Core)
    : FCore(Core)
{
}

PlayerGlue::PlayerGlue(session::Session& Core, player::PlayerControl& Player)
    : FCore(Core)
    , FPlayer(&Player)
{
}

void PlayerGlue::StreamSelection(const session::TFileFoundList& Selected, bool Enqueue)
{
    session::SessionWindow& window = FCore.Window();
    window.ShowBusyCursor();
    const auto cursor = qScopeGuard([&window] { window.ShowDefaultCursor(); });
    window.SetStatusText(Enqueue ? _("Adding files to playlist...") : _("Generating playlist..."));
    // The rows are values: listing the folders lets events run, and a listing meanwhile replaces the rows.
    const QString folder = FCore.session.RemoteDir;
    QStringList names;
    for (const TFileFoundData& entry : Selected) {
        if (entry.IsDirectory())
            names.append(FCore.Services().GetMp3List(entry.Name()));
        else
            names.append(entry.Name());
    }
    RefreshStatus(FCore);
    PlayFiles(names, folder, Enqueue);
}

void PlayerGlue::PlayFiles(const QStringList& Names, const QString& Folder, bool Enqueue)
{
    if (!FPlayer || Names.isEmpty() || CheckQuotaExceeded(FCore))
        return;
    player::PlayerControl& target = *FPlayer;
    std::shared_ptr<TLxPlaylist> playlist;
    // A player in the notification area still plays its list; a new one would take its current track away.
    if (Enqueue && (target.IsVisible() || target.IsInNotificationArea()))
        playlist = target.GetPlaylist();
    if (!playlist)
        playlist = std::make_shared<TLxPlaylist>();
    int added = 0;
    for (const QString& name : Names) {
        const bool isFolder = name.endsWith(kFolderMark);
        if (!isFolder && !session::IsMp3(name))
            continue;
        TLxPlaylistItem item;
        item.FileName = collapseSlashes(Folder + QLatin1Char('/') + name);
        item.Title = isFolder ? name.chopped(kFolderMark.size()) : name;
        playlist->Add(item);
        ++added;
    }
    if (added == 0)
        return;
    if (Enqueue) {
        target.SetPlaylist(playlist, false);
    } else {
        target.SetPlaylist(playlist, true);
        acPlayerExecute(1);
    }
}

void PlayerGlue::acPlayerExecute(int Tag)
{
    if (!FPlayer)
        return;
    player::PlayerControl& target = *FPlayer;
    if (Tag == 0 && !target.IsVisible() && !target.IsInNotificationArea()) {
        target.LoadFromServer();
        target.PlayCurrentTrack();
    }
    target.Show();
}

} // namespace client
