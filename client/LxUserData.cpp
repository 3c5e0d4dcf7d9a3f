#include "client/LxUserData.h"

namespace {

TLxUserData* current = nullptr;

} // namespace

TLxUserData::TLxUserData()
    : FPrevious(current)
{
    current = this;
}

TLxUserData::~TLxUserData()
{
    current = FPrevious;
}

TLxUserData& UserData()
{
    if (current)
        return *current;
    // Code that runs without the program's block (a window made by a test) gets one of its own, which then stays
    // the instance.
    static TLxUserData fallback;
    return fallback;
}
