/*
 * Keeps a playlist in memory, stores it as an ini file and fills in tags from the server. Items
 * live behind shared pointers, so GetItem hands out copies while FetchTags can go on holding an
 * item that has left the list. SaveToFile and LoadFromFile write and read a "playlist" section
 * with the count and the current track, then one numbered section per item. CurrentTrack may point
 * outside the list, so the lookups that use it go through GetItem, which answers a bad index with
 * an empty item.
 */
#include "player/LxPlaylist.h"

#include "foundation/LxDebugUtils.h"
#include "foundation/LxStrUtils.h"
#include "platform/ini/IniFile.h"
#include "session/LxFtpUtils.h"
#include "session/ServerNames.h"
#include "session/Session.h"

#include <limits>

using platform::ini::IniFile;

namespace {

const QString kPlaylistSection = QStringLiteral("playlist");

QString itemSection(int Index)
{
    return QStringLiteral("item") + QString::number(Index);
}

// A whole decimal number (blanks around it allowed); Default for a missing key or any other text.
qint64 readNumber(const IniFile& Ini, const QString& Section, const QString& Key, qint64 Default)
{
    // toLongLong leaves ok false for text that is no number or does not fit 64 bits, so both end
    // in Default.
    bool ok = false;
    const qint64 value = Ini.value(Section, Key, QString()).trimmed().toLongLong(&ok, 10);
    return ok ? value : Default;
}

int readInteger(const IniFile& Ini, const QString& Section, const QString& Key)
{
    const qint64 value = readNumber(Ini, Section, Key, 0);
    // A number that does not fit an int counts as 0 instead of being cut to its low bits:
    // 3000000000 gives 0.
    return value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max() ? 0 : int(value);
}

} // namespace

QString TLxPlaylistItem::DurationText() const
{
    if (Duration <= 0)
        return QString();
    // The seconds are padded to two digits: 65 gives 65 / 60 = 1 and 65 % 60 = 5, shown as 1:05.
    return QStringLiteral("%1:%2").arg(Duration / 60).arg(Duration % 60, 2, 10, QLatin1Char('0'));
}

QString TLxPlaylistItem::DisplayText(const session::Session& Core, bool WithDuration) const
{
    QString text;
    // One tag alone is not enough; with only a title the text still comes from the file name.
    if (!Artist.isEmpty() && !Title.isEmpty()) {
        text = Artist + QStringLiteral(" - ") + Title;
    } else {
        text = session::GetDisplayName(Core, FileName);
        const qsizetype extension = text.indexOf(QStringLiteral(".mp3"));
        if (extension >= 0)
            text.truncate(extension);
    }
    const QString duration = DurationText();
    if (WithDuration && !duration.isEmpty())
        text += QStringLiteral(" (") + duration + QLatin1Char(')');
    return text;
}

void TLxPlaylistItem::LoadFromIni(const IniFile& Ini, const QString& Section)
{
    FileName = Ini.value(Section, QStringLiteral("Filename"), QString());
    Artist = Ini.value(Section, QStringLiteral("Artist"), QString());
    Title = Ini.value(Section, QStringLiteral("Title"), QString());
    Album = Ini.value(Section, QStringLiteral("Album"), QString());
    Year = Ini.value(Section, QStringLiteral("Year"), QString());
    Duration = readInteger(Ini, Section, QStringLiteral("Duration"));
    HasBeenPlayed = readInteger(Ini, Section, QStringLiteral("HasBeenPlayed")) != 0;
}

bool TLxPlaylistItem::SaveToIni(IniFile& Ini, const QString& Section) const
{
    // The chain stops at the first refused value and leaves the keys before it in Ini, so the
    // caller must not save Ini after a false.
    return Ini.setValue(Section, QStringLiteral("Filename"), FileName)
        && Ini.setValue(Section, QStringLiteral("Artist"), Artist)
        && Ini.setValue(Section, QStringLiteral("Title"), Title)
        && Ini.setValue(Section, QStringLiteral("Album"), Album) && Ini.setValue(Section, QStringLiteral("Year"), Year)
        && Ini.setValue(Section, QStringLiteral("Duration"), QString::number(Duration))
        && Ini.setValue(
            Section, QStringLiteral("HasBeenPlayed"), HasBeenPlayed ? QStringLiteral("1") : QStringLiteral("0"));
}

void TLxPlaylistItem::ApplyId3Reply(const QString& Reply)
{
    const QString marker = QStringLiteral("200 ");
    const qsizetype at = Reply.indexOf(marker);
    // Without the marker the whole reply is searched for tags.
    const QString tags = at < 0 ? Reply : Reply.mid(at + marker.size());
    const QString end = QStringLiteral("\\");
    const auto field = [&](const QString& Name) { return TextBetween(Name, end, tags).trimmed(); };
    Title = field(QStringLiteral("title="));
    Artist = field(QStringLiteral("\\&artist="));
    Album = field(QStringLiteral("\\&album="));
    Year = field(QStringLiteral("\\&year="));
    // -1 itself passes through; 3000000000 seconds would not fit the field and becomes -1.
    const qint64 seconds = ParseInt64(field(QStringLiteral("\\&duration=")));
    // A length beyond an Integer is no length either.
    Duration = seconds < -1 || seconds > std::numeric_limits<int>::max() ? -1 : int(seconds);
}

int TLxPlaylist::Add(const TLxPlaylistItem& Item)
{
    FItems.push_back(std::make_shared<TLxPlaylistItem>(Item));
    return Count() - 1;
}

TLxPlaylistItem TLxPlaylist::GetItem(int Index) const
{
    if (Index >= 0 && Index < Count())
        return *FItems[Index];
    DebugTrace(QStringLiteral("GetItem: Item not found (Index = %1)").arg(Index));
    return TLxPlaylistItem();
}

void TLxPlaylist::Clear()
{
    // CurrentTrack keeps its value here; a caller that refills the list sets it anew, as
    // LoadFromFile does.
    FItems.clear();
}

void TLxPlaylist::SetCurrentTrack(int Index)
{
    if (Index < 0 || Index >= Count())
        return;
    CurrentTrack = Index;
    FItems[Index]->HasBeenPlayed = true;
}

bool TLxPlaylist::AllPlayed() const
{
    for (const auto& item : FItems) {
        if (!item->HasBeenPlayed)
            return false;
    }
    return true;
}

void TLxPlaylist::ResetPlayed()
{
    for (const auto& item : FItems)
        item->HasBeenPlayed = false;
}

bool TLxPlaylist::IsPlayed(int Index) const
{
    return GetItem(Index).HasBeenPlayed;
}

QString TLxPlaylist::CurrentTrackText(const session::Session& Core) const
{
    return GetItem(CurrentTrack).DisplayText(Core, false);
}

int TLxPlaylist::CurrentDuration() const
{
    return GetItem(CurrentTrack).Duration;
}

QStringList TLxPlaylist::DisplayTexts(const session::Session& Core) const
{
    QStringList texts;
    texts.reserve(Count());
    for (const auto& item : FItems)
        texts.append(item->DisplayText(Core, true));
    return texts;
}

void TLxPlaylist::RemoveItem(int Index)
{
    if (Index < 0 || Index >= Count()) {
        DebugTrace(QStringLiteral("RemoveItem(%1): Invalid index").arg(Index));
        return;
    }
    FItems.erase(FItems.begin() + Index);
    // The tracks behind the removed one move down by one: with track 3 current, removing 1 makes
    // it 2, removing 3 makes it -1, and removing 5 leaves it at 3.
    if (Index < CurrentTrack)
        --CurrentTrack;
    else if (Index == CurrentTrack)
        CurrentTrack = -1;
}

bool TLxPlaylist::SaveToFile(const QString& FileName) const
{
    IniFile ini;
    bool written = ini.setValue(kPlaylistSection, QStringLiteral("Count"), QString::number(Count()))
        && ini.setValue(kPlaylistSection, QStringLiteral("CurrentTrack"), QString::number(CurrentTrack));
    for (int i = 0; written && i < Count(); ++i)
        written = FItems[i]->SaveToIni(ini, itemSection(i));
    // Nothing reaches the disk unless every value was accepted, since save comes last in the
    // chain.
    return written && ini.save(FileName, {}, IniFile::Encoding::Windows1252ElseMarkedUtf8);
}

bool TLxPlaylist::LoadFromFile(const QString& FileName)
{
    // The old list goes first, so a failed load leaves an empty list with CurrentTrack 0.
    Clear();
    CurrentTrack = 0;
    IniFile ini;
    if (ini.load(FileName, IniFile::Decoding::MarkedUtf8) != IniFile::LoadResult::Read)
        return false;
    // Read as 64 bits so that a Count of 5000000000 is seen and refused; readInteger would turn it
    // into 0 and load an empty list.
    const qint64 count = readNumber(ini, kPlaylistSection, QStringLiteral("Count"), 0);
    if (count > MaxFileCount) {
        DebugTrace(QStringLiteral("LoadFromFile: Count %1 refused").arg(count));
        return false;
    }
    CurrentTrack = readInteger(ini, kPlaylistSection, QStringLiteral("CurrentTrack"));
    // reserve takes an unsigned size, in which a negative count would become a huge request.
    FItems.reserve(count > 0 ? count : 0);
    for (int i = 0; i < count; ++i) {
        TLxPlaylistItem item;
        item.LoadFromIni(ini, itemSection(i));
        Add(item);
    }
    return true;
}

void TLxPlaylist::FetchTags(session::Session& Core, const std::weak_ptr<TLxPlaylist>& Playlist)
{
    for (int i = 0;; ++i) {
        std::shared_ptr<TLxPlaylistItem> item;
        {
            const std::shared_ptr<TLxPlaylist> list = Playlist.lock();
            if (!list || i >= list->Count())
                return;
            item = list->FItems[i];
        }
        // The list is not held during the wait: its owner may let it go, which ends the fetch.
        QString reply;
        // Any answer but 200 leaves the item's tags as they were, and the fetch goes on with the
        // next one.
        if (SendSiteCommand(Core, Core.ftp(), QStringLiteral("GETID3"), item->FileName, reply) == 200)
            item->ApplyId3Reply(reply);
    }
}
