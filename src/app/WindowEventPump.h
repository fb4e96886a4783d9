#pragma once

#include "EventPump.h"

#include <vector>

class QEventLoop;

// The event pump of the window: the application's event loop processes the events, and each
// wait sleeps in a local event loop that its deadline or WakeWaits ends.
class WindowEventPump final : public EventPump
{
public:
    void ProcessEvents() override;
    bool WaitEvents(double dblSeconds, const std::function<bool()>& blnStop) override;
    void WakeWaits() override;

private:
    std::vector<QEventLoop*> waitLoops; // the running WaitEvents, innermost last
};
