/*
 * Checks the decisions made while the client starts: what the command line asks for, which
 * languages are offered, which window platform to use, whether to show the splash and which
 * language to run in. The first four are tables of inputs and results, with the case's name
 * printed on failure. The language tests work on real settings files: each prepares the program
 * folder, then creates the program objects, then asks for the language. The user's answer comes
 * from a callback that counts its calls, so a test can also prove that nobody was asked.
 */
#include "client/ClientStart.h"
#include "foundation/LanguageSetting.h"
#include "foundation/ProgramObjects.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedDialogService.h"
#include "tests/support/TestPrinters.h"
#include "tests/support/TraceCapture.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <optional>

namespace {

using foundation::Program;
using foundation::ProgramObjects;
using testsupport::ProgramFolder;
using testsupport::readFile;
using testsupport::ScriptedDialogService;
using testsupport::TraceCapture;

// Reads the literals as UTF-8, which matters for the "å" in the translations.
QStringList texts(std::initializer_list<const char*> items)
{
    QStringList list;
    for (const char* item : items)
        list << QString::fromUtf8(item);
    return list;
}

TEST(ClientStart, CommandLine)
{
    struct Case
    {
        const char* name;
        QStringList arguments;
        bool open;
        const char* openFile;
        bool noSplash;
    };
    // Each "/open" that has an argument after it takes that argument as the file, and the last
    // such pair wins. For "/open /open c.nsc" the first gives "/open" as the file and the second
    // replaces it with "c.nsc".
    const Case cases[] = {
        { "nothing", {}, false, "", false },
        { "open", texts({ "/open", "a.nsc" }), true, "a.nsc", false },
        { "open last opens nothing", texts({ "a.nsc", "/open" }), false, "", false },
        { "open and nosplash", texts({ "/open", "a.nsc", "/nosplash" }), true, "a.nsc", true },
        { "switches in capitals count for nothing", texts({ "/OPEN", "a.nsc", "/NoSplash" }), false, "", false },
        { "a later open replaces an earlier", texts({ "/open", "a.nsc", "/open", "b.nsc" }), true, "b.nsc", false },
        { "a trailing open keeps the earlier", texts({ "/open", "a.nsc", "/open" }), true, "a.nsc", false },
        // The argument after "/open" is looked at as a switch too.
        { "open of nosplash", texts({ "/open", "/nosplash" }), true, "/nosplash", true },
        { "open of open", texts({ "/open", "/open", "c.nsc" }), true, "c.nsc", false },
        { "other arguments are ignored", texts({ "-x", "/nosplash", "file" }), false, "", true },
    };
    for (const Case& c : cases) {
        const client::TCommandLine state = client::ParseCommandLine(c.arguments);
        EXPECT_EQ(state.CmdOpen, c.open) << c.name;
        EXPECT_EQ(state.CmdOpenFile, QString::fromUtf8(c.openFile)) << c.name;
        EXPECT_EQ(state.CmdNoSplash, c.noSplash) << c.name;
    }
}

TEST(ClientStart, TranslationsEntries)
{
    const QStringList entries
        = texts({ "English:en", "Norsk_bokmål:nb", "English_US:en_US", "Klingon", "a:b:c", ":x" });
    // One result for each entry, in the list's order. Incomplete entries are kept with an empty
    // name or code instead of being dropped.
    const std::vector<client::TLanguageData> expected = {
        { QStringLiteral("English"), QStringLiteral("en") },
        { QStringLiteral("Norsk bokmål"), QStringLiteral("nb") },
        // The list spells a blank as "_", in the code as well.
        { QStringLiteral("English US"), QStringLiteral("en US") },
        { QStringLiteral("Klingon"), QString() }, // no ":" - a name without a code
        { QStringLiteral("a"), QStringLiteral("b:c") }, // the first ":" parts them
        { QString(), QStringLiteral("x") },
    };
    EXPECT_EQ(client::ParseTranslations(entries), expected);
    EXPECT_TRUE(client::ParseTranslations({}).empty());
}

TEST(ClientStart, WindowPlatformChoice)
{
    struct Case
    {
        const char* name;
        QStringList variables;
        const char* platform;
    };
    // "xcb" is chosen only if both displays are set and the user has named no platform. An empty
    // result means that no platform is imposed.
    const Case cases[] = {
        { "Wayland with X11 beside it", texts({ "WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0" }), "xcb" },
        { "Wayland alone", texts({ "WAYLAND_DISPLAY=wayland-0" }), "" },
        { "X11 alone", texts({ "DISPLAY=:0" }), "" },
        { "no display at all", {}, "" },
        { "the user's choice stands", texts({ "WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0", "QT_QPA_PLATFORM=wayland" }),
            "" },
        // Qt itself takes an empty variable for an unset one.
        { "an empty choice is none", texts({ "WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0", "QT_QPA_PLATFORM=" }), "xcb" },
        { "an empty display is none", texts({ "WAYLAND_DISPLAY=wayland-0", "DISPLAY=" }), "" },
    };
    for (const Case& c : cases) {
        // Starts out empty, so the variables of the machine running the test have no influence.
        QProcessEnvironment environment;
        // Splits at the first "=": "DISPLAY=:0" gives "DISPLAY" and ":0". "DISPLAY=" still inserts
        // the variable, with an empty value, which is what the last two cases need.
        for (const QString& variable : c.variables)
            environment.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
        EXPECT_EQ(client::ChosenWindowPlatform(environment), QString::fromUtf8(c.platform)) << c.name;
    }
}

TEST(ClientStart, SplashDecision)
{
    struct Case
    {
        const char* name;
        QStringList arguments;
        bool firstInstance;
        bool shown;
        bool processesLookedAt;
    };
    const Case cases[] = {
        { "plain start of the first client", {}, true, true, true },
        { "a second client", {}, false, false, true },
        // The switches decide before the process list is read.
        { "open", texts({ "/open", "a.nsc" }), true, false, false },
        { "nosplash", texts({ "/nosplash" }), true, false, false },
        { "open as the last argument is a plain start", texts({ "/open" }), true, true, true },
    };
    for (const Case& c : cases) {
        int asked = 0;
        // The question about other clients is passed as a function, so that SplashWanted can
        // decide without asking it. The counter shows whether it did.
        const bool shown = client::SplashWanted(client::ParseCommandLine(c.arguments), [&] {
            ++asked;
            return c.firstInstance;
        });
        EXPECT_EQ(shown, c.shown) << c.name;
        EXPECT_EQ(asked, c.processesLookedAt ? 1 : 0) << c.name;
    }
}

// The language to start in, with the shipped data/Orvan.ini and the user's Orvan.ini in the states a start meets.
class StartLanguage : public ::testing::Test
{
protected:
    // Must run before the program objects are created. An empty language leaves "language="
    // without a value, which counts as not configured and leads to the question.
    void ship(const char* language)
    {
        folder.write("data/Orvan.ini",
            QByteArray("[configuration]\nserver=127.0.0.1\nlanguage=") + language
                + "\ntranslations=English:en,Svenska:sv\n");
    }
    QString userFile() const { return foundation::userSettingsFile(); }

    // Runs GetStartLanguage with Answer as the user's answer to the question, counting the questions.
    std::optional<QString> start(std::optional<QString> Answer)
    {
        return client::GetStartLanguage([this, Answer] {
            ++questions;
            return Answer;
        });
    }

    ProgramFolder folder;
    // Optional so that a test can write the shipped file first and create the objects afterwards.
    std::optional<ProgramObjects> objects;
    ScriptedDialogService dialogs;
    TraceCapture trace;
    int questions = 0;
};

TEST_F(StartLanguage, AConfiguredLanguageAsksNothing)
{
    ship("sv");
    objects.emplace(Program::Client);
    // The answer on offer differs from the configured language, so a wrongly asked question would
    // show in the result too.
    EXPECT_EQ(start(QStringLiteral("en")), QStringLiteral("sv"));
    EXPECT_EQ(questions, 0);
    EXPECT_FALSE(QFileInfo::exists(userFile()));
}

TEST_F(StartLanguage, TheChosenLanguageIsStoredInTheUsersFile)
{
    ship("");
    objects.emplace(Program::Client);
    EXPECT_EQ(start(QStringLiteral("sv")), QStringLiteral("sv"));
    EXPECT_EQ(questions, 1);
    // The exact content: the file holds the language alone, and the server and translations of the
    // shipped file are not copied into it.
    EXPECT_EQ(readFile(userFile()), QByteArray("[configuration]\nlanguage=sv\n"));
}

TEST_F(StartLanguage, NothingToChooseStartsInEnglishAndStoresNothing)
{
    ship("");
    objects.emplace(Program::Client);
    // An empty string is an answer, unlike std::nullopt, so the start goes on.
    EXPECT_EQ(start(QString()), QString());
    EXPECT_FALSE(QFileInfo::exists(userFile()));
    // So the next start asks again.
    EXPECT_EQ(start(QStringLiteral("sv")), QStringLiteral("sv"));
    EXPECT_EQ(questions, 2);
}

TEST_F(StartLanguage, ACancelledQuestionStoresNothing)
{
    ship("");
    objects.emplace(Program::Client);
    // No value comes back, which lets the caller tell a cancelled start from one in English.
    EXPECT_EQ(start(std::nullopt), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(userFile()));
}

TEST_F(StartLanguage, AnUnreadableUsersFileGivesTheShippedLanguage)
{
    ship("en");
    objects.emplace(Program::Client);
    // A folder in the file's place makes reading fail whatever rights the user running the test
    // has.
    ASSERT_TRUE(QDir().mkpath(userFile()));
    EXPECT_EQ(start(QStringLiteral("sv")), QStringLiteral("en"));
    EXPECT_EQ(questions, 0);
    // The failure isn't silent: the trace names the file that could not be read.
    EXPECT_TRUE(trace.lines().join(QLatin1Char('\n')).contains(userFile()));
}

TEST_F(StartLanguage, ALanguageThatCannotBeStoredServesThisRun)
{
    ship("");
    objects.emplace(Program::Client);
    // The same folder now stands in the way of writing. The choice is still returned, and only
    // storing it fails.
    ASSERT_TRUE(QDir().mkpath(userFile()));
    EXPECT_EQ(start(QStringLiteral("sv")), QStringLiteral("sv"));
    EXPECT_EQ(questions, 1);
    // The failed attempt must leave what stood at that path in place.
    EXPECT_TRUE(QFileInfo(userFile()).isDir());
    EXPECT_TRUE(
        trace.lines().contains(QStringLiteral("GetStartLanguage: the language could not be stored in ") + userFile()));
}

TEST_F(StartLanguage, AMissingShippedFileAsksNothing)
{
    objects.emplace(Program::Client);
    // Queued for the one message that reports the missing file; it is not the language question,
    // whose counter stays at 0.
    dialogs.answer(foundation::mrOk);
    EXPECT_EQ(start(QStringLiteral("sv")), QString());
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(dialogs.calls().size(), 1u);
    // Without the shipped file the program is asked to end. The empty string returned above is
    // still a value, so callers can't take it for a cancelled question.
    EXPECT_TRUE(foundation::terminateRequested());
    EXPECT_FALSE(QFileInfo::exists(userFile()));
}

} // namespace
