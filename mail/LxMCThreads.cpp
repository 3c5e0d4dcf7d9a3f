#include "mail/LxMCThreads.h"

#include "foundation/Boss.h"

namespace {

TBoss* imageJobQueue = nullptr;

} // namespace

TBoss* ImageJobQueue()
{
    return imageJobQueue;
}

namespace mail {

ImageJobQueueScope::ImageJobQueueScope()
{
    Q_ASSERT(!imageJobQueue);
    imageJobQueue = new TBoss;
}

ImageJobQueueScope::~ImageJobQueueScope()
{
    delete imageJobQueue;
    imageJobQueue = nullptr;
}

} // namespace mail
