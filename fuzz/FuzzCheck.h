#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

// A property that a fuzz target found broken: reported, then the process aborts, so that libFuzzer keeps the
// input and the replay test fails on it.
#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition);                      \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)

namespace fuzz {

// Reads the input from the front: small numbers that steer a target (where to cut, which branch), then the rest.
class Input
{
public:
    Input(const uint8_t* data, size_t size)
        : m_bytes(reinterpret_cast<const char*>(data), size)
    {
    }

    // The next byte, or 0 once the input is used up.
    uint8_t byte()
    {
        if (m_bytes.empty())
            return 0;
        const auto value = static_cast<uint8_t>(m_bytes.front());
        m_bytes.remove_prefix(1);
        return value;
    }

    std::string_view rest() const { return m_bytes; }

private:
    std::string_view m_bytes;
};

// The input cut into pieces whose sizes cycle through 1 to maxPiece, starting from seed: the way a network or a
// file read may hand the bytes over.
template <typename Feed> void feedInPieces(std::string_view bytes, uint8_t seed, size_t maxPiece, Feed feed)
{
    size_t piece = seed % maxPiece + 1;
    while (!bytes.empty()) {
        const size_t length = piece < bytes.size() ? piece : bytes.size();
        feed(bytes.substr(0, length));
        bytes.remove_prefix(length);
        piece = piece % maxPiece + 1;
    }
}

} // namespace fuzz
