#pragma once

#include "foundation/LxSessionInfo.h"
#include "session/LxFtpUtils.h"
#include "session/Session.h"
#include "tests/support/FakeSessionWindow.h"
#include "tests/support/RelayedService.h"

#include <gtest/gtest.h>

namespace testsupport {

enum class TransferConnection { Closed, Open };

// Core as a login leaves it, without the login routine: alice's start state, its temporary files below TempFolder
// (when given), the main connection to Service open (and the transfer connection with Transfer), the session state
// "logged in". Call it with ASSERT_NO_FATAL_FAILURE.
inline void logInDirectly(session::Session& Core, RelayedService& Service, const QString& TempFolder,
    TransferConnection Transfer = TransferConnection::Open)
{
    LoadStartState(Core, QStringLiteral("/users/alice"));
    if (!TempFolder.isEmpty())
        Core.files.TempFolder = TempFolder;
    Service.configure(Core.ftp());
    ASSERT_TRUE(Core.ftp().Connect());
    if (Transfer == TransferConnection::Open) {
        ASSERT_TRUE(ConnectFtpTransfer(&Core.TransferFtp(), Core.ftp()));
    }
    Core.session.SessionState = TLxSessionInfo::ssLoggedIn;
}

} // namespace testsupport
