// A liborvancrypt.so that only records how it was called, for the tests of the loader and of its callers.
// The tests reach the record through the library's own handle (dlopen of the same path gives the same library).

#include <string>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string lastHost;
int lastPort = 0;
int lastFlag = 0;
int calls = 0;
int result = 4321;

} // namespace

FAKE_EXPORT int startorvancrypt(const char* host, int port, int flag)
{
    lastHost = host ? host : "(null)";
    lastPort = port;
    lastFlag = flag;
    ++calls;
    return result;
}

// Forgets the calls so far and gives the default result again: the library stays loaded for the life of the process
// (the loader never unloads it), while each test counts its own calls.
FAKE_EXPORT void fake_orvancrypt_reset()
{
    lastHost.clear();
    lastPort = 0;
    lastFlag = 0;
    calls = 0;
    result = 4321;
}

// What the next startorvancrypt call returns.
FAKE_EXPORT void fake_orvancrypt_set_result(int value)
{
    result = value;
}

// The number of calls so far, and the arguments of the last one.
FAKE_EXPORT int fake_orvancrypt_last_call(const char** host, int* port, int* flag)
{
    *host = lastHost.c_str();
    *port = lastPort;
    *flag = lastFlag;
    return calls;
}
