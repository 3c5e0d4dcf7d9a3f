#pragma once

#include <QString>

#include <array>

// One skin set: a Qt style sheet read from its ".skn" file, with every relative image address made absolute
// against the file's own folder. A set that could not be read stays plain (empty style sheet).
struct TSkinData
{
    explicit TSkinData(const QString& name)
        : Name(name)
    {
    }

    QString Name; // below the skin folder, without ".skn": "main", "transfer/transfer", ...
    QString StyleSheet;
    bool Loaded = false;
};

// The skin of a program: the seven skin sets below "skins/<SkinName>/" beside the program file, and the paths
// of the skin's other files. Made once by the program's start, before its windows; the windows give their
// skinned parts the style sheet of their set. Main thread only.
class TSkinModule
{
public:
    // The program's skin: beside the program file (ExeFolder), named by the vendor record's SkinName; made while
    // the program's ProgramObjects live.
    TSkinModule();
    // ExeFolder ends with "/".
    TSkinModule(const QString& ExeFolder, const QString& SkinName);

    QString SkinPath(const QString& Name) const; // <ExeFolder>skins/<SkinName>/<Name>
    QString SkinFile(const QString& Name) const; // SkinPath + ".skn"
    QString SkinIniFile(const QString& Name) const; // SkinPath + ".ini"
    QString SplashFile() const; // SkinPath("splash.png")

    // Loads each set in the order of the fields below, each on its own: a set whose file is missing, unreadable,
    // empty or malformed is traced and left plain, and the sets after it still load.
    void LoadSkins();

    TSkinData sdMain { QStringLiteral("main") }; // the windows and their controls
    TSkinData sdSkinForm { QStringLiteral("skinform/skinform") }; // the dialogs
    TSkinData sdDynamic { QStringLiteral("baseskin") }; // hints, menus and other controls made at run time
    TSkinData sdHelp { QStringLiteral("help/help") }; // the help panel
    TSkinData sdTransfer { QStringLiteral("transfer/transfer") }; // the transfer window
    TSkinData sdPlayer { QStringLiteral("player/player") }; // the player window
    TSkinData sdPlaylist { QStringLiteral("playlist/playlist") }; // the playlist window

    // The seven sets in load order.
    std::array<TSkinData*, 7> sets();

private:
    void loadSet(TSkinData& set);

    QString m_skinFolder;
};

namespace foundation {

// True when Sheet is well formed enough to be a style sheet: its comments and quoted strings are closed and its
// braces balance. Catches the truncated and garbled files a skin set refuses.
bool isWellFormedStyleSheet(const QString& Sheet);

// Sheet with every relative url(...) made absolute against Folder (which ends with "/"); absolute paths and Qt
// resource paths (":/...") stay as they are.
QString resolveStyleSheetUrls(const QString& Sheet, const QString& Folder);

} // namespace foundation
