/*
 * Holds the pointer to the installed dialog service, maps buttons to modal results and sends error
 * messages to that service or to the trace. The pointer is atomic, but that covers only the
 * pointer: whoever installs a service must keep it alive while it is installed.
 */
#include "foundation/DialogService.h"

#include "foundation/LxDebugUtils.h"

#include <atomic>

namespace foundation {

namespace {

std::atomic<DialogService*> installed { nullptr };

} // namespace

int modalResultOf(MsgDlgBtn button)
{
    switch (button) {
    case MsgDlgBtn::Yes:
        return mrYes;
    case MsgDlgBtn::No:
        return mrNo;
    case MsgDlgBtn::OK:
        return mrOk;
    case MsgDlgBtn::Cancel:
        return mrCancel;
    case MsgDlgBtn::Abort:
        return mrAbort;
    case MsgDlgBtn::Retry:
        return mrRetry;
    case MsgDlgBtn::Ignore:
        return mrIgnore;
    case MsgDlgBtn::All:
        return mrAll;
    case MsgDlgBtn::NoToAll:
        return mrNoToAll;
    case MsgDlgBtn::YesToAll:
        return mrYesToAll;
    // Help has no modal result of its own and falls through to mrNone.
    case MsgDlgBtn::Help:
        break;
    }
    return mrNone;
}

DialogService::~DialogService() = default;

DialogService* DialogService::instance()
{
    return installed.load();
}

void DialogService::setInstance(DialogService* service)
{
    installed.store(service);
}

void showErrorMessage(const QString& Text)
{
    // The pointer is read once, so the test and the call use the same service.
    if (DialogService* dialogs = DialogService::instance())
        dialogs->messageDialog(nullptr, Text, MsgDlgType::Error, { MsgDlgBtn::OK }, QString(), QString());
    else
        DebugTrace(Text);
}

} // namespace foundation
