// The per-test-case reset of the client's process-wide state (tests/support/ProcessState.h).

#include "client/LxUserData.h"
#include "tests/support/ProcessState.h"

#include <optional>

namespace {

using testsupport::ProcessStateRegistration;
using testsupport::ProcessStateStep;

// Each case starts with no user signed in, as a program does.
class SignedInUser : public ProcessStateStep
{
public:
    void save() override { m_user.emplace(); }
    void restore() override { m_user.reset(); }

private:
    std::optional<TLxUserData> m_user;
};

const ProcessStateRegistration signedInUser(std::make_unique<SignedInUser>());

} // namespace
