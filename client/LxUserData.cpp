/*
 * Makes the newest TLxUserData the one UserData returns; instances must go in reverse order of
 * their creation.
 */
#include "client/LxUserData.h"

#include <QtGlobal>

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
    if (!current)
        qFatal("UserData used outside the client's program");
    return *current;
}
