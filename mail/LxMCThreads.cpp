#include "mail/LxMCThreads.h"

#include "foundation/Boss.h"

namespace {

TBoss* queue = nullptr;

} // namespace

TBoss* ImageJobQueue()
{
    return queue;
}

namespace mail {

ImageJobs::ImageJobs()
    : m_queue(std::make_unique<TBoss>())
{
    Q_ASSERT(!queue);
    queue = m_queue.get();
}

ImageJobs::~ImageJobs()
{
    queue = nullptr;
    // Picture downloads still running end with the program; their windows are gone already.
    m_queue->StopAll(true);
}

} // namespace mail
