/*
 * Checks how a session turns server paths into the text shown to the user, cuts them into names
 * and folders, and tells ordinary entries from special ones. The tests are tables: a loop names
 * the row with SCOPED_TRACE, puts any state the row needs into the session, calls the function and
 * compares. Apart from RelativeServerPath, which takes no session, the functions get core, loaded
 * anew for each test with the home folder /users/alice and without a server. What one row writes
 * into core stays there for the next, so loops that depend on such state set it in each pass.
 */
#include "session/ServerNames.h"
#include "tests/support/FakeSessionWindow.h"
#include "tests/support/TestPrinters.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class LxServerNamesTest : public ::testing::Test
{
protected:
    LxServerNamesTest() { testsupport::LoadStartState(core, QStringLiteral("/users/alice")); }

    // Must stay declared before core, which is constructed from it and destroyed ahead of it.
    testsupport::FakeSessionWindow window;
    session::Session core { window };
};

TEST_F(LxServerNamesTest, ToDisplayNames)
{
    struct Case
    {
        const char* why;
        QString path;
        // Either flag is enough to translate the special folders: force does it anywhere, inHome
        // (written to core.files.InHomeFolder) only for the folder on show. The ".." row has both
        // false and is translated all the same.
        bool force;
        bool inHome;
        QString shown;
    };
    // Matching differs by kind of name: "inbox" is found in any case, but only as the first
    // segment, so "INBOX/inbox" becomes "Inbox/inbox". The underscore names must match exactly, so
    // "_MyMusic_" stays, but they are replaced in any segment of the path.
    const std::vector<Case> cases {
        { "empty stays", QString(), true, true, QString() },
        { "root stays", QStringLiteral("/"), true, true, QStringLiteral("/") },
        { "parent, wherever", QStringLiteral(".."), false, false, QStringLiteral("Up one directory") },
        { "outside home without force only the parent changes", QStringLiteral("_mymusic_"), false, false,
            QStringLiteral("_mymusic_") },
        { "in the home folder", QStringLiteral("_mymusic_"), false, true, QStringLiteral("My Music") },
        { "forced", QStringLiteral("_myvideos_"), true, false, QStringLiteral("My Videos") },
        // The captions are not in the order of the folders: paired by name.
        { "postslot", QStringLiteral("_mydropbox_"), true, false, QStringLiteral("My Postslot") },
        { "blog", QStringLiteral("._myblog_"), true, false, QStringLiteral("My Blog") },
        { "inbox in any case", QStringLiteral("inbox"), false, true, QStringLiteral("Inbox") },
        { "only the first inbox", QStringLiteral("INBOX/inbox"), true, false, QStringLiteral("Inbox/inbox") },
        { "shared folders", QStringLiteral("_XyAQ23__9ui/bob"), true, false, QStringLiteral("Shared Folder/bob") },
        { "web files", QStringLiteral("._mywebfiles_/site"), true, false, QStringLiteral("Web Files/site") },
        { "every segment of a path", QStringLiteral("/users/alice/_mymusic_/_mybackups_/_myphotoalbum_"), true, false,
            QStringLiteral("/users/alice/My Music/My Backups/My Photo Album") },
        { "server names are case-sensitive", QStringLiteral("_MyMusic_"), true, false, QStringLiteral("_MyMusic_") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The place is session state and not an argument, so a row that left it out would run with
        // the value of the row before.
        core.files.InHomeFolder = c.inHome;
        EXPECT_EQ(session::ToDisplayNames(core, c.path, c.force), c.shown);
    }
}

TEST_F(LxServerNamesTest, DisplayPaths)
{
    struct Case
    {
        const char* why;
        QString serverPath;
        QString path;
        QString name;
    };
    // The home prefix goes together with its slash, and before doubled slashes collapse:
    // "/users/alice//Docs//a.txt" loses "/users/alice/", leaving "/Docs//a.txt", which becomes
    // "/Docs/a.txt". Its leading slash is therefore expected. A path outside home, or with the
    // prefix in another case, keeps its full length.
    const std::vector<Case> cases {
        { "special folder in home", QStringLiteral("/users/alice/_mymusic_/song.mp3"),
            QStringLiteral("My Music/song.mp3"), QStringLiteral("song.mp3") },
        { "the folder itself", QStringLiteral("/users/alice/_mymusic_"), QStringLiteral("My Music"),
            QStringLiteral("My Music") },
        { "outside home every segment stays", QStringLiteral("/users/bob/x.txt"), QStringLiteral("/users/bob/x.txt"),
            QStringLiteral("x.txt") },
        { "doubled slashes collapse", QStringLiteral("/users/alice//Docs//a.txt"), QStringLiteral("/Docs/a.txt"),
            QStringLiteral("a.txt") },
        { "the home prefix is found case-sensitively", QStringLiteral("/USERS/ALICE/x"),
            QStringLiteral("/USERS/ALICE/x"), QStringLiteral("x") },
        { "shares of other users", QStringLiteral("/users/alice/_XyAQ23__9ui/bob/f.txt"),
            QStringLiteral("Shared Folder/bob/f.txt"), QStringLiteral("f.txt") },
        // Linux names may hold a backslash: it is no separator, and a doubled one stays doubled.
        { "a backslash belongs to the name", QStringLiteral("/users/alice/Documents/day\\\\upload.bin"),
            QStringLiteral("Documents/day\\\\upload.bin"), QStringLiteral("day\\\\upload.bin") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(session::GetDisplayPath(core, c.serverPath), c.path);
        EXPECT_EQ(session::GetDisplayName(core, c.serverPath), c.name);
    }
    // For this same path GetDisplayPath keeps the folder and gives "My Music/song.mp3"; the
    // relative form drops it.
    EXPECT_EQ(session::GetRelativeDisplayPath(core, QStringLiteral("/users/alice/_mymusic_/song.mp3")),
        QStringLiteral("song.mp3"));
    // The home prefix stays here, unlike in GetDisplayPath; only the text after the last slash is
    // translated.
    EXPECT_EQ(session::DisplayLastSegment(core, QStringLiteral("/users/alice/_mymusic_")),
        QStringLiteral("/users/alice/My Music"));
    // With "x" as the last segment, the special folder before it keeps its server name.
    EXPECT_EQ(session::DisplayLastSegment(core, QStringLiteral("/users/alice/_mymusic_/x")),
        QStringLiteral("/users/alice/_mymusic_/x"));
    // Without a slash the whole string counts as the last segment.
    EXPECT_EQ(session::DisplayLastSegment(core, QStringLiteral("_mybackups_")), QStringLiteral("My Backups"));
}

TEST_F(LxServerNamesTest, RelativeServerPath)
{
    struct Case
    {
        const char* why;
        QString path;
        QString base;
        QString relative;
    };
    // The base is compared without regard to case, while GetDisplayPath wants the home prefix in
    // its exact case. When nothing is left below the base, or the path lies outside it, the answer
    // is the last segment of the base: "/x/y" against "/users/alice" gives "alice", not "y" and
    // not an empty string.
    const std::vector<Case> cases {
        { "below the base", QStringLiteral("/users/alice/Docs/a.txt"), QStringLiteral("/users/alice"),
            QStringLiteral("Docs/a.txt") },
        { "base in another case", QStringLiteral("/USERS/alice/Docs"), QStringLiteral("/users/alice"),
            QStringLiteral("Docs") },
        { "the base itself gives its last segment", QStringLiteral("/users/alice"), QStringLiteral("/users/alice"),
            QStringLiteral("alice") },
        { "shared folder shown in both", QStringLiteral("/users/alice/_XyAQ23__9ui/bob/f"),
            QStringLiteral("/users/alice/_XyAQ23__9ui"), QStringLiteral("bob/f") },
        { "a path outside the base", QStringLiteral("/x/y"), QStringLiteral("/users/alice"), QStringLiteral("alice") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(session::RelativeServerPath(c.path, c.base), c.relative);
    }
}

TEST_F(LxServerNamesTest, SplitHomePath)
{
    struct Case
    {
        const char* why;
        QString serverPath;
        QString name;
        QString folder;
    };
    // The folder comes back relative to home, without a slash at either end. It is empty both for
    // a file directly in home and for a path outside it, so only the empty name tells the two
    // apart. The home prefix matches in any case, but has to end at a segment border.
    const std::vector<Case> cases {
        { "in a sub-folder", QStringLiteral("/users/alice/Docs/Sub/a.txt"), QStringLiteral("a.txt"),
            QStringLiteral("Docs/Sub") },
        { "in the home folder", QStringLiteral("/users/alice/a.txt"), QStringLiteral("a.txt"), QString() },
        { "home in another case", QStringLiteral("/Users/Alice/a.txt"), QStringLiteral("a.txt"), QString() },
        { "outside home", QStringLiteral("/users/bob/a.txt"), QString(), QString() },
        // A folder whose name only starts like the home folder's is not inside it.
        { "longer segment", QStringLiteral("/users/alicex/a.txt"), QString(), QString() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Both results start with a wrong value, so the rows outside home also prove that the
        // function clears them instead of leaving them untouched.
        QString name = QStringLiteral("stale");
        QString folder = QStringLiteral("stale");
        session::SplitHomePath(core, c.serverPath, name, folder);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(folder, c.folder);
    }
    // The test sets no folder, so the one put in front comes from the start state. The space in
    // the name is kept as it is.
    EXPECT_EQ(session::JoinRemoteDir(core, QStringLiteral("a b.txt")), QStringLiteral("/users/alice/a b.txt"));
}

TEST_F(LxServerNamesTest, OrdinaryEntries)
{
    core.SharedFolders = QStringList { QStringLiteral("Team") };
    core.GroupFolders = QStringList { QStringLiteral("Group") };
    // GETWEBLINKS names an item by its whole path; the names asked about are the folder's entries.
    core.session.WebLinks.Names = QStringList { QStringLiteral("/users/alice/Pub") };
    core.session.WebLinks.Urls = QStringList { QStringLiteral("http://h/alice/pub") };
    struct Case
    {
        const char* why;
        QString name;
        bool inHome;
        bool ordinary;
    };
    // An entry is ordinary when none of the four kinds claims it. Only the special folders depend
    // on InHomeFolder: "_mymusic_" is ordinary elsewhere, while the shared, group and web-linked
    // names are recognised with the flag off.
    const std::vector<Case> cases {
        { "plain folder", QStringLiteral("Docs"), true, true },
        { "special folder in home", QStringLiteral("_mymusic_"), true, false },
        { "special name elsewhere", QStringLiteral("_mymusic_"), false, true },
        { "shared", QStringLiteral("Team"), false, false },
        { "shared names are case-sensitive", QStringLiteral("team"), false, true },
        { "group", QStringLiteral("Group"), false, false },
        { "web-linked", QStringLiteral("Pub"), false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        core.files.InHomeFolder = c.inHome;
        EXPECT_EQ(session::IsOrdinaryEntry(core, c.name), c.ordinary);
    }
    // The last row left the flag false, and a special name counts as special only in the home
    // folder.
    core.files.InHomeFolder = true;
    EXPECT_TRUE(session::IsSpecialFolderHere(core, QStringLiteral("._myblog_")));
    EXPECT_TRUE(session::IsSharedFolder(core, QStringLiteral("Team")));
    EXPECT_TRUE(session::IsGroupFolder(core, QStringLiteral("Group")));
    EXPECT_TRUE(session::HasWebLink(core, QStringLiteral("Pub")));
}

} // namespace
