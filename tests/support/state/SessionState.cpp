// The per-test-case reset of the session layer's process-wide state (tests/support/ProcessState.h).

#include "session/AppMonitor.h"
#include "tests/support/ProcessState.h"

namespace {

using testsupport::ProcessStateRegistration;
using testsupport::ProcessStateStep;

// A window's teardown ends every save-back watch for good; the next test's watches must run.
class SaveBackWatches : public ProcessStateStep
{
public:
    void save() override { m_terminated = AppMonitorTerminated.load(); }
    void restore() override { AppMonitorTerminated = m_terminated; }

private:
    bool m_terminated = false;
};

const ProcessStateRegistration saveBackWatches(std::make_unique<SaveBackWatches>());

} // namespace
