/*
 * Offers the relay through two C functions: one parses and resolves the host and hands the
 * addresses to a RelayServer, the other copies out the counters that RelayCounters shares between
 * them.
 */
#include "platform/crypto/orvancrypt/orvancrypt.h"

#include "platform/crypto/orvancrypt/RelayCounters.h"
#include "platform/crypto/orvancrypt/RelayServer.h"
#include "platform/crypto/orvancrypt/RelayTarget.h"

extern "C" ORVANCRYPT_EXPORT int startorvancrypt(const char* host, int port, int flag)
{
    using namespace orvancrypt;
    RelayCounters& counters = RelayCounters::instance();
    // Recorded before the checks, so a call that fails still leaves its arguments here. The
    // server's port comes from the host text, not from this argument.
    counters.lastPort = port;
    counters.lastFlag = flag;
    if (!host)
        return -1;
    // No exception may cross into the calling program, which knows only this C entry.
    try {
        const auto target = RelayTarget::parse(host);
        if (!target)
            return -1;
        std::vector<Endpoint> server = target->resolve();
        if (server.empty())
            return -1;
        return RelayServer::start(std::move(server));
    } catch (...) {
        return -1;
    }
}

extern "C" ORVANCRYPT_EXPORT void orvancrypt_stats(struct orvancrypt_counters* out)
{
    if (!out)
        return;
    const orvancrypt::RelayCounters& counters = orvancrypt::RelayCounters::instance();
    // The counters are read one after another; while relays run, the figures need not belong to
    // the same moment.
    out->control_connections = counters.controlConnections;
    out->data_connections = counters.dataConnections;
    out->open_connections = counters.openConnections;
    out->bytes_to_server = counters.bytesToServer;
    out->bytes_to_client = counters.bytesToClient;
    out->last_port = counters.lastPort;
    out->last_flag = counters.lastFlag;
}
