#pragma once

#include <string>

#include <dlfcn.h>

namespace testsupport {

// The recording liborvancrypt.so stand-in of tests/platform/crypto, reached through a handle of its own: a dlopen
// of the same path gives the library the loader under test gets, so this sees its calls. The test target defines
// FAKE_ORVANCRYPT_DIR, the folder the library is built in. The library stays loaded for the life of the process;
// making this starts its record afresh (no calls, the default result).
class FakeOrvanCryptLibrary
{
public:
    FakeOrvanCryptLibrary()
        : m_handle(::dlopen(FAKE_ORVANCRYPT_DIR "/liborvancrypt.so", RTLD_NOW | RTLD_LOCAL))
    {
        if (m_handle)
            reinterpret_cast<void (*)()>(::dlsym(m_handle, "fake_orvancrypt_reset"))();
    }
    ~FakeOrvanCryptLibrary()
    {
        if (m_handle)
            ::dlclose(m_handle);
    }
    FakeOrvanCryptLibrary(const FakeOrvanCryptLibrary&) = delete;
    FakeOrvanCryptLibrary& operator=(const FakeOrvanCryptLibrary&) = delete;

    bool isLoaded() const { return m_handle != nullptr; }

    // What the next call of the entry returns.
    void setResult(int result) const
    {
        reinterpret_cast<void (*)(int)>(::dlsym(m_handle, "fake_orvancrypt_set_result"))(result);
    }

    // The number of calls so far, and the arguments of the last one.
    struct Call
    {
        int count = 0;
        std::string host;
        int port = 0;
        int flag = 0;
    };
    Call lastCall() const
    {
        const char* host = nullptr;
        Call call;
        call.count = reinterpret_cast<int (*)(const char**, int*, int*)>(
            ::dlsym(m_handle, "fake_orvancrypt_last_call"))(&host, &call.port, &call.flag);
        call.host = host;
        return call;
    }

private:
    void* m_handle;
};

} // namespace testsupport
