/*
 * Shows client dialogs without a server, drives them with simulated keys and clicks, and checks
 * their fields, results and layout. Tests on the ClientWindows fixture share its program folder,
 * program objects and scripted dialog service, which records message boxes and gives the answers
 * queued for them. The mail dialog tests run once for each of two dialog classes, made by a
 * factory in the test parameter. The image list and GUI helper tests need no fixture and work on
 * plain Qt objects.
 */
#include "client/ui/DataModuleMain.h"
#include "client/ui/MailLinkDlg.h"
#include "client/ui/MailSharedFolderInfoDlg.h"
#include "client/ui/ServerCopyDlg.h"
#include "client/ui/WindowLook.h"
#include "foundation/ProgramObjects.h"
#include "foundation/ui/LxLabel.h"
#include "foundation/ui/MessageDialog.h"
#include "session/Session.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedDialogService.h"
#include "tests/support/TestPrinters.h"

#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using foundation::Program;
using foundation::ProgramObjects;
using testsupport::ProgramFolder;
using testsupport::ScriptedDialogService;

// Members are built from top to bottom and destroyed in reverse, so the folder is there before the
// program objects and outlives them. A test's own windows are locals of its body and are gone
// before any of these.
class ClientWindows : public ::testing::Test
{
protected:
    ProgramFolder folder;
    ProgramObjects objects { Program::Client };
    ScriptedDialogService dialogs;
};

// Renders the widget itself, so other windows lying over it don't matter. A failed ASSERT marks
// the test as failed but leaves only this function; the caller goes on.
void saveScreenshot(QWidget& window, const char* name)
{
    const QString shots = QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER);
    ASSERT_TRUE(QDir().mkpath(shots));
    ASSERT_TRUE(window.grab().save(shots + QLatin1Char('/') + QLatin1String(name)));
}

using DialogFactory = std::function<std::unique_ptr<client::MailDialog>()>;

struct MailDialogCase : NamedCase
{
    // A factory and not a dialog, so that each test gets a fresh one, made after the fixture's
    // program objects exist.
    DialogFactory make;
};

class MailDialogs : public ClientWindows, public ::testing::WithParamInterface<MailDialogCase>
{
protected:
    // The dialog shown and filled in as a user would.
    std::unique_ptr<client::MailDialog> shown(const QString& Addresses, const QString& Text)
    {
        std::unique_ptr<client::MailDialog> dialog = GetParam().make();
        // Set before show() to prove that showing the dialog empties the address field. For the
        // same reason the real input has to follow show().
        dialog->edEmail->setText(QStringLiteral("left from before"));
        dialog->show();
        EXPECT_TRUE(dialog->edEmail->text().isEmpty());
        QTest::keyClicks(dialog->edEmail, Addresses);
        dialog->memMessage->setPlainText(Text);
        return dialog;
    }
};

TEST_P(MailDialogs, ValidAddressesCloseWithOk)
{
    auto dialog = shown(QStringLiteral("a@b.c; d@e.f"), QStringLiteral("Hello,\nthe files."));
    EXPECT_EQ(dialog->btnOK->text(), QStringLiteral("&OK"));
    EXPECT_EQ(dialog->btnCancel->text(), QStringLiteral("&Cancel"));
    QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), foundation::mrOk);
    // The semicolon and the space after it become a single comma, the form in which the addresses
    // are handed on. The message is turned into HTML likewise, its line break becoming <br>.
    EXPECT_EQ(dialog->Recipients, QStringLiteral("a@b.c,d@e.f"));
    EXPECT_EQ(dialog->Message, QStringLiteral("Hello,<br>the files."));
    EXPECT_TRUE(dialogs.calls().empty());
}

TEST_P(MailDialogs, AnInvalidAddressKeepsTheDialogOpen)
{
    auto dialog = shown(QStringLiteral("someone at home"), QString());
    // The answer has to be queued before the click, because the message box is opened and answered
    // while the click is being handled.
    dialogs.answer(foundation::mrOk);
    QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_EQ(dialogs.calls().size(), 1u);
    // The service records the text with its placeholder unfilled and the argument apart from it.
    EXPECT_EQ(dialogs.calls()[0].text, QStringLiteral("%s is not a valid e-mail address."));
    // Spaces are dropped before the address is checked, so the message names "someoneathome" and
    // not what was typed.
    EXPECT_EQ(dialogs.calls()[0].arg1, QStringLiteral("someoneathome"));
    EXPECT_EQ(dialogs.calls()[0].dlgType, foundation::MsgDlgType::Error);

    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), foundation::mrCancel);
}

TEST_P(MailDialogs, ButtonsSitSideBySideAroundTheMiddle)
{
    auto dialog = shown(QString(), QString());
    const QRect ok = dialog->btnOK->geometry();
    const QRect cancel = dialog->btnCancel->geometry();
    // For a dialog 400 wide, Cancel starts at 204. QRect::right() is the last pixel inside, so OK
    // must end at 199, just before the middle, which leaves a gap of 4 pixels between the buttons.
    EXPECT_EQ(cancel.left(), dialog->width() / 2 + 4);
    EXPECT_EQ(ok.right() + 1 + 4, cancel.left());
    EXPECT_EQ(ok.top(), cancel.top());
    EXPECT_LE(cancel.bottom(), dialog->height());
    // Both buttons lie below the group box.
    EXPECT_GT(ok.top(), dialog->gbOuter->geometry().bottom());
}

// The last function supplies the end of each test's name, as in
// Both/MailDialogs.ValidAddressesCloseWithOk/MailLink. GoogleTest needs these names to be unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Both, MailDialogs,
    ::testing::Values(MailDialogCase { "MailLink", [] { return std::make_unique<TdlgMailLink>(); } },
        MailDialogCase { "MailSharedFolderInfo", [] { return std::make_unique<TdlgMailSharedFolderInfo>(); } }),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(ClientWindows, SharedFolderDialogNamesTheFolderAndTheProduct)
{
    TdlgMailSharedFolderInfo dialog;
    // Given before show(), as the title checked afterwards has to contain it.
    dialog.FolderName = QStringLiteral("Holiday 2026");
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("E-mail login info for \"Holiday 2026\""));
    EXPECT_TRUE(dialog.lblDescription->text().endsWith(QStringLiteral("a download link for the Orvan client.")));
    QTest::keyClicks(dialog.edEmail, QStringLiteral("anna@example.com; bo@example.org"));
    dialog.memMessage->setPlainText(QStringLiteral("Here is the folder with the pictures."));
    saveScreenshot(dialog, "mail-shared-folder-info.png");
}

TEST_F(ClientWindows, MailLinkDialogScreenshot)
{
    TdlgMailLink dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("E-mail a link"));
    QTest::keyClicks(dialog.edEmail, QStringLiteral("anna@example.com"));
    dialog.memMessage->setPlainText(QStringLiteral("The report is ready.\nRegards"));
    saveScreenshot(dialog, "mail-link.png");
}

TEST_F(ClientWindows, ServerCopyWindowShortensItsStatus)
{
    QWidget mainWindow;
    // A fixed place and size, against which the centre of the status window is compared below.
    mainWindow.setGeometry(100, 100, 800, 600);
    mainWindow.show();
    TfrmServerCopy window(&mainWindow);
    // As a paste shows it.
    client::ServerCopyProgress& progress = window;
    // The first status also brings the window up; later ones change the text of the window already
    // shown.
    progress.ShowCopyStatus(QStringLiteral("Copying \"a.txt\" (1 of 3)..."));
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isModal()) << "the main window keeps its input";
    EXPECT_EQ(window.lblStatus->DrawnText(), QStringLiteral("Copying \"a.txt\" (1 of 3)..."));
    saveScreenshot(window, "server-copy-status.png");
    progress.ShowCopyStatus(QStringLiteral("Copying \"a rather long folder name with an even longer file name inside "
                                           "it.pdf\" (2 of 3)..."));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Orvan"));
    EXPECT_TRUE(window.lblStatus->DrawnText().endsWith(QStringLiteral("...")));
    // Compared with the frames included, and after the long text, so a change of status must not
    // leave the window off centre.
    EXPECT_EQ(window.frameGeometry().center(), mainWindow.frameGeometry().center());
    saveScreenshot(window, "server-copy.png");
    progress.CloseCopyStatus();
    EXPECT_FALSE(window.isVisible());
}

// What a user's action says when a keep-alive holds the connection for longer than it waits.
TEST_F(ClientWindows, TheBusyConnectionMessage)
{
    foundation::MessageDialog box(
        foundation::MessageDialogText(session::Session::ConnectionBusyText(), QString(), QString()),
        foundation::MsgDlgType::Warning, { foundation::MsgDlgBtn::OK });
    // show() returns at once, where exec() would wait for somebody to press OK.
    box.show();
    EXPECT_TRUE(box.text().contains(QStringLiteral("busy")));
    saveScreenshot(box, "connection-busy.png");
}

TEST_F(ClientWindows, VersionStringOfTheRunningProgram)
{
    const QStringList parts = QStringLiteral(ORVAN_TEST_PROJECT_VERSION).split(QLatin1Char('.'));
    ASSERT_GE(parts.size(), 3);
    const QString version = parts.mid(0, 3).join(QLatin1Char('.'));
    TdmMain dmMain;
    EXPECT_EQ(dmMain.GetVersionString(true), version + QLatin1Char(' '));
    EXPECT_EQ(dmMain.GetVersionString(false), version);
    EXPECT_EQ(dmMain.ilThumbnails.Size(), QSize(96, 96));
}

TEST(ImageList, PicturesAreFittedIntoTheListsSize)
{
    TImageList list(QSize(96, 96));
    // Twice as wide as high: fitted with its proportions kept it becomes 96 x 48, which centred
    // covers rows 24 to 71. The pixel at (48, 48) is then red, and the one at (48, 5) lies in the
    // transparent margin.
    QPixmap wide(200, 100);
    wide.fill(Qt::red);
    EXPECT_EQ(list.Add(wide), 0);
    const QImage image = list.Image(0).toImage();
    EXPECT_EQ(image.size(), QSize(96, 96));
    EXPECT_EQ(image.pixelColor(48, 48), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(48, 5).alpha(), 0); // above the fitted picture
}

// The flags are bits: 1 bold, 2 italic, 4 underline, 8 strike-out. So 5 is 1 + 4, bold and
// underlined, and 15 sets all four.
TEST(GuiHelpers, FontStyleFlagsOnlyAdd)
{
    struct Case
    {
        int flags;
        bool bold, italic, underline, strikeOut;
    };
    const Case cases[] = {
        { 5, true, false, true, false },
        { 2, false, true, false, false },
        { 8, false, false, false, true },
        { 15, true, true, true, true },
        { 0, false, false, false, false },
    };
    for (const Case& c : cases) {
        QFont font;
        client::ApplyFontStyleFlags(font, c.flags);
        EXPECT_EQ(font.bold(), c.bold) << c.flags;
        EXPECT_EQ(font.italic(), c.italic) << c.flags;
        EXPECT_EQ(font.underline(), c.underline) << c.flags;
        EXPECT_EQ(font.strikeOut(), c.strikeOut) << c.flags;
    }
    // Flag 1 lacks the italic bit, yet a font that is already italic stays so: a missing bit
    // leaves the style alone.
    QFont italic;
    italic.setItalic(true);
    client::ApplyFontStyleFlags(italic, 1);
    EXPECT_TRUE(italic.italic());
    EXPECT_TRUE(italic.bold());
}

TEST(GuiHelpers, ReplaceImageColorKeepsAlphaAndOtherColours)
{
    // One format with an alpha channel and two without, of which RGB888 packs a pixel into three
    // bytes instead of four.
    for (const QImage::Format format : { QImage::Format_ARGB32, QImage::Format_RGB32, QImage::Format_RGB888 }) {
        QImage image(3, 1, format);
        image.setPixelColor(0, 0, QColor(255, 0, 255));
        // One step of blue away from the replaced colour, so only an exact match may be changed.
        image.setPixelColor(1, 0, QColor(255, 0, 254));
        // Half transparent where the format allows it: the match must ignore alpha, and the new
        // colour must take over the old alpha.
        image.setPixelColor(2, 0, QColor(255, 0, 255, image.hasAlphaChannel() ? 128 : 255));
        client::ReplaceImageColor(image, QColor(255, 0, 255), Qt::black);
        EXPECT_EQ(image.pixelColor(0, 0), QColor(0, 0, 0)) << format;
        EXPECT_EQ(image.pixelColor(1, 0), QColor(255, 0, 254)) << format;
        // QColor::rgb() leaves the alpha out, so the colour is compared here and the alpha on its
        // own below.
        EXPECT_EQ(image.pixelColor(2, 0).rgb(), QColor(0, 0, 0).rgb()) << format;
        EXPECT_EQ(image.pixelColor(2, 0).alpha(), image.hasAlphaChannel() ? 128 : 255) << format;
    }
}

TEST(GuiHelpers, SelectedItemDataOfTheFirstSelectedRow)
{
    QStandardItemModel model;
    for (int row = 0; row < 3; ++row) {
        auto* item = new QStandardItem(QString::number(row));
        item->setData(row * 10, Qt::UserRole);
        model.appendRow(item);
    }
    QListView view;
    view.setModel(&model);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    // With nothing selected the result is an invalid QVariant, which callers can tell from stored
    // data.
    EXPECT_FALSE(client::SelectedItemData(view).isValid());
    // Row 2 is selected before row 1, yet the expected value is row 1's 10 and not 20: the place
    // in the list decides, not the order of selection.
    view.selectionModel()->select(model.index(2, 0), QItemSelectionModel::Select);
    view.selectionModel()->select(model.index(1, 0), QItemSelectionModel::Select);
    EXPECT_EQ(client::SelectedItemData(view), QVariant(10));
}

TEST(GuiHelpers, MakeTopmostKeepsPlaceAndSize)
{
    QWidget window;
    window.setGeometry(120, 80, 300, 200);
    window.show();
    // Qt hides a window when its flags are changed, so the helper has to show it again, at the
    // geometry it had.
    client::MakeTopmost(window);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.geometry(), QRect(120, 80, 300, 200));
}

TEST(GuiHelpers, FreeFormIfAssignedClearsTheVariable)
{
    QPointer<QWidget> form = new QWidget;
    // A second pointer to the same widget: form could be null merely by being reset, but watch
    // becomes null only when the widget is really deleted.
    QPointer<QWidget> watch = form;
    client::FreeFormIfAssigned(form);
    EXPECT_TRUE(form.isNull());
    EXPECT_TRUE(watch.isNull());
    // A call with a pointer that is already null must do nothing.
    client::FreeFormIfAssigned(form);
}

} // namespace
