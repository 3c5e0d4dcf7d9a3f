/*
 * Tests the parts of the form code that need no window: stored window placement, shortening of
 * texts to a pixel width, button widths, and the finding and loading of skins. Placement goes
 * through a registry kept in a temporary file and is then checked against a desktop rectangle.
 * Text widths come from a function passed in, so the results don't depend on fonts. The skin tests
 * write style sheets into a temporary program folder, load them all and look at which sets loaded,
 * what text they hold and what was traced.
 */
#include "foundation/FormPlacement.h"
#include "foundation/LxSkinsGlobal.h"
#include "foundation/ProgramObjects.h"
#include "foundation/SkinText.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/TestPrinters.h"
#include "tests/support/TraceCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace foundation;
using platform::registry::RegistryHive;

namespace {

// Shared by the suites below; GoogleTest builds each test's name from it, so the case names must
// differ within one instantiation.
auto caseName = [](const auto& instance) { return std::string(instance.param.name); };

// Every character is 10 pixels wide: widths in the tables below are ten times the length of a text.
int tenPerChar(const QString& s)
{
    return int(s.size()) * 10;
}

struct DesktopCase : NamedCase
{
    QRect desktop;
    int x;
    int y;
    bool expected;
};

class DesktopTest : public ::testing::TestWithParam<DesktopCase>
{
};

TEST_P(DesktopTest, AcceptsTheTopLeftCornerWithinInclusiveEdges)
{
    EXPECT_EQ(IsOnDesktop(GetParam().desktop, GetParam().x, GetParam().y), GetParam().expected);
}

// QRect::right() gives 1919 for this rectangle, one less than the edge that the cases below
// accept.
const QRect fullHd(0, 0, 1920, 1080);
// Two monitors, the second one to the left of the primary one.
const QRect leftMonitor(-1280, 0, 3200, 1080);

INSTANTIATE_TEST_SUITE_P(Corners, DesktopTest,
    ::testing::Values(DesktopCase { "Origin", fullHd, 0, 0, true },
        // The right edge is x + width, so a window may start on it; one pixel more is off the desktop.
        DesktopCase { "LeftOnRightEdge", fullHd, 1920, 10, true },
        DesktopCase { "LeftPastRightEdge", fullHd, 1921, 10, false },
        DesktopCase { "TopOnBottomEdge", fullHd, 10, 1080, true },
        DesktopCase { "TopPastBottomEdge", fullHd, 10, 1081, false },
        DesktopCase { "LeftOfDesktop", fullHd, -1, 10, false }, DesktopCase { "AboveDesktop", fullHd, 10, -1, false },
        DesktopCase { "OnLeftMonitor", leftMonitor, -1280, 0, true },
        DesktopCase { "LeftOfLeftMonitor", leftMonitor, -1281, 0, false },
        // A monitor that was removed: the stored corner lies where no desktop is any more.
        DesktopCase { "OnRemovedMonitor", fullHd, 2500, 100, false }),
    caseName);

// The members are built in the order they are declared: the hive needs the folder's path and the
// store needs the hive, so this order must stay.
class PlacementStoreTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    RegistryHive hive { dir.filePath(QStringLiteral("registry.ini")) };
    PlacementStore store { hive };
    const QString key = QStringLiteral("Software\\Orvan\\TfrmPlayer");
};

TEST_F(PlacementStoreTest, WritesTheFiveValuesAsTextUnderTheWindowClass)
{
    // The negative left edge is a valid place on a monitor to the left of the primary one, so its
    // sign has to survive the text form.
    ASSERT_TRUE(store.write(QStringLiteral("TfrmPlayer"), QRect(-20, 30, 409, 222), FormWindowState::Maximized));

    EXPECT_EQ(PlacementStore::keyPath(QStringLiteral("TfrmPlayer")), key);
    EXPECT_EQ(hive.valueNames(key), QStringList({ "Left", "Top", "Width", "Height", "State" }));
    EXPECT_EQ(hive.readValue(key, QStringLiteral("Left")), QStringLiteral("-20"));
    EXPECT_EQ(hive.readValue(key, QStringLiteral("Height")), QStringLiteral("222"));
    EXPECT_EQ(hive.readValue(key, QStringLiteral("State")), QStringLiteral("wsMaximized"));

    // With false as the second argument, reading doesn't create a record.
    const StoredPlacement stored = store.read(QStringLiteral("TfrmPlayer"), false);
    EXPECT_EQ(stored.left, -20);
    EXPECT_EQ(stored.top, 30);
    EXPECT_EQ(stored.width, 409);
    EXPECT_EQ(stored.height, 222);
    EXPECT_EQ(stored.state, FormWindowState::Maximized);
}

TEST_F(PlacementStoreTest, BadValuesAreLeftOutAndTheRestIsUsed)
{
    // "12px" is not a number as a whole, sizes of 0 and below are no use for a window, and
    // "wsFullScreen" is not a known state. Only Top is good.
    hive.writeValue(key, QStringLiteral("Left"), QStringLiteral("12px"));
    hive.writeValue(key, QStringLiteral("Top"), QStringLiteral("40"));
    hive.writeValue(key, QStringLiteral("Width"), QStringLiteral("0"));
    hive.writeValue(key, QStringLiteral("Height"), QStringLiteral("-5"));
    hive.writeValue(key, QStringLiteral("State"), QStringLiteral("wsFullScreen"));

    const StoredPlacement stored = store.read(QStringLiteral("TfrmPlayer"), false);
    EXPECT_FALSE(stored.left);
    EXPECT_EQ(stored.top, 40);
    EXPECT_FALSE(stored.width);
    EXPECT_FALSE(stored.height);
    EXPECT_FALSE(stored.state);

    // Each missing value is filled from the current bounds: left stays 5, top becomes the stored
    // 40, and the size stays 300 by 200.
    const std::optional<QRect> bounds = placementBounds(stored, QRect(5, 6, 300, 200), fullHd);
    EXPECT_EQ(bounds, QRect(5, 40, 300, 200));
}

TEST_F(PlacementStoreTest, AMissingRecordReadsAsNormalAndIsMadeOnlyWhenAsked)
{
    const StoredPlacement stored = store.read(QStringLiteral("TfrmPlayer"), false);
    EXPECT_FALSE(stored.left || stored.top || stored.width || stored.height);
    // A missing record reads as Normal, while a record with an unreadable state, as in the test
    // above, gives no state at all.
    EXPECT_EQ(stored.state, FormWindowState::Normal);
    EXPECT_FALSE(hive.keyExists(key));

    // Called only for its side effect: true makes the empty record.
    store.read(QStringLiteral("TfrmPlayer"), true);
    EXPECT_TRUE(hive.keyExists(key));
}

// The corner decides for the whole rectangle. At 1921 even the good stored size is dropped and
// there is no result; at 1920, still on the inclusive edge, all four stored values are taken.
TEST(PlacementBoundsTest, ACornerOffTheDesktopKeepsTheCurrentBoundsEntirely)
{
    StoredPlacement stored;
    stored.left = 1921;
    stored.top = 0;
    stored.width = 800;
    stored.height = 600;
    EXPECT_FALSE(placementBounds(stored, QRect(10, 10, 300, 200), fullHd));
    stored.left = 1920;
    EXPECT_EQ(placementBounds(stored, QRect(10, 10, 300, 200), fullHd), QRect(1920, 0, 800, 600));
}

// Here a placement is kept for borders the user can drag to a new size and for windows without any
// border; the fixed ones are left out.
TEST(PlacementBorderTest, OnlySizeableAndFramelessWindowsKeepAPlacement)
{
    EXPECT_TRUE(storesPlacement(FormBorder::None));
    EXPECT_TRUE(storesPlacement(FormBorder::Sizeable));
    EXPECT_TRUE(storesPlacement(FormBorder::SizeableToolWindow));
    EXPECT_FALSE(storesPlacement(FormBorder::Dialog));
    EXPECT_FALSE(storesPlacement(FormBorder::Single));
    EXPECT_FALSE(storesPlacement(FormBorder::ToolWindow));
}

TEST(WindowStateNameTest, NamesRoundTripAndOthersAreRefused)
{
    for (const FormWindowState state :
        { FormWindowState::Normal, FormWindowState::Minimized, FormWindowState::Maximized })
        EXPECT_EQ(parseWindowStateName(windowStateName(state)), state);
    EXPECT_EQ(windowStateName(FormWindowState::Minimized), QStringLiteral("wsMinimized"));
    // The names are case-sensitive, so the lower-case m is enough to refuse this one.
    EXPECT_FALSE(parseWindowStateName(QStringLiteral("wsmaximized")));
    EXPECT_FALSE(parseWindowStateName(QString()));
}

// Holds a call instead of its arguments, so one test body can serve the three text functions
// instantiated below, each with its own parameters.
struct FitCase : NamedCase
{
    std::function<QString()> call;
    QString expected;
};

class FitTest : public ::testing::TestWithParam<FitCase>
{
};

TEST_P(FitTest, GivesTheExpectedText)
{
    EXPECT_EQ(GetParam().call(), GetParam().expected);
}

// Binds the fixed character width; shorten cuts the end of the caption, path drops folders from
// the middle.
QString label(const char* caption, bool shorten, bool path, int width)
{
    return LabelDrawText(QString::fromUtf8(caption), shorten, path, width, tenPerChar);
}

// For "Hello world" in 80 pixels, "Hello ..." still takes 90, so the blank goes as well and
// "Hello..." fits exactly. In 35 pixels "H..." takes 40, which leaves the dots alone. For the path
// in 200, "/.../alice/music/a.mp3" would take 220, so alice goes too and the rest takes 160.
INSTANTIATE_TEST_SUITE_P(Labels, FitTest,
    ::testing::Values(FitCase { "CaptionThatFits", [] { return label("Hello", true, false, 50); }, "Hello" },
        // One character goes per pass until the text with "..." fits.
        FitCase { "CaptionShortened", [] { return label("Hello world", true, false, 80); }, "Hello..." },
        FitCase { "CaptionDownToDots", [] { return label("Hello world", true, false, 35); }, "..." },
        // A label narrower than "..." itself still draws "...".
        FitCase { "LabelNarrowerThanDots", [] { return label("Hello world", true, false, 12); }, "..." },
        FitCase { "EmptyCaption", [] { return label("", true, false, 0); }, "" },
        // Shortening the caption wins over shortening a path.
        FitCase { "ShortenBeforePath", [] { return label("/a/b/c/d.txt", true, true, 90); }, "/a/b/c..." },
        FitCase {
            "PathShortened", [] { return label("/home/alice/music/a.mp3", false, true, 200); }, "/.../music/a.mp3" },
        FitCase { "NeitherFlagKeepsText", [] { return label("/home/alice/music/a.mp3", false, false, 10); },
            "/home/alice/music/a.mp3" }),
    caseName);

// Note the order of the arguments: MinimizeName takes the measuring function before the width,
// LabelDrawText after it.
QString minimized(const char* path, int width)
{
    return MinimizeName(QString::fromUtf8(path), tenPerChar, width);
}

// The widths sit right on the limits. "/.../alice/music/a.mp3" has 22 characters and just fits
// 220, and "/.../a.mp3" just fits 100. At 90 the root has to go, which leaves the 9 characters of
// ".../a.mp3". At 60 even the dots and the long name are too wide together, so the folders vanish
// and the name is cut to "a-l...".
INSTANTIATE_TEST_SUITE_P(Paths, FitTest,
    ::testing::Values(FitCase { "PathThatFits", [] { return minimized("/a/b.txt", 80); }, "/a/b.txt" },
        // Leading folders go first, one by one; the root stays while the file name fits behind it.
        FitCase {
            "FirstFolderGoes", [] { return minimized("/home/alice/music/a.mp3", 220); }, "/.../alice/music/a.mp3" },
        FitCase { "AllFoldersGo", [] { return minimized("/home/alice/music/a.mp3", 100); }, "/.../a.mp3" },
        FitCase { "RootGoesLast", [] { return minimized("/home/alice/music/a.mp3", 90); }, ".../a.mp3" },
        // Only then is the file name itself cut.
        FitCase { "NameCut", [] { return minimized("/home/alice/music/a-long-name.mp3", 60); }, "a-l..." },
        FitCase {
            "DriveKept", [] { return minimized("C:\\Users\\bob\\docs\\file.txt", 200); }, "C:\\...\\docs\\file.txt" },
        // A relative path does not come out looking absolute.
        FitCase { "RelativePath", [] { return minimized("My Music/Rock/a.mp3", 140); }, ".../Rock/a.mp3" },
        FitCase { "NoSeparator", [] { return minimized("abcdefghij", 60); }, "abc..." }),
    caseName);

// The text is split at the colon: what stands before it is the caption, and only the value behind
// it is shortened, in the way of a path.
QString skinLabel(const char* text, int width)
{
    return SkinLabelText(QString::fromUtf8(text), width, tenPerChar);
}

// In the case "CaptionKeptWhole" the caption "To: " takes 40 of 20 pixels, so nothing is left for
// the path, which shrinks to the dots. Without a colon the whole text counts as the value and gets
// the full width.
INSTANTIATE_TEST_SUITE_P(SkinLabels, FitTest,
    ::testing::Values(FitCase { "ValueFits", [] { return skinLabel("From: /a/b.txt", 200); }, "From: /a/b.txt" },
        // "From: " takes 60 of 220 pixels; the path gets the other 160.
        FitCase { "ValueShortened", [] { return skinLabel("From: /home/alice/music/a.mp3", 220); },
            "From: /.../music/a.mp3" },
        // The caption is never shortened, even when it alone is too wide.
        FitCase { "CaptionKeptWhole", [] { return skinLabel("To: /home/alice/a.mp3", 20); }, "To: ..." },
        FitCase { "CaptionAlone", [] { return skinLabel("Average speed:", 50); }, "Average speed:" },
        FitCase { "NoBlankAfterColon", [] { return skinLabel("To:/a/b.txt", 200); }, "To:/a/b.txt" },
        FitCase { "NoColonIsAllValue", [] { return skinLabel("/home/alice/a.mp3", 100); }, "/.../a.mp3" }),
    caseName);

// The width is the sum of glyph, caption and margin: 16 + 40 + 10 = 66, and 20 + 40 + 10 = 70 with
// a glyph of its own.
TEST(SpeedButtonWidthTest, GlyphCaptionAndMargin)
{
    // No glyph of its own on a tool bar of 16-pixel images, caption 40 wide, the default margin.
    EXPECT_EQ(SpeedButtonWidth(0, 16, 40, 10), 66);
    // A glyph of its own counts instead of the tool bar's images.
    EXPECT_EQ(SpeedButtonWidth(20, 16, 40, 10), 70);
    // With neither glyph nor images nothing is reserved for a picture, so 0 + 40 + 10 = 50.
    EXPECT_EQ(SpeedButtonWidth(0, 0, 40, 10), 50);
    EXPECT_EQ(SpeedButtonWidth(16, 0, 0, 4), 20);
}

// Two skins in the same folder are compared so that a skin name fixed in any one of the paths
// would show up.
TEST(SkinPathTest, EverySkinPathFollowsTheSkinName)
{
    const TSkinModule orvan(QStringLiteral("/opt/orvan/"), QStringLiteral("Orvan"));
    const TSkinModule nordic(QStringLiteral("/opt/orvan/"), QStringLiteral("Nordic"));

    EXPECT_EQ(orvan.SkinPath(QStringLiteral("main")), QStringLiteral("/opt/orvan/skins/Orvan/main"));
    EXPECT_EQ(orvan.SkinFile(QStringLiteral("transfer/transfer")),
        QStringLiteral("/opt/orvan/skins/Orvan/transfer/transfer.skn"));
    EXPECT_EQ(
        orvan.SkinIniFile(QStringLiteral("player/player")), QStringLiteral("/opt/orvan/skins/Orvan/player/player.ini"));
    EXPECT_EQ(orvan.SplashFile(), QStringLiteral("/opt/orvan/skins/Orvan/splash.png"));

    EXPECT_EQ(nordic.SkinPath(QStringLiteral("main")), QStringLiteral("/opt/orvan/skins/Nordic/main"));
    EXPECT_EQ(nordic.SkinFile(QStringLiteral("transfer/transfer")),
        QStringLiteral("/opt/orvan/skins/Nordic/transfer/transfer.skn"));
    EXPECT_EQ(nordic.SkinIniFile(QStringLiteral("player/player")),
        QStringLiteral("/opt/orvan/skins/Nordic/player/player.ini"));
    EXPECT_EQ(nordic.SplashFile(), QStringLiteral("/opt/orvan/skins/Nordic/splash.png"));
}

TEST(SkinPathTest, TheProgramsSkinIsBesideItNamedByTheVendorRecord)
{
    // The vendor record is written before the program objects and the skin module are made,
    // because the module built without arguments takes its folder and skin name from the program.
    // The locals are destroyed in reverse order, so the folder outlasts both.
    const testsupport::ProgramFolder folder;
    folder.write("data/vendor.ini", "[Vendor]\nSkinName=Nordic\n");
    const ProgramObjects objects(Program::BackupAgent);

    const TSkinModule skin;

    EXPECT_EQ(skin.SkinFile(QStringLiteral("main")), folder.path() + QStringLiteral("skins/Nordic/main.skn"));
    EXPECT_EQ(skin.SplashFile(), folder.path() + QStringLiteral("skins/Nordic/splash.png"));
}

// Starts each test with a good file for every set, so a test only has to damage or replace the
// ones it is about.
class SkinLoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (TSkinData* set : module.sets())
            writeSet(set->Name, "QWidget { color: #202020; }\n");
    }

    // Replaces a file that is already there, which lets tests write over the good one from SetUp.
    // The text is on disk when the function returns, since QFile closes itself at the end.
    void writeSet(const QString& name, const QByteArray& text)
    {
        const QString fileName = module.SkinFile(name);
        // Set names such as "help/help" contain a folder, which has to exist before the file can
        // be opened.
        QDir().mkpath(QFileInfo(fileName).absolutePath());
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // Keeps the order of module.sets(), so the result can be compared as a list.
    QStringList loadedSets()
    {
        QStringList names;
        for (TSkinData* set : module.sets()) {
            if (set->Loaded)
                names.append(set->Name);
        }
        return names;
    }

    QTemporaryDir dir;
    // Uses dir, so it must be declared after it. The first argument needs its closing slash, as
    // the skin path is joined straight onto it.
    TSkinModule module { dir.path() + QLatin1Char('/'), QStringLiteral("Test") };
    testsupport::TraceCapture trace;
};

TEST_F(SkinLoadTest, AMissingOrBrokenSetStaysPlainAndTheOthersLoad)
{
    // Four sets are spoilt in four ways: no file, a rule without its closing brace, an empty file,
    // and bytes that are not valid UTF-8. None may stop the others from loading.
    QFile::remove(module.SkinFile(QStringLiteral("baseskin")));
    // Cut off in the middle of a rule.
    writeSet(QStringLiteral("help/help"), "QTextBrowser { border: 1px solid");
    writeSet(QStringLiteral("player/player"), "");
    writeSet(QStringLiteral("playlist/playlist"), "QLabel { color: red; } \xff\xfe");

    module.LoadSkins();

    const QStringList traces = trace.lines();
    EXPECT_EQ(loadedSets(), QStringList({ "main", "skinform/skinform", "transfer/transfer" }));
    EXPECT_TRUE(module.sdDynamic.StyleSheet.isEmpty());
    EXPECT_TRUE(module.sdHelp.StyleSheet.isEmpty());
    EXPECT_EQ(module.sdMain.StyleSheet, QStringLiteral("QWidget { color: #202020; }\n"));
    // One line for each spoilt set and none for the good ones. This is an ASSERT because the next
    // check reads the first entry.
    ASSERT_EQ(traces.size(), 4);
    EXPECT_TRUE(traces.at(0).contains(module.SkinFile(QStringLiteral("baseskin")))) << traces.at(0).toStdString();
}

TEST_F(SkinLoadTest, ImagesAreFoundBesideTheSetsOwnFile)
{
    // Covers the forms a reference can take: relative without quotes, relative in double quotes,
    // absolute, and a Qt resource path.
    writeSet(QStringLiteral("transfer/transfer"),
        "QPushButton { image: url(cancel.png); }\n"
        "QLabel { background: url(\"img/bar.png\"); border-image: url('/usr/share/x.png'); }\n"
        "QWidget { image: url(:/icons/a.png); }\n");

    module.LoadSkins();

    const QString folder = dir.path() + QStringLiteral("/skins/Test/transfer/");
    // Relative names become full paths in double quotes, whether they had quotes or not. The
    // absolute path and the resource come through unchanged, down to their own quotes. The folder
    // is that of the set's file, skins/Test/transfer, not the top of the skin.
    EXPECT_EQ(module.sdTransfer.StyleSheet,
        QStringLiteral("QPushButton { image: url(\"") + folder + QStringLiteral("cancel.png\"); }\n")
            + QStringLiteral("QLabel { background: url(\"") + folder
            + QStringLiteral("img/bar.png\"); border-image: url('/usr/share/x.png'); }\n")
            + QStringLiteral("QWidget { image: url(:/icons/a.png); }\n"));
}

TEST(StyleSheetFormTest, CommentsStringsAndBracesMustClose)
{
    // Braces inside a comment or a string don't count, so one opening and one closing brace
    // remain.
    EXPECT_TRUE(isWellFormedStyleSheet(QStringLiteral("/* { */ QLabel { font-family: \"A}B\"; }")));
    EXPECT_FALSE(isWellFormedStyleSheet(QStringLiteral("QLabel { color: red; ")));
    // Equal numbers of braces are not enough: here one closes before any has opened.
    EXPECT_FALSE(isWellFormedStyleSheet(QStringLiteral("QLabel } {")));
    EXPECT_FALSE(isWellFormedStyleSheet(QStringLiteral("QLabel { color: red; } /* open")));
    EXPECT_FALSE(isWellFormedStyleSheet(QStringLiteral("QLabel { font-family: \"open; }")));
}

} // namespace
