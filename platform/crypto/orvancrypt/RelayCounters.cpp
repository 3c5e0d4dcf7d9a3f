#include "platform/crypto/orvancrypt/RelayCounters.h"

namespace orvancrypt {

RelayCounters& RelayCounters::instance()
{
    // Trivially destructible, so relay threads still running while the process exits never see it destroyed.
    static RelayCounters counters;
    return counters;
}

} // namespace orvancrypt
