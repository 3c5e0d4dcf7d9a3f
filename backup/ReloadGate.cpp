/*
 * Counts nested uses of the jobs and turns a pending change into one question once they have
 * ended.
 */
#include "backup/ReloadGate.h"

namespace backup {

void ReloadGate::leaveUse()
{
    if (m_inUse > 0)
        --m_inUse;
}

bool ReloadGate::beginQuestion()
{
    if (!m_pending || m_asking || inUse())
        return false;
    m_asking = true;
    m_pending = false;
    return true;
}

void ReloadGate::questionAnswered()
{
    m_asking = false;
}

} // namespace backup
