#pragma once

#include "tests/support/ScriptedDialogService.h"

#include <functional>
#include <utility>

namespace testsupport {

// Scripted dialogs that run a step of the test while the next message is open, as a user's click would. Main
// thread.
class AskingDialogs : public ScriptedDialogService
{
public:
    int messageDialog(QObject* Parent, const QString& Msg, foundation::MsgDlgType DlgType,
        foundation::MsgDlgButtons Buttons, const QString& Arg1, const QString& Arg2) override
    {
        if (auto step = std::exchange(whileAsking, nullptr))
            step();
        return ScriptedDialogService::messageDialog(Parent, Msg, DlgType, Buttons, Arg1, Arg2);
    }

    std::function<void()> whileAsking;
};

} // namespace testsupport
