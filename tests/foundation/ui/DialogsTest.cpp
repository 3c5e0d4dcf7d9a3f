/*
 * Checks the dialogs by running them: message, input and self-answering dialogs, then the folder,
 * file and list choosers. A modal call blocks, so a case that shows a dialog first hands an action
 * to whenModalShown and then makes the call. The action runs inside the dialog's own event loop,
 * inspects the widgets and has to end the dialog; only then does the call return and its result
 * get compared. Actions may capture locals by reference, because the blocking call keeps them
 * alive. Buttons are found by caption, which makes the captions part of what is tested.
 */
#include "foundation/FormPlacement.h"
#include "foundation/ui/LxAutoDialogs.h"
#include "foundation/ui/LxInputQuery.h"
#include "foundation/ui/MessageDialog.h"
#include "foundation/ui/QtDialogService.h"
#include "tests/foundation/ui/WhenModalShown.h"
#include "tests/support/ScriptedDialogService.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPrinters.h"

#include <QDir>
#include <QFileDialog>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace foundation;

// The same ten buttons, in the same order, as the results in
// DefaultButtonIndexGivesTheTableResult; a change to one list needs the same change in the other.
const MsgDlgButtons allButtons { MsgDlgBtn::Yes, MsgDlgBtn::No, MsgDlgBtn::OK, MsgDlgBtn::Cancel, MsgDlgBtn::Abort,
    MsgDlgBtn::Retry, MsgDlgBtn::Ignore, MsgDlgBtn::All, MsgDlgBtn::NoToAll, MsgDlgBtn::YesToAll };

// Compares the whole text, with the "&" that marks the shortcut: "No" does not find "&No". A
// missing button is recorded as a failure and gives null, so callers check the result before they
// use it.
QPushButton* buttonWithText(QWidget* dialog, const QString& text)
{
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == text)
            return button;
    }
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

// Without the button nothing is pressed and the dialog stays open; whenModalShown then ends it
// with result 0, so the test fails but does not hang.
void click(QWidget* dialog, const QString& text)
{
    if (QPushButton* button = buttonWithText(dialog, text))
        button->click();
}

// Repeats a piece of any length, which the QString constructor does only for a single character; a
// count of 0 gives an empty text.
QString repeated(const QString& piece, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

// ---------------------------------------------------------------------------------------------------------
// The text of a message dialog.

struct TextCase : NamedCase
{
    QString msg;
    QString arg1;
    QString arg2;
    QString expected;
};

class MessageText : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(MessageText, IsFormattedBrokenAndWrapped)
{
    const TextCase& row = GetParam();
    // The text is prepared without showing a dialog. Whatever kind of break goes in, the lines
    // come out separated by a single line feed.
    EXPECT_EQ(foundation::MessageDialogText(row.msg, row.arg1, row.arg2), row.expected);
}

const QString hundredLetters = repeated(QStringLiteral("a"), 100);
// 20 words of four letters: the last blank within 65 columns follows the 13th word.
const QString twentyWords = repeated(QStringLiteral("word "), 19) + QStringLiteral("word");

// "\\n" in a row is a backslash and an "n", as a message text may hold them, and becomes a real
// break. When a line is wrapped, the blank stays at its end: 13 times "word " is exactly 65
// columns, and the remaining seven words take 34.
INSTANTIATE_TEST_SUITE_P(Rows, MessageText,
    ::testing::Values(TextCase { { "OneArgument" }, QStringLiteral("Could not open %s."), QStringLiteral("a.txt"),
                          QString(), QStringLiteral("Could not open a.txt.") },
        TextCase { { "TwoArguments" }, QStringLiteral("Copy %s to %s?"), QStringLiteral("a"), QStringLiteral("b"),
            QStringLiteral("Copy a to b?") },
        // Callers fill a second "%s" with a text that may be empty; the message must still show.
        TextCase { { "EmptySecondArgument" }, QStringLiteral("Copy %s to %s?"), QStringLiteral("a"), QString(),
            QStringLiteral("Copy a to ?") },
        TextCase { { "NoSpecifierIgnoresTheArguments" }, QStringLiteral("Done."), QStringLiteral("x"),
            QStringLiteral("y"), QStringLiteral("Done.") },
        TextCase { { "PercentSign" }, QStringLiteral("%s is 100%% full"), QStringLiteral("Disk"), QString(),
            QStringLiteral("Disk is 100% full") },
        // A translation with a broken specifier shows as written instead of failing.
        TextCase { { "SpecifierWithoutArgument" }, QStringLiteral("%s and %s and %s"), QStringLiteral("a"),
            QStringLiteral("b"), QStringLiteral("a and b and %s") },
        TextCase { { "SpecifierOfTheWrongKind" }, QStringLiteral("%d files"), QStringLiteral("many"), QString(),
            QStringLiteral("%d files") },
        TextCase {
            { "BackslashN" }, QStringLiteral("first\\nsecond"), QString(), QString(), QStringLiteral("first\nsecond") },
        TextCase { { "LoneLineFeed" }, QStringLiteral("first\nsecond"), QString(), QString(),
            QStringLiteral("first\nsecond") },
        TextCase { { "CarriageReturnLineFeed" }, QStringLiteral("first\r\nsecond"), QString(), QString(),
            QStringLiteral("first\nsecond") },
        TextCase { { "ArgumentWithALineFeed" }, QStringLiteral("Error: %s"), QStringLiteral("one\ntwo"), QString(),
            QStringLiteral("Error: one\ntwo") },
        TextCase { { "LongWordStaysWhole" }, hundredLetters, QString(), QString(), hundredLetters },
        TextCase { { "WrappedAtTheLastBlankWithin65Columns" }, twentyWords, QString(), QString(),
            repeated(QStringLiteral("word "), 13) + QLatin1Char('\n') + repeated(QStringLiteral("word "), 6)
                + QStringLiteral("word") },
        // Every line counts its columns afresh.
        TextCase { { "BreaksKeptAndEachLineWrapped" }, QStringLiteral("Note:\\n") + twentyWords, QString(), QString(),
            QStringLiteral("Note:\n") + repeated(QStringLiteral("word "), 13) + QLatin1Char('\n')
                + repeated(QStringLiteral("word "), 6) + QStringLiteral("word") }));

TEST(CentredOn, SubtractsTheHalvesRoundedTowardZero)
{
    // Each half is rounded on its own: 401 / 2 is 200 and 201 / 2 is 100, so x is 200; in the same
    // way y is 50 + 150 - 50 = 150.
    EXPECT_EQ(CentredOn(QRect(100, 50, 401, 301), QSize(201, 101)), QPoint(100 + 200 - 100, 50 + 150 - 50));
    // A dialog larger than its form: x is -400 and y is -100, and neither is moved back to the
    // screen. Halving the difference of -201 and rounding down would give -401 and -101.
    EXPECT_EQ(CentredOn(QRect(-300, 0, 200, 100), QSize(401, 301)), QPoint(-300 + 100 - 200, 0 + 50 - 150));
}

// ---------------------------------------------------------------------------------------------------------
// The message dialog's buttons and results.

enum class Act { Click, Enter, Escape, Close };

// The caption counts only for Act::Click; rows with another act leave it empty.
struct ButtonCase : NamedCase
{
    MsgDlgButtons buttons;
    Act act;
    QString button; // the caption to click
    int expected;
};

class MessageButtons : public ::testing::TestWithParam<ButtonCase>
{
};

TEST_P(MessageButtons, GiveTheClassLibrarysResults)
{
    const ButtonCase& row = GetParam();
    whenModalShown([&row](QDialog* dialog) {
        switch (row.act) {
        case Act::Click:
            click(dialog, row.button);
            break;
        case Act::Enter:
            // The key goes to the dialog and not to a button, so the default button has to answer
            // it.
            QTest::keyClick(dialog, Qt::Key_Return);
            break;
        case Act::Escape:
            QTest::keyClick(dialog, Qt::Key_Escape);
            break;
        case Act::Close:
            dialog->close();
            break;
        }
    });
    // There is no parent here; only the returned result matters.
    EXPECT_EQ(foundation::ShowMessageDialogOn(
                  nullptr, QStringLiteral("Question"), MsgDlgType::Confirmation, row.buttons, QString(), QString()),
        row.expected);
}

// Each set leaves out the buttons that would win earlier, so that the next choice is reached:
// yesNo has no Cancel, okOnly has neither Cancel nor No, and retryIgnore has none of OK, Yes, No
// and Cancel.
const MsgDlgButtons yesNo { MsgDlgBtn::Yes, MsgDlgBtn::No };
const MsgDlgButtons yesNoCancel { MsgDlgBtn::Yes, MsgDlgBtn::No, MsgDlgBtn::Cancel };
const MsgDlgButtons okCancel { MsgDlgBtn::OK, MsgDlgBtn::Cancel };
const MsgDlgButtons okOnly { MsgDlgBtn::OK };
const MsgDlgButtons retryIgnore { MsgDlgBtn::Retry, MsgDlgBtn::Ignore };

// The ten Click rows press each button of the full set once, and a caption that differs by as
// little as its "&" fails as a missing button. The other rows act on the dialog as a whole and
// test which button stands in.
INSTANTIATE_TEST_SUITE_P(Rows, MessageButtons,
    ::testing::Values(ButtonCase { { "Yes" }, allButtons, Act::Click, QStringLiteral("&Yes"), mrYes },
        ButtonCase { { "No" }, allButtons, Act::Click, QStringLiteral("&No"), mrNo },
        ButtonCase { { "OK" }, allButtons, Act::Click, QStringLiteral("OK"), mrOk },
        ButtonCase { { "Cancel" }, allButtons, Act::Click, QStringLiteral("Cancel"), mrCancel },
        ButtonCase { { "Abort" }, allButtons, Act::Click, QStringLiteral("&Abort"), mrAbort },
        ButtonCase { { "Retry" }, allButtons, Act::Click, QStringLiteral("&Retry"), mrRetry },
        ButtonCase { { "Ignore" }, allButtons, Act::Click, QStringLiteral("&Ignore"), mrIgnore },
        ButtonCase { { "All" }, allButtons, Act::Click, QStringLiteral("&All"), mrAll },
        ButtonCase { { "NoToAll" }, allButtons, Act::Click, QStringLiteral("N&o to All"), mrNoToAll },
        ButtonCase { { "YesToAll" }, allButtons, Act::Click, QStringLiteral("Yes to &All"), mrYesToAll },
        // The default button: OK, else Yes, else the first.
        ButtonCase { { "EnterPressesOK" }, allButtons, Act::Enter, {}, mrOk },
        ButtonCase { { "EnterPressesYesWithoutOK" }, yesNoCancel, Act::Enter, {}, mrYes },
        ButtonCase { { "EnterPressesTheFirstWithoutOKOrYes" }, retryIgnore, Act::Enter, {}, mrRetry },
        // An empty set still gets a button to answer with.
        ButtonCase { { "EmptySetGetsOK" }, MsgDlgButtons(), Act::Enter, {}, mrOk },
        // Escape and the window's close: Cancel, else No, else OK.
        ButtonCase { { "EscapeGivesCancel" }, yesNoCancel, Act::Escape, {}, mrCancel },
        ButtonCase { { "EscapeGivesNoWithoutCancel" }, yesNo, Act::Escape, {}, mrNo },
        ButtonCase { { "EscapeGivesOKWithoutCancelOrNo" }, okOnly, Act::Escape, {}, mrOk },
        ButtonCase { { "CloseGivesCancel" }, okCancel, Act::Close, {}, mrCancel },
        ButtonCase { { "CloseGivesNoWithoutCancel" }, yesNo, Act::Close, {}, mrNo },
        ButtonCase { { "CloseGivesOKWithoutCancelOrNo" }, okOnly, Act::Close, {}, mrOk }));

TEST(MessageDialog, EscapeAndCloseWaitForAnAnswerWithoutCancelNoOrOK)
{
    // Neither Retry nor Ignore may stand for Escape or the window's close, so both attempts must
    // leave the dialog visible. The click at the end is what gives the call its result.
    whenModalShown([](QDialog* dialog) {
        QTest::keyClick(dialog, Qt::Key_Escape);
        EXPECT_TRUE(dialog->isVisible());
        dialog->close();
        EXPECT_TRUE(dialog->isVisible());
        click(dialog, QStringLiteral("&Ignore"));
    });
    EXPECT_EQ(foundation::ShowMessageDialogOn(
                  nullptr, QStringLiteral("Question"), MsgDlgType::Error, retryIgnore, QString(), QString()),
        mrIgnore);
}

TEST(MessageDialog, StaysOnTopAndShowsThePreparedTextAsPlainText)
{
    whenModalShown([](QDialog* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        // A failed ASSERT leaves only this lambda, not the test. The dialog is then still open,
        // and whenModalShown reports that and ends it, so that the blocked call returns.
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_EQ(box->text(),
            QStringLiteral("Delete <b>x</b>?\nIt cannot be undone, and every copy on the server goes with it."));
        // The argument holds tags, as a file name may; as plain text they show as typed instead of
        // turning the name bold.
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        // Lines that the text preparation made are not broken again by the box.
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_TRUE(label);
        // With no flags, size() honours the line feeds and gives the width of the widest line. A
        // narrower label would have to break that line again.
        EXPECT_GE(label->width(), label->fontMetrics().size(0, box->text()).width());
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Confirm"));
        EXPECT_EQ(box->icon(), QMessageBox::Question);
        click(dialog, QStringLiteral("&No"));
    });
    // The second line has 63 characters, just within the 65 columns, so the text preparation
    // leaves it whole and a further break could only come from the box.
    EXPECT_EQ(foundation::ShowMessageDialogOn(nullptr,
                  QStringLiteral("Delete %s?\\nIt cannot be undone, and every copy on the server "
                                 "goes with it."),
                  MsgDlgType::Confirmation, yesNo, QStringLiteral("<b>x</b>"), QString()),
        mrNo);
}

TEST(MessageDialog, KindGivesCaptionAndIcon)
{
    struct Row
    {
        MsgDlgType type;
        QString caption;
        QMessageBox::Icon icon;
    };
    // The Custom kind has no caption of its own and shows this name, so it has to be set before
    // the dialogs are made.
    QApplication::setApplicationDisplayName(QStringLiteral("Orvan"));
    for (const Row& row : std::vector<Row> { { MsgDlgType::Warning, QStringLiteral("Warning"), QMessageBox::Warning },
             { MsgDlgType::Error, QStringLiteral("Error"), QMessageBox::Critical },
             { MsgDlgType::Information, QStringLiteral("Information"), QMessageBox::Information },
             { MsgDlgType::Confirmation, QStringLiteral("Confirm"), QMessageBox::Question },
             { MsgDlgType::Custom, QStringLiteral("Orvan"), QMessageBox::NoIcon } }) {
        // The dialog is made but never shown: caption and icon are set by the constructor, so no
        // action is needed.
        const MessageDialog dialog(QStringLiteral("text"), row.type, okOnly);
        EXPECT_EQ(dialog.windowTitle(), row.caption);
        EXPECT_EQ(dialog.icon(), row.icon);
    }
}

TEST(MessageDialog, IsCentredOnTheWindowOfItsParent)
{
    QWidget form;
    form.setGeometry(300, 200, 640, 480);
    auto* child = new QLabel(QStringLiteral("child"), &form);
    form.show();
    QtDialogService service;
    whenModalShown([&form](QDialog* dialog) {
        // The expected place is worked out here because the dialog's frame has its size only once
        // it is shown. Both sizes include the window frame.
        EXPECT_EQ(dialog->pos(), CentredOn(form.frameGeometry(), dialog->frameGeometry().size()));
        click(dialog, QStringLiteral("OK"));
    });
    // A widget inside the window stands for its window.
    EXPECT_EQ(
        service.messageDialog(child, QStringLiteral("Saved."), MsgDlgType::Information, okOnly, QString(), QString()),
        mrOk);
}

TEST(MessageDialog, ShowMessageDialogCentresOnTheActiveWindow)
{
    QWidget form;
    form.setGeometry(40, 30, 900, 700);
    form.show();
    // ShowMessageDialog takes no parent and has to find the active window itself. The check that
    // follows makes sure that the form really is active, as the expected position depends on it.
    QApplication::setActiveWindow(&form);
    ASSERT_EQ(QApplication::activeWindow(), &form);
    whenModalShown([&form](QDialog* dialog) {
        EXPECT_EQ(dialog->pos(), CentredOn(form.frameGeometry(), dialog->frameGeometry().size()));
        click(dialog, QStringLiteral("OK"));
    });
    EXPECT_EQ(
        foundation::ShowMessageDialog(QStringLiteral("Saved."), MsgDlgType::Information, okOnly, QString(), QString()),
        mrOk);
}

// ---------------------------------------------------------------------------------------------------------
// The input dialog.

QLineEdit* editOf(QDialog* dialog)
{
    // Takes the first line edit at any depth, whatever its name, which suits a dialog with a
    // single input line.
    auto* edit = dialog->findChild<QLineEdit*>();
    EXPECT_TRUE(edit);
    return edit;
}

TEST(InputQuery, ReturnsTheTypedText)
{
    whenModalShown([](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Rename file"));
        EXPECT_TRUE(dialog->findChild<QLabel*>()->text() == QStringLiteral("Please enter new name"));
        QLineEdit* edit = editOf(dialog);
        EXPECT_EQ(edit->text(), QStringLiteral("old.txt"));
        EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
        // The preset is selected, so typing replaces it.
        QTest::keyClicks(edit, QStringLiteral("new.txt"));
        // Return in the line edit presses the default button, which is OK.
        QTest::keyClick(edit, Qt::Key_Return);
    });
    // One variable carries the preset in and the typed text out.
    QString value = QStringLiteral("old.txt");
    EXPECT_TRUE(InputQueryText(QStringLiteral("Rename file"), QStringLiteral("Please enter new name"), value));
    EXPECT_EQ(value, QStringLiteral("new.txt"));
}

TEST(InputQuery, CancelEscapeAndCloseLeaveTheValueUnchanged)
{
    const std::vector<std::function<void(QDialog*)>> ways {
        [](QDialog* dialog) { click(dialog, QStringLiteral("Cancel")); },
        [](QDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); },
        [](QDialog* dialog) { dialog->close(); },
    };
    for (const auto& way : ways) {
        whenModalShown([&way](QDialog* dialog) {
            // Something is typed first, so that there is a changed text for the dialog to throw
            // away.
            QTest::keyClicks(editOf(dialog), QStringLiteral("typed"));
            way(dialog);
        });
        QString value = QStringLiteral("kept");
        EXPECT_FALSE(InputQueryText(QStringLiteral("Caption"), QStringLiteral("Prompt"), value));
        EXPECT_EQ(value, QStringLiteral("kept"));
    }
}

TEST(InputQuery, PasswordShowsStarsAndReturnsThePlainText)
{
    whenModalShown([](QDialog* dialog) {
        QLineEdit* edit = editOf(dialog);
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        QTest::keyClicks(edit, QStringLiteral("s3cret"));
        // The masking character comes from the style and differs between styles, so the edit's own
        // style is asked. What the user sees is displayText(), while the plain text goes back to
        // the caller.
        EXPECT_EQ(edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit), int('*'));
        EXPECT_EQ(edit->displayText(), QStringLiteral("******"));
        click(dialog, QStringLiteral("OK"));
    });
    QString value;
    EXPECT_TRUE(InputQueryPassword(QStringLiteral("Security"), QStringLiteral("Password"), value));
    EXPECT_EQ(value, QStringLiteral("s3cret"));
}

TEST(InputQuery, TakesAtMost255CharactersButKeepsALongerPresetWhole)
{
    whenModalShown([](QDialog* dialog) {
        // Of the 300 key presses the last 45 must have no effect.
        QTest::keyClicks(editOf(dialog), repeated(QStringLiteral("x"), 300));
        click(dialog, QStringLiteral("OK"));
    });
    QString value;
    EXPECT_TRUE(InputQueryText(QStringLiteral("Caption"), QStringLiteral("Prompt"), value));
    EXPECT_EQ(value, repeated(QStringLiteral("x"), 255));

    // QLineEdit cuts a text longer than its maximum length even when code sets it, so a fixed
    // limit of 255 would lose the last 45 characters of this preset.
    const QString longPreset = repeated(QStringLiteral("y"), 300);
    whenModalShown([](QDialog* dialog) { click(dialog, QStringLiteral("OK")); });
    value = longPreset;
    EXPECT_TRUE(InputQueryText(QStringLiteral("Caption"), QStringLiteral("Prompt"), value));
    EXPECT_EQ(value, longPreset);
}

TEST(InputQuery, IsLaidOutInDialogUnits)
{
    whenModalShown([](QDialog* dialog) {
        const QSize unit = GetAveCharSize(dialog->fontMetrics());
        // Scales n and rounds to the nearest pixel by adding half the divisor first. With x = 7,
        // dlu(38, x, 4) is (266 + 2) / 4 = 67, where plain division gives 66. Widths divide by 4
        // and heights by 8.
        const auto dlu = [](int n, int scale, int d) { return (n * scale + d / 2) / d; };
        const int x = unit.width();
        const int y = unit.height();
        auto* label = dialog->findChild<QLabel*>();
        QLineEdit* edit = editOf(dialog);
        QPushButton* ok = buttonWithText(dialog, QStringLiteral("OK"));
        QPushButton* cancel = buttonWithText(dialog, QStringLiteral("Cancel"));
        // Checked together before the geometry is read, as any of the four may be null.
        ASSERT_TRUE(label && edit && ok && cancel);
        EXPECT_EQ(label->pos(), QPoint(dlu(8, x, 4), dlu(8, y, 8)));
        // QRect::bottom() is the last row inside the rectangle, so + 1 gives the first row below
        // it. The gaps of 5, 15 and 13 are pixels and do not grow with the font.
        EXPECT_EQ(edit->geometry().topLeft(), QPoint(label->x(), label->geometry().bottom() + 1 + 5));
        EXPECT_EQ(edit->width(), dlu(164, x, 4));
        EXPECT_EQ(
            ok->geometry(), QRect(dlu(38, x, 4), edit->geometry().bottom() + 1 + 15, dlu(50, x, 4), dlu(14, y, 8)));
        // The shift is the difference of two rounded values, so that Cancel starts exactly at
        // dlu(92, x, 4). With x = 7 that is 161 - 67 = 94, while rounding the distance of 54 units
        // in one step gives 95.
        EXPECT_EQ(cancel->geometry(), ok->geometry().translated(dlu(92, x, 4) - dlu(38, x, 4), 0));
        // The width is fixed in dialog units, but the height follows from the widgets above, so a
        // prompt with more lines makes the dialog taller.
        EXPECT_EQ(dialog->size(), QSize(dlu(180, x, 4), cancel->geometry().bottom() + 1 + 13));
        EXPECT_TRUE(ok->isDefault());
        click(dialog, QStringLiteral("Cancel"));
    });
    QString value;
    // The prompt needs two lines, so the positions below it hold only if they are measured from
    // the label's real height.
    InputQueryText(QStringLiteral("Caption"),
        QStringLiteral("A prompt long enough to need two lines in the "
                       "dialog, which wraps it at its width"),
        value);
}

TEST(InputQuery, AverageCharacterSizeMeasuresTheFiftyTwoLetters)
{
    const QFontMetrics metrics(QApplication::font());
    const QSize size = GetAveCharSize(metrics);
    // The 52 letters are measured as one string and divided as integers, which drops the fraction:
    // an advance of 390 gives 7, not 7.5.
    EXPECT_EQ(size.width(),
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52);
    EXPECT_EQ(size.height(), metrics.height());
}

// ---------------------------------------------------------------------------------------------------------
// The self-answering dialog.

QTimer* countdownTimer(QDialog* dialog)
{
    // The timer is found by its object name, so the dialog has to keep that name. The result is
    // null when the dialog has no countdown.
    return dialog->findChild<QTimer*>(QStringLiteral("FTimer"));
}

// One second of the countdown, without waiting for it.
void tick(QTimer* timer)
{
    // QTimer::timeout is a private signal that code outside the class cannot emit; calling it by
    // name runs the connected slots at once.
    QMetaObject::invokeMethod(timer, "timeout");
}

TEST(TLxAutoDlg, CountsDownOnTheDefaultButtonAndAnswersByItself)
{
    QWidget form;
    form.setGeometry(200, 100, 800, 600);
    form.show();
    std::vector<QString> captions;
    whenModalShown([&](QDialog* dialog) {
        EXPECT_EQ(dialog->pos(), CentredOn(form.frameGeometry(), dialog->frameGeometry().size()));
        EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QTimer* timer = countdownTimer(dialog);
        ASSERT_TRUE(timer);
        EXPECT_TRUE(timer->isActive());
        EXPECT_EQ(timer->interval(), 1000);
        // The number is in the caption from the start, before any tick.
        QPushButton* yes = buttonWithText(dialog, QStringLiteral("&Yes (10)"));
        QPushButton* no = buttonWithText(dialog, QStringLiteral("&No"));
        ASSERT_TRUE(yes && no);
        EXPECT_EQ(yes->font().pointSizeF(), no->font().pointSizeF() - 1);
        // The last tick answers the dialog, which ends the loop. Each caption is taken before its
        // tick, so ten ticks give "(10)" down to "(1)", and a "(0)" is never recorded.
        while (dialog->isVisible()) {
            captions.push_back(yes->text());
            tick(timer);
        }
    });
    EXPECT_EQ(TLxAutoDlg::Execute(&form, QStringLiteral("The connection was lost. Do you want to reconnect?"),
                  MsgDlgType::Confirmation, yesNo, 0, 10),
        mrYes);
    std::vector<QString> expected;
    for (int left = 10; left >= 1; --left)
        expected.push_back(QStringLiteral("&Yes (%1)").arg(left));
    EXPECT_EQ(captions, expected);
}

TEST(TLxAutoDlg, DefaultButtonIndexGivesTheTableResult)
{
    // The index counts buttons in this fixed order: 0 gives mrYes, 3 gives mrCancel and 9 gives
    // mrYesToAll.
    const std::vector<int> results { mrYes, mrNo, mrOk, mrCancel, mrAbort, mrRetry, mrIgnore, mrAll, mrNoToAll,
        mrYesToAll };
    for (int index = 0; index < int(results.size()); ++index) {
        whenModalShown([](QDialog* dialog) {
            QTimer* timer = countdownTimer(dialog);
            ASSERT_TRUE(timer);
            tick(timer);
        });
        // With one second to count, a single tick is enough to make the default button answer.
        EXPECT_EQ(TLxAutoDlg::Execute(nullptr, QStringLiteral("text"), MsgDlgType::Warning, allButtons, index, 1),
            results.at(index))
            << "index " << index;
    }
}

TEST(TLxAutoDlg, TheUserMayAnswerBeforeTheCountdownEnds)
{
    whenModalShown([](QDialog* dialog) {
        // One tick puts the countdown under way before the user answers. The button pressed is not
        // the default, so its caption carries no number, and the result must be its own.
        tick(countdownTimer(dialog));
        click(dialog, QStringLiteral("&No"));
    });
    QtDialogService service;
    EXPECT_EQ(
        service.autoDialog(nullptr, QStringLiteral("Reconnect failed. Try again?"), MsgDlgType::Error, yesNo, 0, 10),
        mrNo);
}

TEST(TLxAutoDlg, WithoutSecondsNothingCountsDown)
{
    whenModalShown([](QDialog* dialog) {
        // With 0 seconds there is no timer at all, and the default button keeps its plain caption.
        EXPECT_FALSE(countdownTimer(dialog));
        click(dialog, QStringLiteral("&Yes"));
    });
    EXPECT_EQ(TLxAutoDlg::Execute(nullptr, QStringLiteral("text"), MsgDlgType::Confirmation, yesNo, 0, 0), mrYes);
}

// The service hands the input dialog's answer back to the caller.
TEST(QtDialogService, InputQueryAnswersThroughTheSeam)
{
    QtDialogService service;
    whenModalShown([](QDialog* dialog) {
        QTest::keyClicks(editOf(dialog), QStringLiteral("folder"));
        click(dialog, QStringLiteral("OK"));
    });
    QString value;
    EXPECT_TRUE(service.inputQuery(QStringLiteral("New folder"), QStringLiteral("Name"), value, QChar()));
    EXPECT_EQ(value, QStringLiteral("folder"));
}

} // namespace

TEST(FolderChooser, TakesOnlyAFolderThatExists)
{
    QTemporaryDir root;
    const QString photos = root.filePath(QStringLiteral("Photos"));
    ASSERT_TRUE(QDir().mkpath(photos));
    // Answers the chooser's error message from a script and records the call, so that no second
    // modal dialog opens on top of the chooser.
    testsupport::ScriptedDialogService messages;
    foundation::QtDialogService service;
    QString chosen = QStringLiteral("unchanged");

    whenModalShown([&](QDialog* dialog) {
        auto* chooser = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->directory().absolutePath(), root.path());
        EXPECT_EQ(chooser->fileMode(), QFileDialog::Directory);
        EXPECT_TRUE(chooser->testOption(QFileDialog::ShowDirsOnly));
        // A typed path that names no folder: the message, and the chooser stays.
        messages.answer(foundation::mrOk);
        // The missing folder comes first: accept() must refuse it and keep the chooser open, so
        // that a second choice can be made in the same run.
        chooser->selectFile(root.filePath(QStringLiteral("Missing")));
        dialog->accept();
        EXPECT_TRUE(chooser->isVisible());
        chooser->selectFile(photos);
        dialog->accept();
    });
    EXPECT_TRUE(service.chooseFolder(nullptr, root.path(), chosen));
    EXPECT_EQ(chosen, photos);
    ASSERT_EQ(messages.calls().size(), 1u);
    // The message reaches the service unformatted, with the path as a separate argument.
    EXPECT_EQ(messages.calls().at(0).text, QStringLiteral("\"%s\" not found!"));
    EXPECT_EQ(messages.calls().at(0).arg1, root.filePath(QStringLiteral("Missing")));
    EXPECT_EQ(messages.calls().at(0).dlgType, foundation::MsgDlgType::Error);

    // Set back to a known text, since the first run changed it; only then does the check after the
    // cancelled run show that nothing was written.
    chosen = QStringLiteral("unchanged");
    whenModalShown([](QDialog* dialog) { dialog->reject(); });
    EXPECT_FALSE(service.chooseFolder(nullptr, QString(), chosen));
    EXPECT_EQ(chosen, QStringLiteral("unchanged"));
}

TEST(FilesChooser, ReturnsEveryChosenFileAndNothingWhenCancelled)
{
    QTemporaryDir root;
    for (const char* name : { "a.png", "B.PNG", "notes.txt" })
        testsupport::writeFile(root.filePath(QString::fromLatin1(name)), "x");
    foundation::QtDialogService service;
    QStringList chosen { QStringLiteral("unchanged") };

    whenModalShown([&](QDialog* dialog) {
        auto* chooser = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->windowTitle(), QStringLiteral("Pick"));
        EXPECT_EQ(chooser->fileMode(), QFileDialog::ExistingFiles);
        EXPECT_TRUE(chooser->testOption(QFileDialog::DontUseNativeDialog));
        // The filter text is one string whose parts are separated by ";;"; each part has to arrive
        // as a filter of its own.
        EXPECT_EQ(chooser->nameFilters(),
            QStringList({ QStringLiteral("All (*.png *.gif)"), QStringLiteral("GIF Image File (*.gif)") }));
        chooser->setDirectory(root.path());
        // This is the name of the input line in Qt's own file dialog. A native dialog has no such
        // child, so the option checked above is needed here.
        auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        // Several files are typed as quoted names with a blank between them. The result must keep
        // this order, "B.PNG" before "a.png", and give full paths.
        name->setText(QStringLiteral("\"B.PNG\" \"a.png\""));
        dialog->accept();
    });
    EXPECT_TRUE(service.chooseFiles(
        nullptr, QStringLiteral("Pick"), QStringLiteral("All (*.png *.gif);;GIF Image File (*.gif)"), chosen));
    EXPECT_EQ(chosen, QStringList({ root.filePath(QStringLiteral("B.PNG")), root.filePath(QStringLiteral("a.png")) }));

    chosen = QStringList { QStringLiteral("unchanged") };
    whenModalShown([](QDialog* dialog) { dialog->reject(); });
    EXPECT_FALSE(service.chooseFiles(nullptr, QStringLiteral("Pick"), QStringLiteral("All (*)"), chosen));
    EXPECT_EQ(chosen, QStringList { QStringLiteral("unchanged") });
}

// The list chooser: the entries with their icons, the one given selected at the start, a double-click confirms;
// without a selection OK cannot be pressed, and a cancelled choice leaves the index as it was.
TEST(ListChooser, ShowsTheEntriesWithIconsAndReturnsTheChosenOne)
{
    QTemporaryDir dir;
    const QString iconFile = dir.filePath(QStringLiteral("viewer.png"));
    QPixmap picture(32, 32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(iconFile));
    // A theme of the system's, so that the pictures show in the screenshot as on a desktop.
    const auto restoreTheme = qScopeGuard([theme = QIcon::themeName(), paths = QIcon::themeSearchPaths()] {
        // Theme and search paths belong to the whole process, so they are put back on every way
        // out of the case, a failed ASSERT included. The guard copies the old values before the
        // lines below change them.
        QIcon::setThemeSearchPaths(paths);
        QIcon::setThemeName(theme);
    });
    QIcon::setThemeSearchPaths({ QStringLiteral("/usr/share/icons") });
    QIcon::setThemeName(QStringLiteral("Adwaita"));
    // The second text of an entry is the name of a theme icon, the path of an image file, or
    // empty. An entry with an empty one must still show an icon, as the loop over the rows checks.
    const QList<ChoiceItem> items { { QStringLiteral("Text Editor"), QStringLiteral("accessories-text-editor") },
        { QStringLiteral("Plain Viewer"), iconFile }, { QStringLiteral("Web Browser"), QStringLiteral("web-browser") },
        { QStringLiteral("No Icon"), QString() } };
    QtDialogService service;
    int index = 0;

    whenModalShown([&](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Open with"));
        auto* prompt = dialog->findChild<QLabel*>(QStringLiteral("lblPrompt"));
        ASSERT_NE(prompt, nullptr);
        EXPECT_EQ(prompt->text(), QStringLiteral("Choose the program to open \"notes.txt\" with:"));
        auto* list = dialog->findChild<QListWidget*>(QStringLiteral("lbItems"));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 4);
        EXPECT_EQ(list->currentRow(), 0);
        EXPECT_EQ(list->item(1)->text(), QStringLiteral("Plain Viewer"));
        for (int row = 0; row < list->count(); ++row)
            EXPECT_FALSE(list->item(row)->icon().isNull()) << row;
        const QString folder = QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER);
        QDir().mkpath(folder);
        EXPECT_TRUE(dialog->grab().save(folder + QStringLiteral("/list-chooser.png")));
        // visualItemRect gives viewport coordinates, so the mouse events go to the viewport and
        // not to the list itself.
        const QPoint row = list->visualItemRect(list->item(1)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);
        // A single click only selects; the dialog is still open here and waits for the
        // double-click.
        EXPECT_EQ(list->currentRow(), 1);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row);
    });
    EXPECT_TRUE(service.chooseItem(nullptr, QStringLiteral("Open with"),
        QStringLiteral("Choose the program to open \"notes.txt\" with:"), items, index));
    EXPECT_EQ(index, 1);

    // -1 stands for no selection, both on the way in and after the cancelled choice.
    index = -1;
    whenModalShown([](QDialog* dialog) {
        auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("btnOK"));
        ASSERT_NE(ok, nullptr);
        EXPECT_FALSE(ok->isEnabled());
        dialog->reject();
    });
    EXPECT_FALSE(service.chooseItem(nullptr, QStringLiteral("Open with"), QString(), items, index));
    EXPECT_EQ(index, -1);
}
