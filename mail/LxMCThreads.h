#pragma once

#include <memory>

class TBoss;

// The process-wide queue on which the reading windows download remote pictures; null outside the life of the
// program's ImageJobs object.
TBoss* ImageJobQueue();

namespace mail {

// Makes ImageJobQueue when the program starts (its main() creates one after the application object) and frees it,
// its workers stopped, when the program ends. One at a time; main thread.
class ImageJobs
{
public:
    ImageJobs();
    ~ImageJobs();
    ImageJobs(const ImageJobs&) = delete;
    ImageJobs& operator=(const ImageJobs&) = delete;

private:
    std::unique_ptr<TBoss> m_queue;
};

} // namespace mail
