#pragma once

#include <functional>

// How a run lets the window live while it waits: pending events processed once, sleeping
// waits that handle events as they come, and the wake-up that ends such a wait early. The
// window implements it with the application's event loop; tests with fakes on a fake clock.
class EventPump
{
public:
    virtual ~EventPump() = default;

    // Processes pending window events once, without waiting for new ones.
    virtual void ProcessEvents() = 0;

    // Processes window events as they come, sleeping between them, for dblSeconds or until
    // blnStop() holds (tested after every wake-up). Costs no CPU while nothing happens. False
    // when the application is quitting: no event loop runs any more, so waiting again would
    // only spin.
    virtual bool WaitEvents(double dblSeconds, const std::function<bool()>& blnStop) = 0;

    // Wakes a running WaitEvents so that it tests its stop condition at once.
    virtual void WakeWaits() = 0;
};
