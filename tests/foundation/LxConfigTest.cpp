/*
 * Drives TLxConfig through whole files: a test writes Orvan.ini into a temporary program folder
 * with ship(), calls one of the readers, then compares the filled fields, the traced lines and the
 * dialogs that were asked for. ClientConfig() hands out one shared object, while a local TLxConfig
 * shows what works without a previous ReadIniFile. A second Orvan.ini in DataFolder() belongs to
 * the user; it is where SetLanguage writes, and its language wins over the shipped one. Most wrong
 * inputs are made by editing one complete file, so that a case differs from a good installation
 * just where it says.
 */
#include "foundation/LxConfig.h"
#include "foundation/Format.h"
#include "foundation/LanguageSetting.h"
#include "foundation/LxCryptoDLL.h"
#include "foundation/LxPaths.h"
#include "foundation/ProgramObjects.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedDialogService.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPrinters.h"
#include "tests/support/TraceCapture.h"

#include <QFileInfo>
#include <QObject>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

namespace {

using foundation::Program;
using foundation::ProgramObjects;
using testsupport::ProgramFolder;
using testsupport::readFile;
using testsupport::ScriptedDialogService;
using testsupport::TraceCapture;

// A configuration as an installation ships it, with every key set.
const QByteArray completeFile = "[configuration]\n"
                                "server=ftp.orvan.example\n"
                                "localport=2121\n"
                                "language=en\n"
                                "vendor=acme\n"
                                "translations=English:en,Svenska:sv\n"
                                "player.buffer=3000\n"
                                "keepalive.enabled=false\n"
                                "keepalive.interval=30\n"
                                "\n"
                                "[vendor.acme]\n"
                                "url.welcome=https://acme.example/welcome.%LANG.html\n"
                                "url.help.online=HelpOnline\n"
                                "url.help.offline=HelpOffline\n"
                                "url.help.logout=HelpLogout\n"
                                "url.tutorial=Tutorial\n"
                                "script.mail_a_link=/cgi-bin/mail\n"
                                "url.web.home=WebHome\n"
                                "url.web.files=WebFiles\n"
                                "url.web.blog=WebBlog\n"
                                "campaign=brenvale\n"
                                "\n"
                                "[main_window]\n"
                                "default_width=800\n"
                                "default_height=600\n"
                                "min_width=500\n"
                                "min_height=400\n";

// Returns a changed copy of completeFile. The pairs are applied in order, so a later pair searches
// the text that the earlier ones left, and replace() changes every occurrence of a pair's first
// text. An empty second text deletes the first; include its "\n" to remove the whole line.
QByteArray edited(std::initializer_list<std::pair<const char*, const char*>> replacements)
{
    QByteArray file = completeFile;
    for (const auto& [from, to] : replacements) {
        // replace() does nothing when the text is not found, and the case would then quietly test
        // the complete file. This check makes a mistyped pair, or one outdated by a change to
        // completeFile, show up.
        EXPECT_TRUE(file.contains(from)) << from;
        file.replace(from, to);
    }
    return file;
}

// The main window as the configuration sees it: something that can be closed.
class ClosableWindow : public QObject
{
    Q_OBJECT

public:
    // Set by close() and read back by the test that installs this window as MainForm.
    bool closed = false;

public slots:
    // QObject, the sole base, has no close(), so code that holds the window as a QObject can reach
    // it by name through the meta-object. That needs the slot declaration, Q_OBJECT and the moc
    // include at the end of the file.
    bool close()
    {
        closed = true;
        return true;
    }
};

// Gives each test its own program folder, scripted dialogs and trace capture. The members are
// built in the order they are declared and destroyed in reverse, so the folder is there before the
// other three and outlives them.
class LxConfigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The user's file of an earlier test in this process.
        QFile::remove(userPath());
        // One test puts a folder in the place of the user's file. QFile::remove() cannot delete a
        // folder, so this second step takes it away; for a path that does not exist it does
        // nothing.
        QDir(userPath()).removeRecursively();
    }

    // A later call in the same test replaces the file, which the tests that read several versions
    // in a row rely on.
    void ship(const QByteArray& content) const { m_folder.write("data/Orvan.ini", content); }
    QString shippedPath() const { return m_folder.filePath("data/Orvan.ini"); }
    // The user's file has the same name as the shipped one but lies in DataFolder(), so the two
    // must not be mixed up when a test checks which of them was written.
    QString userPath() const { return DataFolder() + QStringLiteral("Orvan.ini"); }
    // What ReadIniFile traced besides its first line.
    QStringList readTraces() const { return m_trace.lines().mid(1); }

    ProgramFolder m_folder;
    ProgramObjects m_objects { Program::Client };
    ScriptedDialogService m_dialogs;
    TraceCapture m_trace;
};

TEST_F(LxConfigTest, ReadsEveryFieldOfAFile)
{
    ship(completeFile);
    TLxConfig& config = ClientConfig();
    EXPECT_TRUE(config.ReadIniFile(QStringLiteral("data/Orvan.ini")));
    // The first line is written for each read. With every key set nothing may follow it, so this
    // also proves that no key of the complete file is reported as missing.
    EXPECT_EQ(m_trace.lines(), QStringList({ QStringLiteral("ReadIniFile data/Orvan.ini") }));
    EXPECT_EQ(config.Server, QStringLiteral("ftp.orvan.example"));
    // The file says localport=2121, yet the field holds the port of the last proxy start. The
    // file's number is handed out by GetServerAndPort instead.
    EXPECT_EQ(config.LocalPort, QString::number(CryptoLocalPort()));
    EXPECT_EQ(config.Language, QStringLiteral("en"));
    EXPECT_EQ(config.PlayerBuffer, QStringLiteral("3000"));
    EXPECT_FALSE(config.KeepAliveEnabled);
    EXPECT_EQ(config.KeepAliveInterval, 30);
    // The %LANG mark is kept as it stands in the file; reading does not put the language in.
    EXPECT_EQ(config.UrlWelcome, QStringLiteral("https://acme.example/welcome.%LANG.html"));
    EXPECT_EQ(config.UrlHelpOnline, QStringLiteral("HelpOnline"));
    EXPECT_EQ(config.UrlHelpOffline, QStringLiteral("HelpOffline"));
    EXPECT_EQ(config.UrlHelpLogout, QStringLiteral("HelpLogout"));
    EXPECT_EQ(config.UrlTutorial, QStringLiteral("Tutorial"));
    EXPECT_EQ(config.ScriptMailALink, QStringLiteral("/cgi-bin/mail"));
    EXPECT_EQ(config.UrlWebHome, QStringLiteral("WebHome"));
    EXPECT_EQ(config.UrlWebFiles, QStringLiteral("WebFiles"));
    EXPECT_EQ(config.UrlWebBlog, QStringLiteral("WebBlog"));
    EXPECT_EQ(config.Campaign, QStringLiteral("brenvale"));
    EXPECT_EQ(config.DefaultWidth, 800);
    EXPECT_EQ(config.DefaultHeight, 600);
    EXPECT_EQ(config.MinWidth, 500);
    EXPECT_EQ(config.MinHeight, 400);
    // No key of the file holds this folder or the strings file below. The latter is
    // "data/strings." with the language added, so language=en gives data/strings.en.
    EXPECT_EQ(config.WelcomeFolder, QStringLiteral("data/welcome/orvan/"));
    EXPECT_EQ(config.StringsFile, QStringLiteral("data/strings.en"));
}

// Runs the reader over the Orvan.ini of the source tree, so a key that gets lost or misspelled
// there appears as an extra trace line and fails the test.
TEST_F(LxConfigTest, TheShippedFileHoldsEverySettingButTheLanguage)
{
    const auto shipped = readFile(QStringLiteral(ORVAN_SOURCE_DATA_DIR "/Orvan.ini"));
    // Has to stop the test here, because the next line dereferences the result, which is empty
    // when the file could not be read.
    ASSERT_TRUE(shipped);
    ship(*shipped);
    TLxConfig& config = ClientConfig();
    EXPECT_TRUE(config.ReadIniFile(QStringLiteral("data/Orvan.ini")));
    // The language is the user's choice, asked for at the first start.
    EXPECT_EQ(readTraces(), QStringList({ QStringLiteral("Couldn't find configuration:language in ini file!") }));
    // Presence and sign are checked instead of exact values, so the server or the interval can be
    // changed in the shipped file without touching this test.
    EXPECT_FALSE(config.Server.isEmpty());
    EXPECT_TRUE(config.KeepAliveEnabled);
    EXPECT_GT(config.KeepAliveInterval, 0);
    EXPECT_FALSE(config.GetTranslations().isEmpty());
    // The account's pages are the user's own: each address names the user it is opened for.
    for (const QString& page : { config.UrlWebHome, config.UrlWebFiles }) {
        // The page is a format text whose placeholder takes the user name. The name must end up in
        // the path of the address, directly after a slash; a name in the query would not pass.
        const QUrl alice(Format(page, { QStringLiteral("alice") }));
        EXPECT_TRUE(alice.isValid()) << page.toStdString();
        EXPECT_TRUE(alice.path().contains(QStringLiteral("/alice"))) << page.toStdString();
        // A page with "/alice" written into it as fixed text would pass the checks above. Opening
        // it for a second user must therefore give another address.
        EXPECT_NE(alice, QUrl(Format(page, { QStringLiteral("bob") })));
    }
}

// One file content with what reading it must give. The traces are compared as a list, so their
// order and number count as well as their texts.
struct ReadCase : NamedCase
{
    QByteArray file;
    // Called after the read with the shared configuration. It looks at the fields the case is
    // about, not at those the edit leaves alone.
    std::function<void(const TLxConfig&)> check;
    QStringList traces; // besides the first line
};

// Combines the fixture with a parameter through WithParamInterface. TestWithParam would bring in a
// second ::testing::Test base beside that of LxConfigTest.
class LxConfigRead : public LxConfigTest, public ::testing::WithParamInterface<ReadCase>
{
};

// ReadIniFile must return true in all of these cases: a missing key or a malformed value is made
// up for by a default and at most traced, and does not make the read fail.
TEST_P(LxConfigRead, FillsDefaultsAndTracesWhatIsWrong)
{
    ship(GetParam().file);
    EXPECT_TRUE(ClientConfig().ReadIniFile(QStringLiteral("data/Orvan.ini")));
    GetParam().check(ClientConfig());
    EXPECT_EQ(readTraces(), GetParam().traces);
}

// Builds the trace for a required key that is absent or empty; both give the same text. For
// example, "configuration:vendor" becomes "Couldn't find configuration:vendor in ini file!".
QString missing(const char* sectionAndKey)
{
    return QStringLiteral("Couldn't find %1 in ini file!").arg(QLatin1String(sectionAndKey));
}

// Absent and empty are different things for a key with a default: without player.buffer the value
// is 5000 and nothing is traced, while "player.buffer=" gives an empty value and a trace. For the
// boolean, TRUE in capitals counts, but Yes is traced as invalid and gives false.
INSTANTIATE_TEST_SUITE_P(Files, LxConfigRead,
    ::testing::Values(ReadCase { "no_player_buffer", edited({ { "player.buffer=3000\n", "" } }),
                          [](const TLxConfig& c) { EXPECT_EQ(c.PlayerBuffer, QStringLiteral("5000")); }, {} },
        // An empty required value is used, and traced.
        ReadCase { "empty_player_buffer", edited({ { "player.buffer=3000", "player.buffer=" } }),
            [](const TLxConfig& c) { EXPECT_EQ(c.PlayerBuffer, QString()); },
            { missing("configuration:player.buffer") } },
        ReadCase { "keepalive_yes", edited({ { "keepalive.enabled=false", "keepalive.enabled=Yes" } }),
            [](const TLxConfig& c) { EXPECT_FALSE(c.KeepAliveEnabled); },
            { QStringLiteral("Invalid boolean configuration:keepalive.enabled in ini file!") } },
        ReadCase { "keepalive_upper_case_true", edited({ { "keepalive.enabled=false", "keepalive.enabled=TRUE" } }),
            [](const TLxConfig& c) { EXPECT_TRUE(c.KeepAliveEnabled); }, {} },
        // Every key of the vendor section "vendor." is missing then; the logout page may be.
        ReadCase { "no_vendor", edited({ { "vendor=acme\n", "" } }),
            [](const TLxConfig& c) {
                // The section name is "vendor." followed by the vendor's value. With no value it
                // is just "vendor.", which does not match [vendor.acme], so the addresses still in
                // the file are not found.
                EXPECT_EQ(c.UrlWelcome, QString());
                EXPECT_EQ(c.UrlHelpLogout, QString());
                EXPECT_EQ(c.Campaign, QString());
            },
            { missing("configuration:vendor"), missing("vendor.:url.welcome"), missing("vendor.:url.help.online"),
                missing("vendor.:url.help.offline"), missing("vendor.:url.tutorial"),
                missing("vendor.:script.mail_a_link"), missing("vendor.:url.web.home"),
                missing("vendor.:url.web.files"), missing("vendor.:url.web.blog"), missing("vendor.:campaign") } },
        ReadCase { "no_logout_page", edited({ { "url.help.logout=HelpLogout\n", "" } }),
            [](const TLxConfig& c) { EXPECT_EQ(c.UrlHelpLogout, QString()); }, {} },
        ReadCase { "no_main_window", completeFile.left(completeFile.indexOf("[main_window]")),
            [](const TLxConfig& c) {
                // With the whole section cut off, the four sizes come from built-in defaults, and
                // none of them is traced.
                EXPECT_EQ(c.DefaultWidth, 610);
                EXPECT_EQ(c.DefaultHeight, 580);
                EXPECT_EQ(c.MinWidth, 451);
                EXPECT_EQ(c.MinHeight, 420);
            },
            {} },
        ReadCase { "numbers_that_are_none",
            edited(
                { { "default_width=800", "default_width=wide" }, { "keepalive.interval=30", "keepalive.interval=30s" },
                    { "min_height=400", "min_height=99999999999" } }),
            [](const TLxConfig& c) {
                // A number must be valid as a whole. "wide" gives the default 610, "30s" gives 0
                // and not 30, and 99999999999 does not fit a 32-bit int, so it gives the default
                // 420 instead of a cut-off value. None of this is traced.
                EXPECT_EQ(c.DefaultWidth, 610);
                EXPECT_EQ(c.KeepAliveInterval, 0);
                EXPECT_EQ(c.MinHeight, 420);
            },
            {} },
        ReadCase { "names_in_other_letter_case",
            edited({ { "[configuration]", "[Configuration]" }, { "server=", " SERVER =" },
                { "vendor=acme", "Vendor=acme" }, { "[vendor.acme]", "[VENDOR.Acme]" },
                { "url.welcome=", "URL.Welcome=" }, { "[main_window]", "[ Main_Window ]" },
                { "min_height=", "MIN_HEIGHT=" } }),
            [](const TLxConfig& c) {
                // Section and key names match in any letter case and with blanks around them: "
                // SERVER =" is still server, and "[ Main_Window ]" is still main_window.
                EXPECT_EQ(c.Server, QStringLiteral("ftp.orvan.example"));
                EXPECT_EQ(c.UrlWelcome, QStringLiteral("https://acme.example/welcome.%LANG.html"));
                // The default is 420, so 400 proves that both the section and the key were found
                // under their changed names.
                EXPECT_EQ(c.MinHeight, 400);
            },
            {} },
        // The welcome pages are the product's own, whatever the vendor section.
        ReadCase { "welcome_folder_of_the_product",
            edited({ { "vendor=acme", "vendor=Brand" }, { "[vendor.acme]", "[vendor.Brand]" } }),
            [](const TLxConfig& c) { EXPECT_EQ(c.WelcomeFolder, QStringLiteral("data/welcome/orvan/")); }, {} },
        ReadCase { "no_language", edited({ { "language=en", "language=" } }),
            [](const TLxConfig& c) {
                // The missing language is not replaced by a default, and the name of the strings
                // file simply ends after its dot.
                EXPECT_EQ(c.Language, QString());
                EXPECT_EQ(c.StringsFile, QStringLiteral("data/strings."));
            },
            { missing("configuration:language") } }),
    [](const auto& instance) { return std::string(instance.param.name); });

// Separates two failures: a file that is not there counts as one without keys and gives true with
// the defaults, while one that exists but cannot be opened gives false and leaves the fields as
// they were.
TEST_F(LxConfigTest, AMissingFileGivesDefaultsAndAnUnreadableOneChangesNothing)
{
    TLxConfig& config = ClientConfig();
    EXPECT_TRUE(config.ReadIniFile(QStringLiteral("data/none.ini")));
    EXPECT_EQ(config.PlayerBuffer, QStringLiteral("5000"));
    EXPECT_EQ(config.DefaultWidth, 610);

    // A folder under the file's name exists but cannot be opened as a file, whatever rights the
    // test runs with.
    ASSERT_TRUE(QDir().mkpath(m_folder.filePath("data/folder.ini")));
    // A marker no file contains; it survives just when the failed read does not touch the fields.
    config.Server = QStringLiteral("kept");
    // Drops the lines of the first read. readTraces() skips a single line, so they would otherwise
    // be compared too.
    m_trace.clear();
    EXPECT_FALSE(config.ReadIniFile(QStringLiteral("data/folder.ini")));
    EXPECT_EQ(readTraces(), QStringList({ QStringLiteral("Error opening ini file") }));
    EXPECT_EQ(config.Server, QStringLiteral("kept"));
}

TEST_F(LxConfigTest, TheLocalPortIsThatOfTheProxyStart)
{
    ship(completeFile);
    // No proxy library in the program folder: the start fails.
    EXPECT_LT(StartCryptoClient(QStringLiteral("ftp.orvan.example"), 0, true), 0);
    // The start has to come before this call, because reading the file is what fills LocalPort.
    // The failed start left -1, which is taken over as it is instead of the file's 2121.
    ClientConfig().ReadIniFile(QStringLiteral("data/Orvan.ini"));
    EXPECT_EQ(ClientConfig().LocalPort, QStringLiteral("-1"));
}

TEST_F(LxConfigTest, ServerAndPortForTheProxyStart)
{
    // A fresh object on which ReadIniFile is never called: GetServerAndPort reads the file by
    // itself, and does so again on each call, since the second one sees the newly shipped content.
    TLxConfig config;
    QString server;
    QString port;
    ship(completeFile);
    EXPECT_TRUE(config.GetServerAndPort(server, port));
    EXPECT_EQ(server, QStringLiteral("ftp.orvan.example"));
    EXPECT_EQ(port, QStringLiteral("2121"));

    // Without localport the port is 1501 and nothing is traced. An empty server is traced, but the
    // call still returns true, so a caller has to look at the server text itself.
    ship(edited({ { "localport=2121\n", "" }, { "server=ftp.orvan.example", "server=" } }));
    EXPECT_TRUE(config.GetServerAndPort(server, port));
    EXPECT_EQ(server, QString());
    EXPECT_EQ(port, QStringLiteral("1501"));
    // Compares all lines and not readTraces(), since no ReadIniFile has written a first line here.
    // The earlier call on the complete file must have traced nothing either.
    EXPECT_EQ(m_trace.lines(), QStringList({ missing("configuration:server") }));
}

// Checks how the one value of the translations key is split into a list. Commas and blanks both
// separate, double quotes keep an entry together, and a doubled quote inside quotes stands for one
// quote character.
TEST_F(LxConfigTest, TranslationsAreCommaText)
{
    const struct
    {
        const char* value;
        QStringList expected;
    } cases[] = {
        { "English:en,Svenska:sv", { QStringLiteral("English:en"), QStringLiteral("Svenska:sv") } },
        // Blanks around entries are skipped, and a blank inside one separates, unless it is quoted.
        { " English:en , Norsk_bokmål:nb", { QStringLiteral("English:en"), QStringLiteral("Norsk_bokmål:nb") } },
        { "Brazilian Portuguese:pt", { QStringLiteral("Brazilian"), QStringLiteral("Portuguese:pt") } },
        { "\"Brazilian Portuguese:pt\",\"Say \"\"hi\"\":hi\"",
            { QStringLiteral("Brazilian Portuguese:pt"), QStringLiteral("Say \"hi\":hi") } },
        { "", {} },
    };
    for (const auto& c : cases) {
        // The names are written with capitals here, so these cases also depend on names matching
        // in any letter case.
        ship(QByteArray("[Configuration]\nTranslations=") + c.value + "\n");
        EXPECT_EQ(TLxConfig().GetTranslations(), c.expected) << c.value;
    }
}

TEST_F(LxConfigTest, TheChosenLanguageIsTheUsersAndLeavesTheShippedFileAlone)
{
    ship(completeFile);
    TLxConfig config;
    // No user's file exists yet, so the shipped language is the answer.
    EXPECT_EQ(config.GetLanguage(), QStringLiteral("en"));

    ASSERT_TRUE(config.SetLanguage(QStringLiteral("sv")));
    // Compared byte for byte: choosing a language must not rewrite the shipped file, not even with
    // the same content.
    EXPECT_EQ(readFile(shippedPath()), completeFile);
    // A user's file that did not exist is created with this one section and key, and none of the
    // shipped settings are copied into it.
    EXPECT_EQ(readFile(userPath()), QByteArray("[configuration]\nlanguage=sv\n"));
    EXPECT_EQ(config.GetLanguage(), QStringLiteral("sv"));
    // The free function and the configuration object must agree on the language, so both have to
    // look at the user's file first.
    EXPECT_EQ(foundation::readLanguageSetting(), QStringLiteral("sv"));
    // The shipped file still says en. The user's sv replaces it during the read, early enough for
    // the name of the strings file to follow.
    ClientConfig().ReadIniFile(QStringLiteral("data/Orvan.ini"));
    EXPECT_EQ(ClientConfig().Language, QStringLiteral("sv"));
    EXPECT_EQ(ClientConfig().StringsFile, QStringLiteral("data/strings.sv"));
}

TEST_F(LxConfigTest, TheUsersFileKeepsWhatElseItHoldsAndAnEmptyChoiceCountsAsNone)
{
    ship(completeFile);
    // Holds what a rewrite could easily lose: a comment, a foreign section, blanks around a value,
    // and names in another letter case. The empty Language must count as no choice.
    m_folder.write("user.ini", "; mine\n[other]\nx= 1 \n\n[Configuration]\nLanguage=\n");
    // QFile::copy() does not overwrite, so this relies on SetUp having removed an earlier user's
    // file.
    ASSERT_TRUE(QFile::copy(m_folder.filePath("user.ini"), userPath()));
    EXPECT_EQ(TLxConfig().GetLanguage(), QStringLiteral("en"));

    ASSERT_TRUE(TLxConfig().SetLanguage(QStringLiteral("sv")));
    // Just the value after "Language=" may change. The existing key is reused although its case
    // differs from the one SetLanguage writes into a new file; a second section or key would fail
    // here.
    EXPECT_EQ(readFile(userPath()), QByteArray("; mine\n[other]\nx= 1 \n\n[Configuration]\nLanguage=sv\n"));
}

TEST_F(LxConfigTest, AUsersFileThatCannotBeReadIsNeitherReadNorReplaced)
{
    ship(completeFile);
    // A folder at the user's path stands for a file that exists but cannot be read.
    ASSERT_TRUE(QDir().mkpath(userPath()));
    // The shipped file's language serves, and the trace names the user's file.
    EXPECT_EQ(foundation::readLanguageSetting(), QStringLiteral("en"));
    EXPECT_EQ(TLxConfig().GetLanguage(), QStringLiteral("en"));
    EXPECT_TRUE(m_trace.lines().join(QLatin1Char('\n')).contains(userPath()));
    // Must fail instead of putting a new file in the place of something that could not be read,
    // since that would lose its content.
    EXPECT_FALSE(TLxConfig().SetLanguage(QStringLiteral("sv")));
    EXPECT_TRUE(QFileInfo(userPath()).isDir());
}

TEST_F(LxConfigTest, AMissingShippedFileIsReportedOnceAndEndsTheProgram)
{
    // The answer has to be scripted before the call below, which is the one that shows the dialog.
    m_dialogs.answer(foundation::mrOk);
    TLxConfig config;
    EXPECT_EQ(config.GetLanguage(), QString());
    // Ends the test when no dialog was shown, because front() of an empty list is undefined.
    ASSERT_EQ(m_dialogs.calls().size(), 1u);
    const ScriptedDialogService::Call& call = m_dialogs.calls().front();
    // The text reaches the dialog service with its %s still in it; the path travels separately as
    // arg1.
    EXPECT_EQ(call.text, QStringLiteral("The file \"%s\" is missing! Try reinstalling the program."));
    EXPECT_EQ(call.arg1, shippedPath());
    EXPECT_EQ(call.dlgType, foundation::MsgDlgType::Error);
    EXPECT_EQ(call.buttons, foundation::MsgDlgButtons({ foundation::MsgDlgBtn::OK }));
    EXPECT_EQ(call.parent, nullptr);
    EXPECT_TRUE(foundation::terminateRequested());

    // The start-up steps that follow ask nothing more and write nothing.
    EXPECT_FALSE(config.SetLanguage(QStringLiteral("sv")));
    EXPECT_EQ(config.GetTranslations(), QStringList());
    QString server;
    QString port;
    // Still returns true although there is no file, with an empty server. No second dialog may
    // appear, which the count below checks.
    EXPECT_TRUE(config.GetServerAndPort(server, port));
    EXPECT_EQ(server, QString());
    EXPECT_EQ(m_dialogs.calls().size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(userPath()));
    EXPECT_FALSE(QFileInfo::exists(shippedPath()));
}

// The counterpart to the test before: with MainForm set, the message is a different one and the
// window is closed, besides the request to end the program.
TEST_F(LxConfigTest, WithAMainWindowTheMissingFileClosesIt)
{
    ClosableWindow window;
    ClientConfig().MainForm = &window;
    m_dialogs.answer(foundation::mrOk);
    // ReadValue falls back to the default passed by the caller when the file is missing.
    EXPECT_EQ(
        ClientConfig().ReadValue(QStringLiteral("configuration"), QStringLiteral("server"), QStringLiteral("none")),
        QStringLiteral("none"));
    ASSERT_EQ(m_dialogs.calls().size(), 1u);
    EXPECT_EQ(m_dialogs.calls().front().text, QStringLiteral("The file \"%s\" couldn't be found."));
    EXPECT_EQ(m_dialogs.calls().front().arg1, shippedPath());
    EXPECT_TRUE(window.closed);
    EXPECT_TRUE(foundation::terminateRequested());
}

} // namespace

#include "LxConfigTest.moc"
