/*
 * Writes small settings files into a temporary program folder and checks how their values come
 * back as text and as integers. The readers differ when there is no usable number: one gives -1,
 * the other its default, but only for an empty or missing value. Missing names may leave a trace,
 * while a missing file brings one error box and a request to end the program. A last test covers
 * the macros in addresses.
 */
#include "client/GuiValues.h"
#include "foundation/LxConfig.h"
#include "foundation/ProgramObjects.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedDialogService.h"
#include "tests/support/TraceCapture.h"

#include <gtest/gtest.h>

namespace {

using foundation::Program;
using foundation::ProgramObjects;
using testsupport::ProgramFolder;
using testsupport::ScriptedDialogService;
using testsupport::TraceCapture;

TEST(GuiValues, ValuesAsTextAndAsNumbers)
{
    ProgramFolder folder;
    // The first line ends in "\r\n" and the others in "\n"; neither ending may become part of a
    // value. The line without an equals sign is passed over.
    folder.write("data/gui.Orvan",
        "movefile.color=255\r\n"
        "caption=$APPNAME files ($APPNAME, not $appname)\n"
        "empty=\n"
        "mixed=12abc\n"
        "huge=99999999999\n"
        "negative=-7\n"
        "spaced= 42\n"
        "Twice=1\n"
        "twice=2\n"
        "no equals sign here\n"
        "url=http://host/?a=b\n");
    ProgramObjects objects(Program::Client);
    // No answer is queued, because reading an existing file must not open a box even for odd
    // values.
    ScriptedDialogService dialogs;

    struct Case
    {
        const char* name;
        const char* value;
        // What GetView gives: the integer, or -1 when there is none.
        int view;
        // What GetGuiInteger gives with the default 5. Text that is no integer gives -1 and not
        // the default, as "12abc" shows.
        int integerOrFive;
    };
    const Case cases[] = {
        { "movefile.color", "255", 255, 255 }, { "MoveFile.Color", "255", 255, 255 }, // names ignore case
        { "caption", "Orvan files (Orvan, not $appname)", -1, -1 },
        { "empty", "", -1, 5 }, // only an empty or missing value keeps the default
        { "missing", "", -1, 5 }, { "mixed", "12abc", -1, -1 },
        { "huge", "99999999999", -1, -1 }, // beyond an int: no integer
        { "negative", "-7", -7, -7 }, { "spaced", " 42", 42, 42 },
        { "twice", "1", 1, 1 }, // the first line of a name wins
        { "url", "http://host/?a=b", -1, -1 }, // the value runs from the first "="
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        // The false keeps a missing name from being traced.
        EXPECT_EQ(client::GetGuiValue(name, false), QString::fromUtf8(c.value)) << c.name;
        EXPECT_EQ(client::GetView(name), c.view) << c.name;
        EXPECT_EQ(client::GetGuiInteger(name, 5), c.integerOrFive) << c.name;
    }
    EXPECT_TRUE(dialogs.calls().empty());
    EXPECT_FALSE(foundation::terminateRequested());
}

TEST(GuiValues, OnlyAMissingValueIsTracedAndOnlyWhenAsked)
{
    ProgramFolder folder;
    folder.write("data/gui.Orvan", "present=1\n");
    ProgramObjects objects(Program::Client);
    TraceCapture capture;
    client::GetGuiValue(QStringLiteral("present"));
    client::GetGuiValue(QStringLiteral("quiet"), false);
    // GetView has no such switch and traces the missing name; this is the one line expected below.
    client::GetView(QStringLiteral("absent"));
    EXPECT_EQ(capture.linesStartingWith(QStringLiteral("Can't find")),
        QStringList { QStringLiteral("Can't find \"absent\" in data/gui.Orvan") });
}

TEST(GuiValues, AMissingFileIsReportedOnceAndEndsTheProgram)
{
    ProgramFolder folder;
    ProgramObjects objects(Program::Client);
    ScriptedDialogService dialogs;
    // A single answer for three reads: only the first may open the box.
    dialogs.answer(foundation::mrOk);

    EXPECT_EQ(client::GetGuiValue(QStringLiteral("movefile.color")), QString());
    EXPECT_EQ(client::GetView(QStringLiteral("movefile.color")), -1);
    // Without the file each name counts as missing, so the caller's default comes back.
    EXPECT_EQ(client::GetGuiInteger(QStringLiteral("movefile.color"), 9), 9);

    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.calls()[0].text, QStringLiteral("The file \"%s\" is missing! Try reinstalling the program."));
    EXPECT_EQ(dialogs.calls()[0].arg1, folder.filePath("data/gui.Orvan"));
    EXPECT_EQ(dialogs.calls()[0].dlgType, foundation::MsgDlgType::Error);
    // The end is only requested; the reads above still return to their caller.
    EXPECT_TRUE(foundation::terminateRequested());
}

TEST(GuiValues, UrlMacrosTakeTheLanguageThenTheFourPartVersion)
{
    ProgramFolder folder;
    ProgramObjects objects(Program::Client);
    ClientConfig().Language = QStringLiteral("sv");

    QStringList version = QStringLiteral(ORVAN_TEST_PROJECT_VERSION).split(QLatin1Char('.'));
    while (version.size() < 4)
        version.append(QStringLiteral("0"));
    EXPECT_EQ(client::ExpandUrlMacros(QStringLiteral("https://h/%LANG/help.html?v=%VERSION&l=%LANG")),
        QStringLiteral("https://h/sv/help.html?v=") + version.join(QLatin1Char('.')) + QStringLiteral("&l=sv"));
    // Macro names are matched with their case, so small letters stay as they are.
    EXPECT_EQ(client::ExpandUrlMacros(QStringLiteral("%lang %version")), QStringLiteral("%lang %version"));
}

} // namespace
