/*
 * Keeps the installed factory in one plain pointer; setInstance() returns the previous one, so a
 * caller can restore it.
 */
#include "platform/web/PaneFactory.h"

namespace platform::web {

namespace {

PaneFactory* current = nullptr;

} // namespace

PaneFactory::~PaneFactory() = default;

PaneFactory* PaneFactory::installed()
{
    return current;
}

PaneFactory* PaneFactory::setInstance(PaneFactory* Factory)
{
    PaneFactory* before = current;
    current = Factory;
    return before;
}

} // namespace platform::web
