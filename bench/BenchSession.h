#pragma once

#include "session/Session.h"
#include "tests/support/FakeSessionWindow.h"
#include "tests/support/RelayedService.h"

// What the benchmarks that talk to the service emulator start from.
namespace benchsession {

// Core with alice's start state, its main connection to Service open and the session state "logged in"; false when
// the connection failed.
inline bool logIn(session::Session& Core, testsupport::RelayedService& Service)
{
    testsupport::LoadStartState(Core, QStringLiteral("/users/alice"));
    Service.configure(Core.ftp());
    Core.session.SessionState = 2;
    return Core.ftp().Connect();
}

} // namespace benchsession
