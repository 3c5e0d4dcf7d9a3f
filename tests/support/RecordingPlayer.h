#pragma once

#include "player/LxPlaylist.h"
#include "player/PlayerControl.h"

#include <QStringList>

#include <memory>
#include <utility>

namespace testsupport {

// A player for the hand-off's tests: it logs every call that changes it, in order ("SetPlaylist play",
// "SetPlaylist keep", "PlayCurrentTrack", "LoadFromServer", "Show"), keeps the playlist it gets, and is on show or in
// the notification area as the test sets it. Main thread.
class RecordingPlayer : public player::PlayerControl
{
public:
    bool IsVisible() const override { return visible; }
    bool IsInNotificationArea() const override { return inNotificationArea; }
    std::shared_ptr<TLxPlaylist> GetPlaylist() override { return playlist; }
    void SetPlaylist(std::shared_ptr<TLxPlaylist> Playlist, bool Playing) override
    {
        events.append(Playing ? QStringLiteral("SetPlaylist play") : QStringLiteral("SetPlaylist keep"));
        playlist = std::move(Playlist);
    }
    void PlayCurrentTrack() override { events.append(QStringLiteral("PlayCurrentTrack")); }
    void LoadFromServer() override { events.append(QStringLiteral("LoadFromServer")); }
    void Show() override { events.append(QStringLiteral("Show")); }

    // "FileName|Title" of every track of the playlist.
    QStringList tracks() const
    {
        QStringList texts;
        for (int i = 0; i < playlist->Count(); ++i)
            texts.append(playlist->GetItem(i).FileName + QLatin1Char('|') + playlist->GetItem(i).Title);
        return texts;
    }

    bool visible = false;
    bool inNotificationArea = false;
    std::shared_ptr<TLxPlaylist> playlist = std::make_shared<TLxPlaylist>();
    QStringList events;
};

} // namespace testsupport
