/*
 * Exercises small client helpers by their results: local file URLs, the temp folder, the password
 * rule, folder rows and mail recipients. Rules with several outcomes run from tables, and each
 * check streams its input so that a failing row names itself. Settings the helpers read from the
 * environment are set through ScopedVariable, and the dialogs go to a scripted service whose
 * answer has to be queued before the call under test.
 */
#include "client/FileListModel.h"
#include "client/MailRecipients.h"
#include "client/MainRoutines.h"
#include "session/FileFoundData.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/ScriptedDialogService.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using testsupport::ScopedVariable;
using testsupport::ScriptedDialogService;

TEST(MainUtils, LocalFileUrlBelowAProgramFolderWithABlank)
{
    QTemporaryDir dir;
    // The folder is never created on disk, so the checks hold only if the URL is built from the
    // path text and does not depend on the file being there.
    const QString folder = dir.path() + QStringLiteral("/Program Files/");
    ScopedVariable exeFolder("ORVAN_EXE_FOLDER", folder);

    const QUrl url = client::LocalFileUrl(QStringLiteral("data/welcome/start page.html"));
    EXPECT_TRUE(url.isLocalFile());
    EXPECT_EQ(url.toLocalFile(), folder + QStringLiteral("data/welcome/start page.html"));
    EXPECT_TRUE(url.toEncoded().startsWith("file:///"));
    // The encoded form must carry %20 for each blank, while toLocalFile() above gives the blanks
    // back.
    EXPECT_TRUE(url.toEncoded().endsWith("/Program%20Files/data/welcome/start%20page.html"))
        << url.toEncoded().constData();
}

TEST(MainUtils, TempFolderIsTheSystemsWithASlash)
{
    QTemporaryDir dir;
    ScopedVariable tmp("TMPDIR", dir.path());
    EXPECT_EQ(client::GetTempFolder(), dir.path() + QLatin1Char('/'));
}

TEST(MainUtils, PasswordRule)
{
    const QString lengthMessage = QStringLiteral("The password must be between 5 and 12 characters long.");
    const QString charactersMessage = QStringLiteral("The password contains invalid characters!");
    struct Case
    {
        const char* password;
        bool allowEmpty;
        bool valid;
        QString message; // empty: no message
    };
    // The length limits are tested from both sides: 4 and 13 characters fail, 5 and 12 pass. "abc
    // def" has 7, so only its blank can be the reason for the refusal. An empty password passes
    // only where allowEmpty is set.
    const Case cases[] = {
        { "abcd", false, false, lengthMessage },
        { "abcdefghijklm", false, false, lengthMessage },
        { "abcde", false, true, {} },
        { "Ab1-._xyz012", false, true, {} }, // 12, every kind of allowed character
        { "abc def", false, false, charactersMessage },
        { "abc/def", false, false, charactersMessage },
        { "", true, true, {} },
        { "", false, false, lengthMessage },
    };
    for (const Case& c : cases) {
        ScriptedDialogService dialogs;
        // An answer is queued only where a dialog is due, and the service is new in each round, so
        // the call count below starts at zero.
        if (!c.message.isEmpty())
            dialogs.answer(foundation::mrOk);
        EXPECT_EQ(client::IsValidPassword(QString::fromUtf8(c.password), c.allowEmpty), c.valid) << c.password;
        if (c.message.isEmpty()) {
            EXPECT_TRUE(dialogs.calls().empty()) << c.password;
        } else {
            ASSERT_EQ(dialogs.calls().size(), 1u) << c.password;
            EXPECT_EQ(dialogs.calls()[0].text, c.message) << c.password;
            EXPECT_EQ(dialogs.calls()[0].dlgType, foundation::MsgDlgType::Error);
        }
    }
}

TEST(MainUtils, FolderRowsAndPlainFileFlags)
{
    const TFileFoundData file(QStringLiteral("a.txt"), false, 10, TDateTime());
    const TFileFoundData folder(QStringLiteral("photos"), true, 0, TDateTime());
    // The listing may not mark ".." as a folder; it is one all the same.
    const TFileFoundData up(QStringLiteral(".."), false, 0, TDateTime());

    EXPECT_FALSE(client::IsFolderItem(file));
    EXPECT_TRUE(client::IsFolderItem(folder));
    EXPECT_TRUE(client::IsFolderItem(up));

    const auto row = [](const char* Caption, const TFileFoundData& Entry) {
        return client::FileListRow { Entry, QLatin1String(Caption), {}, {}, {}, false, {}, 0 };
    };
    const std::vector<TLxAppFiles::ItemName> names = client::ListItemsToStrings({
        row("a.txt", file),
        row("My Photos", folder),
        row("Up one directory", up),
    });
    ASSERT_EQ(names.size(), 3u);
    // The row for ".." must not be a plain file although its entry says it is no folder, so the
    // result has to follow IsFolderItem and not the entry's own flag.
    const bool plain[] = { true, false, false };
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(names[i].IsPlainFile, plain[i]) << names[i].Caption.toStdString();
    // The caption shown is kept, not the entry's name "photos".
    EXPECT_EQ(names[1].Caption, QStringLiteral("My Photos"));
}

TEST(MailRecipients, NormalisedListAndEachAddressChecked)
{
    struct Case
    {
        const char* typed;
        const char* recipients;
        bool valid;
    };
    const Case cases[] = {
        { "a@b.c; d@e.f", "a@b.c,d@e.f", true },
        { " a@b.c ", "a@b.c", true },
        { "abc", "abc", false },
        { "", "", false },
        // Each address must pass on its own, not the list as one text.
        { "a@b.c,x", "a@b.c,x", false },
        { "a@b.c;", "a@b.c,", false },
        { "@b.c", "@b.c", false },
    };
    for (const Case& c : cases) {
        const QString recipients = client::mailRecipients(QString::fromUtf8(c.typed));
        EXPECT_EQ(recipients, QString::fromUtf8(c.recipients)) << c.typed;
        EXPECT_EQ(client::validMailRecipients(recipients), c.valid) << c.typed;
    }
}

TEST(MailRecipients, EveryKindOfLineBreakBecomesABreakTag)
{
    // "\r\n" counts as one break, whereas the two "\n" at the end give two tags.
    EXPECT_EQ(client::mailMessageHtml(QStringLiteral("one\ntwo\r\nthree\rfour\n\n")),
        QStringLiteral("one<br>two<br>three<br>four<br><br>"));
}

} // namespace
