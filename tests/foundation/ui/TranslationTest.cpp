/*
 * Checks that InitLanguage switches the program's texts, its dialogs' button captions and Qt's own
 * texts between English and Swedish, and that sv.po covers the dialogs' texts. Each dialog helper
 * first registers a callback, then opens a blocking dialog; the callback collects the captions
 * inside the dialog's event loop and closes it with Escape. The language and ORVAN_EXE_FOLDER
 * belong to the whole process, so the fixture sets the folder before a test and resets both after
 * it. The last test extracts a fresh gettext template from the sources and compares it with the
 * Swedish catalog.
 */
#include "foundation/LxSharedUtils.h"
#include "foundation/Translate.h"
#include "foundation/ui/LxInputQuery.h"
#include "foundation/ui/MessageDialog.h"
#include "tests/foundation/ui/WhenModalShown.h"
#include "tests/support/TestPrinters.h"

#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace foundation;

// Every test starts in English with the built catalogs beside the program, and leaves English behind.
class Translation : public ::testing::Test
{
protected:
    void SetUp() override { qputenv("ORVAN_EXE_FOLDER", ORVAN_TEST_PROGRAM_FOLDER); }
    void TearDown() override
    {
        InitLanguage(QString());
        qunsetenv("ORVAN_EXE_FOLDER");
    }

    // The captions of the buttons of a message dialog with Buttons, in button order, and its window title.
    static QStringList shownCaptions(MsgDlgButtons buttons)
    {
        QStringList captions;
        whenModalShown([&captions](QDialog* dialog) {
            // The title goes in first, so an expected list reads title, then buttons: "Confirm",
            // "&Yes", "&No", "Cancel".
            captions << dialog->windowTitle();
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                captions << button->text();
            // The dialog must be gone before this callback returns, because the poll checks
            // isVisible() right after it. keyClick delivers the key at once.
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        foundation::ShowMessageDialogOn(
            nullptr, QStringLiteral("Question"), MsgDlgType::Confirmation, buttons, QString(), QString());
        return captions;
    }

    static QStringList inputCaptions()
    {
        QStringList captions;
        whenModalShown([&captions](QDialog* dialog) {
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                captions << button->text();
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        QString value;
        InputQueryText(QStringLiteral("Caption"), QStringLiteral("Prompt"), value);
        return captions;
    }
};

const MsgDlgButtons yesNoCancel { MsgDlgBtn::Yes, MsgDlgBtn::No, MsgDlgBtn::Cancel };

TEST_F(Translation, SwedishReachesTextsAndDialogs)
{
    ASSERT_TRUE(InitLanguage(QStringLiteral("sv")));
    EXPECT_EQ(_("Warning"), QStringLiteral("Varning"));
    EXPECT_EQ(_("Yes to &All"), QStringLiteral("Ja till &alla"));
    EXPECT_EQ(shownCaptions(yesNoCancel),
        (QStringList {
            QStringLiteral("Bekräfta"), QStringLiteral("&Ja"), QStringLiteral("&Nej"), QStringLiteral("Avbryt") }));
    // "OK" is the same in both languages, so only "Avbryt" proves the switch here.
    EXPECT_EQ(inputCaptions(), (QStringList { QStringLiteral("OK"), QStringLiteral("Avbryt") }));
    // A text the catalog does not hold stays English.
    EXPECT_EQ(_("Not in any catalog"), QStringLiteral("Not in any catalog"));
}

// Qt's own texts, such as the context menu of a text field, come from Qt's catalogs of the same language.
TEST_F(Translation, QtsOwnTextsFollowTheLanguage)
{
    ASSERT_TRUE(InitLanguage(QStringLiteral("sv")));
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Undo"), QStringLiteral("&Ångra"));
    // False means that no catalog is in use, not that nothing happened: the Swedish one loaded
    // above is dropped.
    EXPECT_FALSE(InitLanguage(QStringLiteral("en")));
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Undo"), QStringLiteral("&Undo"));
}

TEST_F(Translation, UnknownLanguageLeavesEnglish)
{
    EXPECT_FALSE(InitLanguage(QStringLiteral("xx")));
    EXPECT_EQ(_("Warning"), QStringLiteral("Warning"));
    EXPECT_EQ(shownCaptions(yesNoCancel),
        (QStringList {
            QStringLiteral("Confirm"), QStringLiteral("&Yes"), QStringLiteral("&No"), QStringLiteral("Cancel") }));
    EXPECT_EQ(inputCaptions(), (QStringList { QStringLiteral("OK"), QStringLiteral("Cancel") }));
}

TEST_F(Translation, ASecondLanguageReplacesTheFirst)
{
    ASSERT_TRUE(InitLanguage(QStringLiteral("sv")));
    EXPECT_FALSE(InitLanguage(QStringLiteral("en")));
    EXPECT_EQ(_("Cancel"), QStringLiteral("Cancel"));
}

TEST_F(Translation, RegionalCodeFallsBackToItsLanguage)
{
    EXPECT_TRUE(InitLanguage(QStringLiteral("sv_FI")));
    EXPECT_EQ(_("Cancel"), QStringLiteral("Avbryt"));
}

// The code comes from a settings file: it names a catalog, never a path.
TEST_F(Translation, CodeThatIsAPathIsRefused)
{
    // Taken as a path from the data/locale folder, this would lead back to the real Swedish
    // catalog, so false shows that the form of the code is refused, not that a file is missing.
    EXPECT_FALSE(InitLanguage(QStringLiteral("../locale/sv")));
    EXPECT_FALSE(InitLanguage(QStringLiteral("/sv")));
    EXPECT_EQ(_("Cancel"), QStringLiteral("Cancel"));
}

TEST_F(Translation, ProgramWithoutCatalogsStaysEnglish)
{
    const QTemporaryDir emptyProgramFolder;
    // Replaces the folder from SetUp, and must come before InitLanguage, which looks for the
    // catalogs there.
    qputenv("ORVAN_EXE_FOLDER", emptyProgramFolder.path().toUtf8());
    EXPECT_FALSE(InitLanguage(QStringLiteral("sv")));
    EXPECT_EQ(_("Cancel"), QStringLiteral("Cancel"));
}

// The msgid of every entry of a gettext file whose references name one of Files (all entries when empty).
QStringList msgidsOf(const QString& poText, const QStringList& files = {})
{
    QStringList ids;
    // Says whether the entry being read counts. Reference lines come before their msgid, so the
    // flag is gathered first and used when the msgid line arrives.
    bool referenced = files.isEmpty();
    static const QRegularExpression msgid(QStringLiteral("^msgid \"(.*)\"$"));
    for (const QString& line : poText.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("#: "))) {
            // An entry may have several reference lines, so a match on an earlier one is kept. The
            // colon before the line number ends the file name.
            for (const QString& file : files)
                referenced = referenced || line.contains(file + QLatin1Char(':'));
            continue;
        }
        const QRegularExpressionMatch match = msgid.match(line);
        if (!match.hasMatch())
            continue;
        // The header entry has an empty msgid and is skipped. Escaped quotes are undone: Say
        // \"hi\" becomes Say "hi".
        if (referenced && !match.captured(1).isEmpty())
            ids << match.captured(1).replace(QStringLiteral("\\\""), QStringLiteral("\""));
        // Starts the next entry afresh, so that one entry's references don't count for the one
        // after it.
        referenced = files.isEmpty();
    }
    return ids;
}

QString readText(const QString& path)
{
    QFile file(path);
    // ASSERT_TRUE works only in functions returning void; after a failure here the caller goes on
    // with an empty text.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

TEST_F(Translation, TemplateHoldsTheDialogTextsAndSwedishTranslatesThemAll)
{
    const QTemporaryDir dir;
    const QString pot = dir.filePath(QStringLiteral("orvan.pot"));
    QProcess extract;
    // CMake reads the definitions before it runs the script, so each -D must stand before -P.
    extract.start(QStringLiteral(ORVAN_TEST_CMAKE),
        { QStringLiteral("-DSOURCE_DIR=" ORVAN_TEST_SOURCE_DIR), QStringLiteral("-DOUTPUT=") + pot,
            QStringLiteral("-DXGETTEXT=" ORVAN_TEST_XGETTEXT), QStringLiteral("-P"),
            QStringLiteral(ORVAN_TEST_SOURCE_DIR "/data/locale/ExtractTemplate.cmake") });
    ASSERT_TRUE(extract.waitForFinished(60000));
    ASSERT_EQ(extract.exitCode(), 0) << extract.readAllStandardError().toStdString();

    const QStringList dialogTexts = msgidsOf(readText(pot),
        { QStringLiteral("foundation/ui/MessageDialog.cpp"), QStringLiteral("foundation/ui/LxInputQuery.cpp"),
            QStringLiteral("foundation/ui/LxAutoDialogs.cpp") });
    // Were the extracted list empty, both loops below would pass without checking anything; these
    // known texts prevent that.
    for (const char* text : { "&Yes", "&No", "OK", "Cancel", "&Abort", "&Retry", "&Ignore", "&All", "N&o to All",
             "Yes to &All", "&Help", "Warning", "Error", "Information", "Confirm" })
        EXPECT_TRUE(dialogTexts.contains(QString::fromUtf8(text))) << text;

    ASSERT_TRUE(InitLanguage(QStringLiteral("sv")));
    for (const QString& text : dialogTexts) {
        // A text without a translation comes back unchanged, which is how a gap shows.
        const QString translated = QCoreApplication::translate("", text.toUtf8().constData());
        // "OK" and "Information" read the same in Swedish; the catalog must still hold them.
        EXPECT_TRUE(translated != text || text == QStringLiteral("OK") || text == QStringLiteral("Information"))
            << "no Swedish for " << text.toStdString();
    }
    // Catches what the loop above lets through, such as a missing "OK". Only msgids are read, so
    // an entry with an empty translation passes here and is left to that loop.
    const QStringList swedishIds = msgidsOf(readText(QStringLiteral(ORVAN_TEST_SOURCE_DIR "/data/locale/sv.po")));
    for (const QString& text : dialogTexts)
        EXPECT_TRUE(swedishIds.contains(text)) << "sv.po lacks " << text.toStdString();
}

} // namespace
