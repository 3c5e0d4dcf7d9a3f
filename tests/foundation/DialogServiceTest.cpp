#include "foundation/DialogService.h"
#include "tests/support/ScriptedDialogService.h"
#include "tests/support/TestPrinters.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

using namespace foundation;
using testsupport::ScriptedDialogService;

TEST(ScriptedDialogService, RecordsTheCallsAndReturnsTheScriptedAnswers)
{
    ScriptedDialogService dialogs;
    ASSERT_EQ(DialogService::instance(), &dialogs);
    // The answers are given in the order in which the calls below ask for them.
    dialogs.answer(mrNo);
    dialogs.answerInput(QStringLiteral("new name"));
    dialogs.cancelInput();
    dialogs.answerByTimeout();

    DialogService* service = DialogService::instance();
    EXPECT_EQ(service->messageDialog(nullptr, QStringLiteral("Delete %s?"), MsgDlgType::Confirmation,
                  { MsgDlgBtn::Yes, MsgDlgBtn::No }, QStringLiteral("a.txt"), QString()),
        mrNo);
    QString name = QStringLiteral("old");
    EXPECT_TRUE(
        service->inputQuery(QStringLiteral("Rename file"), QStringLiteral("Please enter new name"), name, QChar()));
    EXPECT_EQ(name, QStringLiteral("new name"));
    QString password = QStringLiteral("kept");
    // A cancelled input returns false and must not touch the caller's text.
    EXPECT_FALSE(service->inputQuery(
        QStringLiteral("Security question"), QStringLiteral("Password"), password, QLatin1Char('*')));
    EXPECT_EQ(password, QStringLiteral("kept"));
    // Left alone, the self-answering dialog presses its default button: Yes.
    EXPECT_EQ(service->autoDialog(nullptr, QStringLiteral("Reconnect?"), MsgDlgType::Confirmation,
                  { MsgDlgBtn::Yes, MsgDlgBtn::No }, int(MsgDlgBtn::Yes), 10),
        mrYes);

    ASSERT_EQ(dialogs.calls().size(), 4u);
    const ScriptedDialogService::Call& message = dialogs.calls().at(0);
    EXPECT_EQ(message.kind, ScriptedDialogService::Kind::Message);
    EXPECT_EQ(message.text, QStringLiteral("Delete %s?"));
    EXPECT_EQ(message.arg1, QStringLiteral("a.txt"));
    EXPECT_EQ(message.dlgType, MsgDlgType::Confirmation);
    EXPECT_TRUE(message.buttons.contains(MsgDlgBtn::No));
    EXPECT_FALSE(message.buttons.contains(MsgDlgBtn::OK));
    // The record holds the text the dialog opened with, not the answer "new name" that replaced
    // it.
    EXPECT_EQ(dialogs.calls().at(1).value, QStringLiteral("old"));
    EXPECT_EQ(dialogs.calls().at(2).passwordChar, QLatin1Char('*'));
    EXPECT_EQ(dialogs.calls().at(3).seconds, 10);
}

// Services nest like a stack: each destructor brings back the one that was current before, and
// after the outermost there is none.
TEST(ScriptedDialogService, PutsThePreviousServiceBack)
{
    {
        ScriptedDialogService outer;
        {
            ScriptedDialogService inner;
            EXPECT_EQ(DialogService::instance(), &inner);
        }
        EXPECT_EQ(DialogService::instance(), &outer);
    }
    EXPECT_EQ(DialogService::instance(), nullptr);
}

void askUnscripted()
{
    ScriptedDialogService dialogs;
    dialogs.messageDialog(
        nullptr, QStringLiteral("Unexpected"), MsgDlgType::Error, { MsgDlgBtn::OK }, QString(), QString());
}

// A timeout is an answer for autoDialog only, so a plain message dialog can't take it.
void askWithTheWrongAnswer()
{
    ScriptedDialogService dialogs;
    dialogs.answerByTimeout();
    dialogs.messageDialog(
        nullptr, QStringLiteral("No countdown"), MsgDlgType::Error, { MsgDlgBtn::OK }, QString(), QString());
}

// The complaint comes when the service is destroyed, so its whole life must lie inside this
// function for the caller to catch it.
void leaveAnAnswer()
{
    ScriptedDialogService dialogs;
    dialogs.answer(mrOk);
}

TEST(ScriptedDialogService, FailsTheTestOnADialogItWasNotToldOf)
{
    // Each macro passes only if its call reports exactly one non-fatal failure that contains the
    // given text.
    EXPECT_NONFATAL_FAILURE(askUnscripted(), "unexpected message dialog: Unexpected");
    EXPECT_NONFATAL_FAILURE(askWithTheWrongAnswer(), "does not fit the message dialog: No countdown");
    EXPECT_NONFATAL_FAILURE(leaveAnAnswer(), "1 scripted dialog answer(s) were never used");
}

TEST(ModalResults, AreTheClassLibraryNumbers)
{
    // Written as plain numbers, so a change to the constants themselves would show here.
    EXPECT_EQ(modalResultOf(MsgDlgBtn::OK), 1);
    EXPECT_EQ(modalResultOf(MsgDlgBtn::Yes), 6);
    EXPECT_EQ(modalResultOf(MsgDlgBtn::YesToAll), 10);
    EXPECT_EQ(modalResultOf(MsgDlgBtn::Help), 0);
}

} // namespace
