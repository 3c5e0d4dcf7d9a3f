#pragma once

class TBoss;

// The process-wide workers on which reading windows download the pictures of their messages; null before the
// program has made it and after it is gone. Main thread.
TBoss* ImageJobQueue();

namespace mail {

// Makes the picture workers for its life: the program's main holds one, after the application object. Its end
// kills the workers still running and waits for their threads to return.
class ImageJobQueueScope
{
public:
    ImageJobQueueScope();
    ~ImageJobQueueScope();
    ImageJobQueueScope(const ImageJobQueueScope&) = delete;
    ImageJobQueueScope& operator=(const ImageJobQueueScope&) = delete;
};

} // namespace mail
