#pragma once

#include <memory>

class TLxConfig;
class TLxRegistry;
class TLxVendor;

namespace foundation {

enum class Program { Client, BackupProgram, BackupAgent };

// The process-wide objects every program starts from, made in a fixed order by one object that each program's
// main() creates first thing, and freed in reverse when it goes (not by static initialisation, whose order
// across files is undefined). In order:
//   1. VendorInfo, with data/vendor.ini read;
//   2. UserRegistry (client only; needs the AppName);
//   3. ClientConfig, empty (client only);
//   4. EntityTable;
//   5. DataFolder, created with its parents (needs the AppName).
// A program's start also forgets an earlier end request and proxy port (terminateRequested, CryptoLocalPort).
// Freed: DataFolder cleared, ClientConfig, UserRegistry, VendorInfo last. The entity table is read-only and
// lives to the end of the process. Each step is traced ("ProgramObjects: ..."), so a start-up can be followed.
//
// One at a time per process; made and freed on the main thread, after the application object exists when the
// program has one. In between the objects are only read (ClientConfig excepted, a main-thread object).
class ProgramObjects
{
public:
    explicit ProgramObjects(Program program);
    ~ProgramObjects();
    ProgramObjects(const ProgramObjects&) = delete;
    ProgramObjects& operator=(const ProgramObjects&) = delete;

    Program program() const { return m_program; }

    // The running one; null outside its life.
    static ProgramObjects* current();

    const TLxVendor& vendorInfo() const { return *m_vendorInfo; }
    // Null in the backup programs.
    const TLxRegistry* userRegistry() const { return m_userRegistry.get(); }
    TLxConfig* clientConfig() const { return m_clientConfig.get(); }
    TLxConfig& replaceClientConfig();

private:
    Program m_program;
    std::unique_ptr<TLxVendor> m_vendorInfo;
    std::unique_ptr<TLxRegistry> m_userRegistry;
    std::unique_ptr<TLxConfig> m_clientConfig;
};

// Asks the program to end in an orderly way, as when its installation is broken: start-up steps still to come see
// terminateRequested() and skip what would ask the user or write files, and the event loop, when it runs, ends at
// its first turn (a program with no loop checks terminateRequested() itself). Main thread.
void requestTerminate();
// True from a request to the end of the running ProgramObjects.
bool terminateRequested();

} // namespace foundation
