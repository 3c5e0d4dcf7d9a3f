#pragma once

#include "foundation/LxDebugUtils.h"

#include <QStringList>

#include <mutex>
#include <vector>

namespace testsupport {

// Collects every trace written while it lives, from any thread, and puts the sink it replaced back when it
// goes. One at a time: captures do not nest.
class TraceCapture
{
public:
    TraceCapture()
        : m_previous(foundation::setTraceSink([this](const foundation::TraceEntry& entry) {
            std::lock_guard lock(m_mutex);
            m_entries.push_back(entry);
        }))
    {
    }
    ~TraceCapture() { foundation::setTraceSink(m_previous); }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    std::vector<foundation::TraceEntry> entries() const
    {
        std::lock_guard lock(m_mutex);
        return m_entries;
    }
    // The texts of the traces, without their times.
    QStringList lines() const
    {
        QStringList texts;
        for (const foundation::TraceEntry& entry : entries())
            texts.append(entry.text);
        return texts;
    }
    QStringList linesStartingWith(const QString& prefix) const
    {
        QStringList found;
        for (const QString& line : lines()) {
            if (line.startsWith(prefix))
                found.append(line);
        }
        return found;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_entries.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<foundation::TraceEntry> m_entries;
    foundation::TraceSink m_previous;
};

} // namespace testsupport
