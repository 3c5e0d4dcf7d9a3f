/*
 * Makes the program-wide objects in a fixed order, frees them in reverse, and gives the rest of
 * the program access to them. The constructor publishes its object in running; VendorInfo,
 * UserRegistry, ClientConfig and ReplaceClientConfig go through that pointer and end the program
 * when it is null. The terminating flag is separate: requestTerminate sets it, terminateRequested
 * reads it, and the start and end of a ProgramObjects clear it.
 */
#include "foundation/ProgramObjects.h"

#include "foundation/LxConfig.h"
#include "foundation/LxCryptoDLL.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/LxPaths.h"
#include "foundation/LxRegistry.h"
#include "foundation/LxVendor.h"
#include "foundation/U_Strings.h"

#include <QCoreApplication>

#include <atomic>

namespace foundation {

namespace {

std::atomic<ProgramObjects*> running { nullptr };
std::atomic<bool> terminating { false };

void trace(const char* step)
{
    DebugTrace(QStringLiteral("ProgramObjects: ") + QLatin1String(step));
}

ProgramObjects& runningObjects(const char* wanted)
{
    // qFatal does not return, so a null pointer never reaches the return below.
    ProgramObjects* objects = running.load();
    if (!objects)
        qFatal("%s used outside the program's ProgramObjects", wanted);
    return *objects;
}

} // namespace

ProgramObjects::ProgramObjects(Program program)
    : m_program(program)
{
    if (running.load())
        qFatal("a second ProgramObjects while one runs");
    // Published before the members are made, so that each later step can already reach the earlier
    // ones through VendorInfo() and the other accessors.
    running = this;
    terminating = false;
    clearCryptoLocalPort();

    m_vendorInfo = std::make_unique<TLxVendor>();
    // A file that cannot be read does not stop the start; the record then keeps its defaults.
    m_vendorInfo->Load();
    trace("VendorInfo made");
    if (m_program == Program::Client) {
        m_userRegistry = std::make_unique<TLxRegistry>();
        trace("UserRegistry made");
        m_clientConfig = std::make_unique<TLxConfig>();
        trace("ClientConfig made");
    }
    EntityTable();
    trace("EntityTable made");
    InitDataFolder();
    DebugTrace(QStringLiteral("ProgramObjects: DataFolder ") + DataFolder());
}

ProgramObjects::~ProgramObjects()
{
    clearDataFolder();
    trace("DataFolder cleared");
    if (m_clientConfig) {
        m_clientConfig.reset();
        trace("ClientConfig freed");
    }
    if (m_userRegistry) {
        m_userRegistry.reset();
        trace("UserRegistry freed");
    }
    m_vendorInfo.reset();
    trace("VendorInfo freed");
    terminating = false;
    // Cleared last: VendorInfo() still answers while the config and the registry are being freed.
    running = nullptr;
}

ProgramObjects* ProgramObjects::current()
{
    return running.load();
}

TLxConfig& ProgramObjects::replaceClientConfig()
{
    if (!m_clientConfig)
        qFatal("ClientConfig replaced outside the client");
    // The new config is complete before the old one is freed. A reference taken earlier from
    // ClientConfig() is dead after this line and has to be fetched again.
    m_clientConfig = std::make_unique<TLxConfig>();
    return *m_clientConfig;
}

void requestTerminate()
{
    // Set before the quit is queued, so code that polls terminateRequested sees it at once;
    // without an application object the flag alone carries the request.
    terminating = true;
    // Queued, so that a loop that has not started yet still sees it at its first turn.
    if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, &QCoreApplication::quit, Qt::QueuedConnection);
}

bool terminateRequested()
{
    return terminating.load();
}

} // namespace foundation

const TLxVendor& VendorInfo()
{
    return foundation::runningObjects("VendorInfo").vendorInfo();
}

const TLxRegistry& UserRegistry()
{
    // Only Program::Client makes a registry; any other program gets null here and ends with its
    // own message.
    const TLxRegistry* registry = foundation::runningObjects("UserRegistry").userRegistry();
    if (!registry)
        qFatal("UserRegistry used outside the client");
    return *registry;
}

TLxConfig& ClientConfig()
{
    TLxConfig* config = foundation::runningObjects("ClientConfig").clientConfig();
    if (!config)
        qFatal("ClientConfig used outside the client");
    return *config;
}

TLxConfig& ReplaceClientConfig()
{
    return foundation::runningObjects("ClientConfig").replaceClientConfig();
}
