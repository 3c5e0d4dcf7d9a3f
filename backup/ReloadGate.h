#pragma once

// When the backup program may ask "Reload settings?" after another program saved the settings file.
//
// A reload frees every job in memory, so it must never happen while a job is in use: during a manual run (which
// keeps events flowing, so the poll goes on) and while an editor is open. A change reported then is kept and
// asked about once the last of them ended. While the question is shown the poll is paused, so that it cannot
// stack a second question under the first. A plain value; the window drives it on the main thread.
namespace backup {

class ReloadGate
{
public:
    // A run or an editor begins or ends using the jobs; the two nest.
    void enterUse() { ++m_inUse; }
    void leaveUse();
    bool inUse() const { return m_inUse > 0; }

    // The poll saw another program's save.
    void changed() { m_pending = true; }
    bool pending() const { return m_pending; }

    // True when the question is due now: a change is pending, no job is in use and no question is open. The
    // caller then asks, with the poll paused, and calls questionAnswered afterwards.
    bool beginQuestion();
    void questionAnswered();
    bool asking() const { return m_asking; }

private:
    int m_inUse = 0;
    bool m_pending = false;
    bool m_asking = false;
};

} // namespace backup
