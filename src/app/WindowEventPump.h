#pragma once

#include "EventPump.h"

#include <vector>

class QEventLoop;
class RepaintPacer;

// The event pump of the window: the application's event loop processes the events, and each
// wait sleeps in a local event loop that its deadline or WakeWaits ends.
class WindowEventPump final : public EventPump
{
public:
    void ProcessEvents() override;
    bool WaitEvents(double dblSeconds, const std::function<bool()>& blnStop) override;
    void WakeWaits() override;

    // The window's painting, held while ProcessEvents runs: the run sends its next command
    // right after it, and what the events changed is painted with that command's first
    // character instead of before it.
    void HoldRepaints(RepaintPacer* pPacer) { pacer = pPacer; }
    // A tool window's painting, held with the window's; nullptr when it is gone.
    void HoldToolRepaints(RepaintPacer* pPacer) { toolPacer = pPacer; }

private:
    RepaintPacer* pacer = nullptr;
    RepaintPacer* toolPacer = nullptr;
    std::vector<QEventLoop*> waitLoops; // the running WaitEvents, innermost last
};
